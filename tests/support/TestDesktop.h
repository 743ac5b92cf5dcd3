#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace vesk::test
{
// True when real windows can be opened (under xvfb-run). A bare X server
// without a window manager lacks the window-manager atoms the framework
// hands to every new window, which the server refuses; they are created
// here first, on a connection kept open so the server does not reset and
// forget them. Call it before the first window of the process.
inline bool prepareTestDesktop()
{
#if JUCE_LINUX
    static const bool ready = [] {
        void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return false;
        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        using Flush = int (*) (void*);
        auto openDisplay = reinterpret_cast<OpenDisplay>(::dlsym(x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom>(::dlsym(x11, "XInternAtom"));
        auto flush = reinterpret_cast<Flush>(::dlsym(x11, "XFlush"));
        if (openDisplay == nullptr || internAtom == nullptr || flush == nullptr)
            return false;
        // Kept open for the process, and reachable, so a leak check does not
        // take the connection for a leak.
        static void* display = nullptr;
        display = openDisplay(nullptr);
        if (display == nullptr)
            return false;
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS" })
            internAtom(display, name, 0);
        flush(display);
        return true;
    }();
    return ready && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
#else
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
#endif
}
} // namespace vesk::test
