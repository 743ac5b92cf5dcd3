// stand-in until the modules land: the module operations below only show or
// hide a kind's controls, set its flag or list and keep the module order; the
// real ones also switch the engine features and reset parameters.
// stand-in until the magnets land: selectMagnet, updateMagnetControlsVisibility
// and runMagnetMacroWriteBack.
#include "editor/VeskEditor.h"

#include "processor/VeskProcessor.h"

namespace
{
// A negative index matches the rows of every instance, which is how the single kinds use it. With
// code 'E' and index 2, only the 'E' rows whose index is 2 match.
bool rowMatches(char rowModule, char code, int rowIndex, int index) noexcept
{
    return rowModule == code && (index < 0 || rowIndex == index);
}

// Applies one visibility to the matching rows of both control tables, knobs first. A row whose
// lookup yields null is skipped, so a table may name a control that the editor does not have.
void showControls(VeskEditor& e, char code, int index, bool visible)
{
    for (int i = 0; i < controls::numKnobRows; ++i)
        if (rowMatches(controls::knobRows[i].module, code, controls::knobRows[i].index, index))
            if (auto* knob = e.knobFor(controls::knobRows[i].group, controls::knobRows[i].index))
                knob->setVisible(visible);
    for (int i = 0; i < controls::numFixedRows; ++i)
        if (rowMatches(controls::fixedRows[i].module, code, controls::fixedRows[i].index, index))
            if (auto* c = e.componentFor(controls::fixedRows[i].control, controls::fixedRows[i].index))
                c->setVisible(visible);
}

void append(controls::SpawnOrder& order, char code, int index)
{
    // A full order is left as it is, which keeps the writes below inside both arrays.
    if (order.count >= controls::SpawnOrder::capacity)
        return;
    order.codes[order.count] = code;
    order.indices[order.count] = index;
    ++order.count;
}

// Searches from the end, so the most recent matching entry goes first. With codes C, D, C, R,
// removing 'C' at index -1 leaves C, D, R. Without a match nothing changes.
void removeLast(controls::SpawnOrder& order, char code, int index)
{
    for (int i = order.count - 1; i >= 0; --i)
        if (order.codes[i] == code && (index < 0 || order.indices[i] == index))
        {
            // Codes and indices shift together, since an entry is the pair at one position.
            // Stopping at j + 1 < count keeps the read within the used entries.
            for (int j = i; j + 1 < order.count; ++j)
            {
                order.codes[j] = order.codes[j + 1];
                order.indices[j] = order.indices[j + 1];
            }
            --order.count;
            return;
        }
}

// Looks at the first count entries only; slots past them may hold numbers left over from earlier
// removals.
template <size_t N>
bool listed(const int (&list)[N], int count, int n)
{
    for (int i = 0; i < count; ++i)
        if (list[i] == n)
            return true;
    return false;
}

// Reserves an instance number and returns it, or -1 with the list untouched when the list is full
// or the number is too high or already taken. A negative n asks for the lowest free number: a list
// of 0 and 2 gives 1. The number goes at the end, so the list stays in spawn order.
template <size_t N>
int takeInstance(int (&list)[N], int& count, int n)
{
    if (count >= static_cast<int>(N))
        return -1;
    // The loop has no body; its condition does the search and leaves n at the first number not
    // listed.
    if (n < 0)
        for (n = 0; n < static_cast<int>(N) && listed(list, count, n); ++n) {}
    if (n >= static_cast<int>(N) || listed(list, count, n))
        return -1;
    list[count++] = n;
    return n;
}

// Closes the gap so the remaining instances keep their spawn order: dropping 1 from 3, 1, 5 leaves
// 3, 5. The result tells the caller whether the instance was spawned at all.
template <size_t N>
bool dropInstance(int (&list)[N], int& count, int n)
{
    for (int i = 0; i < count; ++i)
        if (list[i] == n)
        {
            for (int j = i; j + 1 < count; ++j)
                list[j] = list[j + 1];
            --count;
            return true;
        }
    return false;
}

// The pointers are used unchecked, so each must be non-null.
void setPartsVisible(std::initializer_list<juce::Component*> parts, bool visible)
{
    for (auto* part : parts)
        part->setVisible(visible);
}
} // namespace

// Generates the spawn and despawn pair of a kind with one instance. The flag check keeps a second
// spawn from adding a second order entry. Layout runs last, once flag, visibility and order agree.
// Despawn has no such check: on a hidden kind it finds no entry to remove and just lays out again.
#define VESK_SINGLE_STANDIN(Name, code, flag)  \
    void VeskEditor::spawn##Name()              \
    {                                           \
        if (flag != 0)                          \
            return;                             \
        flag = 1;                               \
        showControls(*this, code, -1, true);    \
        append(spawnOrder, code, 0);            \
        resized();                              \
    }                                           \
    void VeskEditor::despawn##Name()            \
    {                                           \
        flag = 0;                               \
        showControls(*this, code, -1, false);   \
        removeLast(spawnOrder, code, -1);       \
        resized();                              \
    }

// The code has to equal the module character in the control tables, because it selects the rows to
// show as well as the order entry.
VESK_SINGLE_STANDIN(Chorus, 'C', chorusShown)
VESK_SINGLE_STANDIN(Saturator, '3', saturatorShown)
VESK_SINGLE_STANDIN(Delay, 'D', delayShown)
VESK_SINGLE_STANDIN(Reverb, 'R', reverbShown)
VESK_SINGLE_STANDIN(ExtraFilter, 'F', extraFilterShown)
VESK_SINGLE_STANDIN(MainVol, 'G', mainVolShown)
VESK_SINGLE_STANDIN(ActionFormula, 'A', actionShown)
VESK_SINGLE_STANDIN(Macro, 'K', macroShown)
VESK_SINGLE_STANDIN(Mono, 'M', monoShown)
VESK_SINGLE_STANDIN(MagAbsolute, 'J', magAbsoluteShown)
VESK_SINGLE_STANDIN(MagZoom, '2', magZoomShown)
VESK_SINGLE_STANDIN(MacroMacro, '4', macroMacroShown)
VESK_SINGLE_STANDIN(HardWall, 'X', hardWallShown)
VESK_SINGLE_STANDIN(Normalize, '5', normShown)
VESK_SINGLE_STANDIN(Unison, 'W', unisonShown)
VESK_SINGLE_STANDIN(SettingsButton, 'T', settingsShown)
VESK_SINGLE_STANDIN(SaveLoadPanel, 'P', saveLoadShown)
VESK_SINGLE_STANDIN(CpuMeter, 'U', cpuMeterShown)
VESK_SINGLE_STANDIN(Oscilloscope, 'O', scopeShown)
#undef VESK_SINGLE_STANDIN

void VeskEditor::spawnRecorder()
{
    if (recorderShown != 0)
        return;
    recorderShown = 1;
    // The recorder's controls are switched directly here, not through the control tables.
    loopStrip.setStripVisible(true);
    scrubKnob.setVisible(true);
    append(spawnOrder, 'B', 0);
    resized();
}

void VeskEditor::despawnRecorder()
{
    recorderShown = 0;
    loopStrip.setStripVisible(false);
    scrubKnob.setVisible(false);
    removeLast(spawnOrder, 'B', -1);
    resized();
}

// Freeze changes its flag alone: it takes no place in the module order and triggers no layout.
void VeskEditor::spawnFreeze() { freezeShown = 1; }
void VeskEditor::despawnFreeze() { freezeShown = 0; }

void VeskEditor::spawnLfo(int n)
{
    // From here n is the number actually reserved, which may differ from a negative argument, and
    // it indexes the strip and the order entry alike.
    n = takeInstance(spawnedLfos, spawnedLfoCount, n);
    if (n < 0)
        return;
    auto& s = lfoStrips[n];
    setPartsVisible({ &s.display, &s.speedKnob, &s.depthKnob, &s.phaseKnob, &s.expKnob, &s.buttonSlot }, true);
    append(spawnOrder, 'L', n);
    resized();
}

void VeskEditor::despawnLfo(int n)
{
    // Leaving here for a number that is not listed also keeps an out-of-range n from indexing the
    // strips.
    if (!dropInstance(spawnedLfos, spawnedLfoCount, n))
        return;
    auto& s = lfoStrips[n];
    setPartsVisible({ &s.display, &s.speedKnob, &s.depthKnob, &s.phaseKnob, &s.expKnob, &s.buttonSlot }, false);
    removeLast(spawnOrder, 'L', n);
    resized();
}

void VeskEditor::spawnEnv(int n)
{
    n = takeInstance(spawnedEnvs, spawnedEnvCount, n);
    if (n < 0)
        return;
    // The strips are reached through pointers, so strip n must exist before its envelope is
    // spawned.
    auto& s = *envStrips[n];
    setPartsVisible({ &s.attackKnob, &s.decayKnob, &s.sustainKnob, &s.releaseKnob, &s.depthKnob, &s.graph, &s.arrowButton }, true);
    append(spawnOrder, 'N', n);
    resized();
}

void VeskEditor::despawnEnv(int n)
{
    if (!dropInstance(spawnedEnvs, spawnedEnvCount, n))
        return;
    auto& s = *envStrips[n];
    setPartsVisible({ &s.attackKnob, &s.decayKnob, &s.sustainKnob, &s.releaseKnob, &s.depthKnob, &s.graph, &s.arrowButton }, false);
    removeLast(spawnOrder, 'N', n);
    resized();
}

void VeskEditor::spawnWaveFollower(int n)
{
    n = takeInstance(spawnedFollowers, spawnedFollowerCount, n);
    if (n < 0)
        return;
    showControls(*this, 'H', n, true);
    // The display is switched separately from the follower's table rows, and despawning mirrors
    // both steps.
    followerDisplays[n]->setVisible(true);
    append(spawnOrder, 'H', n);
    resized();
}

void VeskEditor::despawnWaveFollower(int n)
{
    if (!dropInstance(spawnedFollowers, spawnedFollowerCount, n))
        return;
    showControls(*this, 'H', n, false);
    followerDisplays[n]->setVisible(false);
    removeLast(spawnOrder, 'H', n);
    resized();
}

void VeskEditor::spawnExtraOsc(int n)
{
    n = takeInstance(spawnedExtraOscs, spawnedExtraOscCount, n);
    if (n < 0)
        return;
    showControls(*this, 'E', n, true);
    append(spawnOrder, 'E', n);
    resized();
}

void VeskEditor::despawnExtraOsc(int n)
{
    if (!dropInstance(spawnedExtraOscs, spawnedExtraOscCount, n))
        return;
    showControls(*this, 'E', n, false);
    removeLast(spawnOrder, 'E', n);
    resized();
}

void VeskEditor::spawnStepSeq(int n)
{
    n = takeInstance(spawnedStepSeqs, spawnedStepSeqCount, n);
    if (n < 0)
        return;
    showControls(*this, 'Q', n, true);
    append(spawnOrder, 'Q', n);
    resized();
}

void VeskEditor::despawnStepSeq(int n)
{
    if (!dropInstance(spawnedStepSeqs, spawnedStepSeqCount, n))
        return;
    showControls(*this, 'Q', n, false);
    removeLast(spawnOrder, 'Q', n);
    resized();
}

// There is no list for the sources: a device's own visibility marks it as taken, and the first
// hidden one is used. With devices 0 and 2 visible, device 1 is shown and recorded as '6' with
// index 1. With all four visible nothing happens.
void VeskEditor::spawnSource()
{
    static constexpr char codes[4] = { 'S', '6', '7', '8' };
    for (int d = 0; d < 4; ++d)
        if (!sourceDevices[d].isVisible())
        {
            sourceDevices[d].setVisible(true);
            showControls(*this, codes[d], d, true);
            ++sourceCount;
            append(spawnOrder, codes[d], d);
            resized();
            return;
        }
}

void VeskEditor::despawnSource(int device)
{
    static constexpr char codes[4] = { 'S', '6', '7', '8' };
    // The range test comes first because device indexes the array in the last test. A hidden
    // device returns early, so sourceCount is not lowered twice for one removal.
    if (device < 0 || device >= 4 || !sourceDevices[device].isVisible())
        return;
    sourceDevices[device].setVisible(false);
    showControls(*this, codes[device], device, false);
    --sourceCount;
    removeLast(spawnOrder, codes[device], device);
    resized();
}

// Lanes work as a stack, so the count is also the next lane's number: with three shown, lane 3 is
// added and the count becomes 4.
void VeskEditor::spawnMotionLane()
{
    if (motionLaneCount >= 8)
        return;
    const int n = motionLaneCount++;
    showControls(*this, 'Y', n, true);
    append(spawnOrder, 'Y', n);
    resized();
}

void VeskEditor::despawnMotionLane()
{
    if (motionLaneCount <= 0)
        return;
    // Lowering the count first yields the number of the last lane added; at a count of 4 that is
    // lane 3.
    const int n = --motionLaneCount;
    showControls(*this, 'Y', n, false);
    removeLast(spawnOrder, 'Y', n);
    resized();
}

void VeskEditor::selectMagnet(int magnet)
{
    // Held to 0..7, so 9 selects magnet 7 and -1 selects magnet 0. Only the number is stored; no
    // knob is rewired here.
    selectedMagnet = juce::jlimit(0, 7, magnet);
}

void VeskEditor::updateMagnetControlsVisibility() {}

void VeskEditor::runMagnetMacroWriteBack() {}
