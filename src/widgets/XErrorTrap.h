// Keeps the errors of X11 requests away from the process's error handler. Errors of the requests made
// on a connection while a trap lives go nowhere; the handler in place before is put back once the
// server has answered them all. The handler is the whole process's: in a host it is the host's, and
// GTK's (Ardour's) ends the process at any error, while the windows asked about may be other
// programs' and go at any moment (a dialogue answered, a window of the host's closed). Include it only
// from a source compiled with JUCE_GUI_BASICS_INCLUDE_XHEADERS: it needs the framework's X11
// declarations. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
class XErrorTrap
{
public:
    explicit XErrorTrap (::Display* displayToTrap)
        : display (displayToTrap), previous (juce::X11Symbols::getInstance()->xSetErrorHandler (ignore))
    {
    }

    ~XErrorTrap()
    {
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xSync (display, False);
        x11->xSetErrorHandler (previous);
    }

    XErrorTrap (const XErrorTrap&) = delete;
    XErrorTrap& operator= (const XErrorTrap&) = delete;

private:
    static int ignore (::Display*, XErrorEvent*) { return 0; }

    ::Display* display;
    XErrorHandler previous;
};
#endif
