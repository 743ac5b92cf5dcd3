/*
 * Shows the help panel next to a control and lets its knob be edited there by typing or dragging.
 * Painting does the layout: it stores the rectangles of the boxes and sliders, and the mouse
 * handlers test presses against what the last paint left. Edits of the value go to the knob, edits
 * of a row go to the knob's router, and both then repaint so that panel and knob agree. The text
 * editor is shared by all entries, and editEntry says which one owns it. An open entry must be
 * committed before the knob is let go, since the commit writes through it.
 */
#include "widgets/InfoPanel.h"

#include "modulation/ModRouter.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour panelFill(0xFF16213E), panelOutline(0xFF3A4A6E), titleColour(0xFF00E676),
    labelColour(0xFF888888), textColour(0xFFCCCCCC), boxFill(0xFF1A1A2E), trackColour(0xFF2A2A3E),
    centreMark(0xFF555555), valueFill(0xFF00E676);

// The wrap width is 4 px less than the 256 px text column that paint gets from a 280 px panel, so
// the measured text is no wider than the space it is drawn in.
constexpr float descriptionFont = 14.0f;
constexpr float descriptionWrap = 252.0f;

// Row values are shown doubled and span -2..2 across the slider.
float rowPosition(float amount)
{
    // Doubles the amount, then maps -2..2 onto 0..1. An amount of 0.5 is shown as 1 and sits at (1
    // + 2) / 4 = 0.75; amounts beyond the shown range stop at the ends.
    return juce::jlimit(0.0f, 1.0f, (2.0f * amount + InfoPanel::shownAmountLimit) / (2.0f * InfoPanel::shownAmountLimit));
}

void drawTrack(juce::Graphics& g, juce::Rectangle<float> row)
{
    g.setColour(trackColour);
    g.fillRoundedRectangle(row.withSizeKeepingCentre(row.getWidth(), 4.0f), 2.0f);
}

void drawThumb(juce::Graphics& g, juce::Rectangle<float> row, float position)
{
    g.setColour(juce::Colours::white);
    const float x = row.getX() + position * row.getWidth();
    g.fillEllipse(x - 5.0f, row.getCentreY() - 5.0f, 10.0f, 10.0f);
}

void drawBox(juce::Graphics& g, juce::Rectangle<float> box, const juce::String& text)
{
    g.setColour(boxFill);
    g.fillRoundedRectangle(box, 3.0f);
    g.setColour(panelOutline);
    g.drawRoundedRectangle(box, 3.0f, 1.0f);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(14.0f));
    g.drawText(text, box, juce::Justification::centred, true);
}
} // namespace

InfoPanel::InfoPanel()
{
    setVisible(false);
    setInterceptsMouseClicks(true, true);
    entryEditor.setJustification(juce::Justification::centred);
    entryEditor.setColour(juce::TextEditor::backgroundColourId, boxFill);
    entryEditor.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    entryEditor.setColour(juce::TextEditor::outlineColourId, valueFill);
    entryEditor.setColour(juce::TextEditor::focusedOutlineColourId, valueFill);
    // Return and loss of focus may both arrive for one entry; commitEntry copes with the second
    // call because the first has reset editEntry.
    entryEditor.onReturnKey = [this] { commitEntry(); };
    entryEditor.onFocusLost = [this] { commitEntry(); };
    addChildComponent(entryEditor);
}

InfoPanel::~InfoPanel()
{
    // The editor is a member and outlives this body, while entryStartText, declared after it, is
    // destroyed first. Without the callbacks a late loss of focus cannot run commitEntry on a
    // half-destroyed panel.
    entryEditor.onReturnKey = nullptr;
    entryEditor.onFocusLost = nullptr;
}

// Measures with the same font that paint uses, and rounds up so that a fraction of a pixel does
// not cost the last line its space.
int InfoPanel::descriptionHeight(const juce::String& text)
{
    if (text.isEmpty())
        return 0;
    juce::AttributedString as;
    as.append(text, juce::Font(descriptionFont), textColour);
    as.setWordWrap(juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout(as, descriptionWrap);
    return (int) std::ceil(layout.getHeight());
}

int InfoPanel::panelHeightFor(int t, int mappings, bool withKnob)
{
    // With a knob, a text of 34 px and two mappings give 34 + 88 + 98 = 220. Without a knob or
    // text the sum is 48, which the limit raises to 60.
    const int h = withKnob ? t + 44 * mappings + 98 : t + 48;
    return juce::jlimit(60, 500, h);
}

// A non-null result also proves that the knob is alive and its target is not negative, so callers
// may then use knob->gesture.target without further tests.
ModRouter* InfoPanel::knobRouter() const
{
    auto* k = knob.getComponent();
    return k != nullptr && k->gesture.target >= 0 ? k->gesture.router : nullptr;
}

void InfoPanel::toggleForComponent(const juce::String& newTitle, const juce::String& newDescription,
                                   juce::Component* target, KnobController* newKnob)
{
    // A second press on the same control closes the panel. A null target never matches, so it goes
    // on to show.
    if (isVisible() && target != nullptr && targetComponent.getComponent() == target)
    {
        // Must come before hidePanel, which drops the knob the entry is written to.
        commitEntry();
        hidePanel();
        return;
    }
    show(newTitle, newDescription, target, newKnob);
}

void InfoPanel::show(const juce::String& newTitle, const juce::String& newDescription, juce::Component* target,
                     KnobController* newKnob)
{
    targetComponent = target;
    title = newTitle;
    description = newDescription;
    knob = newKnob;
    // Cleared before the editor is hidden: if hiding it triggers the focus callback, commitEntry
    // finds no entry and cannot write the old text into the new knob.
    dragRow = editEntry = -1;
    rowCount = 0;
    entryEditor.setVisible(false);

    int mappings = 0;
    // The router comes from the knob just stored, so newKnob is not null inside this branch.
    if (auto* r = knobRouter())
        mappings = r->getNumMappings(newKnob->gesture.target);
    const int height = panelHeightFor(descriptionHeight(description), mappings, newKnob != nullptr);

    // Used as it stands when there is no parent or no target to place the panel against.
    juce::Point<int> pos(50, 50);
    if (auto* parent = getParentComponent(); parent != nullptr && target != nullptr)
    {
        const auto t = parent->getLocalArea(target, target->getLocalBounds());
        // Centres the panel under the target and keeps it 5 px inside the parent. A 40 px wide
        // target at x 700 in an 800 px parent gives 580, whose right edge at 860 is too far, so x
        // becomes 800 - 285 = 515.
        int x = t.getX() + t.getWidth() / 2 - panelWidth / 2;
        x = std::max(x, 5);
        if (x + panelWidth > parent->getWidth() - 5)
            x = parent->getWidth() - 285;
        int y = t.getBottom() + 5;
        // When there is no room below, the panel goes above the target; the later limit of 5 keeps
        // its top edge in view even if it then covers the target.
        if (y + height > parent->getHeight() - 5)
            y = t.getY() - height - 5;
        pos = { x, std::max(y, 5) };
    }
    setBounds(pos.x, pos.y, panelWidth, height);
    setVisible(true);
    // Raises the panel without taking the keyboard focus.
    toFront(false);
    repaint();
}

void InfoPanel::hidePanel()
{
    // Drops the knob without looking at an open entry, so callers run commitEntry first.
    knob = nullptr;
    targetComponent = nullptr;
    dragRow = -1;
    setVisible(false);
}

void InfoPanel::dismiss()
{
    commitEntry();
    hidePanel();
}

juce::String InfoPanel::formatValue() const
{
    auto* k = knob.getComponent();
    if (k == nullptr)
        return {};
    const double range = k->maximum - k->minimum;
    // The wider the range, the fewer the decimals: 0.25 in 0..1 reads 0.250, and 25 in 0..100
    // reads 25.0. A range of exactly 1 still gets three.
    return juce::String(k->value, range <= 1.0 ? 3 : (range <= 10.0 ? 2 : 1));
}

// Counts used slots in the order paint does, so a row number means the same mapping in both. With
// slots 0 and 2 in use, row 1 is slot 2. It is looked up at each edit because the mappings may
// have changed since the rows were drawn.
int InfoPanel::slotOfRow(int row) const
{
    auto* r = knobRouter();
    if (r == nullptr || row < 0)
        return -1;
    const auto* slots = r->getMappings(knob->gesture.target);
    if (slots == nullptr)
        return -1;
    int n = 0;
    for (int i = 0; i < ModRouter::slotsPerTarget; ++i)
        if (slots[i].isUsed() && n++ == row)
            return i;
    return -1;
}

bool InfoPanel::setRowAmount(int row, float amount)
{
    const int slot = slotOfRow(row);
    // A slot of 0 or more implies a live knob and router, which is why neither is tested again
    // here. The router may still refuse the amount, and then nothing is redrawn.
    if (slot < 0 || !knobRouter()->setMappingAmount(knob->gesture.target, slot, amount))
        return false;
    knob->refresh();
    knob->repaint();
    repaint();
    return true;
}

void InfoPanel::setValueFromSlider(float px)
{
    auto* k = knob.getComponent();
    // The slider has no width until it has been laid out by a paint, and the division below needs
    // one.
    if (k == nullptr || valueSlider.getWidth() <= 0.0f)
        return;
    // Positions past either end are held at the end. With the slider at x 12 and 256 px wide, x
    // 140 gives 0.5, which is 5 in a range of 0..10.
    const double n = juce::jlimit(0.0, 1.0, (double) ((px - valueSlider.getX()) / valueSlider.getWidth()));
    k->setValue(k->minimum + (k->maximum - k->minimum) * n, true);
    k->refresh();
    k->repaint();
    repaint();
}

void InfoPanel::setRowFromSlider(int row, float px)
{
    const auto& s = rowSlider[row];
    if (s.getWidth() <= 0.0f)
        return;
    // The inverse of rowPosition: three quarters along the slider gives 0.75 * 4 - 2 = 1 as shown,
    // and half of that, 0.5, is stored.
    const float shown = juce::jlimit(-shownAmountLimit, shownAmountLimit,
                                     (px - s.getX()) / s.getWidth() * 2.0f * shownAmountLimit - shownAmountLimit);
    setRowAmount(row, shown / 2.0f);
}

// Entry 0 is the value and entry n is row n - 1, the same numbering as dragRow.
void InfoPanel::startTyping(int entry)
{
    editEntry = entry;
    if (entry == 0)
    {
        entryStartText = formatValue();
        entryEditor.setBounds(valueBox.getSmallestIntegerContainer());
    }
    else
    {
        const int slot = slotOfRow(entry - 1);
        // A row whose mapping has gone starts from 0.
        const float a = slot >= 0 ? knobRouter()->getMappings(knob->gesture.target)[slot].getAmount() : 0.0f;
        entryStartText = juce::String(2.0f * a, 3);
        if (entry - 1 < rowCount)
            entryEditor.setBounds(amountBox[entry - 1].getSmallestIntegerContainer());
    }
    // The editor gets exactly the text kept in entryStartText, which commitEntry compares with to
    // tell whether the user changed it.
    entryEditor.setText(entryStartText, juce::dontSendNotification);
    entryEditor.setVisible(true);
    entryEditor.grabKeyboardFocus();
    entryEditor.selectAll();
    repaint();
}

void InfoPanel::commitEntry()
{
    const int entry = editEntry;
    auto* k = knob.getComponent();
    // Reset before any other work, because hiding the editor below can take its focus and call
    // this method again; the nested call then has nothing to commit.
    editEntry = -1;
    if (entry >= 0 && k != nullptr)
    {
        const auto text = entryEditor.getText().trim();
        // Unchanged text commits nothing: the shown text is rounded, and
        // writing it back would move the value the user only looked at.
        if (text != entryStartText.trim())
        {
            // Text that does not start with a number reads as 0. Values out of range are limited,
            // not refused: 3 typed into a row becomes 2 and is stored as 1.
            const double v = text.getDoubleValue();
            if (entry == 0)
                k->setValue(juce::jlimit(k->minimum, k->maximum, v), true);
            else
                setRowAmount(entry - 1, (float) juce::jlimit(-(double) shownAmountLimit, (double) shownAmountLimit, v) / 2.0f);
        }
    }
    entryEditor.setVisible(false);
    repaint();
}

void InfoPanel::mouseDown(const juce::MouseEvent& e)
{
    const auto p = e.position;
    // Without a live knob a press anywhere on the panel closes it.
    if (knob != nullptr)
    {
        if (valueBox.contains(p))
        {
            startTyping(0);
            return;
        }
        if (valueSlider.contains(p))
        {
            // The value jumps to the pressed point at once; dragRow then lets mouseDrag continue
            // from there.
            setValueFromSlider(p.x);
            dragRow = 0;
            return;
        }
        for (int i = 0; i < rowCount; ++i)
        {
            if (amountBox[i].contains(p))
            {
                startTyping(i + 1);
                return;
            }
            if (rowSlider[i].contains(p))
            {
                setRowFromSlider(i, p.x);
                dragRow = i + 1;
                return;
            }
        }
    }
    // A press outside the boxes and sliders, such as on the title or description, closes the panel
    // after saving the open entry.
    commitEntry();
    hidePanel();
}

void InfoPanel::mouseDrag(const juce::MouseEvent& e)
{
    if (knob == nullptr)
        return;
    if (dragRow == 0)
        setValueFromSlider(e.position.x);
    else if (dragRow > 0 && dragRow - 1 < rowCount)
        setRowFromSlider(dragRow - 1, e.position.x);
}

void InfoPanel::mouseUp(const juce::MouseEvent&)
{
    dragRow = -1;
}

void InfoPanel::paint(juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const auto frame = juce::Rectangle<float>(b.getX() + 2.0f, b.getY() + 2.0f, b.getWidth() - 4.0f, b.getHeight() - 4.0f);
    g.setColour(panelFill);
    g.fillRoundedRectangle(frame, 10.0f);
    g.setColour(panelOutline);
    g.drawRoundedRectangle(frame, 10.0f, 1.5f);

    const float left = b.getX() + 12.0f, top = b.getY() + 12.0f;
    const float L = std::max(0.0f, b.getWidth() - 24.0f), H = std::max(0.0f, b.getHeight() - 24.0f);
    float T = top;
    auto remaining = [&] { return std::max(0.0f, top + H - T); };
    // Cuts the next strip off the top of the free space. Once the space is used up, strips have no
    // height, so a short panel draws nothing below its inner edge.
    auto take = [&](float wanted) {
        const float h = std::min(remaining(), wanted);
        juce::Rectangle<float> r(left, T, L, h);
        T += h;
        return r;
    };

    g.setColour(titleColour);
    g.setFont(juce::Font(20.0f, juce::Font::bold));
    g.drawText(title, take(28.0f), juce::Justification::centredLeft, true);
    take(4.0f);

    // Emptied before each layout, so that rows and boxes no longer drawn cannot be hit.
    rowCount = 0;
    for (auto& r : rowSlider)
        r = {};
    for (auto& r : amountBox)
        r = {};
    valueBox = valueSlider = {};

    if (auto* k = knob.getComponent())
    {
        const float C = std::min(L, 50.0f);
        auto row = take(22.0f);
        g.setColour(labelColour);
        g.setFont(juce::Font(13.0f));
        g.drawText("Value", row.withWidth(C), juce::Justification::centredLeft, true);
        valueBox = row.withTrimmedLeft(C);
        // While an entry is open, the text editor lies over its box and shows the text instead.
        if (editEntry != 0)
            drawBox(g, valueBox, formatValue());

        take(4.0f);
        valueSlider = take(12.0f);
        drawTrack(g, valueSlider);
        const float n = k->getNormalisedValue();
        g.setColour(valueFill);
        g.fillRoundedRectangle(valueSlider.withSizeKeepingCentre(valueSlider.getWidth(), 4.0f)
                                   .withWidth(juce::jlimit(0.0f, 1.0f, n) * valueSlider.getWidth()),
                               2.0f);
        drawThumb(g, valueSlider, juce::jlimit(0.0f, 1.0f, n));
        take(8.0f);

        if (auto* r = knobRouter())
            if (const auto* slots = r->getMappings(k->gesture.target))
                for (int i = 0; i < ModRouter::slotsPerTarget && rowCount < maxRows; ++i)
                {
                    if (!slots[i].isUsed())
                        continue;
                    const int s = slots[i].getSource();
                    const float a = slots[i].getAmount();
                    const juce::Colour colour(r->getSourceColour(s));
                    // Advances for used slots only, which keeps row numbers in line with
                    // slotOfRow.
                    const int index = rowCount++;

                    auto nameRow = take(20.0f);
                    const float nameColumn = std::min(L, 70.0f);
                    g.setColour(colour);
                    g.fillEllipse(nameRow.getX(), nameRow.getCentreY() - 4.0f, 8.0f, 8.0f);
                    g.setColour(textColour);
                    g.setFont(juce::Font(13.0f));
                    g.drawText(ModRouter::getSourceName(s), nameRow.withWidth(nameColumn).withTrimmedLeft(11.0f),
                               juce::Justification::centredLeft, true);
                    amountBox[index] = nameRow.withTrimmedLeft(nameColumn);
                    if (editEntry != index + 1)
                        drawBox(g, amountBox[index], juce::String(2.0f * a, 3));

                    take(4.0f);
                    auto slider = take(12.0f);
                    rowSlider[index] = slider;
                    drawTrack(g, slider);
                    const float mid = slider.getX() + slider.getWidth() / 2.0f;
                    g.setColour(centreMark);
                    g.fillRect(mid - 0.5f, slider.getCentreY() - 2.0f, 1.0f, 4.0f);
                    const float pos = rowPosition(a);
                    const float x = slider.getX() + pos * slider.getWidth();
                    g.setColour(colour.withAlpha(0.8f));
                    // The bar runs from the centre to the thumb on either side. An amount of -0.25
                    // sits at 0.375, so on a 256 px slider the bar covers the 32 px left of the
                    // centre.
                    g.fillRect(std::min(mid, x), slider.getCentreY() - 2.0f, std::abs(x - mid), 4.0f);
                    drawThumb(g, slider, pos);
                    take(6.0f);
                }
    }

    if (description.isNotEmpty())
    {
        g.setColour(textColour);
        g.setFont(juce::Font(descriptionFont));
        // The description gets whatever height the title and rows left over, in at most ten lines.
        const auto area = juce::Rectangle<float>(left, T, L, remaining()).toNearestInt();
        g.drawFittedText(description, area, juce::Justification::topLeft, 10);
    }
}
