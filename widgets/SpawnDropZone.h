#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

// One row of module slots as the drop zone sees it: its vertical extent, the
// x of every insertion point, and the module-order position each point
// stands for (possibly fewer positions than points).
struct DropRow
{
    int y = 0;
    int height = 0;
    std::vector<int> xs;
    std::vector<int> positions;
};

// A transparent layer over the module area that takes module drags
// ("spawn:" + the module's order index), shows where the module would land
// and reports the move on drop.
class SpawnDropZone : public juce::Component, public juce::DragAndDropTarget
{
public:
    struct Insertion
    {
        int row = -1;
        int index = -1;
        int position = -1;
    };

    SpawnDropZone();

    void setRows(const std::vector<DropRow>& newRows);
    Insertion findInsertion(int x, int y) const;

    // The module index a drag description names: "spawn:" and nothing but
    // decimal digits after it. Anything else names no module.
    static std::optional<int> parseDescription(const juce::String& description);

    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    juce::Component* passThrough = nullptr;
    std::function<void(int sourceIndex, int insertPosition)> onDrop;
    std::vector<DropRow> rows;
    int highlightRow = -1;
    int highlightIndex = -1;
    int insertPosition = -1;
    bool dragOver = false;
    bool active = false;

private:
    void clearHighlight();
};
