// Stand-ins for operations of other concerns that "Load Init", the preset
// callbacks and the colour wiring call. Each does the least its callers rely
// on: a despawn takes its module out of the order and its list.

#include "editor/VeskEditor.h"

#include "processor/VeskProcessor.h"

namespace
{
// stand-in until the modules land
void removeLastEntry(controls::SpawnOrder& order, char code, int index = -1)
{
    for (int i = order.count - 1; i >= 0; --i)
        if (order.codes[i] == code && (index < 0 || order.indices[i] == index))
        {
            for (int j = i; j + 1 < order.count; ++j)
            {
                order.codes[j] = order.codes[j + 1];
                order.indices[j] = order.indices[j + 1];
            }
            --order.count;
            return;
        }
}

// stand-in until the modules land
void removeFromList(int* list, int& count, int n)
{
    for (int i = 0; i < count; ++i)
        if (list[i] == n)
        {
            for (int j = i; j + 1 < count; ++j)
                list[j] = list[j + 1];
            --count;
            return;
        }
}
} // namespace

// stand-in until the sync lands
void VeskEditor::applyStateToEditor(const juce::ValueTree& tree)
{
    processor.restoreFullState(tree);
    loadColoursFromDisk();
}

// stand-in until the sync lands
void VeskEditor::syncAll() {}

// stand-in until the magnets land
void VeskEditor::selectMagnet(int magnet)
{
    selectedMagnet = juce::jlimit(0, 7, magnet);
}

// stand-in until the magnets land
void VeskEditor::updateMagnetControlsVisibility() {}

// stand-in until the modules land
void VeskEditor::despawnChorus() { chorusShown = 0; removeLastEntry(spawnOrder, 'C'); }
// stand-in until the modules land
void VeskEditor::despawnSaturator() { saturatorShown = 0; removeLastEntry(spawnOrder, '3'); }
// stand-in until the modules land
void VeskEditor::despawnDelay() { delayShown = 0; removeLastEntry(spawnOrder, 'D'); }
// stand-in until the modules land
void VeskEditor::despawnReverb() { reverbShown = 0; removeLastEntry(spawnOrder, 'R'); }
// stand-in until the modules land
void VeskEditor::despawnMono() { monoShown = 0; removeLastEntry(spawnOrder, 'M'); }
// stand-in until the modules land
void VeskEditor::despawnExtraFilter() { extraFilterShown = 0; removeLastEntry(spawnOrder, 'F'); }
// stand-in until the modules land
void VeskEditor::despawnMainVol() { mainVolShown = 0; removeLastEntry(spawnOrder, 'G'); }
// stand-in until the modules land
void VeskEditor::despawnActionFormula()
{
    actionShown = 0;
    if (auto* p = processor.parameters.getParameter("actionEnabled"))
        p->setValueNotifyingHost(0.0f);
    // The switch shows what the parameter now says.
    actionButton.setToggleState(false, juce::dontSendNotification);
    removeLastEntry(spawnOrder, 'A');
}
// stand-in until the modules land
void VeskEditor::despawnRecorder() { recorderShown = 0; removeLastEntry(spawnOrder, 'B'); }
// stand-in until the modules land
void VeskEditor::despawnFreeze()
{
    freezeShown = 0;
    freezeButton.setToggleState(false, juce::dontSendNotification);
}
// stand-in until the modules land
void VeskEditor::despawnHardWall() { hardWallShown = 0; removeLastEntry(spawnOrder, 'X'); }
// stand-in until the modules land
void VeskEditor::despawnNormalize() { normShown = 0; removeLastEntry(spawnOrder, '5'); }
// stand-in until the modules land
void VeskEditor::despawnUnison() { removeLastEntry(spawnOrder, 'W'); }
// stand-in until the modules land
void VeskEditor::despawnMacro() { macroShown = 0; removeLastEntry(spawnOrder, 'K'); }
// stand-in until the modules land
void VeskEditor::despawnMagAbsolute() { removeLastEntry(spawnOrder, 'J'); }
// stand-in until the modules land
void VeskEditor::despawnMacroMacro() { macroMacroShown = 0; removeLastEntry(spawnOrder, '4'); }
// stand-in until the modules land
void VeskEditor::despawnMagZoom() { magZoomShown = 0; removeLastEntry(spawnOrder, '2'); }
// stand-in until the modules land
void VeskEditor::despawnSettingsButton() { settingsShown = 0; removeLastEntry(spawnOrder, 'T'); }
// stand-in until the modules land
void VeskEditor::despawnSaveLoadPanel() { saveLoadShown = 0; removeLastEntry(spawnOrder, 'P'); }
// stand-in until the modules land
void VeskEditor::despawnCpuMeter() { cpuMeterShown = 0; removeLastEntry(spawnOrder, 'U'); }
// stand-in until the modules land
void VeskEditor::despawnOscilloscope() { scopeShown = 0; removeLastEntry(spawnOrder, 'O'); }
// stand-in until the modules land
void VeskEditor::despawnLfo(int n) { removeFromList(spawnedLfos, spawnedLfoCount, n); removeLastEntry(spawnOrder, 'L', n); }
// stand-in until the modules land
void VeskEditor::despawnEnv(int n) { removeFromList(spawnedEnvs, spawnedEnvCount, n); removeLastEntry(spawnOrder, 'N', n); }
// stand-in until the modules land
void VeskEditor::despawnWaveFollower(int n) { removeLastEntry(spawnOrder, 'H', n); }
// stand-in until the modules land
void VeskEditor::despawnExtraOsc(int n) { removeLastEntry(spawnOrder, 'E', n); }
// stand-in until the modules land
void VeskEditor::despawnStepSeq(int n) { removeLastEntry(spawnOrder, 'Q', n); }
// stand-in until the modules land
void VeskEditor::despawnSource(int device)
{
    static constexpr char codes[4] = { 'S', '6', '7', '8' };
    if (device < 0 || device > 3 || !sourceDevices[device].isVisible())
        return;
    sourceDevices[device].setVisible(false);
    --sourceCount;
    removeLastEntry(spawnOrder, codes[device], device);
}
// stand-in until the modules land
void VeskEditor::despawnMotionLane()
{
    if (motionLaneCount > 0)
        removeLastEntry(spawnOrder, 'Y', --motionLaneCount);
}
