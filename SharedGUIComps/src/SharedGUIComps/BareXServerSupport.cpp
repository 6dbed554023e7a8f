/*
 * On Linux, interns a fixed list of window-manager atoms at most once per process, over a
 * connection of its own, and only when WM_PROTOCOLS does not exist yet. On other platforms the
 * function is empty.
 */
#include "SharedGUIComps/BareXServerSupport.h"

#if defined(__linux__)
#include <X11/Xlib.h>

void ensureWindowManagerAtoms()
{
    // The flag is set before the display is opened, so a failed XOpenDisplay is not retried on
    // later calls.
    static bool bDone = false;
    if (bDone)
        return;
    bDone = true;

    // A null name makes Xlib use the DISPLAY environment variable.
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr)
        return;
    // A window manager (or an earlier client) has made them: nothing to do.
    if (XInternAtom(pDisplay, "WM_PROTOCOLS", True) != None)
    {
        XCloseDisplay(pDisplay);
        return;
    }
    static const char* const kAtomNames[] = {"WM_PROTOCOLS",
                                             "WM_TAKE_FOCUS",
                                             "WM_DELETE_WINDOW",
                                             "WM_CHANGE_STATE",
                                             "WM_STATE",
                                             "_NET_WM_PING",
                                             "_NET_WM_STATE",
                                             "_NET_WM_STATE_HIDDEN",
                                             "_NET_WM_STATE_FULLSCREEN",
                                             "_NET_WM_WINDOW_TYPE",
                                             "_NET_WM_WINDOW_TYPE_NORMAL",
                                             "_NET_WM_WINDOW_TYPE_COMBO",
                                             "_NET_WM_ALLOWED_ACTIONS",
                                             "_MOTIF_WM_HINTS"};
    // With only_if_exists False, XInternAtom creates each missing atom.
    for (const char* pcName : kAtomNames)
        XInternAtom(pDisplay, pcName, False);
    // Waits until the server has handled every request before returning.
    XSync(pDisplay, False);
    // Deliberately left open (see the header).
}
#else
void ensureWindowManagerAtoms() {}
#endif
