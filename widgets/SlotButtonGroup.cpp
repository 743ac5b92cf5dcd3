/*
 * Builds one button per label and lays the buttons out by hand in the pattern chosen by `style`.
 * The constructor fills the array in label order, and that order decides which place each button
 * gets in resized. All placing goes through placeButton, which skips indexes that have no button
 * and clamps negative sizes, so the layout arithmetic need not guard against either.
 */
#include "widgets/SlotButtonGroup.h"

SlotButtonGroup::SlotButtonGroup(int layoutStyle, const juce::StringArray& labels) : style(layoutStyle)
{
    for (const auto& label : labels)
        addAndMakeVisible(buttons.add(new SlotButton(label)));
}

SlotButtonGroup::~SlotButtonGroup()
{
    // removeLast deletes the button as well, since the array owns it; the buttons go in reverse
    // order of creation.
    while (! buttons.isEmpty())
        buttons.removeLast();
}

SlotButton* SlotButtonGroup::getButton(int index) const
{
    return juce::isPositiveAndBelow(index, buttons.size()) ? buttons[index] : nullptr;
}

void SlotButtonGroup::placeButton(int index, int x, int y, int w, int h)
{
    if (auto* button = getButton(index))
        button->setBounds(x, y, juce::jmax(0, w), juce::jmax(0, h));
}

void SlotButtonGroup::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Every split leaves a one-pixel gap; what is left after a part and its
    // gap never goes below zero.
    const auto rest = [](int total, int used) { return juce::jmax(0, total - used - 1); };

    switch (style)
    {
        case 0:
        {
            // The odd pixel goes to the lower button: height 20 gives 9 above, the gap, then 10
            // below.
            const int top = juce::jmin(h, (h - 1) / 2);
            placeButton(0, 0, 0, w, top);
            placeButton(1, 0, top + 1, w, rest(h, top));
            break;
        }
        case 1:
        {
            // Three gaps come off before dividing by four. Height 45 gives rows of 10 at y 0, 11,
            // 22 and 33, and the last 2 pixels stay empty.
            const int rowHeight = (h - 3) / 4;
            int y = 0;
            int remaining = h;
            for (int i = 0; i < 4; ++i)
            {
                const int taken = juce::jmax(0, juce::jmin(remaining, rowHeight));
                placeButton(i, 0, y, w, taken);
                y += taken + 1;
                remaining = rest(remaining, taken);
            }
            break;
        }
        case 2:
        {
            const int left = juce::jmin(w, (w - 1) / 2);
            placeButton(0, 0, 0, left, h);
            placeButton(1, left + 1, 0, rest(w, left), h);
            break;
        }
        case 3:
        {
            const int rowHeight = (h - 1) / 2;
            const int columnWidth = (w - 1) / 2;
            const int topHeight = juce::jmin(h, rowHeight);
            // Unlike the two-part styles, both rows and both columns are held to the same size, so
            // a spare pixel stays unused: width 20 gives two columns of 9.
            const int bottomHeight = juce::jmin(rest(h, topHeight), rowHeight);
            const int leftWidth = juce::jmin(w, columnWidth);
            const int rightWidth = juce::jmin(rest(w, leftWidth), columnWidth);
            placeButton(0, 0, 0, leftWidth, topHeight);
            placeButton(1, leftWidth + 1, 0, rightWidth, topHeight);
            placeButton(2, 0, topHeight + 1, leftWidth, bottomHeight);
            placeButton(3, leftWidth + 1, topHeight + 1, rightWidth, bottomHeight);
            break;
        }
        case 4:
        {
            const int topHeight = juce::jmax(0, juce::jmin(h, (h - 1) / 2));
            placeButton(0, 0, 0, w, topHeight);
            const int bottomY = topHeight + 1;
            const int bottomHeight = rest(h, topHeight);
            const int third = juce::jmax(0, (w - 2) / 3);
            int x = 0;
            for (int i = 1; i <= 2; ++i)
            {
                const int width = juce::jmin(third, juce::jmax(0, w - x));
                placeButton(i, x, bottomY, width, bottomHeight);
                x += width + 1;
            }
            // The last button takes whatever width is left: at width 34 the first two are 10 wide
            // at x 0 and 11, and this one is 12 wide at x 22.
            placeButton(3, x, bottomY, w - x, bottomHeight);
            break;
        }
        default:
            break;
    }
}
