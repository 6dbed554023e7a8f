"use strict";
// Reads a RIFF WAVE file (integer PCM of 8 to 32 bits or 32-bit float) into one mono
// Float32Array, the mean of the channels, as the peers expect their input.

const fs = require("fs");

function readMonoWav(path) {
  const buf = fs.readFileSync(path);
  if (buf.length < 12 || buf.toString("ascii", 0, 4) !== "RIFF" || buf.toString("ascii", 8, 12) !== "WAVE") {
    throw new Error(`${path}: not a RIFF WAVE file`);
  }
  let format = null;
  let data = null;
  for (let pos = 12; pos + 8 <= buf.length;) {
    const id = buf.toString("ascii", pos, pos + 4);
    const size = buf.readUInt32LE(pos + 4);
    const body = buf.subarray(pos + 8, Math.min(buf.length, pos + 8 + size));
    if (id === "fmt ") {
      let tag = body.readUInt16LE(0);
      // WAVE_FORMAT_EXTENSIBLE carries the real tag at the start of its sub-format GUID.
      if (tag === 0xfffe && body.length >= 26) tag = body.readUInt16LE(24);
      format = { tag, channels: body.readUInt16LE(2), rate: body.readUInt32LE(4), bits: body.readUInt16LE(14) };
    } else if (id === "data") {
      data = body;
    }
    pos += 8 + size + (size & 1);
  }
  if (!format || !data) throw new Error(`${path}: no fmt or data chunk`);
  const { tag, channels, rate, bits } = format;
  const width = bits / 8;
  if (!(tag === 1 && [1, 2, 3, 4].includes(width)) && !(tag === 3 && width === 4)) {
    throw new Error(`${path}: unsupported sample format (tag ${tag}, ${bits} bits)`);
  }
  const frames = Math.floor(data.length / (width * channels));
  const read = tag === 3 ? (o) => data.readFloatLE(o)
    : width === 1 ? (o) => (data.readUInt8(o) - 128) / 128
    : width === 2 ? (o) => data.readInt16LE(o) / 32768
    : width === 3 ? (o) => data.readIntLE(o, 3) / 8388608
    : (o) => data.readInt32LE(o) / 2147483648;
  const mono = new Float32Array(frames);
  for (let i = 0; i < frames; i++) {
    let sum = 0;
    for (let c = 0; c < channels; c++) sum += read((i * channels + c) * width);
    mono[i] = sum / channels;
  }
  return { mono, rate };
}

module.exports = { readMonoWav };
