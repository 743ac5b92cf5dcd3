#pragma once

// Real input and real screenshots on the X server the tests run under: the
// pointer is moved and its buttons pressed through the X test extension, so
// the events reach the windows exactly as a user's would, and pictures are
// read back from the server's root window.
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/Waiting.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <optional>
#include <vector>

namespace vesk::test
{
class RealInput
{
public:
    RealInput() : display(XOpenDisplay(nullptr))
    {
        // A host keeps X errors from ending the process; without a handler
        // Xlib's default one exits at the first. The framework installs one
        // only in a standalone application, so a test host installs its own.
        // Errors still count: a late request for a window that has just gone
        // (the framework's embedding at close) is one.
        XSetErrorHandler([](Display*, XErrorEvent*) {
            ++errorCount();
            return 0;
        });
        int event = 0, error = 0, major = 0, minor = 0;
        extension = display != nullptr && XTestQueryExtension(display, &event, &error, &major, &minor);
    }
    ~RealInput()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    RealInput(const RealInput&) = delete;
    RealInput& operator=(const RealInput&) = delete;

    bool ready() const noexcept { return extension; }
    static int& errorCount()
    {
        static int count = 0;
        return count;
    }
    Display* x() const noexcept { return display; }

    // Between events the message loop runs, so each one is dispatched before
    // the next arrives, as with a hand on the mouse.
    std::function<void(int)> settle = [](int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); };

    void moveTo(juce::Point<int> p)
    {
        XTestFakeMotionEvent(display, -1, p.x, p.y, CurrentTime);
        XFlush(display);
        settle(15);
    }
    void button(int which, bool down)
    {
        XTestFakeButtonEvent(display, (unsigned) which, down ? True : False, CurrentTime);
        XFlush(display);
        settle(30);
    }
    void click(juce::Point<int> p, int which = 1)
    {
        moveTo(p);
        button(which, true);
        button(which, false);
    }
    // A press at `from`, a move in steps to `to`, a release there after the
    // hand has rested for `restMs` (a release while still moving can fling
    // what was dragged).
    void drag(juce::Point<int> from, juce::Point<int> to, int steps = 12, int which = 1, int restMs = 0)
    {
        moveTo(from);
        button(which, true);
        for (int i = 1; i <= steps; ++i)
            moveTo(from + (to - from) * i / steps);
        if (restMs > 0)
            settle(restMs);
        button(which, false);
    }

    // Waits until the process that owns the window under `corner` (screen
    // coordinates) has handled every event the server sent it so far. A small
    // window is shown over the corner and taken away again; the server then
    // asks the window beneath to paint the corner, after everything it sent it
    // before, and until that window's owner paints it the cover's colour
    // stays (its windows have no background of their own). The corner must be
    // a still part of that window, one nothing else repaints meanwhile. An
    // owner that has not painted the corner within a few seconds is asked
    // again, with a new cover, until `timeoutMs` has passed: a run of the
    // suite once saw the standalone leave the corner unpainted after a drag,
    // though it took the same step up at once when the test ran alone, and a
    // second request costs nothing when the first was answered.
    bool waitUntilHandled(juce::Point<int> corner, int timeoutMs = 30000) const
    {
        constexpr int size = 6;
        const juce::Rectangle<int> area(corner.x, corner.y, size, size);
        const juce::Colour coverColour(0xFFFF00FFu);
        const auto coverPixels = [&] {
            const auto shot = grab(area);
            int n = 0;
            for (int y = 0; y < shot.getHeight(); ++y)
                for (int x = 0; x < shot.getWidth(); ++x)
                    n += shot.getPixelAt(x, y) == coverColour ? 1 : 0;
            return n;
        };

        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        const auto left = [until] { return (int) juce::jmax((juce::int64) 0, (juce::int64) until - (juce::int64) juce::Time::getMillisecondCounter()); };
        XSync(display, False);
        for (;;)
        {
            XSetWindowAttributes attributes {};
            attributes.override_redirect = True;
            attributes.background_pixel = 0xFF00FF;
            const auto cover = XCreateWindow(display, DefaultRootWindow(display), corner.x, corner.y, size, size, 0,
                                             CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                             &attributes);
            XMapRaised(display, cover);
            XSync(display, False);
            const bool covered = waitFor([&] { return coverPixels() == size * size; }, left());
            XDestroyWindow(display, cover);
            XSync(display, False);
            if (covered && waitFor([&] { return coverPixels() == 0; }, juce::jmin(5000, left())))
                return true;
            if (left() == 0)
                return false;
        }
    }

    // The top-level windows the server shows now that override the window
    // manager (pop-up menus, call-out boxes, tooltips).
    std::vector<Window> shownPopups() const
    {
        std::vector<Window> out;
        const auto root = DefaultRootWindow(display);
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0)
            return out;
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes a {};
            if (XGetWindowAttributes(display, children[i], &a) != 0 && a.map_state == IsViewable && a.override_redirect)
                out.push_back(children[i]);
        }
        if (children != nullptr)
            XFree(children);
        return out;
    }

    // The screen's pixels in `area` (screen coordinates), as the server has them.
    juce::Image grab(juce::Rectangle<int> area) const
    {
        const auto root = DefaultRootWindow(display);
        XWindowAttributes attributes {};
        XGetWindowAttributes(display, root, &attributes);
        area = area.getIntersection({ 0, 0, attributes.width, attributes.height });
        juce::Image out(juce::Image::RGB, juce::jmax(1, area.getWidth()), juce::jmax(1, area.getHeight()), true);
        if (area.isEmpty())
            return out;
        XImage* image = XGetImage(display, root, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                  (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return out;
        juce::Image::BitmapData pixels(out, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto v = XGetPixel(image, x, y);
                pixels.setPixelColour(x, y, juce::Colour((juce::uint8) ((v >> 16) & 0xFF), (juce::uint8) ((v >> 8) & 0xFF),
                                                         (juce::uint8) (v & 0xFF)));
            }
        XDestroyImage(image);
        return out;
    }

    // The top-level window whose title is `title`, in screen coordinates.
    std::optional<juce::Rectangle<int>> findWindow(const juce::String& title) const
    {
        const auto root = DefaultRootWindow(display);
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        std::optional<juce::Rectangle<int>> found;
        if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0)
            return found;

        for (unsigned i = count; i-- > 0 && !found;)
        {
            XWindowAttributes a {};
            if (XGetWindowAttributes(display, children[i], &a) == 0 || a.map_state != IsViewable)
                continue;
            if (titleOf(children[i]) == title)
            {
                int sx = 0, sy = 0;
                Window child = 0;
                XTranslateCoordinates(display, children[i], root, 0, 0, &sx, &sy, &child);
                found = juce::Rectangle<int>(sx, sy, a.width, a.height);
            }
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

    // Whether the server shows the window of `component`'s peer.
    bool isViewable(juce::Component& component) const
    {
        auto* peer = component.getPeer();
        if (peer == nullptr)
            return false;
        XWindowAttributes a {};
        return XGetWindowAttributes(display, (Window) peer->getNativeHandle(), &a) != 0 && a.map_state == IsViewable;
    }

    // Whether keys sent now reach the window under `p` (screen coordinates):
    // the server gives a key to the window with the input focus or, when the
    // pointer is inside it, to the window beneath the pointer within it. A
    // click asks its window's owner to take the focus, and keys sent before
    // the owner's request reaches the server go wherever the focus was.
    bool keysReach(juce::Point<int> p) const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        if (focus == None || focus == PointerRoot)
            return focus == PointerRoot;
        // The deepest window at `p`, then up through its parents.
        const auto root = DefaultRootWindow(display);
        Window at = root, child = 0;
        int x = 0, y = 0;
        for (Window from = root; XTranslateCoordinates(display, root, from, p.x, p.y, &x, &y, &child) && child != 0; from = child)
            at = child;
        for (Window w = at; w != 0;)
        {
            if (w == focus)
                return true;
            Window rootReturn = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display, w, &rootReturn, &parent, &children, &count) == 0)
                return false;
            if (children != nullptr)
                XFree(children);
            w = w == root ? 0 : parent;
        }
        return false;
    }

    // Moves the window of `component`'s peer to `topLeft` on the screen, as a
    // window manager placing or dragging it does: the window is configured
    // from outside the process that owns it.
    void moveWindow(juce::Component& component, juce::Point<int> topLeft) const
    {
        if (auto* peer = component.getPeer())
        {
            XMoveWindow(display, (Window) peer->getNativeHandle(), topLeft.x, topLeft.y);
            XFlush(display);
        }
    }

    // Asks the window titled `title` to close, as a window manager's close
    // button does.
    bool requestClose(const juce::String& title) const
    {
        const auto root = DefaultRootWindow(display);
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        bool sent = false;
        if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0)
            return false;
        const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        for (unsigned i = 0; i < count; ++i)
        {
            if (titleOf(children[i]) == title)
            {
                XEvent event {};
                event.xclient.type = ClientMessage;
                event.xclient.window = children[i];
                event.xclient.message_type = protocols;
                event.xclient.format = 32;
                event.xclient.data.l[0] = (long) deleteWindow;
                event.xclient.data.l[1] = CurrentTime;
                sent = XSendEvent(display, children[i], False, NoEventMask, &event) != 0 || sent;
            }
        }
        XFlush(display);
        if (children != nullptr)
            XFree(children);
        return sent;
    }

private:
    // The window's title in whichever encoding it was set (the framework
    // sets UTF-8, which XFetchName does not return).
    juce::String titleOf(Window window) const
    {
        XTextProperty property {};
        if (XGetWMName(display, window, &property) == 0 || property.value == nullptr)
            return {};
        const juce::String title = juce::String::fromUTF8((const char*) property.value, (int) property.nitems);
        XFree(property.value);
        return title;
    }

    Display* display = nullptr;
    bool extension = false;
};

} // namespace vesk::test
