/*
 * Runs a prepared processor and single components without a host or a real mouse, and turns
 * painting and popups into data a test can check. The fixture builds the home, JUCE and the
 * processor in that order and takes them down in reverse. Audio blocks run synchronously inside
 * the call, while posted messages wait until the loop is pumped. The mouse driver calls a
 * component's handlers directly and carries the press position, time and drag flag from press to
 * release. The two captures replace a global launcher while they live and put the former one back.
 */
#include "support/InterfaceFixture.h"

#include "processor/VeskProcessor.h"

#include <cmath>

namespace vesk::test
{
void InterfaceTest::SetUp()
{
    home = std::make_unique<TempHome>();
    juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    processor = std::make_unique<VeskProcessor>();
    processor->prepareToPlay(sampleRate, blockSize);
}

void InterfaceTest::TearDown()
{
    processor.reset();
    juceInit.reset();
    home.reset();
}

ModRouter& InterfaceTest::router()
{
    return processor->modRouter;
}

// The notes start at the first sample of the first block and get no note-off, so they are still
// held on return, and passing them again sends new note-ons. The result is the largest absolute
// sample over all blocks and both channels, or 0 when no block runs.
float InterfaceTest::runBlocks(int blocks, const std::vector<int>& heldNotes)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        if (b == 0)
            for (int note : heldNotes)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
        // The buffer is reused, so without this the last block's output would go back in as input.
        buffer.clear();
        processor->processBlock(buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            peak = juce::jmax(peak, buffer.getMagnitude(ch, 0, blockSize));
    }
    return peak;
}

void InterfaceTest::pumpMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

//==============================================================================
juce::MouseEvent MouseDriver::event(juce::Point<float> pos, juce::ModifierKeys mods, int clicks, bool dragged) const
{
    // The component is both the event's target and its originator, so positions are in its own
    // coordinates and no hit test hands the event to a child.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, juce::Time::getCurrentTime(),
                            downPos, downTime, clicks, dragged);
}

void MouseDriver::down(juce::Point<float> pos, juce::ModifierKeys mods, int clicks)
{
    downPos = last = pos;
    downMods = mods;
    downTime = juce::Time::getCurrentTime();
    wasDragged = false;
    component.mouseDown(event(pos, mods, clicks));
}

void MouseDriver::drag(juce::Point<float> pos)
{
    last = pos;
    // Once the pointer has left the press point the gesture stays a drag, even if it comes back
    // there before the release.
    wasDragged = wasDragged || pos.getDistanceFrom(downPos) > 0.0f;
    component.mouseDrag(event(pos, downMods, 1, wasDragged));
}

void MouseDriver::up(juce::Point<float> pos)
{
    last = pos;
    component.mouseUp(event(pos, downMods, 1, wasDragged));
}

void MouseDriver::doubleClick(juce::Point<float> pos)
{
    // The order JUCE delivers: two presses, the second release, then the
    // double-click.
    click(pos);
    down(pos, left(), 2);
    up(pos);
    component.mouseDoubleClick(event(pos, left(), 2));
}

void MouseDriver::dragBy(juce::Point<float> from, float dx, float dy, int steps, juce::ModifierKeys mods)
{
    // Each position is measured from the start, so rounding does not add up: dx 40 in 4 steps
    // drags to 10, 20, 30 and 40. With no steps the release still lands at the offset, but the
    // gesture does not count as dragged.
    down(from, mods);
    for (int i = 1; i <= steps; ++i)
        drag(from + juce::Point<float>(dx, dy) * ((float) i / (float) steps));
    up(from + juce::Point<float>(dx, dy));
}

void MouseDriver::enter(juce::Point<float> pos)
{
    component.mouseEnter(event(pos, {}, 0));
}

void MouseDriver::exit(juce::Point<float> pos)
{
    component.mouseExit(event(pos, {}, 0));
}

//==============================================================================
juce::Image paintToImage(juce::Component& component)
{
    // The minimum of one pixel keeps an unsized component from giving an invalid image. The image
    // starts cleared, so whatever is not painted stays transparent.
    juce::Image image(juce::Image::ARGB, juce::jmax(1, component.getWidth()), juce::jmax(1, component.getHeight()),
                      true, juce::SoftwareImageType());
    juce::Graphics g(image);
    // The flag ignores the component's own alpha, so a faded component is painted at full
    // strength.
    component.paintEntireComponent(g, true);
    return image;
}

bool coloursNear(juce::Colour a, juce::Colour b, int tolerance)
{
    // Each channel is judged alone and the limit is included: with tolerance 6, 100 matches 106
    // but not 107. Alpha counts too, so transparent black does not match opaque black.
    return std::abs((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs((int) a.getBlue() - (int) b.getBlue()) <= tolerance
           && std::abs((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

::testing::AssertionResult pixelNear(const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    const auto actual = image.getPixelAt(x, y);
    if (coloursNear(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString(true)
                                         << ", expected " << expected.toDisplayString(true) << " within "
                                         << tolerance;
}

int countPixelsNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;
    // Pixels outside the image read as transparent black and could match, so they are cut off
    // first.
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += coloursNear(image.getPixelAt(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

int countOnCircle(const juce::Image& image, juce::Point<float> centre, float radius, juce::Colour colour,
                  int tolerance)
{
    int n = 0;
    for (int deg = 0; deg < 360; ++deg)
    {
        const float a = juce::degreesToRadians((float) deg);
        // Angles start at the top and run clockwise: around (50, 50) with radius 10, 0 degrees
        // reads (50, 40) and 90 degrees (60, 50). The result counts samples out of 360, so on a
        // small circle one pixel can count several times.
        const auto p = centre + juce::Point<float>(std::sin(a), -std::cos(a)) * radius;
        n += coloursNear(image.getPixelAt(juce::roundToInt(p.x), juce::roundToInt(p.y)), colour, tolerance) ? 1 : 0;
    }
    return n;
}

//==============================================================================
PickerCapture::PickerCapture() : previous(ColourPicker::launcher())
{
    // The launcher holds this object, so captures must be destroyed in reverse order of creation
    // for the right one to be restored.
    ColourPicker::launcher() = [this](std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                                      juce::Component* parent) {
        opened.push_back({ std::move(content), area, parent });
    };
}

PickerCapture::~PickerCapture()
{
    ColourPicker::launcher() = previous;
}
//==============================================================================
MenuCapture::MenuCapture() : previous(PopupMenus::launcher())
{
    PopupMenus::launcher() = [this](const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                    PopupMenus::ResultCallback onResult) {
        shown.push_back({ menu, options, std::move(onResult) });
    };
}

MenuCapture::~MenuCapture()
{
    PopupMenus::launcher() = previous;
}

namespace
{
void collectItems(const juce::PopupMenu& menu, std::vector<std::pair<int, juce::String>>& out)
{
    // Submenus are flattened in place and their own entry is left out. Separators and headers have
    // ID 0, which JUCE also reports for a dismissed menu.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            collectItems(*item.subMenu, out);
        else if (item.itemID != 0)
            out.emplace_back(item.itemID, item.text);
    }
}
} // namespace

std::vector<std::pair<int, juce::String>> MenuCapture::items() const
{
    std::vector<std::pair<int, juce::String>> out;
    if (!shown.empty())
        collectItems(shown.back().menu, out);
    return out;
}

bool MenuCapture::choose(int itemId)
{
    if (shown.empty())
        return false;
    // The entry is removed before the call because the callback may open another menu, which would
    // then be the one popped.
    auto callback = std::move(shown.back().onResult);
    shown.pop_back();
    if (callback)
        callback(itemId);
    return true;
}

//==============================================================================
InfoHostStub::InfoHostStub(int width, int height)
{
    setSize(width, height);
    addChildComponent(panel);
    attachInfo(&button, &panel);
}

InfoHostStub::~InfoHostStub()
{
    // Detaches while the button and the panel still exist.
    detachInfo();
}
} // namespace vesk::test
