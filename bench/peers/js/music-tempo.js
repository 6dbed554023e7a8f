"use strict";
// The music-tempo package (a BeatRoot port) over one WAV file, in Node.
//
//     node music-tempo.js FILE
//
// Prints {"tempo_bpm", "beats": [seconds]} on stdout; exit status 1 when the file cannot be
// read or the tracker finds no tempo.

const MusicTempo = require("music-tempo");
const { readMonoWav } = require("./wav");

function main() {
  const path = process.argv[2];
  if (!path) {
    console.error("usage: node music-tempo.js FILE");
    process.exit(2);
  }
  const { mono, rate } = readMonoWav(path);
  // Its frame step is given in samples and its times in seconds through timeStep.
  const hop = Math.round(rate / 100);
  const mt = new MusicTempo(mono, { hopSize: hop, timeStep: hop / rate });
  process.stdout.write(JSON.stringify({ tempo_bpm: Number(mt.tempo), beats: mt.beats.map(Number) }) + "\n");
}

try {
  main();
} catch (e) {
  console.error(`music-tempo: ${e && e.message ? e.message : e}`);
  process.exit(1);
}
