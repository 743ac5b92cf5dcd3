/*
 * Finds the insertion point nearest to a dragged module, marks it with a bar and reports the drop.
 * The owner supplies the rows through setRows; enter and move events store the nearest point as
 * the highlight that paint reads, while exit and drop clear it. A drop computes its own target
 * from the drop position and calls onDrop only when both source and target are valid.
 */
#include "widgets/SpawnDropZone.h"

#include <cstdlib>

namespace
{
const juce::String kPrefix { "spawn:" };
constexpr int kMaxIndexDigits = 9; // keeps the number inside an int
} // namespace

SpawnDropZone::SpawnDropZone()
{
    setInterceptsMouseClicks(true, true);
}

void SpawnDropZone::setRows(const std::vector<DropRow>& newRows)
{
    rows = newRows;
}

SpawnDropZone::Insertion SpawnDropZone::findInsertion(int x, int y) const
{
    if (rows.empty())
        return {};

    size_t rowIndex = 0;
    // The nearest row is judged by its vertical centre, and a tie keeps the earlier row. Rows at y
    // 0 and 50, both 40 high, have centres 20 and 70, so y 45 still picks the first.
    for (size_t r = 1; r < rows.size(); ++r)
        if (std::abs(y - rows[r].height / 2 - rows[r].y) < std::abs(y - rows[rowIndex].height / 2 - rows[rowIndex].y))
            rowIndex = r;

    const auto& row = rows[rowIndex];
    if (row.xs.empty())
        return {};

    size_t index = 0;
    for (size_t i = 1; i < row.xs.size(); ++i)
        if (std::abs(x - row.xs[i]) < std::abs(x - row.xs[index]))
            index = i;

    // A point without a matching position yields -1; it can still be highlighted, but itemDropped
    // refuses it.
    const int position = index < row.positions.size() ? row.positions[index] : -1;
    return { static_cast<int>(rowIndex), static_cast<int>(index), position };
}

std::optional<int> SpawnDropZone::parseDescription(const juce::String& description)
{
    if (! description.startsWith(kPrefix))
        return std::nullopt;
    const auto digits = description.substring(kPrefix.length());
    // The length is checked before converting: "spawn:12" gives 12, while "spawn:", "spawn:-1" and
    // a ten-digit number give nothing.
    if (digits.isEmpty() || digits.length() > kMaxIndexDigits || ! digits.containsOnly("0123456789"))
        return std::nullopt;
    return digits.getIntValue();
}

bool SpawnDropZone::hitTest(int x, int y)
{
    // While inactive the layer takes the mouse only during a drag, so ordinary clicks reach the
    // components beneath it.
    if (! active)
    {
        auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
        return container != nullptr && container->isDragAndDropActive();
    }

    if (passThrough != nullptr)
    {
        // The point is converted to the other component's coordinates, as the two need not share a
        // parent.
        const auto inPassThrough = passThrough->getLocalPoint(this, juce::Point<int>(x, y));
        if (passThrough->getLocalBounds().contains(inPassThrough))
            return false;
    }
    return true;
}

bool SpawnDropZone::isInterestedInDragSource(const SourceDetails& details)
{
    // Only the prefix is tested here; the number is checked on drop.
    return details.description.toString().startsWith(kPrefix);
}

void SpawnDropZone::itemDragEnter(const SourceDetails& details)
{
    dragOver = true;
    const auto found = findInsertion(details.localPosition.x, details.localPosition.y);
    highlightRow = found.row;
    highlightIndex = found.index;
    insertPosition = found.position;
    repaint();
}

void SpawnDropZone::itemDragMove(const SourceDetails& details)
{
    const auto found = findInsertion(details.localPosition.x, details.localPosition.y);
    // Skips the repaint while the pointer stays nearest to the same point.
    if (found.row == highlightRow && found.index == highlightIndex)
        return;
    highlightRow = found.row;
    highlightIndex = found.index;
    insertPosition = found.position;
    repaint();
}

void SpawnDropZone::itemDragExit(const SourceDetails&)
{
    clearHighlight();
}

void SpawnDropZone::clearHighlight()
{
    dragOver = false;
    highlightRow = highlightIndex = insertPosition = -1;
    repaint();
}

void SpawnDropZone::itemDropped(const SourceDetails& details)
{
    // A description from another drag, or one whose number is not a plain
    // index, would otherwise move whatever module sits at index 0 or at
    // whatever the trailing text happened to parse to.
    const auto source = parseDescription(details.description.toString());
    const auto found = findInsertion(details.localPosition.x, details.localPosition.y);
    // The highlight is cleared before onDrop runs, so the callback finds the drag state already
    // reset.
    clearHighlight();
    if (onDrop && source.has_value() && found.position >= 0)
        onDrop(*source, found.position);
}

void SpawnDropZone::paint(juce::Graphics& g)
{
    // setRows may have replaced the rows since the highlight was stored, so both indexes are
    // checked again before use.
    if (! dragOver || highlightRow < 0 || highlightIndex < 0 || highlightRow >= static_cast<int>(rows.size()))
        return;
    const auto& row = rows[static_cast<size_t>(highlightRow)];
    if (highlightIndex >= static_cast<int>(row.xs.size()))
        return;
    const int x = row.xs[static_cast<size_t>(highlightIndex)];
    if (row.height <= 4) // a row this low has no room for the bar
        return;
    g.setColour(juce::Colour(0xFF00E676));
    g.fillRect(x - 1, row.y + 2, 3, row.height - 4);
}
