/*
 * Lays out the whole editor from the current window size: the waveform screen takes the upper
 * share of the content area, the grid gets the rest, and the visible grid children are then dealt
 * out one per cell, row by row.
 */
#include "editor/VeskEditor.h"

namespace
{
// Until the module grid takes over, the shown controls fill the grid in
// their construction order, so the window shows every fixed control.
constexpr int kProvisionalColumns = 16, kProvisionalRows = 8;
constexpr float kScreenShare = 0.35f;
} // namespace

void VeskEditor::resized()
{
    if (layoutSuspended)
        return;
    pluginWindow.setBounds(getLocalBounds());
    auto area = pluginWindow.getContentArea();
    waveformScreen.setBounds(area.removeFromTop(juce::roundToInt(static_cast<float>(area.getHeight()) * kScreenShare)));
    grid.setBounds(area);

    grid.setGridSize(kProvisionalColumns, kProvisionalRows);
    int cell = 0;
    for (auto* child : grid.getChildren())
    {
        // Hidden children use up no cell. After 16 * 8 = 128 placements the remaining children are
        // skipped and keep the bounds they had.
        if (!child->isVisible() || child == &dropZone || cell >= kProvisionalColumns * kProvisionalRows)
            continue;
        grid.place(child, cell % kProvisionalColumns, cell / kProvisionalColumns, 1);
        ++cell;
    }
    dropZone.setBounds(grid.getLocalBounds());

    infoButton.setBounds(getWidth() - 60, 4, 52, 20);
    setButton.setBounds(getWidth() - 170, 4, 50, 20);
    saveButton.setBounds(getWidth() - 115, 4, 50, 20);
    const int third = monoContainer.getWidth() / 3;
    monoButton.setBounds(0, 0, third, monoContainer.getHeight());
    monoLeftButton.setBounds(third, 0, third, monoContainer.getHeight());
    // The last button takes the rounding remainder, so a width of 100 splits into 33, 33 and 34.
    monoRightButton.setBounds(2 * third, 0, monoContainer.getWidth() - 2 * third, monoContainer.getHeight());
}
