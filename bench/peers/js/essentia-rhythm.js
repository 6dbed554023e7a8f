"use strict";
// Essentia's RhythmExtractor2013 (multi-feature beat tracker) and its meter estimate
// (beat loudness -> beatogram -> Meter), through essentia.js in Node.
//
//     node essentia-rhythm.js FILE
//
// Prints {"tempo_bpm", "beats": [seconds], "meter": beats per bar, "confidence"} on stdout.
// Exit status 1 when the file cannot be read or the extractor fails.

const { EssentiaWASM, Essentia } = require("essentia.js");
const { readMonoWav } = require("./wav");
const { resample } = require("./resample");

// The algorithm is built for 44.1 kHz input.
const RATE = 44100;
// The frequency bands of Essentia's rhythm descriptors for the beat loudness.
const BANDS = [20, 150, 400, 3200, 7000, 22000];

function toVector(essentia, values) {
  const v = new essentia.module.VectorFloat();
  for (const x of values) v.push_back(x);
  return v;
}

function main() {
  const path = process.argv[2];
  if (!path) {
    console.error("usage: node essentia-rhythm.js FILE");
    process.exit(2);
  }
  const { mono, rate } = readMonoWav(path);
  const essentia = new Essentia(EssentiaWASM);
  const signal = essentia.arrayToVector(resample(mono, rate, RATE));
  const rhythm = essentia.RhythmExtractor2013(signal, 208, "multifeature", 40);
  const beats = Array.from(essentia.vectorToArray(rhythm.ticks));
  let meter = 0;
  // Meter needs a beatogram of several beats; the JS wrapper of BeatsLoudness drops its list
  // arguments, so the WASM algorithm is called directly.
  if (beats.length >= 4) {
    const loud = essentia.algorithms.BeatsLoudness(signal, 0.05, 0.1, toVector(essentia, beats),
                                                   toVector(essentia, BANDS), RATE);
    const gram = essentia.Beatogram(loud.loudness, loud.loudnessBandRatio, 16);
    meter = essentia.Meter(gram.beatogram).meter;
  }
  process.stdout.write(JSON.stringify({
    tempo_bpm: rhythm.bpm,
    beats,
    meter,
    confidence: rhythm.confidence,
  }) + "\n");
}

try {
  main();
} catch (e) {
  console.error(`essentia-rhythm: ${e && e.message ? e.message : e}`);
  process.exit(1);
}
