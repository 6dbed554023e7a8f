"use strict";
// Sample-rate conversion for the peers that want one rate: a Hann-windowed sinc,
// low-passed at the lower of the two Nyquist frequencies. essentia.js is built
// without a resampler (its Resample throws), so the conversion happens here.

// Zero crossings of the sinc on each side, at the output's cut-off
const HALF_WIDTH = 16;
// Cut-off as a fraction of the lower Nyquist frequency, leaving room for the window's transition
const CUTOFF = 0.95;

function sinc(x) {
  if (x === 0) return 1;
  const px = Math.PI * x;
  return Math.sin(px) / px;
}

function resample(input, from, to) {
  if (from === to) return input;
  const ratio = to / from;
  const cutoff = Math.min(1, ratio) * CUTOFF;  // in cycles per input sample, times 2
  const reach = Math.ceil(HALF_WIDTH / cutoff);  // input samples on each side
  const out = new Float32Array(Math.floor(input.length * ratio));
  for (let i = 0; i < out.length; i++) {
    const t = i / ratio;
    const centre = Math.floor(t);
    let sum = 0;
    for (let k = Math.max(0, centre - reach + 1); k <= Math.min(input.length - 1, centre + reach); k++) {
      const d = t - k;
      const window = 0.5 + 0.5 * Math.cos((Math.PI * d) / reach);
      sum += input[k] * cutoff * sinc(cutoff * d) * window;
    }
    out[i] = sum;
  }
  return out;
}

module.exports = { resample };
