// Engine version 4: whole-signal tempo, dynamic-programming beats and whole-signal meter voting
// on an onset-strength envelope, behind the same interface and result contract as version 3.
//
// Why a new generation. Version 3 folds its tempo into 65-165 BPM, counts ripples of its
// periodicity function as peaks, estimates the meter per 30 s segment (the tail never counts),
// decides beat against off-beat from where its grid happens to lock, and tracks at the initial
// tempo. Each of these is a decision stage; version 4 replaces them and keeps the contract.
//
// Method (every stage has its own file and tests):
//   1. Front end (SpectralFluxEnvelope): per ~10 ms frame the log-magnitude spectral flux up to
//      11 kHz, the flux below 180 Hz and a harmonic-change value (distance of the pitch-class
//      profiles of the 600 ms before and after the frame, from transforms four frames long).
//      Pre-analysis only fills this envelope, and it is the pre-analysis result:
//      GetPreAnalysisResult hands it out as one record per frame (position = frame centre,
//      transition energy = flux, bpm = low-band flux, probability = harmonic change on every
//      fourth frame and, on the three frames between, the low band's shape of the profile
//      before them, three byte-sized band levels per record) and, after every fourth frame, a
//      record of the pitch-class profile (tenth round), so a stored result reproduces the
//      analysis exactly. From the same transforms the low band's shape: 8 band levels from 40 to
//      250 Hz, and the pitch-class profile itself in 16 levels.
//   2. Onset function: flux plus low-band flux, minus its moving average, half-wave rectified,
//      scaled to unit spread.
//   3. Tempo (TempoPicker): comb salience of the whole-signal autocorrelation under a soft
//      log-normal tempo prior (120 BPM, one octave), peaks above a floor only; no fold into a
//      fixed range. No tempo at all (and no beats) when the best period repeats less than a
//      tenth of the onset energy (white noise gets none), unless it repeats at least a twentieth
//      and most 6 s windows repeat a tenth steadily, at nearly the period of a neighbouring
//      window: then the tempo is the period most windows share (music whose tempo ramps far, a
//      fifth or more, which repeats at no one period of the whole signal; it used to get no beats
//      at all). GetInitialBPMEstimate is that tempo
//      after the metrical-level decision (stage 7); SetInitialBPMEstimate moves the search to within a
//      factor 1.2 of the tempo it is given, which is how a caller's tempo range acts.
//   4. Local tempo (TempoPicker): Viterbi path of the period over 6 s windows every second, so
//      steps and ramps are followed (always; the tempo-adaptation flag of Process halves the
//      step cost), within 0.7 to 1.3 times the whole-signal period, each window's periods weighed
//      by the comb salience of stage 3 up to the third multiple (fourteenth round).
//   5. Beats (BeatDynamicProgram): Ellis-style dynamic program over the onset function with the
//      local period, between the first and the last clear onset; marks are the beats and the
//      midpoints between them.
//   6. Meter, downbeat and beat phase (MeterVote): whole-signal vote over the features at the
//      marks, for bars of 2, 3, 4, 5 and 7 beats; the beats are the marks of the downbeat's
//      parity, where the parity whose low-band shape repeats more from bar to bar (a drum
//      sample, not a bass line) gains (eighth round below). Once the tracked level is settled,
//      chords that change at one beat of four and hardly two beats later make the bar four beats
//      long and start it there (tenth round).
//   7. Metrical level (MetricalLevel): first, when the low band repeats clearly after two thirds of
//      the picked period and hardly after the period itself, the period is those two thirds (an
//      even stream of eighths repeats after three of them as well as after two); so it is when
//      the full band repeats after 4/3 or 8/3 of the period nearly as much as after one or two
//      periods (a clave or syncopated groove whose three-eighth figure the prior took for the
//      beat: two and four real beats repeat, which an even beat's bars never do). Then, when the
//      harmonic change repeats after one tracked beat clearly and at least as much as after two,
//      and the points a third and two thirds of the way between beats carry more flux than the
//      midpoints and a share of the beats', the tracked beat is a waltz bar felt one in a bar
//      and the beat is the level three times as fast. Otherwise, when the
//      voted bar at the picked tempo holds more than four beats and lasts more than 4 s (twelfth
//      round), or the points half and a quarter of a
//      beat after the beats both carry nearly the beats' flux, the beat is the level twice as fast,
//      and tempo, beats and meter are found again there; so it is too when the voted bar is two
//      beats long, its midpoints carry a good share of the beats' flux and the doubled tempo lies
//      where fast 4/4 is played (156-212 BPM: fast 4/4 felt in two) and the chords do not change
//      at one tracked beat of four and hardly two beats later (fifteenth round), or when one of
//      the beats and the midpoints between them carries the bass and the other strikes nearly as
//      loudly without it and the doubled tempo lies there too (bass and chords in turn,
//      thirteenth round), or
//      when the harmonic change repeats clearly more after one and a half beats than after one or
//      two (a fast waltz at half tempo). Otherwise, when the voted bar holds three beats and the
//      full band repeats after one and a half beats nearly as much as after one, the beats are the
//      quarter notes of 6/8 or 12/8 and the beat is the dotted quarter (the period 1.5 times as
//      long). Otherwise, when the voted bar holds three beats, the full band repeats after three
//      beats far more than after one and the harmonic change clearly less, the beats are the
//      eighths of a slow 6/8 or 12/8 and the beat is the dotted quarter (the period three times as
//      long). No rule halves the tempo (one that read the chords did until the fifteenth round).
//      This runs once without a caller's tempo, so the initial estimate carries the decision.
// Deterministic; no trained model.
//
// Measurements that chose the method and constants, on the first evaluation corpus only
// (rendered General MIDI grooves; bench/eval/quick_eval.py; beat F / tempo Acc2 / downbeat F /
// meter as bar length, in %). The steps up to the subdivision rule were measured on its first 41
// pieces (version 3 gives 75.9 / 80.5 / 68.0 / 53.7 there); the corpus then grew by 15 pieces,
// 10 of them fast (150-216 BPM), because it had too few fast ones to choose octave rules on, and
// the later steps and the result are on all 56 (version 3: 71.9 / 82.1 / 65.1 / 48.2):
//   - the stages as described with pitch classes from 23 ms transforms: 80.2 / 95.1 / 53.7 / -;
//     from 93 ms transforms (semitone resolution): downbeat F 53.7 -> 68.7.
//   - beat phase from low-band onsets and harmonic change: three pieces with every beat on the
//     off-beat; from full-band flux and low-band onsets (low twice): none, and a synthetic song
//     whose off-beat hi-hats are twice as loud as its kicks keeps its beats on the kicks.
//   - beats only between the first and last clear onset: beat F 87.2 -> 92.0, downbeat F
//     71.0 -> 78.8 (the dynamic program no longer continues through fading tails); a clear
//     onset is one above 1 / .5 / .25 times the onset spread with the same figures, so the
//     middle one keeps quiet intros.
//   - harmonic-change windows of 240 / 400 / 600 ms: downbeat F 78.8 / 78.8 / 80.4.
//   - low-band weight in the bar-length vote 0 / .25 / .5 / 1: meter by index 70.7 / 75.6 /
//     75.6 / 70.7; in the downbeat choice 1 rather than .5: downbeat F 66.3 -> 71.0.
//   - prior of a bar of 4 beats against one of 2 beats, 1 / .78: meter (bar) 70.7 -> 82.9,
//     downbeat F 82.9 -> 86.9. On this corpus the score ratio of 4-beat to 2-beat bars stays
//     at or below 1.26 for every piece of 2 beats per bar and at or above 1.31 for every
//     piece of 4 (tracked at its own tempo); .78 sits between them.
//   - tempo prior centre 105 / 120 / 135 BPM: pieces at the true tempo 28 / 33 / 33 of 41
//     (135 trades slow pieces for fast ones); prior spread .7 / 1 / 1.4 octaves: 30 / 33 / 32
//     (beat F 89.6 / 92.1 / 91.3); a rule that moves to the faster level when its
//     pulses reach 70 % of the slower level's: 33 -> 28, not taken. With stage 7 in place, a
//     centre of 100 / 110 BPM: 31 / 32 pieces at the true tempo against 37 (fast 4/4, 3/4 and
//     2/4 pieces fall to half tempo), not taken.
//   - dynamic-program tightness 30 / 100 / 300 / 1000: beat F 91.5 / 92.0 / 92.1 / 92.0, tempo
//     Acc2 92.7 / 95.1 / 95.1 / 92.7 (1000 loses a tempo step).
//   - local-tempo step cost 10 / 40 / 160: no difference on this corpus; 40 is the middle.
//   - bars of 7 marks (7/8 tracked at quarter-note level): chosen for more 4/4 and 5/4 pieces
//     than for 7/8 ones, not taken.
//   - metrical level from the bar length (stage 7): beat F 92.1 -> 93.7, CMLt 80.4 -> 85.3, Acc1
//     80.5 -> 85.4, bar length 82.9 -> 87.8; both 7/8 pieces (168, 180) leave half tempo, no meter
//     class changes otherwise (the longest bar of a correctly tracked piece is 3 s, 5/4 at 100).
//   - halving when the harmonic change's best repetition after 2 to 7 beats stays below .6 of
//     that after 8 beats (at least .5): on this corpus that share is .46 for the one slow 4/4
//     piece tracked at double tempo and .72 or more for every piece at its own tempo (every
//     meter), so any threshold from .5 to .7 gives the same: beat F 93.7 -> 94.5, CMLt 85.3 ->
//     87.7, downbeat F 86.9 -> 87.7, bar length 87.8 -> 90.2 (4/4: beat F 90.7 -> 92.3).
//   - doubling when the smaller of the midpoints' and quarter points' flux share reaches .45:
//     the share is .56 for the one fast 4/4 piece with dense subdivisions tracked at half tempo
//     and .37 or less for every piece at its own tempo; .40 / .45 / .50 / .55 give the same:
//     beat F 94.5 -> 95.3, CMLt 87.7 -> 90.1, downbeat F 87.7 -> 88.6, bar length 90.2 -> 92.7
//     (4/4: beat F 92.3 -> 93.9).
//   - two thirds of the period when the low band's autocorrelation there reaches .3 and that at
//     the picked period stays below half of it: no piece of this corpus meets it (figures
//     unchanged); a synthetic song with kicks on every beat at 170 and hats on eighths goes
//     from 113 to 170 BPM.
//   On the 41 pieces with the rules above: beat F 95.3, CMLt 90.1, tempo Acc1 90.2, Acc2 95.1,
//   downbeat F 88.6, bar length 92.7. On the 56: beat F 91.4, CMLt 80.3, Acc1 80.4, Acc2 92.9,
//   downbeat F 86.5, meter by index 73.2, bar length 82.1; pieces of 150 BPM or more beat F
//   81.8, Acc1 57.1 (of 21: 6 at half tempo, 3 at 2/3).
//   - doubling a bar of two beats whose midpoints carry at least .25 of the beats' full-band
//     flux (or the beats of the midpoints') when the doubled tempo lies in 150-212 BPM: the
//     fast 4/4 pieces at half tempo that show such bars have shares .33 to .68 and doubled
//     tempi 160 to 200; the pieces at their own tempo with bars of two beats either have weak
//     midpoints (6/8 in dotted quarters .02 to .13, a 2/4 at 80 and a slow 4/4 at 74 .12 and
//     .13) or double to 144 or less or 224 or more (a slow 4/4 voted into bars of two at 72,
//     2/4 at 112 and 120). Shares .15 to .33, lower bounds 145 to 160 and upper bounds 200 to
//     222 give the same: beat F 91.4 -> 93.8, CMLt 80.3 -> 87.4, Acc1 80.4 -> 87.5, meter by
//     index 73.2 -> 80.4 (4/4: beat F 88.0 -> 92.2; 150 BPM and more: 81.8 -> 88.1); a share
//     of .35 misses ska and bebop, a lower bound of 165 ska at 160, an upper bound of 226
//     doubles the 2/4 march.
//   - doubling when the harmonic change repeats after 1.5 beats at least .5 and 1.25 times
//     more than after 1 or 2 beats: 1.39 and more for the fast waltzes at half tempo, 1.02 or
//     less (or no clear repetition) for every piece at its own tempo; leads 1.1 to 1.4 and
//     minima .4 to .6 give the same: beat F 93.8 -> 94.4, CMLt 87.4 -> 89.2, downbeat F 86.5
//     -> 87.1, bar length 82.1 -> 83.9 (3/4: beat F 96.1 -> 99.8).
//   - two thirds of the period when the full band's repetition after 4/3 or 8/3 of it reaches
//     .3 and .85 of that after one or two periods: 1.0 to 1.36 for the three fast 4/4 pieces at
//     2/3 (salsa, calypso, folk rock), .71 or less for every other piece (.51 or less for those
//     at their own tempo); leads .7 to .95 and minima .2 to .45 give the same: beat F 94.4 ->
//     97.7, CMLt 89.2 -> 94.5, Acc1 89.3 -> 94.6, Acc2 92.9 -> 98.2, downbeat F 87.1 -> 90.9,
//     bar length 83.9 -> 89.3 (4/4: beat F 92.2 -> 97.8); a lead of 1.05 misses salsa.
//   - the tempo prior's centre and spread, measured again on the 56 pieces with the rules
//     above: centres 100 / 110 / 120 / 130 / 140 BPM with spreads of .8 / 1 / 1.2 octaves give
//     beat F 93.7 / 97.1 / 97.7 / 97.7 / 96.5 at best (100 and 110 halve fast pieces, 130 and
//     140 double slow ones; 130 with 1.2 octaves equals 120); 120 BPM and one octave kept. A
//     stronger prior alone (a higher centre without the rules) trades slow pieces for fast ones.
// Result with these constants, on the 56 pieces: beat F 97.7, CMLt 94.5, AMLt 98.1, tempo Acc1
// 94.6, Acc2 98.2, downbeat F 90.9, meter by index 82.1, bar length 89.3; below 90 BPM beat F
// 93.3, 90-150 99.9, 150 and more 98.4; tempo ratios x1 53, x1/2 1, x2 1, x1.5 1. Known
// limits: a fast 4/4 whose half tempo is as strongly periodic and whose bars the vote makes
// four of its beats long stays at half tempo (gypsy jazz at 208), a slow ballad with even
// eighths and arpeggiated chords comes out at double, and 6/8 is reported with dotted-quarter
// beats, i.e. 4 marks per bar (and a 6/8 arpeggio at 84 at the quarter-note level, x1.5, mended
// in the fourth round below).
// The corpus then grew by 6 pieces of electronic dance music at 110-134 BPM whose off-beats carry
// loud open hats, bass or both (62 pieces: beat F 94.7, CMLt 91.8, Acc2 98.4, downbeat F 88.6,
// bar length 90.3; 4/4 beat F 92.9). Four keep their beats on the kicks; two come out with every
// beat on the off-beat (beat F 0, tempo right): a eurodance groove whose soft kick is the only
// stroke on the beats apart from the backbeat snare, and an electro-funk groove with a kick on the
// one, claps on two and four and everything else (slap bass, cowbell, hats, chord stabs) on the
// off-beats. Measured at their true beats and off-beats (a transform of the same length, outside
// the engine): on both, full-band flux, flux below 180 Hz and below 100 Hz, and even that low-band
// rise which falls back within 80 ms (a kick's, not a held bass note's) are 1.7 to 4.8 times
// stronger on the off-beats, and their chords change on the off-beat after the one. The one
// feature on their side is the backbeat: the full-band flux of every second beat differs from
// that of the beats between, the off-beats' does not. Added to MeterVote's parity salience (flux
// plus twice low-band flux, each over its mean) as that difference over the mean flux: with
// weight 2 nothing moves; with 3.5 the frevo goes to its off-beats; with 6 (and 10) the
// electro-funk piece is mended, but rhumba, salsa, beguine and the frevo (clave, tumbao and
// surdo make their off-beats alternate) go to their off-beats, and the eurodance piece never
// moves. Not taken: mending these two needs evidence the envelope does not hold (which strokes
// are kicks and snares by their timbre, not by their loudness in a band). Synthetic songs at
// 116-128 BPM whose off-beat open hats are twice as loud as the kicks, with or without an
// off-beat bass as loud as the kicks, keep their beats on the kicks.
// Fourth round. The corpus grew to 81 pieces (19 new: 12/8 at 54-104 dotted quarters, 6/8 at
// 112-168, 3/4 one in a bar at 190-210, a mazurka, a slow 3/4, 2/4 at 76 and 224, tempo ramps
// in 12/8, 6/8, 3/4, 2/4, 5/4 and 7/8) because its compound, triple and duple classes were too
// easy. Before this round, on all 81: beat F 92.5, CMLt 86.4, Acc1 88.9, Acc2 96.3, downbeat F
// 88.2, bar length 86.4 (the 19 new: 85.6 / 68.4 / 68.4 / 89.5 / 86.9 / 73.7); per meter beat F
// 4/4 92.9, 3/4 92.0, 2/4 92.4, 6/8 89.6, 12/8 87.8, 5/4 and 7/8 100. Steps, each measured on
// every meter class:
//   - the one-in-a-bar rule (stage 7): harmonic change after one tracked beat .86 and .71 for the
//     two waltzes tracked one beat per bar (oberek at 210, a laendler ramp 126 -> 152), and at
//     most .56 for every piece tracked below 84 BPM at its own level (.56 is a 6/8 march whose
//     chords repeat more after two beats); thresholds .58 to .7 give the same, .75 misses the
//     ramp. 3/4 beat F 92.0 -> 98.8, downbeat F 95.5 -> 96.8 (the ramp's bar length, right by
//     accident at 2/3 of the tempo, is now wrong with its beats right: 3/4 bar 92.9 both). The
//     thirds carry .42 and .20 of the beats' flux on the two waltzes and .31 to .72 on
//     synthetic fast waltzes with a stab on two or three, .09 to .12 (the kick's tail) on one
//     with nothing on two and three, which the rule then tripled (82 -> 246): a share of .15 is
//     required, no piece of the corpus moves.
//   - the dotted-beat rule (stage 7), with the local search up to 1.3 instead of 1.4 times the
//     period: the full band's repetition after 1.5 over that after 1 tracked beat is .90 and
//     .95 for the two compound pieces at the quarter-note level (a 6/8 arpeggio at 84, a 12/8
//     swamp pop at 84) and .61 or less for every piece with bars of three tracked beats at its
//     own level (fast waltzes at half tempo, 1.08 to 1.24, are doubled by the rule before);
//     leads .65 to .8 give the same, .9 misses the arpeggio. Up to 1.4 times the period the
//     local path slides from the dotted quarter to 4/3 of it (63 BPM, four eighths; both
//     lags ride on the eighth grid); up to 1.25 a 2/4 ramp 126 -> 168 loses its start (beat F
//     1.00 -> .93); 1.3 keeps both. 6/8 beat F 89.6 -> 96.3, 12/8 87.8 -> 100, bar length
//     12/8 60 -> 80. No other piece moves.
//   - the subdivision share that doubles the tempo (stage 7), measured again: .43 for the 2/4
//     sirba at half tempo (kick and tuba on both beats, snare and accordion on the off-beat
//     eighths), .28 or less for every piece at its own tempo; .30 to .43 give the same, .44 and
//     the former .45 miss it; .40, also within the range the first 41 pieces allowed (.37 to
//     .56): 2/4 beat F 92.4 -> 96.2, no other piece moves.
//   - the lowest doubled tempo of fast 4/4 felt in two (stage 7), measured again: the slow 2/4
//     hasapiko at 76 (even eighths, midpoints .55 of the beats) doubled to 152, while ska and a
//     twist at 160 need doubling; 153 to 159 give the same, 160.5 loses ska: 156 (was 150).
//     2/4 beat F 96.2 -> 99.9, no other piece moves.
//   - the local-tempo step cost, measured again with the corpus's eight ramps: 5 / 10 / 20 / 40
//     give the same, 80 and 160 lose part of the 3/4 ramp (beat F .85 -> .83), 400 the 6/8, 2/4
//     and 3/4 ramps; 40 kept (no figure would move).
//   - pitch classes from 150 / 250 Hz up instead of 60 (a bass walking within a chord is no
//     chord change; the 7/8 pieces take their downbeat on the bass's return to the root):
//     downbeat F 89.2 -> 90.0 / 87.3, bar length 87.7 -> 85.2 / 84.0 (6/8 and 4/4 bars, at 250
//     the oberek back to one beat per bar); not taken.
// Result on the 81 pieces: beat F 96.1, CMLt 93.5, AMLt 99.6, Acc1 95.1, Acc2 98.8, downbeat F
// 89.2, bar length 87.7 (the first 62: 95.6 / 93.5 / 96.8 / 100 / 88.6 / 90.3; the 19 new:
// 97.4 / 93.8 / 89.5 / 94.7 / 91.0 / 78.9); per meter beat F 4/4 92.9, 3/4 98.8, 2/4 99.9, 6/8
// 96.3, 12/8 100, 5/4 and 7/8 100; tempo ratios x1 77, x1/2 2, x2 1, other 1 (version 3: beat
// F 66.5, Acc2 79.0, bar length 42.0). Still wrong: 6/8 son jarocho at 168 whose every second
// bar is a 3/4 hemiola (at the bar, half tempo), the pop ballad at 64 (double: even eighths),
// gypsy jazz at 208 (half), the two off-beat dance pieces, and the bar length of slow 4/4 and
// 12/8 voted two beats long and of fast 2/4 voted four (the harmonic change repeats after two
// beats as much as after four in all of them).
// Fifth round: which strokes are beats by their timbre (bench/eval/offbeat_timbre.py, every
// piece of the 81, mean at the true beats over mean at the midpoints). Candidates: kick-ness
// (rise below 100 Hz minus half that at 150-500 Hz, where an off-beat bass note has its
// harmonics), snare-ness (rise at 1-5 kHz minus half that above 6 kHz, where hats are), a
// broadband burst (rise at 1-5 kHz times the spectral flatness there) and a falling pitch (rise
// of the 30-300 Hz energy times the fall of its centroid, from the pitch-class transforms every
// fourth frame). Per meter class every one of them points to the beats (median ratio 1.8 or
// more; 4/4 2.2 to 3.1). On the eurodance piece every one points to the off-beats (.00 to .54:
// its soft kick raises no low-band energy under the held off-beat bass, and its hats carry more
// 1-5 kHz noise than its backbeat snare); on the electro-funk piece only kick-ness (5.1) and
// falling pitch (3.4) point to the beats, snare-ness and burst .93 and .87. Against them: kicks
// really on off-beats (bossa at 132 and 120: kick on two-and and four-and, ratios .64 and .47 to
// .96; eight-beat, new beat, 5/4 rock with bass or kick on off-beat eighths, kick-ness .42 to
// .67), and clave, timbales and surdo on the off-beats of rhumba, beguine, salsa and frevo
// (snare-ness .72 and .80, burst .70 and .81; their alternation every second beat points to the
// off-beats there as the full band's does). Tried in the engine, added to MeterVote's parity
// salience over its mean: kick-ness with weight 2 moves nothing; 3 or 4 mends the electro-funk
// piece and sends bossa at 132 and new beat to their off-beats (beat F 96.1 -> 94.8, 4/4 92.9 ->
// 90.3); 6 loses 8beat twice, 5/4 rock and folk rock as well; 1, 2 or 4 times the 150-500 Hz
// part instead of half: the same or worse (4 with weight 6 mends both dance pieces and loses ten
// others). Kick-ness in the downbeat choice (weight 1 / 2 / 4): bossa at 1, the electro-funk
// piece only from 2 with five others lost. Falling pitch (weight 1 to 5): the electro-funk
// piece never moves, hi-NRG goes to its off-beats from 1 (ska to half tempo), both bossas by 3.
// Short strokes (full-band flux times the share of the frame's energy gone 80 ms later: kicks,
// snares and claps stop, held bass notes and open hats do not): 2.8 on the eurodance piece, .64
// on the electro-funk piece, .22 to .35 on bebop, calypso and hasaposerviko (short off-beat
// strokes); as a parity weight 1 or 2 sends ska to half tempo (the meter vote decides its
// metrical level), 8 mends the eurodance piece and loses calypso, hasaposerviko and bebop. Not
// taken: no timbre feature of these separates the two pieces from the grooves whose off-beats
// carry kicks, short strokes or Latin figures, and the envelope and MeterVote stay as they were.
// Sixth round: a second development corpus, gm-drift (44 of the 81 pieces, every meter class,
// rendered with another soundfont at 22.05 kHz, another reverb and seed, and a slow seeded tempo
// drift of up to 3-4 % over 2 to 4 bars), so that rules fitted to one soundfont and a perfectly
// steady tempo show themselves. Before this round, on gm-drift against the same 44 of gm-grooves:
// beat F 84.8 / 93.1, Acc2 95.5 / 100, downbeat F 81.7 / 84.9, bar length 79.5; per meter beat F 4/4
// 75.8 / 84.2, 3/4 86.3 / 100, 2/4 94.3 / 99.8, 6/8 90.0 / 93.4, 12/8 87.4 / 100, 5/4 99.0 / 100,
// 7/8 100 / 100 (version 3: 67.5 / 68.2). Fragile on it:
//   - the dotted-beat rule (stage 7) takes two jazz waltzes at 148 and 196 for 6/8 at the
//     quarter-note level (x2/3): with busy eighths their full band repeats after 1.5 beats .86
//     and .91 as much as after one, above the lead of .8 and the compound pieces' .80 to .95
//     (no lead separates them on both renders). Their low band does not: bass and kick play the
//     one, and its repetition after 1.5 beats is .06 or less of that after one (every piece with
//     bars of three tracked beats at its own level on either render), while in the compound
//     pieces at the quarter-note level bass and kick mark the dotted quarters: .61, 1.33 and 1.5.
//     Requiring a positive low-band repetition after 1.5 beats of at least .3 of that after one
//     (.1 to .6 give the same): gm-drift beat F 84.8 -> 87.5, 3/4 86.3 -> 99.8, Acc2 95.5 -> 100;
//     gm-grooves unchanged piece by piece (96.1).
//   - the fast-waltz rule (stage 7): the 12/8 swamp pop at the quarter-note level leads by 1.18
//     on gm-drift (1.02 or less for every piece at its own tempo on gm-grooves), the fast
//     waltzes at half tempo by 1.40 to 1.50 on gm-grooves (on gm-drift they are picked at their
//     tempo); leads 1.19 to 1.39 give the same on both renders, 1.25 sat near the lower end:
//     1.3, nothing moves.
//   Left as they are (no rule fires differently): slow 6/8 and 12/8 at 60 and 54 whose eighths
//   the tempo picker takes for the beat (x3), a slow 4/4 at 72 and a 2/4 at 76 it takes at double
//   tempo, bebop at 200 voted into bars of four beats at half tempo (like gypsy jazz on the first
//   render), and hi-NRG with every beat on its off-beats (the off-beat class of the fifth round).
// Seventh round: the metrical-level and bar-length failures left on both renders, every rule
// measured on both (gm-grooves 81 pieces / gm-drift 44). Before this round: beat F 96.1 / 87.5,
// CMLt 93.5 / 79.4, Acc1 95.1 / 86.4, Acc2 98.8 / 100, downbeat F 89.2 / 81.7, bar length 87.7 /
// 79.5; per meter beat F 4/4 92.9 / 75.8, 3/4 98.8 / 99.8, 2/4 99.9 / 94.4, 6/8 96.3 / 90.0, 12/8
// 100 / 87.4, 5/4 100 / 99.2, 7/8 100 / 100.
//   - the dotted-bar rule (stage 7): on gm-drift the tempo picker takes the eighths of the 6/8
//     blues at 60 and the 12/8 soul ballad at 54 for the beat (178 and 158 BPM, bars of three
//     tracked beats). Their full band repeats after three tracked beats 1.92 and 2.74 times as
//     much as after one; of the pieces with bars of three tracked beats at their own level on
//     either render, a mazurka at 138 (2.18, gm-grooves) and a nocturne at 64 (2.30, gm-drift)
//     do as well, every other one 1.28 or less. Their harmonic change repeats after three
//     tracked beats .10 and .52 times as much as after one (a dotted quarter is no bar), that
//     of every other such piece .88 or more (swamp pop at the quarter-note level .88, a modern
//     jazz waltz .92 and .97; mazurka and nocturne 1.63 and 2.57: chords change at their bars).
//     Both together, with a lead of 1.5 and a chord share of .7 (1.28 to 1.92 and .53 to .88
//     give the same): gm-grooves unchanged piece by piece; gm-drift beat F 87.5 -> 89.8, CMLt
//     79.4 -> 84.0, Acc1 86.4 -> 90.9, downbeat F 81.7 -> 83.1, bar length 79.5 -> 81.8 (6/8 beat
//     F 90.0 -> 100, 12/8 87.4 -> 100; meter by index 72.7 -> 70.5: the blues at 178 had bars of
//     three eighths, six marks, which is 6/8's index by accident).
//   - margins of the rules before, measured on both renders (the value every other condition of
//     the rule lets through): the clave rule's lead (full band after 4/3 or 8/3 of the period
//     over after one or two) is 1.00 to 1.38 where it fires (salsa, folk rock, calypso on
//     gm-grooves) and .81 or less where it must not (son jarocho at 166 on gm-drift, which 1.5
//     times its tempo would still let through): .85 sat near the lower end, now .9. The dotted-beat
//     rule's lead (full band after 1.5 beats over after one) is .80 for the swamp pop on gm-drift
//     and .89 to .94 on gm-grooves; every piece whose low band passes that rule's own condition
//     fires, so the lead only has to stay below .80: .8 sat at it, now .7. The one-in-a-bar rule
//     (.71 to .88 where it fires, .34 or less otherwise), the subdivision share (.43 or more, .39
//     or less), the fast-waltz lead (1.38 or more, 1.04 or less) and the halving share (.46, .71 or
//     more) keep their constants. Nothing moves on either render.
//   Measured and not taken:
//   - bar length of slow 4/4 and 12/8 voted two beats long and of fast 2/4 voted four: the vote's
//     score ratio of bars of four beats to bars of two (with the prior) is .66 to .99 for the six
//     slow 4/4 and 12/8 pieces voted two and .57 to 1.00 for the slow 2/4 and 6/8 pieces rightly
//     voted two; 1.24 to 12.8 for the fast 2/4 pieces voted four and 1.07 to 361 for the fast 4/4
//     pieces rightly voted four, on both renders. The bar's duration does not part them either
//     (a 2/4 at 80 has bars of four beats 3.0 s long, a 4/4 at 72 3.3 s; 2/4 at 176-224 voted
//     four 1.1-1.4 s, 4/4 at 160-210 1.1-1.5 s). No prior moves one class without the other.
//   - the slow 4/4 at 72, the 2/4 at 76 and the pop ballad at 64 at double tempo: the tempo
//     picker's comb salience of the slow level falls on gm-drift (soft rock at 72: 1.04 against
//     .74 for 143 on gm-grooves, .62 against .64 on gm-drift: its repetitions after three and four
//     beats are weaker). Searching each multiple within 1.5 / 3 % of its lag: gm-grooves beat F
//     96.1 / 93.6, gm-drift unchanged; summing the autocorrelation over 2 / 3 / 4 % of each
//     multiple: 94.1 / 94.5 / 93.7 and 89.0; that sum relative to the first peak's: 95.6, gm-drift
//     unchanged. At the doubled level the four pieces' beats alternate in full-band flux (the
//     weaker parity's share .54 to .81) no more than pieces at their own level (.38 to .99), their
//     low band at the midpoints (.15 to .46 of the beats') lies amid those of pieces at their own
//     level, and their harmonic change repeats after two beats as much as that of calypso or
//     beguine at their own level. No rule.
//   - bebop at 200 on gm-drift at half tempo (bars of four tracked beats): its 200 BPM level is
//     no peak of the onset autocorrelation at all, and its midpoints carry .16 of the beats' flux
//     (fast 4/4 pieces doubled by the two-beat rule .33 to .92, pieces at their own level up to
//     .95 at 96 BPM). Gypsy jazz on gm-grooves carries 2.7 times the beats' low band at its
//     midpoints (its own level on gm-drift, ragtime on both: 1.75 to 2.82, the most of a piece at
//     its own level 1.51), but that says the tracked beats lie between the bass notes, which
//     a beat tracked on its off-beats shows at any level: not a level rule.
//   - a common score over the candidate levels x1/3 to x3 from the same features: the features
//     that part the remaining failures from pieces at their own level are the ones above, and
//     they do not; tracking five levels would also cost five dynamic programs. Not built.
// Result of the seventh round: gm-grooves unchanged (beat F 96.1, CMLt 93.5, Acc1 95.1, Acc2
// 98.8, downbeat F 89.2, bar length 87.7); gm-drift beat F 89.8, CMLt 84.0, Acc1 90.9, Acc2 100,
// downbeat F 83.1, bar length 81.8; per meter beat F on gm-drift 4/4 75.8, 3/4 99.8, 2/4 94.4,
// 6/8 100, 12/8 100, 5/4 99.2, 7/8 100. On a third render of gm-drift's pieces kept as a check
// (gm-csound: csound's small General MIDI bank, 32 kHz, dry, another drift) beat F 87.1 before and
// after this round: its 6/8 blues stays at three times the tempo (the new rule does not fire), and
// there a bossa at 132 comes out with every beat on its off-beats as well.
// Eighth round: which marks are beats by the SAMENESS of the low band, not its loudness. A drum
// kit plays the same sample at the same place of every bar; a bass line changes its pitch from
// note to note. Measured outside the engine (bench/eval/offbeat_sameness.py, every piece of all
// three renders): the low band's shape (8 log bands from 40 to 250 Hz, levels minus their mean,
// from a 93 ms transform starting 10 ms before the mark), its RMS change from each mark to the
// mark of the same place one bar later, mean at the off-beats over mean at the true beats (above
// 1: the beats repeat more). The failures: eurodance 2.39 and electro-funk 1.88 (gm-grooves);
// hi-NRG 6.13, eurodance 4.05, electro-funk 1.86 (gm-drift); eurodance 4.83, electro-funk 10.25,
// bossa at 132 1.26 (gm-csound). Grooves with kicks, bass or clave really on off-beats: bossa at
// 132 and 120 1.48 / 1.53 (gm-grooves), 1.63 / 1.64 (gm-drift), 1.26 / 1.20 (gm-csound); rhumba
// 1.33, salsa .93, beguine 1.29, frevo 2.37, new beat 7.11, eight-beat 1.02 and 1.12, 5/4 rock
// 1.57 / 2.68 / 1.11. Over every piece the median per meter class is 1.2 to 2.1 and the fewest
// .80 (hasaposerviko), .93 (salsa), .82 (soul ballad on gm-csound): the beats repeat more almost
// everywhere, and nowhere do the off-beats clearly. The same between consecutive marks of a
// parity does not help (eurodance .89 / 1.47 / .66, electro-funk .81 / .90 / 2.03: the bass
// line repeats within a bar as well), nor the cosine of the band energies one bar apart (bossa
// .94 to .99, marches .58 to .70). In the engine the shape comes from the pitch-class transforms
// (every fourth frame, the same 93 ms): centred on the mark, the eurodance groove's off-beats
// looked the more alike (the window holds the end of the note before); from the transform four
// frames after the mark, which starts about at it, its beats do. Added to MeterVote's parity
// salience as the off-beat parity's mean change minus the beat parity's, over their mean (from
// -2 to 2), at the voted bar length: weight 1 mends hi-NRG on gm-drift and the bossa on
// gm-csound; 2 the eurodance and electro-funk pieces on gm-drift; 3 eurodance on gm-csound; 4
// eurodance on gm-grooves; 4.5 and 5 electro-funk on gm-csound; 6 sends synth-pop on gm-grooves
// to its off-beats; 8 mends electro-funk on gm-grooves and loses hasaposerviko as well. Weight
// 4.5 (4 to 5 give the same on gm-grooves and gm-drift). No piece moves otherwise, no piece is
// lost on any render. Before / after: gm-grooves beat F 96.1 / 97.3, CMLt 93.5 / 94.8, Acc1 95.1,
// downbeat F 89.2 / 90.4, bar length 87.7, 4/4 beat F 92.9 / 95.5; gm-drift beat F 89.8 / 96.6,
// CMLt 84.0 / 90.8, Acc1 90.9, downbeat F 83.1 / 89.9, bar length 81.8, 4/4 75.8 / 93.5;
// gm-csound (the check) beat F 87.1 / 93.9, CMLt 81.8 / 88.6, Acc1 88.6, downbeat F 83.2 / 89.2,
// bar length 81.8, 4/4 74.8 / 92.4; every other meter class unchanged. Left: the electro-funk
// piece of gm-grooves (its sameness in the engine, .38, is the smallest of the failures, and the
// loudness part of its parity salience is 4.6 at the off-beats against 1.4 at the beats).
// Ninth round: played timing. A fourth development render, gm-jitter (gm-grooves' 81 pieces, every
// note moved by its own seeded shift of 12 ms standard deviation, so the instruments of a beat no
// longer strike together; a check, not scored by ./bench.sh), takes version 4 from 97.3 to 92.4 beat
// F (CMLt 94.8 to 83.3, bar length 87.7 to 77.8): ten pieces change their metrical level. The
// frame-exact repetitions the rules read fall (the low band's after one period .33 to .14 on the
// soft rock at 72, .63 to .09 on the hasapiko), and the tempo picker's salience of the beat level
// falls more than that of its half (strokes that coincide on the grid make the beat's largest
// onsets), so slow pieces tip to double tempo and fast ones stay at half. Measured:
//   - the subdivision points read within two frames instead of one (kiSubdivisionRadius): the
//     tracked beats sit on strokes, the points between them are computed, and a frame either way
//     missed the played subdivisions more than the beats. gm-grooves and gm-drift unchanged piece
//     by piece; gm-jitter 92.4 -> 94.3 beat F, CMLt 83.3 -> 88.0, bar length 77.8 -> 81.5 (calypso,
//     sirba, a 6/8 ramp and a fast waltz at their own level); gm-csound 93.9 -> 93.6: its bebop at
//     200, at half tempo before, is now doubled as it should be (its midpoints carry .25 of the
//     beats' flux, the rule's minimum), but tracked at 200 the local path slides to 1.3 times the
//     tempo (its onsets hardly repeat at the beat there, see the seventh round): beat F .66 -> .54.
//     The rules' margins stay: the subdivision share of pieces at their own level is at most .36 on
//     the four renders (the rule doubles from .40), the pieces it now doubles .41 to .44. Taken.
//   - the autocorrelations read through a short smoothing (a triangle over 2 frames either side of
//     each lag, the correlation of features smoothed by a box of 3): for the rules' repetitions,
//     gm-grooves 97.3 -> 94.4 and gm-jitter 92.4 -> 91.3 (their constants were measured on
//     frame-exact values); for the tempo picker's salience, gm-jitter 92.4 -> 93.8 / 94.7 (two or one
//     frames) but folk rock at 184 (gm-grooves) and the sirba at 224 (gm-drift) change level. Not
//     taken: both move near ties of the picker, which the rules after it were measured on.
// Tenth round: the bar length from the chords. The bars counted in two (slow 4/4 and 12/8) are the
// largest class of bar-length failures left on the development renders; the seventh round found no
// onset feature and no prior that parts them from 2/4 and 6/8. Chords do, read over the beats
// rather than at them: the harmonic change (600 ms either side of a frame) repeats after two beats
// as much as after four in those pieces, because their bass and comping move within the bar, but
// the pitch classes summed over the two beats before a beat and the two after it differ at the bar
// line far more than two beats later. Measured outside the engine at the true beats
// (bench/eval/bar_chords.py; the change two beats after the largest of four beat phases, as a share
// of it): four-beat bars .64 at most (twist at 160), all slow 4/4 and 12/8 failures .09 to .35;
// two-beat bars mostly .5 to 1 (a csardas at 216 .32: its chords change every second bar). In the
// engine (profiles kept as 16 levels of their largest class, summed between the tracked beats):
// four-beat pieces at their own level .42 at most, the failures .01 to .39 (slow jazz at 62 on
// gm-drift), two-beat pieces at their own level .48 and more (rock 2/4 at 80, a frevo on
// gm-jitter). At most .43 (.40 to .47 give the same on the four renders): bars of two beats are no
// candidate, and the downbeat lies within a mark of the phase where the chords change (the onsets
// choose among those three marks). Only once the tracked level is settled: the level rules were
// measured on the onsets' vote, and the 12/8 soul ballad's bar of four dotted quarters at 54 is
// longer than the 4 s after which they double the tempo. Before / after, beat F unchanged on every
// render: gm-grooves bar length 87.7 / 91.4, downbeat F 90.4 / 91.7; gm-drift 81.8 / 88.6, 89.9 /
// 92.3; gm-csound 79.5 / 84.1, 87.2 / 89.2; gm-jitter 81.5 / 84.0, 87.9 / 88.8. Mended: soft rock
// at 72 (gm-grooves, gm-csound), slow country at 74 (gm-grooves, gm-jitter), slow jazz at 62 and
// swamp pop at 84 (gm-drift), the soul ballad (every render); the soft rock's downbeat on
// gm-grooves moved from beat three to one with it (downbeat F 0 to 1). No piece lost on any render.
// Levels of 8 bits instead of 4 give the same piece by piece. Measured and not taken: bars of two
// beats where the chords change as much two beats later (a share above .75): the fast 2/4 pieces
// voted four lie at .53 to .67 and nothing is mended; a share from .45 up would mend them, but 4/4
// with two chords to the bar, common in songs, would then come out in two. A limit of the measure:
// every corpus here changes chords once a bar, and 2/4 whose chords last two bars (a polka's tonic
// and dominant, say) shows bars of four to it.
// Eleventh change, a fault a fifth check render showed: gm-tempi (gm-grooves' pieces a fifth slower
// and a fifth faster, 152 pieces) has two pieces whose tempo ramps by a fifth (a laendler from 103
// and a kalamatianos from 123), for which no period of the whole signal repeats a tenth of the onset
// energy (.087 both; white noise .042): they got no tempo and no beats at all. The windowed fallback
// of stage 3 gives them their tempo (beat F, downbeat F and bar length right on both) and moves
// nothing else on any render (no other piece had no tempo). On gm-tempi version 4 scores beat F
// 90.7, Acc2 95.4, downbeat F 85.2, bar length 82.2 (gm-grooves: 97.3, 98.8, 91.7, 91.4): 27 of its
// pieces come out at another metrical level, 15 of them at 62 BPM or slower or faster than 180, where
// the level rules' margins were measured on few pieces.
// Twelfth round: the level rules at the tempi of gm-tempi, every rule's firing read from its
// features on all five renders.
//   - the bar-length rule (stage 7) doubled the 12/8 doo-wop and the 6/8 march at 54 dotted
//     quarters on gm-tempi (bars of four beats, 4.4 s; the doo-wop then ended at three times its
//     tempo): on every render the pieces it rightly doubles have bars of seven tracked beats (7/8
//     at half tempo, 4.1 to 6.1 s), and no piece with bars of up to four beats needs it. Bars of
//     more than four beats only (kiMaxBeatsOfSlowBar): gm-tempi beat F 90.7 -> 91.2, Acc1 82.2 ->
//     83.6, bar length 82.2 -> 82.9 (both pieces at their tempo); every other render and
//     groove-lab unchanged piece by piece and to the last digit. A slow 4/4 voted into bars of
//     five (slow jazz at 51) is still doubled.
//   - measured and not taken: the two-beat rule only when the chords repeat after one tracked beat
//     less than .7 as much as after two (a fast 4/4 felt in two changes chords on its bars, every
//     second tracked beat: .65 at most on the development renders; 4/4 and 2/4 at 88-103 that it
//     wrongly doubled .75 and more). gm-tempi 90.7 -> 91.3 and gm-jitter 94.3 -> 94.7 (four pieces
//     back at their tempo, none lost), gm-grooves, gm-drift and gm-csound unchanged; but
//     groove-lab beat F 85.5 -> 84.2, Acc1 79.2 -> 75.5, bar length 79.2 -> 75.5: two of its 2/4
//     pieces at half tempo, whose tracked beat is a whole bar, repeat their chords after one
//     tracked beat as much and were no longer doubled. The development renders have no fast 2/4
//     that this rule doubles (theirs are doubled by the subdivision rule), so no constant chosen
//     on them can part the two classes.
// Thirteenth round: bass and chords in turn. Fast music whose bass and chords alternate beat by
// beat (a polka's oom-pah, gypsy jazz's la pompe) repeats as well at every second beat, and the
// tempo picker may take that; the tracked beats and their midpoints are then bass notes and
// chords, one of them each, and no rule before sees it (their midpoints are as loud as the
// beats, but the bars the vote makes are four tracked beats long and the quarter points are
// empty). Measured on the five renders (trace of the first level decision, the pieces no earlier
// rule moves, tracked at 78 to 106 BPM so that the doubled tempo lies in 156-212): of the beats
// and the midpoints, the one with less low band carries .21 to .35 of the other's low band and
// 1.03 to 2.09 of its full-band flux on the three pieces at half tempo (a polka at 183 on
// gm-tempi, gypsy jazz at 208 on gm-grooves and gm-jitter); of every piece at its own level,
// those with at most .5 of the low band carry at most .60 of the full band (electro-funk at 90,
// its off-beat strokes), and those with at least .75 of the full band carry .63 or more of the
// low band (beguine, rhumba, synth-pop, busy eighths). Shares of .8 and .5, the middles of those
// gaps (kfMinBasslessStrokeShare, kfMaxBasslessLowShare), with the tempo range of fast 4/4 felt in
// two: gm-grooves beat F 97.3 -> 97.7, CMLt 94.8 -> 96.0, Acc1 95.1 -> 96.3, downbeat F 91.7 ->
// 92.1, bar length 91.4 -> 92.6; gm-jitter 94.3 -> 94.7, bar length 84.0 -> 85.2; gm-tempi 91.2 ->
// 91.4, bar length 82.9 -> 83.6; gm-drift and gm-csound unchanged; no piece lost on any render;
// groove-lab unchanged to the last digit (beat F 85.5, bar length 79.2). Synthetic 2/4 of a kick
// with the bar's bass and a chord stab in turn at 184 and 204 BPM, tracked at half tempo before,
// now at their own; at 120 unchanged. The shares are read at whichever parity the dynamic program
// happened to lock to, so the rule asks which of the two carries the bass. A limit: off-beat
// strokes as loud as the beats without bass at 78-106 BPM (a reggae skank) would be doubled; no
// corpus here has such a piece.
// Measured in the same round and not taken:
//   - a waltz tracked one beat per bar whose chords last two bars (the oberek at 172 on gm-tempi:
//     chords after one tracked beat .71, after two .78, so the one-in-a-bar rule's condition of at
//     least as much after one fails). Both thirds of its tracked beats carry strokes (.28 and .56
//     of the beats' flux), where slow jazz carries the second only (.08 to .12 at the first);
//     but 6/8 marches at their own dotted quarter carry both thirds too (.11 to .14 and .26 to
//     .28) with chords after one tracked beat .55 to .64 against .60 to .80 after two, so only a
//     lead within a few hundredths of the oberek's would part them.
//   - ballads tracked at double tempo (pop ballads, soft rock, slow jazz and a nocturne at 51-90,
//     fourteen failures on the five renders): the full band's repetition after two tracked beats
//     over that after four is .64 to 1.54 for them and .44 to 2.39 for the 236 pieces tracked at
//     95-210 BPM at their own level, after one over after two .64 to 1.48 against .29 to 1.61; the
//     chords of most of them repeat about equally after every lag from one to eight beats (.42 to
//     .77: arpeggios), which the halving rule cannot read, and pieces at their own level span that
//     range as well.
//
// Fourteenth round: the local tempo's comb, measured on the development renders made again at
// one constant tempo (the renderer's player ran ahead of the tempo map at every tempo event, so
// the renders with ramps and drift no longer matched their truth; bench/eval/README.md). Ramps
// and fast pieces whose tempo the first decision had right lost their beat for a while (a
// laendler ramp 126 -> 152 on gm-jitter: beat F .62, reported at 133 BPM). A window of
// 6 s holds a few bars, and with played timing a beat's repetition spreads over several lags:
// at exact lags (r(L) + r(2L)/2) that laendler's windows after the ramp repeat .00 to .47 at its
// beat's 39 and 40 frames and up to 1.0 at 44. The local windows now weigh each period by the whole
// signal's comb (stage 3, each multiple the best within half its number of frames) up to the
// third multiple, as far as the multiples lie within half a window. Before / after: gm-tempi
// beat F 91.8 / 93.3 (CMLt 83.4 / 85.5, Acc1 84.9 / 87.5, Acc2 95.4 / 98.7, downbeat F 86.2 /
// 87.7, bar length 83.6 / 85.5), gm-jitter 94.7 / 96.1 (Acc2 97.5 / 100, downbeat F 88.4 / 90.3,
// bar length 85.2 / 87.7); gm-grooves, gm-drift and gm-csound unchanged piece by piece. Mended:
// the laendler ramps from 103 and 154 (gm-tempi) and 126 (gm-jitter), bebop at 164 and calypso
// at 183 (gm-tempi), folk rock at 184 (gm-jitter); none lost. Measured (beat F gm-tempi /
// gm-jitter, the other three unchanged in all): two multiples with neighbourhoods 92.9 / 95.5,
// three 93.3 / 96.1, four 93.1 / 96.1 (a 2/4 ramp 103 -> 138 on gm-tempi loses its start, 1.00
// -> .87: it lies at 1.33 times the whole-signal period, outside the search, whose edge lag's
// fourth multiple falls on three of its beats), four without neighbourhoods 91.9 / 96.1.
// The tempo prior measured again on the same renders (beat F gm-tempi / gm-grooves / gm-drift /
// gm-jitter; gm-csound 95.8 in all): centre 100 BPM 90.9 / 93.2 / 93.6 / 94.8, 110 92.0 / 95.5 /
// 93.6 / 96.9, 130 93.6 / 96.2 / 94.4 / 95.6, spread .8 octaves 92.1 / 96.6 / 92.8 / 95.6, 1.2
// 92.7 / 97.5 / 94.4 / 96.5; 120 BPM and one octave (93.3 / 97.9 / 94.4 / 96.1) kept.
// groove-lab, scored once after the choice on its renders made the same way: beat F 85.5 -> 86.2,
// Acc2 96.2 -> 98.1, downbeat F 86.5 -> 87.2, bar length 79.2 unchanged.
// Fifteenth round: the harmonic rhythm. Every corpus here changes chords once a bar, and several
// rules read the chords. A sixth development render, gm-harmony (gm-grooves' pieces with every
// chord held two bars, 81, and those of two or four beats to the bar with two chords a bar, 61;
// bench/eval/README.md), shows what that hid: version 4 scores 87.5 beat F there (gm-grooves 97.9),
// Acc1 78.2, downbeat F 57.9, bar length 51.4 (version 3: 64.7, 46.5, 49.0, 31.7).
//   - the two-beat rule (stage 7) doubled ballads at 85-104 BPM whose kick and snare make bars of
//     two as salient as bars of four (soft rock at 88, 74 and 90 with steps, gm-tempi and
//     gm-jitter: reported at 158-200). Their chords say the bar is four beats long: at the tracked
//     beats the chords change two beats after their largest change .06 to .19 as much
//     (CMeterVote::HalfBarChordShare), while every fast 4/4 the rule rightly doubles changes them
//     at its bars, every second tracked beat: .41 or more on the five first renders. The rule now
//     needs a share above .3 (kfMaxFourBeatChordShare, the middle of that gap; unknown counts as
//     above). gm-tempi beat F 93.3 -> 93.7, bar length 85.5 -> 86.2; gm-jitter 96.1 -> 96.5;
//     gm-grooves, gm-drift and gm-csound unchanged piece by piece; groove-lab unchanged to the
//     last digit.
//   - the halving rule (the harmonic change repeats after 8 tracked beats and after none of 2 to 7:
//     the beats are the eighths of a slow bar) fired 5 times on the first five renders, rightly on
//     eight-beat at 69, 79 and 84 and soft rock at 72 (gm-csound), tracked at double, and wrongly
//     on 50s rock at 82 (gm-tempi, halved to 41). On gm-harmony it fires 17 times, every one wrong:
//     songs at 88 to 184 BPM whose chords last two bars (funk at 104, rock at 120, shuffle at 124,
//     trance at 136, ...) halved, as chords held for two bars repeat after eight beats just as
//     chords changing every bar do at the eighth-note level. Nothing else parts the right firings
//     from the wrong: their midpoints carry .08 to .19 of the beats' flux, and ten of the wrong
//     .35 or more, but the seven others (shuffle, swing, country swing, 50s rock, triplet pop:
//     swung or triplet eighths leave the midpoints empty) .06 to .17; the tempo (138-168 against
//     82-184) and the parities' shares overlap too. Removed: gm-harmony beat F 87.8 -> 91.7, CMLt
//     74.6 -> 85.1, Acc1 78.9 -> 89.4, downbeat F 58.2 -> 63.5, bar length 52.1 -> 62.7 (slow
//     harmony in 4/4: pieces at their tempo 50 -> 84 %); gm-grooves 97.9 -> 97.5 (bar length 93.8
//     -> 92.6: eight-beat at 84 at double tempo), gm-tempi 93.7 -> 93.5 (eight-beat at 69 and 79
//     at double, 50s rock at 82 mended), gm-csound 95.8 -> 95.0 (soft rock at 72 at double),
//     gm-drift and gm-jitter unchanged. groove-lab, scored once after the choice: beat F 86.2 ->
//     85.6, Acc1 79.2 -> 77.4, bar length 79.2 -> 77.4 (a slow 4/4 at double tempo). Slow songs
//     whose even eighths are as periodic as their beats come out at double tempo again, the
//     known limit of the first rounds; a rule that halves songs whose chords last two bars would
//     be wrong on far more music.
//   - measured and not taken: the same rule at eight tracked beats (halving when the chords change
//     four beats after their largest change of eight at most .27 as much, 100-165 BPM, the halved
//     tempo at least 50): it mended every ballad at double tempo on the first five renders (nine,
//     .08 to .19 against .36 and more for every piece at its own tempo there) and lost none, but on
//     gm-harmony took beat F from 87.8 to 86.1 and bar length from 52.1 to 46.5 (songs whose chords
//     last two bars, again). Left on gm-harmony: 2/4 and 6/8 whose chords last two bars are counted
//     in four (the tenth round's limit), fast 4/4 at half tempo whose chords last two bars (the
//     two-beat rule's vote sees bars of four tracked beats), and with two chords to the bar the
//     downbeat on beat three in 20 of the 38 pieces in 4/4 (downbeat F 34). That comes from the
//     progressions, not the harmonic rhythm: every corpus here cycles I vi IV V, which two to the
//     bar puts the step IV -> V, the largest change of pitch classes (no common tone), on beat
//     three, and the tenth round's rule starts the bar where the chords change most. Without that
//     rule's downbeat (its bar length kept) ten of those pieces come out right, the soft rock at
//     72 on gm-grooves wrong (downbeat F gm-grooves 92.2 -> 90.9, gm-harmony 63.5 -> 69.3); with it
//     only for the clearest changes (a share of .2 or less) neither render parts the pieces it
//     mends from those it loses (.08 to .41 against .10 to .21). Not taken: chosen on one family of
//     progressions, where | I V | vi IV | would put the largest change on beat one.
//   - the comb's weights of the multiples (stage 3 and 4; 1, 1/2, 1/3, 1/4), measured again on the
//     six renders (beat F gm-tempi / gm-grooves / gm-drift / gm-csound / gm-jitter / gm-harmony):
//     1/k 93.5 / 97.5 / 94.4 / 95.0 / 96.5 / 91.7; 1/sqrt(k) 92.8 / 97.1 / 94.4 / 95.0 / 95.7 /
//     90.8; 1/k^2 92.2 / 96.3 / 94.4 / 95.0 / 95.6 / 92.1 (pieces move both ways: on gm-harmony two
//     slow songs back at their tempo, on gm-grooves and gm-jitter a polka at 150 halved and bebop at
//     200 tracked at 270). 1/k kept.
//   - a seventh render, gm-nodrums (gm-grooves' pieces without their drum kit): tempo and bars
//     hold (Acc1 86.4, bar length 87.7, downbeat F 77.1), the beat phase does not where the drums set
//     it: beat F 82.9, CMLt 74.8 (gm-grooves 97.5, 95.0); every beat on the off-beat in the five
//     electronic pieces whose off-beat bass is all that is left and in a polka, a muineira, a
//     hasaposerviko and a swamp pop whose chords strike the off-beats. Version 3: 64.8 beat F, and
//     no meter class of version 4 falls below it. Not worked on in this round.
// Sixteenth round: the two largest classes of bar-length failures left, measured again with new
// features at the settled level (six development renders; nothing taken, nothing moves):
//   - fast 2/4 voted four (a frevo at 176, a csardas at 216 and a sirba at 224 on gm-grooves; a
//     frevo at 144 and 215, a csardas at 177 and the hasaposerviko ramps on gm-tempi): whether the
//     onsets repeat after two beats as much as after four does not part them from 4/4. The full
//     band's repetition after two beats over that after four is .75 to 1.78 for the 2/4 pieces and
//     .44 to 2.25 for the 4/4 pieces at their own tempo (five renders), the low band's as widely;
//     the chords' share of the tenth round is .43 to .86 for the 2/4 pieces voted four and up to .65
//     for 4/4 at its own level (electro-funk).
//   - ballads at double tempo (24 on the six renders): the flux of the second and fourth of every
//     four tracked beats (counted from the beat of most low band) over that of the first and third
//     is .06 to 1.93 for them, and .58 to 1.39 between the tenth and ninetieth percentiles of the 287
//     pieces at their own level at 95 to 170 BPM; the same share of the low band, the third beat's
//     over the first's and a snare-like stroke (the full band beyond what the low band explains)
//     overlap as widely. 50s rock at 100 looks like the pop ballad at double tempo on every one.
//   - an eighth render, gm-library (44 styles of the library that no corpus here played before,
//     other progressions), shows how far the rules carry to grooves they were not chosen on:
//     beat F 85.8, Acc1 77.3, downbeat F 79.0, bar length 70.5 (gm-grooves 97.5, 96.3, 92.2, 92.6;
//     version 3 there 74.6 beat F, 45.5 bar length), about groove-lab's figures. Its failures are
//     the classes above: five ballads at 60-84 at double tempo and a slow jazz at triple, whose
//     midpoints and thirds of the tracked beats carry no strokes (.07 to .22 of the beats' flux,
//     as they do for folk at 104, hill country at 120 and a spiritual at 168 at their own level),
//     and whose chords change within the bar too (the eight-beat chord rule of the fifteenth round
//     mends one, the slow bolero); 2/4 marches counted in four (a I IV V I progression holds its
//     tonic over the turn, so the chords make bars of four); cha-cha at double, a folk jazz at
//     130 and a Dixieland march at 200 at half tempo; son and polka on their off-beats.
//   - two constants measured again with gm-library among the development renders (beat F,
//     gm-tempi / gm-grooves / gm-drift / gm-csound / gm-jitter / gm-harmony / gm-library):
//     the tempo prior's centre at 120 BPM 93.5 / 97.5 / 94.4 / 95.0 / 96.5 / 91.7 / 85.8, at 110
//     92.4 / 95.5 / 93.6 / 95.0 / 97.3 / 89.2 / 86.6, at 100 91.5 / 93.2 / 93.6 / 95.0 / 95.3 / 86.7 /
//     85.3 (120 kept); the sameness weight at 4.5 as above, at 3 92.2 / 96.2 / 92.1 / 92.8 / 95.2 /
//     91.0 / 88.1, at 0 91.5 / 96.2 / 87.5 / 88.2 / 94.0 / 88.9 / 90.4. The sameness term puts son
//     and polka on their off-beats (the bass line on the beats, drums that repeat their sample
//     between them: tuba and snare, bass and congas; the grooves it was made for turned round),
//     and without it hi-NRG, eurodance and electro-funk go to theirs on every render, bossa nova on
//     gm-csound too. A trade between grooves, not an improvement: 4.5 kept.
// Seventeenth round: the features of the sixteenth round together rather than one or two at a time,
// at the settled level of the seven development renders (gm-library among them; 421 pieces tracked
// at 95-240 BPM, 31 of them at double tempo, 390 at their own). Nothing taken, nothing moves:
//   - a logistic regression over all 26 features (the strokes at midpoints, quarter points and
//     thirds, the repetitions of the full band, low band and chords after one to four beats, the
//     alternation of every second tracked beat, the onset function's spread and peaks per beat,
//     the tempo), judged with every style left out in turn (its renders on all corpora), flags 4 of
//     the 31 before it flags the first piece at its own tempo, whatever the regularisation. The 7
//     it seemed to flag at first came from which beat of the tracked list is called the first (the
//     alternation counted from it, not from either parity): an accident of where tracking starts.
//   - the clearest pair, every second beat loud (alternation .4 and more) with nothing between the
//     beats (subdivision share .10 and less) at 115-160 BPM, halves 9 of the 31 and one piece at its
//     own tempo; with its thresholds chosen without the style it is tried on, 5 right and 5 wrong
//     (swing at 120 and 150, jazz rumba at 112, soft rock stepping at 110): soft rock at 72 and at
//     110 are one groove, told apart by nothing but the tempo the prior prefers.
//   - the same regression for fast pieces at half tempo (19 pieces tracked at 50-120 BPM at half
//     tempo, 272 at their own) doubles one to three pieces at their own tempo before the first
//     at half tempo.
//   - fast waltzes tracked one in a bar (oberek at 172 and 210, a walking waltz at 180 and 220):
//     their thirds carry .41 to .69 of the beats' flux and 3.3 to 3.7 times the midpoints', inside
//     the 12/8 swamp pop's and the 6/8 arpeggio's at their own level (.51 to 1.05, 2.2 to 7.1); the
//     chords that part them in the waltz rule of stage 7 repeat after one tracked beat .01 to .71
//     for them and .19 to .73 for the swamp pop.
//   - a ninth render, gm-arranger (65 pieces on the styles of mma's add-on libraries, arranger
//     keyboards and drum machines, which no corpus here played, at tempi usual for each kind;
//     another soundfont): beat F 86.1, CMLt 75.3, Acc1 81.5, downbeat F 78.4, bar length 75.4
//     (version 3: 81.7, bar length 61.5), about groove-lab's figures again. Its failures are the
//     classes above: three ballads and a trip hop at 64-84, a 3/4 and a 6/8 ballad at double tempo; seven
//     4/4 pieces at their own tempo voted into bars of two, whose four-beat over two-beat margin
//     (.70 to 1.08) lies among the 2/4 pieces' (.67 to 1.24 on the eight renders); four on their
//     off-beats. New there: three sixteenth-note grooves at 100-116 (disco soul, soul, funk) doubled
//     to 200-232, two by the subdivision rule of stage 7 and one by the bass-and-chords rule. The
//     subdivision rule fires for 59 pieces of the eight renders and is right for 55 (fast 2/4 and
//     4/4 at 150-226 found at half tempo); the disco soul, the funk and the cha-cha of gm-library
//     show the shares of csardas and sirba found at 108-113 (subdivisions .47 to .53 against .43
//     to .64, midpoints .70 to .79 against .67 to .83), and the low band at their quarter points
//     (.35 to .88) lies within that of the pieces the rule gets right (.07 to 3.4), so the rule
//     stays. The tempo prior's
//     centre at 110 (beat F 85.3, Acc2 92.3 against 95.4) and the sameness weight at 3 (the same)
//     or 0 (84.6) confirm the constants kept.
// Memory and allocation: the envelope is the only copy of the first pass. Creation reserves it
// for 10 minutes (14 bytes per 10 ms frame: flux and low-band flux per frame, the harmonic
// change, the low band's shape of 8 bytes and the pitch-class levels of 12 every fourth frame;
// 840 kB); pre-analysis allocates nothing
// within that and beyond it grows by half its size at a time. FinishPreAnalysis and SetPreAnalysisResult
// allocate the work buffers for the signal's length, about 26 bytes per frame: the onset function and the
// dynamic program's back pointers (4 bytes each), the local tempo path's back pointers (a byte per candidate
// period and second, about 2 per frame), and the beat, mark and list stores for the densest beats the dynamic
// program can place at kfFastestTrackedBpm (a beat at least 7 frames after the one before: beat and mark
// features 6, the marks' low-band shapes 2.3, both lists 9 bytes per frame). The dynamic program keeps its
// scores two periods back (8 kB, made for kfSlowestTrackedBpm), the tempo picker none per frame (the onset
// function is centred where it is read). In all about 42 bytes per frame, 1.40 MB of heap for 3 minutes
// and 7.3 MB for 30 (ryvBEATEngineBench; 39 bytes, 1.23 and 6.8 MB before the pitch-class levels; 35 bytes,
// 1.05 and 6.0 MB before the low band's shape; before these limits 97 bytes per frame, 2.2 and 17 MB;
// version 3 keeps 11.7 MB whatever the length).
// GetPreAnalysisResult makes its records (20 bytes per frame) when it is called, and returns
// kCreateFailed when they cannot be made; Process and the other queries allocate nothing.
// SetInitialBPMEstimate makes room in the score ring for a tempo slower than kfSlowestTrackedBpm.
//
// Contract differences to version 3 that the interface leaves open: the seven grid records of
// the pre-analysis result are zero (version 4 keeps no grid state) and the state value is 0;
// GetInitialBPMEstimate is 0 until pre-analysis has ended (IsBPMEstimateReady says when);
// CalculateInitialBPMEstimate returns the estimate without folding it. Process's arguments:
// a positive adaptation constant replaces the dynamic program's tightness; a start position
// above 0 without the keep-backward flag drops the marks before it (the first-downbeat index
// follows, so the downbeats stay where they were); the tempo-adaptation flag halves the cost of
// local tempo steps (the tempo is always followed). SetPreAnalysisResult refuses a record whose
// probability on a frame between two profiles (not a multiple of 4) is not three packed band
// levels (a whole number from 0 to 2^24 - 1), and a pitch-class record (probability -1) that does
// not follow the fourth frame of a profile at that frame's position with two packed fields; it
// installs a result without pitch-class records (an earlier build's), which is then analysed
// without the chords' bars: no result of this engine has another. Audio given to
// PreAnalysis after the first pass ended opens it again (no results until the next FinishPreAnalysis; the
// first pass has a single store, the envelope); after SetPreAnalysisResult it starts a new signal (the
// installed frames are replaced, as after Reset).
#pragma once

#include "ryvBEAT/BeatDynamicProgram.h"
#include "ryvBEAT/MeterVote.h"
#include "ryvBEAT/SpectralFluxEnvelope.h"
#include "ryvBEAT/TempoPicker.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include "OnsetTracking/BeatMarksIf.h"

#include <vector>

class CryvBEAT4 : public CryvBEAT_If
{
public:
    // Sets pCryvBEAT to null first; kCreateFailed when anything cannot be made (sample rate
    // <= 11024 Hz or above kiMaxSampleRate, no channel).
    static int CreateInstance(CryvBEAT4*& pCryvBEAT, int iSampleRate, int iNumOfChannels);
    static int DestroyInstance(CryvBEAT4*& pCryvBEAT);
    // The transforms grow with the sample rate (23 ms and 93 ms long); four times 192 kHz is far
    // above any audio file and keeps them below a million samples.
    static constexpr int kiMaxSampleRate = 768000;

    // Tightness of the beat dynamic program unless Process is given an adaptation constant.
    static constexpr float kfTightness = CBeatDynamicProgram::kfDefaultTightness;
    // A frame is an onset where the onset function peaks above this (flux units) within
    // kiOnsetNeighbourhood frames on each side.
    static constexpr float kfMinOnsetStrength = 1.F;
    static constexpr int kiOnsetNeighbourhood = 3;
    // The fastest tempo whose beats all fit the beat and mark stores made when pre-analysis ends:
    // above the tempo picker's range and any tempo range a caller gives. Faster tracking (a
    // caller's tempo on music without a periodicity of its own) keeps the last beats that fit.
    static constexpr float kfFastestTrackedBpm = 300.F;
    // The slowest tempo the dynamic program's score ring is made for when pre-analysis ends, far
    // below the tempo picker's range and any tempo range a caller gives; a slower caller's tempo
    // (SetInitialBPMEstimate) makes room for itself.
    static constexpr float kfSlowestTrackedBpm = 15.F;

    int Reset() override;
    int PreAnalysis(float** ppfInputBuffer, int iNumOfFrames) override;
    int FinishPreAnalysis(bool bUseMeterTempo) override;
    bool IsBPMEstimateReady() override;
    float CalculateInitialBPMEstimate() override;
    int GetPreAnalysisResult(stBeatInfoEntry*& psOnsetMarks, int* piNumOfOnsetMarks, stBeatGrid*& psGridState,
                             int* piNumOfGrids, float* pfState, int* piDownbeatPos,
                             int* piMeterPeriod) override;
    int SetPreAnalysisResult(stBeatInfoEntry* psOnsetMarks, int iNumOfOnsetMarks, stBeatGrid* psGridState,
                             int iNumOfGrids, float fState, int iDownbeatPos, int iMeterPeriod) override;
    float GetInitialBPMEstimate() override;
    int SetInitialBPMEstimate(float fBpm) override;
    int Process(float fAdaptationConst, int iStartPos, bool bKeepBackward, bool bTempoAdapt) override;
    int GetNumBeatMarks(eTempoModes_t eMode) override;
    float GetOverallTempo(eTempoModes_t eMode) override;
    int GetTimeSignatureIdx(eTempoModes_t eMode) override;
    int GetFirstDownBeatEstimate(int iTimeSignatureIdx, eTempoModes_t eMode) override;
    int GetBeatMark(stBeatInfo* psBeatInfo, int iIdx, eTempoModes_t eMode) override;
    void SetBeatMusicOpt(bool bIsBeatMusic) override;

    virtual ~CryvBEAT4();
    CryvBEAT4(const CryvBEAT4&) = delete;
    CryvBEAT4& operator=(const CryvBEAT4&) = delete;

private:
    enum
    {
        kNumOfTempoModes = 2,
        kNumOfGrids = 7
    };
    CryvBEAT4(int iSampleRate, int iNumOfChannels);

    // Allocates the work buffers for the frames of the envelope; false when that fails.
    bool PrepareWork();
    // Room for the beats of iNumOfFrames frames at up to kfFastestTrackedBpm.
    int MaxBeats(int iNumOfFrames) const;
    // The longest local period (frames) of a tracked tempo of fBpm.
    float LongestLocalPeriod(float fBpm) const;
    // Local period and dynamic-program beats at fPeriod into m_aiBeatFrames; the number of beats.
    int TrackBeats(float fPeriod, float fStepCost, float fTightness);
    // The beat period under fHintBpm (0: none), moved to the faster level when the meter found at
    // the picked one makes implausibly long bars (CMetricalLevel); 0 when nothing is periodic.
    // Without a hint this tracks and votes once, overwriting the tracked list.
    float PickBeatPeriod(float fHintBpm, float fStepCost, float fTightness);
    // Full-band flux at the midpoints and quarter points between the first iNumOfBeats beats of
    // m_aiBeatFrames as a share of that at the beats (the smaller of the two; CMetricalLevel).
    float SubdivisionShare(int iNumOfBeats) const;
    // Full-band and low-band flux summed at the beats (index 0) and at the midpoints between them
    // (index 1), for the metrical-level rules (CMetricalLevel).
    struct stBeatAndMidpointFlux
    {
        double adFull[2] = {0., 0.};
        double adLow[2] = {0., 0.};
        // The weaker full band of the two as a share of the stronger (the tracked beats may be
        // the off-beats).
        float MidpointShare() const;
        // The full and low band of the one with less low band as shares of the other's; fLow is
        // -1 when neither carries low band.
        void BasslessStrokeShares(float& fFull, float& fLow) const;
    };
    // Over the first iNumOfBeats beats of m_aiBeatFrames but the first and the last.
    stBeatAndMidpointFlux BeatAndMidpointFlux(int iNumOfBeats) const;
    // Mean full-band flux at the points a third and two thirds of the way between the first
    // iNumOfBeats beats of m_aiBeatFrames over that at the beats and over that at their midpoints
    // (CMetricalLevel).
    void ThirdsShares(int iNumOfBeats, float& fOverBeats, float& fOverMidpoints) const;
    // Autocorrelation of a frame feature at each of iNumOfLags lags (frames, the best within a
    // frame or two: the harmonic change is searched wider, as chords change a little early or
    // late), as a share of its energy.
    void FeatureCorrelation(CSpectralFluxEnvelope::Feature_t eFeature, const float* pfLags, int iNumOfLags,
                            float* pfCorrelation) const;
    // The same after one period and after fBeats periods, in that order.
    void RepetitionAfter(CSpectralFluxEnvelope::Feature_t eFeature, float fPeriod, float fBeats,
                         float* pfAfterOneAndAfterBeats) const;
    // The onset function of the frames into m_afOnset (scaled to unit spread); returns the
    // number of onsets (peaks above kfMinOnsetStrength).
    int ComputeOnsetFunction();
    // Marks of the tracked list from the beat frames; the meter vote; the straight list.
    // bLevelSettled: the tracked level is final (Process's own tracking), so the chords may set
    // the bar (CMeterVote).
    void BuildTrackedList(int iNumOfBeats, int iStartPos, bool bKeepBackward, bool bLevelSettled);
    void DecideMeter(bool bLevelSettled);
    // CMeterVote::HalfBarChordShare at the marks of the tracked list.
    float HalfBarChordShare(int* piChangeMark) const;
    void BuildStraightList();
    float BeatTempoAt(int iMark) const;
    float MaxFeatureNear(int iFrame, CSpectralFluxEnvelope::Feature_t eFeature, int iRadius) const;
    // The low band's shape in the records of a stored first pass (see ryvBEAT4.cpp).
    float PackedLowShape(int iFrame) const;
    static bool IsPackedLowShape(float fValue);
    void UnpackLowShapes(const stBeatInfoEntry* psRecords, int iNumOfFrames, bool bWithChroma);
    // The pitch-class records of a stored first pass (see ryvBEAT4.cpp): where the records of frame
    // iFrame and of profile iProfile lie, the record of profile iProfile, the number of frames of a stored
    // result (-1 when it is none of this engine's) and whether it carries pitch-class records.
    static int RecordOfFrame(int iFrame, bool bWithChroma);
    static int RecordOfProfile(int iProfile);
    stBeatInfoEntry ChromaRecord(int iProfile) const;
    static int CountStoredFrames(const stBeatInfoEntry* psRecords, int iNumOfRecords, int iHop,
                                 bool& bWithChroma);
    void UnpackChroma(const stBeatInfoEntry* psRecords, int iNumOfFrames);

    int m_iSampleRate = 0;
    int m_iNumOfChannels = 0;
    int m_iHop = 0;
    float m_fFrameRate = 0;
    CSpectralFluxEnvelope* m_pCEnvelope = nullptr;

    bool m_bIsReady = false;
    bool m_bIsProcessed = false;
    bool m_bIsBeatMusic = false;
    float m_fTempoEstimate = 0;
    int m_iNumOfOnsets = 0;

    // The pre-analysis result as records, made from the envelope when GetPreAnalysisResult asks.
    std::vector<stBeatInfoEntry> m_asPreAnalysisResult;
    bool m_bPreAnalysisResultBuilt = false;
    stBeatGrid m_asGrids[kNumOfGrids] = {};

    // Work buffers, sized by PrepareWork.
    CTempoPicker m_CTempoPicker;
    CBeatDynamicProgram m_CBeatProgram;
    std::vector<float> m_afOnset;
    std::vector<int> m_aiBeatFrames;
    std::vector<int> m_aiMarkFrames;
    std::vector<float> m_afMarkLow, m_afMarkHarmonic, m_afMarkFlux;
    std::vector<unsigned char> m_aucMarkLowShape; // CMeterVote::kiNumOfShapeBands per mark
    std::vector<float> m_afSortScratch;
    std::vector<stBeatInfoEntry> m_asLists[kNumOfTempoModes];

    // Results of Process.
    CMeterVote::stDecision m_sMeter;
    int m_aiFirstDownbeat[kNumOfTempoModes] = {};
    float m_fOverallTempo = 0;
    float m_fStraightTempo = 0;
    int m_iDownbeatPos = 0;
    int m_iMeterPeriod = 0;
};
