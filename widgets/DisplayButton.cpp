/*
 * Draws a bounded integer in a rounded box and turns mouse input into steps, drags, modulation
 * assignment or a colour choice. A press is offered to the info link, then to the right-button
 * handling, then to the assign gesture; what is left counts as a plain press, which mouseDrag and
 * mouseUp may turn into a value change. Painting and hit testing share the layout helpers, and
 * tick rows take their space from the text. The setters repaint by themselves, while the public
 * rows and preview value rely on repaintModulationIfChanged.
 */
#include "widgets/DisplayButton.h"

#include "style/UiColours.h"
#include "widgets/BoxSize.h"
#include "widgets/ColourPicker.h"
#include "widgets/TextFit.h"

#include <cmath>

DisplayButton::DisplayButton(const juce::String& captionText) : caption(captionText) {}

// Resets the value to the default without calling onValueChange. The default is stored unclamped,
// so it has to lie within the new range.
void DisplayButton::setRange(int newMinimum, int newMaximum, int newDefault)
{
    minimum = newMinimum;
    maximum = newMaximum;
    defaultValue = newDefault;
    value = newDefault;
    repaint();
}

void DisplayButton::setValue(int newValue, bool notify)
{
    // The inner jmax keeps the limits ordered when maximum is below minimum; the value then
    // settles on minimum.
    newValue = juce::jlimit(minimum, juce::jmax(minimum, maximum), newValue);
    if (newValue == value)
        return;
    value = newValue;
    repaint();
    if (notify && onValueChange)
        onValueChange();
}

void DisplayButton::setText(const juce::String& newText)
{
    text = newText;
    repaint();
}

// Maps the value to 0..1 for the assign gesture: 3 in the range 1..8 gives 2/7, about 0.29. A
// range of one value gives 0 and avoids a division by zero.
float DisplayButton::normalisedValue() const
{
    if (maximum == minimum)
        return 0.0f;
    return static_cast<float>(value - minimum) / static_cast<float>(maximum - minimum);
}

int DisplayButton::activeRowCount() const
{
    int n = 0;
    for (const auto& row : rangeRows)
        n += row.active ? 1 : 0;
    return n;
}

// A preview needs an active row as well as a value, so a leftover previewValue has no effect once
// the last row is switched off.
bool DisplayButton::showsPreview() const
{
    return previewValue != kNoPreview && activeRowCount() > 0;
}

bool DisplayButton::ModulationPicture::operator==(const ModulationPicture& other) const noexcept
{
    if (preview != other.preview)
        return false;
    for (int i = 0; i < 4; ++i)
    {
        const auto &a = rows[i], &b = other.rows[i];
        // An inactive row draws nothing, whatever it holds.
        if (a.active != b.active || (a.active && (a.colour != b.colour || a.lo != b.lo || a.hi != b.hi)))
            return false;
    }
    return true;
}

// The preview is stored as shown, not as set: without active rows it becomes kNoPreview, so
// changing a hidden preview causes no repaint.
DisplayButton::ModulationPicture DisplayButton::modulationPicture() const
{
    ModulationPicture picture;
    picture.preview = showsPreview() ? previewValue : kNoPreview;
    std::copy(std::begin(rangeRows), std::end(rangeRows), std::begin(picture.rows));
    return picture;
}

void DisplayButton::repaintModulationIfChanged()
{
    if (drawnModulation.differs(modulationPicture()))
        repaint();
}

float DisplayButton::boxHeight() const
{
    // Box, one pixel of gap and caption add up to the height: 60 pixels with a 14 pixel caption
    // leave 45 for the box.
    return static_cast<float>(juce::jmax(10, getHeight() - captionHeight - 1));
}

int DisplayButton::textAreaHeight() const
{
    const int n = activeRowCount();
    // Each row is 3 pixels high, with one spare pixel above and one below the block. Two rows in a
    // 45 pixel box leave 45 - 8 = 37 for the text.
    return juce::jmax(0, static_cast<int>(boxHeight()) - (n > 0 ? 3 * n + 2 : 0));
}

DisplayButton::TickLayout DisplayButton::tickLayout() const
{
    TickLayout layout;
    layout.count = maximum < minimum ? 1 : maximum - minimum + 1;
    // The box is 6 pixels narrower than the component, and the ticks keep one more pixel clear on
    // each side.
    const float inner = static_cast<float>(getWidth() - 6 - 2);
    const float gaps = static_cast<float>(layout.count - 1);
    layout.width = juce::jlimit(1.0f, 3.0f, (inner - gaps) / static_cast<float>(layout.count));
    // Centres the row; the 4 is the 3 pixel margin plus that inset. At width 60 and range 1..8,
    // inner is 52, the width is capped at 3, the row takes 7 + 24 = 31 and starts at 10.5 + 4 =
    // 14.5.
    layout.firstX = (inner - (gaps + layout.width * static_cast<float>(layout.count))) / 2.0f + 4.0f;
    return layout;
}

bool DisplayButton::isUnusable() const
{
    return isTooSmallToUse(getWidth() - 6, getHeight());
}

void DisplayButton::paint(juce::Graphics& g)
{
    if (isUnusable())
    {
        g.setColour(boxColour);
        g.fillRect(getLocalBounds());
        return;
    }

    const int w = getWidth();
    const float boxW = static_cast<float>(w - 6);
    const float boxH = boxHeight();
    g.setColour(boxColour);
    g.fillRoundedRectangle(3.0f, 0.0f, boxW, boxH, 0.08f * juce::jmin(boxH, boxW));

    const int n = activeRowCount();
    const bool preview = showsPreview();
    juce::String shown;
    juce::Colour shownColour = textColour;
    if (preview)
    {
        shown = formatText ? formatText(previewValue) : juce::String(previewValue);
        // White marks a preview that differs from the stored value; the normal text colour means
        // the two agree.
        shownColour = previewValue == value ? textColour : juce::Colours::white;
    }
    else
    {
        shown = text.isNotEmpty() ? text : juce::String(value);
    }

    const int textHeight = textAreaHeight();
    if (textHeight > 0)
    {
        g.setColour(shownColour);
        g.setFont(juce::Font(0.4f * static_cast<float>(textHeight)));
        g.drawText(shown, juce::Rectangle<float>(3.0f, 0.0f, boxW, static_cast<float>(textHeight)),
                   juce::Justification::centred, false);
    }

    if (n > 0)
    {
        const auto ticks = tickLayout();
        float y = static_cast<float>(textHeight + 1);
        for (const auto& row : rangeRows)
        {
            if (! row.active)
                continue;
            for (int i = 0; i < ticks.count; ++i)
            {
                const int tickValue = minimum + i;
                // Ticks outside lo..hi stay faintly visible, so the row still shows the full
                // range. The previewed tick takes the opposite hue whether or not it lies inside.
                auto colour = tickValue >= row.lo && tickValue <= row.hi ? row.colour : row.colour.withAlpha(0.15f);
                if (preview && tickValue == previewValue)
                    colour = row.colour.withRotatedHue(0.5f);
                g.setColour(colour);
                g.fillRect(ticks.x(i), y, ticks.width, 3.0f);
            }
            y += 3.0f;
        }
    }

    if (captionHeight > 0 && caption.isNotEmpty())
    {
        const juce::Rectangle<int> strip(3, static_cast<int>(boxH + 1.0f), w - 6, captionHeight);
        g.setColour(captionColour);
        g.fillRect(strip);
        g.setColour(stripTextColour);
        g.setFont(textfit::fitted(juce::Font(0.9f * static_cast<float>(captionHeight)), caption, (float) strip.getWidth()));
        g.drawText(caption, strip, juce::Justification::centred, true);
    }
}

void DisplayButton::openColourPicker(const juce::MouseEvent& e)
{
    auto* parent = getTopLevelComponent();
    juce::Component::SafePointer<DisplayButton> safe(this);
    // Limited to the height so that the strip's area cannot start above the component.
    const int stripHeight = juce::jmin(captionHeight, getHeight());

    if (e.position.y >= static_cast<float>(getHeight() - stripHeight))
    {
        const auto area = localAreaToGlobal(juce::Rectangle<int>(0, getHeight() - stripHeight, getWidth(), stripHeight));
        // The picker can outlive the button, so the callbacks hold a SafePointer. The result tells
        // the caller whether the button still exists and may be used.
        const auto setBoth = [safe](juce::Colour c) {
            if (safe == nullptr)
                return false;
            safe->captionColour = c;
            safe->textColour = c;
            safe->repaint();
            return true;
        };
        if (colourGroup.isNotEmpty() && onGroupColour)
        {
            ColourPicker::showGroupPanel(
                parent, area, captionColour, "Group", "Individual",
                [safe](juce::Colour c) {
                    if (safe == nullptr)
                        return;
                    if (safe->onGroupColour)
                        safe->onGroupColour(c);
                    // Checked again because onGroupColour runs outside code that may have deleted
                    // the button.
                    if (safe != nullptr && safe->onColourChanged)
                        safe->onColourChanged();
                },
                [safe, setBoth](juce::Colour c) {
                    if (setBoth(c) && safe->onColourChanged)
                        safe->onColourChanged();
                });
        }
        else
        {
            ColourPicker::show(parent, area, captionColour, [setBoth](juce::Colour c) { setBoth(c); });
        }
        return;
    }

    const auto area = localAreaToGlobal(juce::Rectangle<int>(0, 0, getWidth(), static_cast<int>(boxHeight())));
    ColourPicker::show(parent, area, textColour, [safe](juce::Colour c) {
        if (safe == nullptr)
            return;
        safe->textColour = c;
        safe->repaint();
        if (safe->onColourChanged)
            safe->onColourChanged();
    });
}

void DisplayButton::mouseDown(const juce::MouseEvent& e)
{
    // Cleared before any early return, so that a press handled elsewhere cannot step or drag the
    // value through an older flag.
    plainPress = false;
    dragging = false;
    if (isUnusable() || info.offerPress(*this, caption, helpText))
        return;

    if (e.mods.isRightButtonDown())
    {
        if (gesture.clearTargetModulation())
            repaint();
        else
            openColourPicker(e);
        return;
    }

    dragStartValue = value;
    if (gesture.mouseDown(e, normalisedValue(), static_cast<float>(getWidth()) / 2.0f, nullptr, 14, 0.0f))
    {
        repaint();
        return;
    }
    plainPress = true;
}

void DisplayButton::mouseDrag(const juce::MouseEvent& e)
{
    if (gesture.mouseDrag(e, nullptr))
    {
        repaint();
        return;
    }
    if (! plainPress)
        return;

    const int dy = e.getDistanceFromDragStartY();
    if (! dragging)
    {
        // Once past the dead zone the press stays a drag, even if the pointer returns. A move of 4
        // to 19 pixels therefore changes nothing and also prevents the step on release.
        if (std::abs(dy) < 4)
            return;
        dragging = true;
    }
    // Counted from the value at the press, so rounding does not build up. Upward is negative dy,
    // and integer division drops the remainder: 45 pixels up gives +2.
    const int target = juce::jlimit(minimum, juce::jmax(minimum, maximum), dragStartValue + (-dy / 20));
    if (target != value)
    {
        value = target;
        repaint();
        if (onValueChange)
            onValueChange();
    }
}

void DisplayButton::mouseUp(const juce::MouseEvent& e)
{
    // The gesture comes first: a release it takes must not also count as a click.
    if (gesture.mouseUp(e, normalisedValue(), nullptr))
    {
        repaint();
        plainPress = false;
        return;
    }

    if (plainPress && ! dragging)
    {
        value = value >= maximum ? minimum : value + 1;
        repaint();
        if (onValueChange)
            onValueChange();
    }
    dragging = false;
    plainPress = false;
}
