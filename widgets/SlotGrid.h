#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The editor's layout grid: equal cells with a one-pixel gap, each placed
// control spanning one or more cells of a row. The grid never owns what it
// places; it holds safe pointers, so a control destroyed while still placed
// is simply skipped by later layouts.
class SlotGrid : public juce::Component
{
public:
    SlotGrid();

    void setGridSize(int columns, int rows);
    void place(juce::Component* component, int column, int row, int span);
    void clearCell(int column, int row);
    juce::Rectangle<int> getCellBounds(int column, int row, int span) const;

    // What a cell holds; exposed for the editor's own bookkeeping and tests.
    juce::Component* getComponentAt(int column, int row) const;
    int getSpanAt(int column, int row) const;

    void paint(juce::Graphics&) override {}
    void resized() override;

    int columns = 25;
    int rows = 12;
    int cellWidth = 8;
    int cellHeight = 8;
    int labelHeight = 11;

private:
    struct Cell
    {
        juce::Component::SafePointer<juce::Component> component;
        int span = 1; // 0: covered by the span of a cell to the left
    };

    bool inGrid(int column, int row) const noexcept;
    Cell* cellAt(int column, int row) noexcept;
    const Cell* cellAt(int column, int row) const noexcept;
    void updateCellSizes();

    std::vector<Cell> cells;
};
