#include "editor/VeskEditor.h"

#include "editor/ModuleTables.h"
#include "processor/VeskProcessor.h"

namespace
{
bool isOrInside(const juce::Component* c, const juce::Component* control) noexcept
{
    return c == control || control->isParentOf(c);
}

// Codes whose modules own a press only on one of their controls itself.
bool ownsOnlyItself(char code) noexcept
{
    return juce::String("5CDEFLNRX").containsChar(static_cast<juce::juce_wchar>(code));
}
} // namespace

void VeskEditor::mouseDown(const juce::MouseEvent& e)
{
    if (!spawnSystem.isRemoveMode())
        return;
    auto* c = e.eventComponent;

    // Only a press on a module's control, or inside one (the mono buttons
    // inside their container), removes it. A component that merely holds
    // modules, such as the grid's empty space, matches none of them.
    const auto matches = [this, c](char code, int index) {
        ModulePart parts[maxModuleParts];
        const int n = moduleParts(code, index, parts);
        for (int k = 0; k < n; ++k)
            if (c != nullptr && isOrInside(c, parts[k].component))
                return true;
        return false;
    };
    const auto single = [this, &matches](char code) { return isSingleModuleShown(code) && matches(code, 0); };

    std::function<void()> removal;
    const auto trySingle = [&](char code, void (VeskEditor::*despawn)()) {
        if (!removal && single(code))
            removal = [this, despawn] { (this->*despawn)(); };
    };
    const auto tryList = [&](char code, const int* list, int count, void (VeskEditor::*despawn)(int)) {
        for (int i = count; --i >= 0 && !removal;)
            if (matches(code, list[i]))
            {
                const int n = list[i];
                removal = [this, despawn, n] { (this->*despawn)(n); };
            }
    };

    trySingle('K', &VeskEditor::despawnMacro);
    trySingle('J', &VeskEditor::despawnMagAbsolute);
    trySingle('4', &VeskEditor::despawnMacroMacro);
    for (int d = 3; d >= 0 && !removal; --d)
        if (sourceDevices[d].isVisible() && matches(modules::sourceCodes[d], d))
            removal = [this, d] { despawnSource(d); };
    tryList('Q', spawnedStepSeqs, spawnedStepSeqCount, &VeskEditor::despawnStepSeq);
    trySingle('C', &VeskEditor::despawnChorus);
    trySingle('3', &VeskEditor::despawnSaturator);
    trySingle('D', &VeskEditor::despawnDelay);
    tryList('E', spawnedExtraOscs, spawnedExtraOscCount, &VeskEditor::despawnExtraOsc);
    trySingle('G', &VeskEditor::despawnMainVol);
    tryList('H', spawnedWaveFollowers, spawnedWaveFollowerCount, &VeskEditor::despawnWaveFollower);
    trySingle('R', &VeskEditor::despawnReverb);
    trySingle('X', &VeskEditor::despawnHardWall);
    trySingle('5', &VeskEditor::despawnNormalize);
    trySingle('A', &VeskEditor::despawnActionFormula);
    trySingle('B', &VeskEditor::despawnRecorder);
    for (int lane = motionLaneCount - 1; lane >= 0 && !removal; --lane)
        if (matches('Y', lane))
            removal = [this] { despawnMotionLane(); };
    trySingle('F', &VeskEditor::despawnExtraFilter);
    trySingle('M', &VeskEditor::despawnMono);
    trySingle('2', &VeskEditor::despawnMagZoom);
    trySingle('T', &VeskEditor::despawnSettingsButton);
    trySingle('P', &VeskEditor::despawnSaveLoadPanel);
    trySingle('U', &VeskEditor::despawnCpuMeter);
    trySingle('W', &VeskEditor::despawnUnison);
    tryList('L', spawnedLfos, spawnedLfoCount, &VeskEditor::despawnLfo);
    tryList('N', spawnedEnvs, spawnedEnvCount, &VeskEditor::despawnEnv);

    if (removal)
    {
        removal();
        spawnSystem.setRemoveMode(false);
        return;
    }
    if (c != nullptr && isOrInside(c, &spawnSystem))
        return;
    spawnSystem.setRemoveMode(false);
}

int VeskEditor::moduleIndexAt(juce::Component* c) noexcept
{
    if (c == nullptr)
        return -1;
    for (int j = 0; j < spawnOrder.count; ++j)
    {
        const char code = spawnOrder.codes[j];
        ModulePart parts[maxModuleParts];
        const int n = moduleParts(code, spawnOrder.indices[j], parts);
        for (int k = 0; k < n; ++k)
        {
            auto* control = parts[k].component;
            const bool owns = ownsOnlyItself(code) ? c == control
                                                   : isOrInside(c, control) || (code == 'M' && c->isParentOf(control));
            if (owns)
                return j;
        }
    }
    return -1;
}

void VeskEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (dragInProgress || !spawnSystem.isMoveMode() || e.getDistanceFromDragStart() <= 4)
        return;

    int j = -1;
    juce::Component* source = nullptr;
    if (e.eventComponent == &dropZone)
    {
        const auto point = grid.getLocalPoint(&dropZone, e.getMouseDownPosition());
        const auto& children = grid.getChildren();
        for (int i = children.size(); --i >= 0 && j < 0;)
        {
            auto* child = children[i];
            if (child == &dropZone || !child->getBounds().contains(point))
                continue;
            j = moduleIndexAt(child);
            if (j >= 0)
                source = child;
        }
    }
    else
    {
        j = moduleIndexAt(e.eventComponent);
        if (j < 0 && e.eventComponent != nullptr && e.eventComponent->getParentComponent() != nullptr)
            j = moduleIndexAt(e.eventComponent->getParentComponent());
        source = e.eventComponent;
    }
    if (j < 0 || source == nullptr)
        return;

    dragInProgress = true;

    // The drag shows the colour of the module's first knob or value box.
    juce::Colour colour(0xFF888888);
    ModulePart parts[maxModuleParts];
    const int n = moduleParts(spawnOrder.codes[j], spawnOrder.indices[j], parts);
    for (int k = 0; k < n; ++k)
    {
        if (auto* knob = dynamic_cast<KnobController*>(parts[k].component))
        {
            colour = knob->face.captionColour;
            break;
        }
        if (auto* display = dynamic_cast<DisplayButton*>(parts[k].component))
        {
            colour = display->captionColour;
            break;
        }
    }

    const int s = grid.cellWidth < 8 ? 40 : grid.cellWidth;
    juce::Image image(juce::Image::ARGB, s, s, true);
    {
        juce::Graphics g(image);
        const juce::Rectangle<float> r(2.0f, 2.0f, static_cast<float>(s - 4), static_cast<float>(s - 4));
        g.setColour(colour.withAlpha(0.7f));
        g.fillRoundedRectangle(r, 4.0f);
        g.setColour(colour.brighter(0.3f));
        g.drawRoundedRectangle(r, 4.0f, 1.5f);
    }
    const juce::var description("spawn:" + juce::String(j));
    if (startModuleDrag)
        startModuleDrag(description, source, image, e.source);
    else
        startDragging(description, source, juce::ScaledImage(image, 1.0), false, nullptr, &e.source);
    dragInProgress = false;
}

void VeskEditor::moveSpawnedModule(int from, int to)
{
    auto& order = spawnOrder;
    if (from < 0 || from >= order.count)
        return;
    to = juce::jlimit(0, order.count, to);
    if (to == from || to == from + 1)
        return;

    const char code = order.codes[from];
    const int index = order.indices[from];
    for (int k = from; k + 1 < order.count; ++k)
    {
        order.codes[k] = order.codes[k + 1];
        order.indices[k] = order.indices[k + 1];
    }
    const int destination = to > from ? to - 1 : to;
    for (int k = order.count - 1; k > destination; --k)
    {
        order.codes[k] = order.codes[k - 1];
        order.indices[k] = order.indices[k - 1];
    }
    order.codes[destination] = code;
    order.indices[destination] = index;

    spawnSystem.setMoveMode(false);
    pushEffectOrder();
    resized();
}
