/*
 * On Linux, tries a real connection to the default X display and closes it at once; other
 * platforms are taken to have a display.
 */
#include "ryvBEATDemo/DisplayCheck.h"

const char* const kNoDisplaySentence =
    "ryvBEAT Demo needs a graphical display (DISPLAY is not set or cannot be "
    "opened); on a server, run it under xvfb-run.";

#if defined(__linux__)
#include <X11/Xlib.h>

bool canOpenDisplay()
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr)
        return false;
    XCloseDisplay(pDisplay);
    return true;
}
#else
bool canOpenDisplay()
{
    return true;
}
#endif
