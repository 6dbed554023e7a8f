#pragma once
// Lets JUCE open windows on an X server without a window manager (a bare Xvfb
// as used for headless tests): JUCE looks up several window-manager atoms
// without creating them and then sets window properties with an atom of 0,
// which such a server rejects with a fatal BadAtom error.

/** Creates the missing window-manager atoms when no window manager has made
    them. Call once at start-up, before JUCE opens its display. Keeps one small
    connection to the server open for the life of the process, because a bare
    server forgets its atoms when its last client disconnects. Does nothing
    without a display or on a desktop that has the atoms already. */
void ensureWindowManagerAtoms();
