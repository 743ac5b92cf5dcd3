#pragma once

#include "support/TestSupport.h"
#include "support/Waiting.h"

#include "widgets/ColourPicker.h"
#include "widgets/InfoButton.h"
#include "widgets/InfoHost.h"
#include "widgets/InfoPanel.h"
#include "widgets/PopupMenus.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "processor/VeskProcessor.h"

namespace vesk::test
{
// The fixture of every interface test: private HOME, JUCE's GUI side
// initialised on this thread, and a real processor on the heap that is
// prepared before any widget binds to it. Components stay off the desktop
// unless a test says otherwise (those run under Xvfb and carry "Xvfb" in
// their suite name).
class InterfaceTest : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override;
    void TearDown() override;

    VeskProcessor& proc() { return *processor; }
    ModRouter& router();

    // Renders `blocks` audio blocks and returns the output's peak over them;
    // the notes are pressed in the first block of this call and held (never
    // released).
    float runBlocks(int blocks, const std::vector<int>& heldNotes = {});

    // Runs the message loop for a while (async messages, box dismissal).
    static void pumpMessages(int milliseconds = 30);

    std::unique_ptr<TempHome> home;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
    std::unique_ptr<VeskProcessor> processor;
};

// Synthetic mouse input on a component that is sized but need not be on the
// desktop: the events are built by hand and handed straight to the
// component's handlers, the way JUCE would after hit-testing.
class MouseDriver
{
public:
    explicit MouseDriver(juce::Component& target) : component(target) {}

    static juce::ModifierKeys left() { return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier); }
    static juce::ModifierKeys right() { return juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier); }
    static juce::ModifierKeys ctrlLeft()
    {
        return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    }

    // An event at `pos` (component coordinates) belonging to the press that
    // began at the last down position.
    juce::MouseEvent event(juce::Point<float> pos, juce::ModifierKeys mods, int clicks = 1,
                           bool dragged = false) const;

    void down(juce::Point<float> pos, juce::ModifierKeys mods = left(), int clicks = 1);
    void drag(juce::Point<float> pos);
    void up(juce::Point<float> pos);
    void up() { up(last); }
    void doubleClick(juce::Point<float> pos);
    void click(juce::Point<float> pos, juce::ModifierKeys mods = left())
    {
        down(pos, mods);
        up(pos);
    }
    void rightClick(juce::Point<float> pos) { click(pos, right()); }
    // Press, drag by (dx, dy) in `steps` equal moves, release.
    void dragBy(juce::Point<float> from, float dx, float dy, int steps = 10, juce::ModifierKeys mods = left());
    void enter(juce::Point<float> pos);
    void exit(juce::Point<float> pos);

private:
    juce::Component& component;
    juce::Point<float> downPos, last;
    juce::ModifierKeys downMods;
    juce::Time downTime;
    bool wasDragged = false;
};

// Painting into an image and probing it.
juce::Image paintToImage(juce::Component& component);
bool coloursNear(juce::Colour a, juce::Colour b, int tolerance);
::testing::AssertionResult pixelNear(const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 24);
// Pixels in `area` within the tolerance of `colour`.
int countPixelsNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24);
// Pixels on a circle of `radius` around `centre`, sampled every degree, that
// are within the tolerance of `colour`.
int countOnCircle(const juce::Image& image, juce::Point<float> centre, float radius, juce::Colour colour,
                  int tolerance = 24);

// Takes the colour pickers' content instead of opening a call-out box, for
// the lifetime of the object.
class PickerCapture
{
public:
    PickerCapture();
    ~PickerCapture();

    struct Opened
    {
        std::unique_ptr<juce::Component> content;
        juce::Rectangle<int> area;
        juce::Component* parent = nullptr;
    };

    std::vector<Opened> opened;

    template <typename T>
    T* last() const
    {
        return opened.empty() ? nullptr : dynamic_cast<T*>(opened.back().content.get());
    }

private:
    ColourPicker::Launcher previous;
};
// Takes the widgets' pop-up menus instead of showing them; a test reads the
// items and answers with choose (an item id, 0 for dismissed).
class MenuCapture
{
public:
    MenuCapture();
    ~MenuCapture();

    struct Shown
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        PopupMenus::ResultCallback onResult;
    };

    // Item ids and texts of the last menu, top level and submenus flattened.
    std::vector<std::pair<int, juce::String>> items() const;
    // Answers the last menu; false when none is open.
    bool choose(int itemId);

    std::vector<Shown> shown;

private:
    PopupMenus::Launcher previous;
};

// An editor as far as info mode goes: an info host with its button and a
// hidden panel, sized like the editor. Widgets added to it find its info
// objects; setInfoMode switches info mode without a click.
struct InfoHostStub : juce::Component, InfoHost
{
    explicit InfoHostStub(int width = 1200, int height = 800);
    ~InfoHostStub() override;

    void setInfoMode(bool on) { button.isOn = on; }

    InfoButton button;
    InfoPanel panel;
};
} // namespace vesk::test
