#pragma once
// Whether a graphical display is there, asked before JUCE touches one: JUCE
// itself carries on without a display and crashes at the first window.

/** The sentence the application prints when it has no display. */
extern const char* const kNoDisplaySentence;

/** True when an X display can be opened (DISPLAY set and the server
    reachable). Opens and closes one connection. */
bool canOpenDisplay();
