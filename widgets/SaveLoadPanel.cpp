/*
 * Shows one box split into a Save half and a Load half, and answers a press by calling the
 * callback of the half it hit.
 */
#include "widgets/SaveLoadPanel.h"

#include "widgets/BoxSize.h"
#include "widgets/FlatLook.h"

void SaveLoadPanel::mouseDown(const juce::MouseEvent& e)
{
    if (isTooSmallToUse(getWidth(), getHeight()))
        return;
    // The split is at half the component's height, and the middle itself counts as Load: at height
    // 40, y 19.9 saves and y 20 loads.
    const auto& callback = e.position.y < 0.5f * static_cast<float>(getHeight()) ? onSave : onLoad;
    if (callback)
        callback();
}

void SaveLoadPanel::paint(juce::Graphics& g)
{
    if (flatlook::paintedTooSmall(g, getWidth(), getHeight(), flatlook::defaultFill))
        return;

    const auto box = flatlook::insetBox(getWidth(), getHeight());
    flatlook::paintButtonBox(g, box, 0.08f * box.getHeight(), flatlook::defaultFill, false, false, false);

    const float middle = box.getY() + box.getHeight() / 2.0f;
    if (box.getWidth() > 4.0f)
    {
        g.setColour(juce::Colour(0xFF3A3A5E));
        g.drawLine(box.getX() + 2.0f, middle, box.getRight() - 2.0f, middle);
    }

    g.setFont(juce::Font(juce::jmax(6.0f, (box.getHeight() / 2.0f - 2.0f) * 0.85f)));
    auto upper = box;
    // removeFromBottom also shrinks `upper`, so this must run before either text is drawn.
    const auto lower = upper.removeFromBottom(box.getHeight() / 2.0f);
    g.setColour(juce::Colour(0xFF00C853));
    g.drawText("Save", upper, juce::Justification::centred, true);
    g.setColour(juce::Colour(0xFF42A5F5));
    g.drawText("Load", lower, juce::Justification::centred, true);
}
