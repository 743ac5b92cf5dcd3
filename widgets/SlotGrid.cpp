/*
 * Keeps a row-by-row array of cells and turns cell positions into pixel bounds for the controls
 * placed there. Placing a control records it in its leftmost cell, marks the cells it covers and
 * sets its bounds at once; resized later recomputes the cell size and applies the same records
 * again. The array must match `columns` and `rows`, which is why setGridSize changes all three
 * together.
 */
#include "widgets/SlotGrid.h"

SlotGrid::SlotGrid()
{
    setGridSize(columns, rows);
}

void SlotGrid::setGridSize(int newColumns, int newRows)
{
    columns = juce::jmax(1, newColumns);
    rows = juce::jmax(1, newRows);
    // Forgets every placement, so controls must be placed again after a change of grid size.
    cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), Cell {});
    updateCellSizes();
}

bool SlotGrid::inGrid(int column, int row) const noexcept
{
    return column >= 0 && column < columns && row >= 0 && row < rows;
}

SlotGrid::Cell* SlotGrid::cellAt(int column, int row) noexcept
{
    return inGrid(column, row) ? &cells[static_cast<size_t>(column + row * columns)] : nullptr;
}

const SlotGrid::Cell* SlotGrid::cellAt(int column, int row) const noexcept
{
    return inGrid(column, row) ? &cells[static_cast<size_t>(column + row * columns)] : nullptr;
}

void SlotGrid::place(juce::Component* component, int column, int row, int span)
{
    auto* cell = cellAt(column, row);
    if (cell == nullptr || component == nullptr)
        return;

    // A span below one would give the control a negative width.
    span = juce::jmax(1, span);
    cell->component = component;
    cell->span = span;
    // Covered cells get span 0 and no component, so resized lays the control out once, from its
    // leftmost cell.
    for (int c = column + 1; c < column + span && c < columns; ++c)
        *cellAt(c, row) = Cell { nullptr, 0 };

    component->setBounds(getCellBounds(column, row, span));
}

void SlotGrid::clearCell(int column, int row)
{
    auto* cell = cellAt(column, row);
    if (cell == nullptr)
        return;

    // The span is read before the loop, whose first step resets this very cell. A covered cell has
    // span 0 and clears only itself.
    const int span = cell->span;
    for (int c = column; c < column + juce::jmax(1, span) && c < columns; ++c)
        *cellAt(c, row) = Cell {};
}

juce::Rectangle<int> SlotGrid::getCellBounds(int column, int row, int span) const
{
    // A span includes the gaps between its cells but not the one after: with 8-pixel cells, column
    // 2 and span 3 give x 18 and width 26.
    return { column * (cellWidth + 1), row * (cellHeight + 1), span * (cellWidth + 1) - 1, cellHeight };
}

juce::Component* SlotGrid::getComponentAt(int column, int row) const
{
    const auto* cell = cellAt(column, row);
    return cell != nullptr ? cell->component.getComponent() : nullptr;
}

int SlotGrid::getSpanAt(int column, int row) const
{
    const auto* cell = cellAt(column, row);
    return cell != nullptr ? cell->span : 0;
}

void SlotGrid::updateCellSizes()
{
    // Cells never go below 8 pixels, so a small component gets a grid larger than itself.
    cellWidth = juce::jmax(getWidth() / columns - 1, 8);
    cellHeight = juce::jmax(getHeight() / rows - 1, 8);
    labelHeight = juce::jmax(11, cellHeight / 5);
}

void SlotGrid::resized()
{
    updateCellSizes();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
        {
            const auto& cell = *cellAt(column, row);
            if (cell.span > 0 && cell.component != nullptr)
                cell.component->setBounds(getCellBounds(column, row, cell.span));
        }
}
