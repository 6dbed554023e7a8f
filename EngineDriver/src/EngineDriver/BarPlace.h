#pragma once
// Where the engine's marks lie in their bars, and the texts of tempo and
// signature. Every program and binding that shows beats numbers them here, so
// the analyser's files and a plug-in's labels agree mark for mark.
#include <string>

/** Where a mark lies in its bar. Marks lie half a beat apart; which of them
    are beats follows the time signature as the application displays it:
    - even index n (shown n/2 over 4): the beat is a quarter note, two marks;
      the beats are the marks in the phase of the first downbeat, numbered
      1 to n/2 within the bar, and an off-beat mark carries the number of the
      beat it follows;
    - odd index n (shown n/8): the signature counts eighth notes, so every mark
      is a beat, numbered 1 to n;
    - index 0 or below (no bar period found): the beats are the marks in the
      phase of the first downbeat estimate, and no mark has a place in a bar
      (beatInBar 0).
    Marks before the first downbeat (a pickup) are counted back from it. */
struct PlaceInBar
{
    bool onBeat = false;
    int beatInBar = 0;
};
PlaceInBar placeInBar(int iMarkIndex, int iTimeSignatureIdx, int iFirstDownbeat);

/** Mark i is a downbeat when i mod the time-signature index equals the
    first-downbeat estimate, the index of the first mark that is a downbeat.
    (The application's indicator uses (i + 1) because it announces a mark one
    mark ahead, when it schedules it; as data that would flag the mark before
    each downbeat.) An index of 0 or below (no bar period found) makes no mark
    a downbeat. */
bool isDownbeat(int iMarkIndex, int iTimeSignatureIdx, int iFirstDownbeat);

namespace EngineText
{
/** "120.0 BPM": the tempo with one decimal. */
std::string formatTempo(float fBpm);

/** Display text of a time-signature index (eighth notes per bar): odd n reads
    n/8, even n reads (n/2)/4. An index of 0 or below means no bar period was
    found and gives an empty text (never "0/4"). */
std::string formatSignature(int iTimeSignature);
} // namespace EngineText
