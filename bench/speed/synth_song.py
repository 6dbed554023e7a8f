#!/usr/bin/env python3
"""A deterministic synthetic song as a 16-bit WAV file, for whole-process speed measurements.

    synth_song.py OUT.wav SECONDS RATE CHANNELS BEATS_PER_BAR BPM[,BPM2] SEED

Kick, snare and hi-hats on the beats, a bass note and a chord per bar; with BPM2 the tempo
changes halfway. The same arguments always give the same file (Python's own random generator,
seeded). Pure Python, no packages: about 45 s of CPU for 3.5 minutes of stereo at 44.1 kHz."""
import array, math, random, sys, wave

out, secs, rate, chans, bpb, bpms, seed = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6], int(sys.argv[7])
bpms = [float(b) for b in bpms.split(',')]
rng = random.Random(seed)
n = int(secs * rate)
mix = [array.array('f', bytes(4 * n)) for _ in range(chans)]

def tmpl(length_s, f):
    m = int(length_s * rate)
    return [f(i / rate) for i in range(m)]

kick = tmpl(0.25, lambda t: math.sin(2 * math.pi * (50 + 80 * math.exp(-t * 30)) * t) * math.exp(-t * 12))
noise = [rng.uniform(-1, 1) for _ in range(int(0.2 * rate))]
snare = [noise[i] * math.exp(-i / rate * 20) * 0.6 + math.sin(2 * math.pi * 190 * i / rate) * math.exp(-i / rate * 25) * 0.4 for i in range(len(noise))]
hat = [noise[(i * 7) % len(noise)] * math.exp(-i / rate * 90) * 0.25 for i in range(int(0.05 * rate))]

def add(buf_l, pos, gain, pans):
    for c in range(chans):
        g = gain * pans[c]
        d = mix[c]
        end = min(n, pos + len(buf_l))
        for i in range(pos, end):
            d[i] += buf_l[i - pos] * g

roots = [0, 5, 7, 9, 4, 2]
t = 0.0
beat = 0
bar_start = 0
chord = 0
while True:
    bpm = bpms[0] if t < secs / 2 or len(bpms) == 1 else bpms[1]
    period = 60.0 / bpm
    pos = int(t * rate)
    if pos >= n:
        break
    b = beat % bpb
    if b == 0:
        add(kick, pos, 0.9, [1.0, 0.9][:chans])
        chord = rng.choice(roots)
        bar_len = int(period * bpb * rate)
        # sustained chord and bass over the bar
        freqs = [55 * 2 ** (chord / 12)] + [220 * 2 ** ((chord + k) / 12) for k in (0, 4, 7)]
        for c in range(chans):
            d = mix[c]
            for i in range(pos, min(n, pos + bar_len)):
                tt = (i - pos) / rate
                env = min(1.0, tt * 50) * math.exp(-tt * 0.8)
                s = 0.25 * math.sin(2 * math.pi * freqs[0] * tt)
                for f in freqs[1:]:
                    s += 0.06 * math.sin(2 * math.pi * f * tt + c)
                d[i] += s * env
    elif bpb == 4 and b == 2:
        add(kick, pos, 0.7, [1.0, 0.9][:chans])
    if (bpb == 4 and b in (1, 3)) or (bpb == 3 and b in (1, 2)):
        add(snare, pos, 0.6 if bpb == 4 else 0.35, [0.8, 1.0][:chans])
    add(hat, pos, 1.0, [0.7, 1.0][:chans])
    add(hat, int((t + period / 2) * rate), 0.6, [1.0, 0.7][:chans])
    t += period
    beat += 1

peak = max(max(abs(x) for x in m) for m in mix) or 1.0
pcm = array.array('h', bytes(2 * n * chans))
for c in range(chans):
    d = mix[c]
    for i in range(n):
        pcm[i * chans + c] = int(d[i] / peak * 0.8 * 32767)
with wave.open(out, 'wb') as w:
    w.setnchannels(chans)
    w.setsampwidth(2)
    w.setframerate(rate)
    w.writeframes(pcm.tobytes())
