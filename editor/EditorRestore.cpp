#include "editor/VeskEditor.h"

#include "editor/ModuleTables.h"
#include "editor/ParameterAccess.h"
#include "modulation/DebugLog.h"
#include "processor/VeskProcessor.h"

using namespace params;

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

void VeskEditor::despawnAllModules()
{
    removeKinds(modules::removalOrder);
}

void VeskEditor::replaySpawnOrder(const juce::String& order, const juce::String& extraIdx)
{
    if (order.isEmpty())
        return;
    const auto codes = juce::StringArray::fromTokens(order, ",", "");
    const auto indices = juce::StringArray::fromTokens(extraIdx, ",", "");
    for (int i = 0; i < codes.size(); ++i)
    {
        const juce::juce_wchar code = codes[i].isEmpty() ? 0 : codes[i][0];
        const int n = i < indices.size() ? indices[i].getIntValue() : -1;
        if (code > 0 && code < 128)
            if (const auto* kind = kindFor(static_cast<char>(code)))
                spawnKind(*kind, n);
    }
}

void VeskEditor::removeModulesQuietly()
{
    // Only what the editor shows and remembers changes: the processor has
    // just applied the restored parameters, mappings and step values, and
    // the respawn that follows must find them as they were saved.
    // The kinds whose removal writes nothing into the state go the usual way,
    // so their engine switches (profiling, the oscilloscope feed, a lane's
    // recording) stop with them, but without the layout pass each of them
    // ends with: that would persist the shrinking order over the saved one.
    const bool wasSuspended = layoutSuspended;
    layoutSuspended = true;
    for (const auto& kind : kinds())
        if (kind.quiet == ModuleKind::Quiet::despawn)
            removeEvery(kind);

    // Every instance of the others is hidden and forgotten, shown or not.
    for (const auto& kind : kinds())
    {
        if (kind.quiet != ModuleKind::Quiet::hide)
            continue;
        for (int n = 0; n < kind.maximum; ++n)
        {
            if (kind.quietStop != nullptr)
                kind.quietStop(*this, n);
            if (kind.parts == nullptr)
                continue;
            ModulePart parts[maxModuleParts];
            ModuleKind::Placement placement { parts };
            kind.parts(*this, n, placement);
            for (int k = 0; k < placement.count; ++k)
                parts[k].component->setVisible(false);
        }
        if (kind.shown != nullptr)
            this->*kind.shown = 0;
        if (kind.count != nullptr)
            this->*kind.count = 0;
    }
    spawnOrder.count = 0;
    layoutSuspended = wasSuspended;
}

void VeskEditor::rebuildModulesFromProcessor()
{
    auto& tree = processor.parameters;
    processor.restoring.store(false, relaxed);
    layoutSuspended = true;
    removeModulesQuietly();
    layoutSuspended = false;

    juce::String order = processor.procOrder, extraIdx = processor.procExtraIdx;
    if (order.isEmpty())
    {
        order = tree.state.getProperty("spawnOrder", juce::String()).toString();
        extraIdx = tree.state.getProperty("spawnExtraIdx", juce::String()).toString();
    }
    if (DebugLog::wants("statedbg"))
        DebugLog::getInstance().log("statedbg", ("TIMER_RESTORE order=" + (order.isEmpty() ? juce::String("EMPTY") : order)
                                                 + " extraIdx=" + (extraIdx.isEmpty() ? juce::String("EMPTY") : extraIdx))
                                                    .toRawUTF8());
    replaySpawnOrder(order, extraIdx);

    freezeButton.setToggleState(rawValue(tree, "freezeActive") > 0.5f, juce::dontSendNotification);
    autoZoomButton.setToggleState(rawValue(tree, "autoZoomEnabled") > 0.5f, juce::dontSendNotification);
    autoDampButton.setToggleState(rawValue(tree, "autoDampEnabled") > 0.5f, juce::dontSendNotification);
    sameFormButton.setToggleState(rawValue(tree, "sameFormEnabled") > 0.5f, juce::dontSendNotification);
    pauseButton.setToggleState(rawValue(tree, "magnetsPaused") > 0.5f, juce::dontSendNotification);
    actionButton.setToggleState(rawValue(tree, "actionEnabled") > 0.5f, juce::dontSendNotification);

    syncAll();

    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 16; ++k)
            if (const auto* value = tree.getRawParameterValue("stepVal" + juce::String(j) + "_" + juce::String(k)))
                processor.stepSeqSources[j].steps[k] = value->load(relaxed);

    takeLoopPillFromParameters();

    resized();
}
