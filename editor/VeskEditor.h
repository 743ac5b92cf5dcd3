#pragma once

#include "editor/ControlTables.h"
#include "editor/ModulationTables.h"
#include "editor/SyncTables.h"
#include "style/ColourPaletteBrowser.h"
#include "style/ColourScheme.h"
#include "style/CompactPresetBrowser.h"
#include "style/PresetBrowser.h"
#include "style/Settings.h"
#include "widgets/ActionButton.h"
#include "widgets/CpuMeter.h"
#include "widgets/DisplayButton.h"
#include "widgets/EnvStrip.h"
#include "widgets/ExtraOsc.h"
#include "widgets/FlatButtonLnF.h"
#include "widgets/FreezeButton.h"
#include "widgets/InfoButton.h"
#include "widgets/InfoHost.h"
#include "widgets/InfoPanel.h"
#include "widgets/KnobController.h"
#include "widgets/LfoStrip.h"
#include "widgets/LoopStrip.h"
#include "widgets/MagnetNumberButton.h"
#include "widgets/MagnetParamKnob.h"
#include "widgets/OscilloscopeWindow.h"
#include "widgets/ModArrowButton.h"
#include "widgets/PauseButton.h"
#include "widgets/PluginWindow.h"
#include "widgets/RecorderCommands.h"
#include "widgets/SaveLoadPanel.h"
#include "widgets/SlotButton.h"
#include "widgets/SlotButtonGroup.h"
#include "widgets/SlotGrid.h"
#include "widgets/SourceDevice.h"
#include "widgets/SpawnDropZone.h"
#include "widgets/SpawnSystem.h"
#include "widgets/StepSeqButtons.h"
#include "widgets/StepSeqDisplay.h"
#include "widgets/StepSequencer.h"
#include "widgets/WaveformScreen.h"
#include "widgets/WaveFollowerDisplay.h"
#include "widgets/WaveformSelector.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class VeskProcessor;

// The instrument's window. Every control is a fixed member built by the
// constructor; controls of optional modules are built with the others and
// stay hidden until their module is shown. The implementation is split by
// concern, one section of this class and its own files each: lifecycle,
// knob binding and the fixed controls (EditorLifecycle, EditorBindings,
// EditorControls), then the sections below. The long lists they walk are
// tables: ControlTables, ModuleTables, MagnetTables, ModulationTables,
// SyncTables, StripTables and ColourGroupTables. What the tests and the
// benchmarks reach is public; the rest is private to its section.
class VeskEditor : public juce::AudioProcessorEditor,
                   public juce::DragAndDropContainer,
                   private juce::Timer,
                   public InfoHost
{
public:
    explicit VeskEditor(VeskProcessor& p);
    ~VeskEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Gives every control with a help text the info cursor (on) or the
    // normal cursor (off).
    void setInfoCursor(bool on);

    // The knob of a binding-table row, or null for a row outside the groups.
    KnobController* knobFor(controls::KnobGroup group, int index) noexcept;
    // The component of a fixed control, or null.
    juce::Component* componentFor(controls::Fixed control, int index = 0) noexcept;

    // Ends a modulation assignment everywhere: the router leaves assign
    // mode and no assign indicator keeps blinking.
    void finishAssignment();

    VeskProcessor& getProcessor() noexcept { return processor; }
    bool isLayoutSuspended() const noexcept { return layoutSuspended; }
    // True once construction has finished (the timer runs from then on).
    bool isConstructed() const noexcept { return isTimerRunning(); }
    // Runs one timer tick by hand (tests, benchmarks).
    void tickForTest() { timerCallback(); }
    // The layout once more after construction: its delay while it is still
    // to come, else 0 (tests wait for it instead of the clock).
    int pendingRelayoutDelay() const noexcept
    {
        return delayedRelayout.isTimerRunning() ? delayedRelayout.getTimerInterval() : 0;
    }

private:
    VeskProcessor& processor;

public:
    bool layoutSuspended = false;
    bool dragInProgress = false;

    // The controls, in construction order (the end of the class says what
    // must come after them).
    PluginWindow pluginWindow;
    SlotGrid grid;
    WaveformScreen waveformScreen;
    WaveformSelector waveformSelector;

    // Pitch, Volume, then the main filter's eight knobs.
    KnobController mainKnobs[10];
    SlotButton settingsButton { "Set" };
    SaveLoadPanel saveLoadPanel;
    PresetBrowser presetBrowser;
    ColourPaletteBrowser paletteBrowser;
    CompactPresetBrowser compactPresetBrowser;
    Settings settingsPanel;
    KnobController preFilterKnobs[5];

    MagnetNumberButton magnetSlots[8] { MagnetNumberButton(0), MagnetNumberButton(1), MagnetNumberButton(2),
                                        MagnetNumberButton(3), MagnetNumberButton(4), MagnetNumberButton(5),
                                        MagnetNumberButton(6), MagnetNumberButton(7) };
    juce::Label slotDropMarker { {}, "+" };
    int selectedMagnet = 0;
    bool magnetGroup[8] = {};

    SlotButton minusButton { "-" };
    juce::TextButton setButton { "SET" };
    juce::TextButton saveButton { "SAVE" };
    SlotButton plusButton { "+" };

    KnobController selectedMagnetKnobs[14];
    SlotButton magnetFxButton { "Clip" };
    SlotButtonGroup magnetTravel { 1, controls::travelLabels() };
    SpawnSystem spawnSystem;

    KnobController chorusKnobs[4];
    KnobController saturatorKnobs[2];

    EnvStrip envStrip1, envStrip2;
    LfoStrip lfo1, lfo2;
    LfoStrip lfoStrips[6];
    // Envelopes 3 to 8, created in the constructor's body.
    std::unique_ptr<EnvStrip> envStrips[6];

    KnobController macroKnob { "Macro" };
    ModArrowButton macroArrow { juce::Colour(0xFF88FF88) };

    MagnetParamKnob allMagnetKnobs[14] {
        MagnetParamKnob("Force"), MagnetParamKnob("Speed"),   MagnetParamKnob("Up/Down"),
        MagnetParamKnob("Left/Right"), MagnetParamKnob("Size"), MagnetParamKnob("Polarity"),
        MagnetParamKnob("Shape"), MagnetParamKnob("Resolution"), MagnetParamKnob("Phase"),
        MagnetParamKnob("Unfold"), MagnetParamKnob("Bend"),   MagnetParamKnob("Delay"),
        MagnetParamKnob("Feedback"), MagnetParamKnob("FX")
    };
    SlotButton allMagnetFxButton { "Clip" };
    ActionButton actionButton;
    // Zoom M, Center M, Absolute, Macro-Macro.
    KnobController magnetViewKnobs[4];
    PauseButton pauseButton;
    KnobController octaveKnobs[6];
    SlotButtonGroup allMagnetTravel { 1, controls::travelLabels() };

    DisplayButton octaveDisplay { "Octave" };
    DisplayButton voicesDisplay { "Voices" };
    // Unison Detune, Spread.
    KnobController unisonKnobs[2];
    // Zoom Y, Zoom X, Warp X, Center X, Straight M, Phase, Noise, Center Y.
    KnobController waveViewKnobs[8];
    SlotButton autoZoomButton { "Auto\nZoom" };
    // Sub, SubBlend, SubSource.
    KnobController subKnobs[3];
    KnobController mainVolKnob { "Main Vol" };

    KnobController followerDepthKnobs[3];
    KnobController followerSmoothKnobs[3];
    ModArrowButton followerArrows[3] { ModArrowButton(juce::Colour(0xFF88FF88)), ModArrowButton(juce::Colour(0xFF88FF88)),
                                       ModArrowButton(juce::Colour(0xFF88FF88)) };
    // Created in the constructor's body.
    std::unique_ptr<WaveFollowerDisplay> followerDisplays[3];

    KnobController flipPanKnob { "Flip Pan" };
    // Mag Speed, LFO Speed, LFO Depth, ENV Speed, ENV Depth, All Speed, All Depth, All.
    KnobController globalScaleKnobs[8];

    juce::Component monoContainer;
    juce::TextButton monoButton { "Mono" }, monoLeftButton { "L" }, monoRightButton { "R" };
    KnobController glideKnob { "Glide" };
    uint8_t monoGlideMode = 0, monoRetrigger = 0;

    SourceDevice sourceDevices[4];
    KnobController sourceDepthKnobs[4];

    DisplayButton delayTimeDisplay { "Time" };
    KnobController delayKnobs[6];

    ExtraOsc extraOscPanels[5];

    SpawnDropZone dropZone;

    KnobController reverbKnobs[4];

    // Attraction, Repulsion, Friction, Depth, Smooth.
    KnobController actionKnobs[5];
    ModArrowButton actionArrow { juce::Colour(0xFF88FF88) };
    SlotButton autoDampButton { "Auto\nDamp" };
    SlotButton sameFormButton { "Same\nForm" };

    SlotButton motionRecButtons[8];
    KnobController motionSpeedKnobs[8];
    KnobController motionDepthKnobs[8];

    MagnetLooper::LoopStrip loopStrip;
    MagnetLooper::RecorderCommands recorderCommands;
    KnobController scrubKnob { "Scrub" };

    FreezeButton freezeButton;
    SlotButton hardWallButton { "Hard\nWall" };
    SlotButton normButton { "Norm" };

    KnobController extraFilterKnobs[8];

    StepSeqDisplay stepSeqDisplays[8];
    ModArrowButton stepSeqArrows[8] {
        ModArrowButton(juce::Colour(0xFF44CCCC)), ModArrowButton(juce::Colour(0xFF44CCCC)),
        ModArrowButton(juce::Colour(0xFF44CCCC)), ModArrowButton(juce::Colour(0xFF44CCCC)),
        ModArrowButton(juce::Colour(0xFF44CCCC)), ModArrowButton(juce::Colour(0xFF44CCCC)),
        ModArrowButton(juce::Colour(0xFF44CCCC)), ModArrowButton(juce::Colour(0xFF44CCCC))
    };
    KnobController stepSeqSpeedKnobs[8], stepSeqDepthKnobs[8], stepSeqSwingKnobs[8], stepSeqSmoothKnobs[8];
    StepSeqButtons stepSeqButtons[8];

    // Views over the processor's sequencer and meter; the processor keeps
    // their state, the editor only shows them.
    StepSequencer stepSequencerView;
    CpuMeter cpuMeterView;

    InfoButton infoButton;
    InfoPanel infoPanel;

private:
    void timerCallback() override;

    // Construction steps, in the order the constructor runs them.
    void buildFrame();
    void linkWaveformScreen();
    void bindTableKnobs();
    void buildFixedControls();
    void applyHelpTexts();
    void applyStartVisibility();
    void setTogglesFromParameters();
    void buildStrips();
    void linkEnvelopeTaps();
    void addStripParts(EnvStrip& strip, bool visible);
    void addStripParts(LfoStrip& strip, bool visible);
    void buildInfoMode();
    void setStartSize();

    // The colour scheme file ("colours.start") read back into the controls.
    void loadColoursFromDisk();
    // The router's source colours copied into the indicators that show them.
    void pushSourceColoursToIndicators();

    // The module rebuild after a state restore and the per-tick mirroring of
    // the processor into the controls.
    void rebuildModulesFromProcessor();
    void mirrorProcessorState();

    // ==== Module grid layout, spawning, indexed modules, removal and reordering
    //      (EditorGrid*.cpp, EditorModules*.cpp)
public:
    // One control of a module as the layout places it: from the module's
    // first column plus `column`, over `span` cells, or in a part of the cell
    // (the recorder's small buttons).
    enum class CellPart : uint8_t { whole, topHalf, bottomHalf, topLeft, topRight, bottomLeft, bottomRight };
    struct ModulePart
    {
        juce::Component* component = nullptr;
        int column = 0;
        int span = 1;
        CellPart part = CellPart::whole;
        bool inDropSpan = true; // counts for the drop geometry's right edge
    };
    static constexpr int maxModuleParts = 8;
    // The placed controls of module `code` (instance `index`), in placement
    // order; returns how many. Unknown codes and instances have none.
    int moduleParts(char code, int index, ModulePart (&parts)[maxModuleParts]) noexcept;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    int moduleIndexAt(juce::Component* c) noexcept;
    void moveSpawnedModule(int from, int to);

    void handleModuleMenuResult(int id);
    // The "+" menu as it would be shown now (tests read it).
    juce::PopupMenu buildModuleMenu();

    // Each kind's spawn and despawn by name. The jobs that walk the kinds
    // reach them through the kind table (ModuleTables), the single kinds
    // through spawnSingle and despawnSingle.
    void spawnChorus();
    void spawnSaturator();
    void spawnDelay();
    void spawnReverb();
    void spawnExtraFilter();
    void spawnMainVol();
    void spawnActionFormula();
    void spawnRecorder();
    void spawnMacro();
    void spawnMono();
    void spawnMagAbsolute();
    void spawnMagZoom();
    void spawnMacroMacro();
    void spawnHardWall();
    void spawnNormalize();
    void spawnUnison();
    void spawnSettingsButton();
    void spawnSaveLoadPanel();
    void spawnCpuMeter();
    void spawnOscilloscope();
    void spawnFreeze();
    void despawnChorus();
    void despawnSaturator();
    void despawnDelay();
    void despawnReverb();
    void despawnExtraFilter();
    void despawnMainVol();
    void despawnActionFormula();
    void despawnRecorder();
    void despawnMacro();
    void despawnMono();
    void despawnMagAbsolute();
    void despawnMagZoom();
    void despawnMacroMacro();
    void despawnHardWall();
    void despawnNormalize();
    void despawnUnison();
    void despawnSettingsButton();
    void despawnSaveLoadPanel();
    void despawnCpuMeter();
    void despawnOscilloscope();
    void despawnFreeze();

    void spawnLfo(int n);
    void spawnEnv(int n);
    void spawnWaveFollower(int n);
    void spawnExtraOsc(int n);
    void spawnStepSeq(int n);
    void despawnLfo(int n);
    void despawnEnv(int n);
    void despawnWaveFollower(int n);
    void despawnExtraOsc(int n);
    void despawnStepSeq(int n);
    void spawnSource();
    void despawnSource(int device);
    void spawnMotionLane();
    void despawnMotionLane();

    // Whether a single kind is shown; false for other codes.
    bool isSingleModuleShown(char code) const noexcept;
    // Replays a saved module order (codes and instance indices).
    void replaySpawnOrder(const juce::String& order, const juce::String& extraIdx);

    // What is shown of each kind, as the kind table names it: the single
    // kinds' flags, the indexed kinds' spawned instances in spawn order and
    // their counts (the source devices are counted both ways, so removals
    // cannot drive the count below the devices shown), and the order of the
    // shown modules, which is what a state saves.
    uint8_t chorusShown = 0, saturatorShown = 0, delayShown = 0, reverbShown = 0, extraFilterShown = 0,
            mainVolShown = 0, actionShown = 0, recorderShown = 0, macroShown = 0, monoShown = 0,
            magAbsoluteShown = 0, magZoomShown = 0, macroMacroShown = 0, hardWallShown = 0, normShown = 0,
            unisonShown = 0, settingsShown = 0, saveLoadShown = 0, cpuMeterShown = 0, scopeShown = 0,
            freezeShown = 0;
    int spawnedLfos[6] = {};
    int spawnedLfoCount = 0;
    int spawnedEnvs[6] = {};
    int spawnedEnvCount = 0;
    int spawnedWaveFollowers[3] = {};
    int spawnedWaveFollowerCount = 0;
    int spawnedExtraOscs[5] = {};
    int spawnedExtraOscCount = 0;
    int spawnedStepSeqs[8] = {};
    int spawnedStepSeqCount = 0;
    int sourceCount = 0;
    int motionLaneCount = 0;
    controls::SpawnOrder spawnOrder;

    // Starts a module drag; tests take it instead of the framework's drag.
    std::function<void(const juce::var& description, juce::Component* source, const juce::Image& image,
                       const juce::MouseInputSource& input)>
        startModuleDrag;

private:
    // Connects this concern's callbacks; the constructor calls it once.
    void wireModules();

    // One row per module kind (ModuleTables): what each job that walks the
    // kinds needs to know of it.
    struct ModuleKind;
    static const ModuleKind moduleKinds[];
    struct KindRange
    {
        const ModuleKind* first;
        const ModuleKind* last;
        const ModuleKind* begin() const noexcept { return first; }
        const ModuleKind* end() const noexcept { return last; }
    };
    // Every row, in table order.
    static KindRange kinds() noexcept;
    // The row of a code (a source device's own code included), or null.
    static const ModuleKind* kindFor(char code) noexcept;
    // Cells a module of `code` takes; 0 for anything that is not a module.
    static int moduleWidth(char code) noexcept;
    static constexpr int maxInstances = 8;
    // The shown instances of a kind, in spawn order (the source devices in
    // device order); returns how many.
    int spawnedInstances(const ModuleKind& kind, int (&out)[maxInstances]) const noexcept;
    // A kind's spawn (index -1: the lowest free instance) and despawn.
    void spawnKind(const ModuleKind& kind, int index);
    void despawnKind(const ModuleKind& kind, int index);
    // Removes every instance of a kind, the most recent first; and of every
    // kind of an order text, kind by kind.
    void removeEvery(const ModuleKind& kind);
    void removeKinds(const char* order);

    // Module order entries: append (at most the order's capacity) and
    // removal of the last entry of `code` (and `index`, when 0 or more).
    void appendModule(char code, int index);
    void removeModule(char code, int index);
    void pushEffectOrder();
    void showModuleParts(char code, int index, bool visible);
    void spawnSingle(char code);
    void despawnSingle(char code);
    void refreshKnobsFromBindings(char code);
    void persistLayout();
    void placeFixedArea();
    void placeModules(int rows);
    void updateDropRows(int rows);
    void applyCaptionHeights();
    void showModuleMenu();

    // ==== end of section

    // ==== Knob re-sync, full control re-sync, restore from the state, per-tick mirroring
    //      (EditorResync*.cpp, EditorRestore*.cpp, EditorTick*.cpp)
public:
    // Which knob a re-sync row addresses.
    KnobController* resyncKnob(const synctables::KnobSlot& slot) noexcept;

    // Re-reads a knob from its parameter without notifying the host. The
    // restore variant clears the modulation display of a knob whose ID is
    // unknown; the full re-sync leaves it alone.
    enum class ResyncVariant { restore, fullResync };
    void syncKnobFromParameter(KnobController& knob, const juce::String& parameterId, ResyncVariant variant);
    // The parameter a router target modulates, empty for none.
    juce::String parameterIdForTarget(int target) const;
    // The per-tick modulation view of an integer display.
    void refreshDisplayButtonModulation(DisplayButton& button, bool lightMode);
    // Points one of the magnet edit knobs at magnet `magnet`'s parameter
    // base + magnet, with the group-edit and assign writers.
    void rewireModulationRoute(KnobController& knob, const char* base, int magnet);
    // Clears a visible knob's arcs, source colours and marker; counts it.
    void clearKnobModulationDisplay(KnobController& knob, int& counter);
    // Recolours the delay-time display from the message loop.
    void postDelayDisplayRecolour(juce::Colour colour);

    // Every control re-read from the parameter tree and the processor.
    void syncAll();

    // Road B: a whole state applied through the editor (presets, "Load
    // Default").
    void applyStateToEditor(const juce::ValueTree& state);
    void despawnAllModules();
    // The removal of the timer's restore: every module hidden and forgotten
    // without a parameter write, router change or step reset, so the state
    // the processor has just applied survives the rebuild.
    void removeModulesQuietly();

    // The tick's work: a pending restore, then the mirroring. The timer runs
    // it only while the window is showing; tests and benchmarks call it
    // directly on an editor that is not on the desktop.
    void runTick();

    double lastTickMs = 0.0;

private:
    // Writes a parameter from a value in its own units (no change gesture);
    // false when the ID is unknown.
    bool setParameterToPlainValue(const juce::String& parameterId, float plainValue);

    // The knobs the tick scans for live modulation, in lookup order.
    const std::vector<KnobController*>& modulatedKnobs();
    // The first knob of the list with this router target, or null.
    KnobController* knobForTarget(int target);

    // The edited magnet's two position parameters, looked up again only when
    // another magnet is edited, so that the tick builds no parameter ids.
    struct MirroredPosition
    {
        int magnet = -1;
        const std::atomic<float>* raw[2] {};
        juce::NormalisableRange<float> range[2];
    };
    MirroredPosition mirroredPosition;

    void mirrorRecorderPlayState();
    // The recorder strip's zoom from the processor and its loop pill from
    // "looperLoopStart" and "looperLoopEnd".
    void takeLoopPillFromParameters();
    void mirrorMagnetButtons(bool fromRestore);
    void markLiveModulation();
    void showMacroTargets();
    void markSourceOneModulation();
    void mirrorSequencersAndFollowers();
    void mirrorPositionModulation();
    std::vector<KnobController*> modulatedKnobList;

    // ==== end of section

    // ==== Magnets: selection, group edits, control wiring, macro write-back, options and FX menus
    //      (EditorMagnets*.cpp)
public:
    // Selection and group edits. Magnet indices outside 0..7 change nothing.
    void selectMagnet(int index);
    // Shows the edited magnet's controls while any magnet exists.
    void updateMagnetControlsVisibility();
    // Moves every grouped magnet but the edited one by `delta` (normalised).
    void applyToOtherMagnets(const juce::String& base, float delta);
    // Shift-click on a number button.
    void toggleMagnetGroup(int magnet);
    void resetMagnetParamKnob(MagnetParamKnob& group);

    // The "-" button and the empty-slot click (first free slot), a slot's
    // removal and its click.
    void addMagnetAt(int slot, float polarity);
    void removeMagnet(int magnet);
    void magnetSlotClicked(int magnet);
    // A number button dropped on an empty one.
    void duplicateMagnet(int from, int to);

    // One pass of the magnet macros' write-back; the editor tick runs it once
    // per tick, after the macro target display.
    void writeBackMagnetMacros();
    // Bit j set while magnet-macro knob j is being dragged (last pass).
    uint32_t macroKnobDragMask = 0;

private:
    // Connects this concern's callbacks; the constructor calls it once.
    void wireMagnets();

    // The plain click's group reset.
    void clearMagnetGroup();
    // After magnet `removed` went: the nearest existing magnet below it,
    // else above it, becomes the edited one (only when it was edited).
    void selectAfterRemoval(int removed);
    void bindMagnetParamKnob(MagnetParamKnob& group, VeskProcessor* owner, KnobController* mainKnob);

    // A slot is taken once its record exists or its "exists" switch is on:
    // the record follows the switch only at the next audio block.
    bool magnetSlotTaken(int slot) const;
    // Whether a magnet is there as far as the controls go: its "exists"
    // switch, which the record follows at the next block (the record where
    // the switch is missing).
    bool magnetPresent(int slot) const;
    // The "+" button (first free slot), and what the screen and the slots
    // report.
    void addMagnet(float polarity);
    void magnetRemovedOnScreen(int magnet);
    void magnetFlagToggled(int magnet, const char* suffix, bool on);
    void magnetClusterChanged(int magnet, int cluster);
    void magnetDuplicatedOnScreen(int from, int to);
    void polarityColoursChosen(int magnet, juce::Colour positive, juce::Colour negative, bool allMagnets);
    void clusterColourChosen(int which, juce::Colour colour);
    void mirrorFlungSpeed(float speed);
    void releaseMagnetMacroLinks(int magnet);
    void refreshMotionLaneButton(int lane);

    // The parameter each magnet macro moves on each magnet, looked up once
    // so the pass builds no IDs (null where a parameter is missing).
    juce::AudioProcessorParameter* magnetMacroTargets[14][8] = {};

    // Option toggles and FX type menus.
    void magnetTravelToggled(int toggle);
    void allMagnetTravelToggled(int toggle);
    void showMagnetFxMenu();
    void showAllMagnetFxMenu();
    void applyMagnetFxChoice(int result);
    void applyAllMagnetFxChoice(int result);
    void oscillatorShapeChosen(int shape);

    void writeNewMagnetRecord(int slot, float polarity);
    void resumeRecorderAfterAdd();
    void copyMagnetTail(int from, int to);
    void togglePositionModulation(int magnet, int source);
    // Info mode takes the click: the help text is shown, the toggle (if the
    // click flipped it) flipped back. False outside info mode.
    bool showsInfoInstead(juce::Button& button, const char* title, const juce::String& help, bool flipBack);
    void writeMagnetMacroBinding(int j, float mm, int dragged, int draggedMagnetIndex);
    void showEditedMagnetMacroValues();

    // ==== end of section

    // ==== Modulation: assignment protocol, source wiring, arcs; main, oscillator, unison and mono wiring
    //      (EditorModulation*.cpp, EditorMainWiring*.cpp)
public:
    // Ends an assignment the way `handler` does: the router leaves assign
    // mode and the indicators of the handler's stop set stop blinking.
    void finishAssignment(modassign::Finish handler);
    // Rebuilds the modulation display of every listed, visible knob from
    // the router, after a source's mappings were dropped.
    void refreshAllModArcs();
    // The Voices box, its dim state and the synthesiser's unison count
    // from "unisonVoices"; part of every full re-sync.
    void syncUnisonFromState();

    // The mono module's switches as last set (mono on, "L" on, "R" on).
    bool monoOn = false, monoLeftOn = false, monoRightOn = false;
    // The knobs the arc refresh walks, in its order; built once.
    KnobController* arcKnobs[modassign::maxArcKnobs] {};
    int arcKnobCount = 0;

private:
    // Connects this concern's callbacks; the constructor calls it once.
    void wireModulation();

    // Stops the blinking of every indicator in the groups.
    void stopAssignIndicators(modassign::GroupSet groups);
    // A click on a source's arrow: arms the source (stopping the kind's stop
    // set first), or disarms it when it is the one armed. Nothing in info mode.
    void assignToggle(modassign::Arming kind, int source, ModArrowButton& arrow);
    // A drag over ENV1's (envelope 0) or ENV2's (1) graph while `source` was
    // armed, with attack, decay, sustain and release at its start and end.
    void envelopeGraphAssign(int envelope, int source, const float* startValues, const float* endValues);
    // A colour chosen on a source's indicator: router, state property, file.
    void sourceColourChanged(int source, juce::Colour colour);
    // Source device `device` (0..3) switched to another kind of source.
    void sourceTypeChanged(int device, ExtSource type);

    // Handlers of the main controls.
    void octaveFromBox();
    void octaveFromNormalised(float x);
    void unisonVoicesChanged(int voices);
    void flipPanChanged(float amount);
    void autoZoomClicked();
    // 0 "Mono", 1 "L", 2 "R".
    void monoSwitchClicked(int which);
    void stopSelectedMagnet();
    // Magnet 0's position from the "Down/Up" (vertical) or "Left/Right" knob.
    void magnetZeroFromKnob(bool vertical);

    void wireSourceIndicators();
    void wireMainControls();
    void buildArcKnobList();

    // ==== end of section

    // ==== Strip wiring: LFO, envelope, extra oscillator, waveform, follower, step sequencer
    //      (EditorStripWiring*.cpp)
public:
    // LFO1..LFO8 by index 0..7 (clamped); ENV1..ENV8 by index 0..7, null
    // outside or before the spawnable ones exist.
    LfoStrip& lfoStrip(int index) noexcept;
    EnvStrip* envelopeStrip(int index) noexcept;

    // What the strips' controls do, callable on their own.
    void toggleLfoAssign(int index);
    void chooseStepSeqDivision(int k, int id);

private:
    // Connects this concern's callbacks; the constructor calls it once.
    void wireStrips();

    void setLfoSync(int index, double syncPeriodMs, double beats);
    void applyExtraOsc(int panel);
    // Sets strip k's buttons, fills and step count from its parameters; the
    // full re-sync leaves "PN" shown or hidden as it is.
    void setStepSeqFromParameters(int k, bool perNoteFollowsRetrig = true);
    void chooseStepSeqCount(int k, int count);

    void wireLfoStrip(int index);
    void wireEnvelopeStrip(int index);
    void wireExtraOsc(int panel);
    void wireFollower(int index);
    void wireStepSequencer(int k);
    // A source colour in the router and in the saved state.
    void storeSourceColour(int source, juce::Colour colour);

    // ==== end of section

    // ==== Effects, Settings and preset callbacks, colour picker wiring
    //      (EditorEffects*.cpp, EditorSettings*.cpp, EditorColours*.cpp)
public:
    // "Load Init": every module removed, every parameter at its default, the
    // engine reset and the magnets cleared, as a fresh instance starts.
    void loadInitState();

    // Writes the whole colour scheme to "colours.start".
    void saveColoursToDisk();
    // Writes of the colour scheme since construction (every colour edit
    // writes it once).
    int colourSchemeWrites = 0;

private:
    // Connects this concern's callbacks; the constructor calls it once.
    void wireEffects();

    // Shows the "+" marker over empty magnet slot `slotIndex`, or hides it
    // for any index outside 0..7.
    void showSlotDropMarker(int slotIndex);
    // The one entry of the state trees the editor is handed (presets, the
    // start-up default): a tree whose root is not "PARAMETERS" is refused,
    // as a host restore refuses it. False when refused.
    bool applyLoadedState(const juce::ValueTree& tree);
    void openColourPaletteBrowser();
    // The group colour callbacks, in the order the group table gives.
    void applyGroupColour(int group, juce::Colour colour);

    void wireEffectControls();
    void wireSettings();
    void wireColours();
    void buildColourScheme();
    void toggleActionAssign();
    void setDelayDivision(int index, bool writeBox);
    void resetEngineForInit();

    // ==== end of section

    // ==== Lifetime
    // Members are built in declaration order and destroyed in reverse, and
    // that order is the whole of the editor's lifetime rules: `processor`
    // first, since every member is built from it; then the controls; then,
    // here at the end, what holds their addresses or calls back into the
    // editor, so that it goes before anything it reaches. The destructor's
    // body runs before any of them: it stops the timers and unhooks the
    // editor from the processor and the info panel.
private:
    // The look of every control; the constructor installs it and the
    // destructor takes it off again before any control goes.
    FlatButtonLnF flatLook;
    // The relayout 100 ms after construction. A member rather than a
    // free-standing timer: it can neither reach a destroyed editor nor
    // outlive the message loop unfired.
    struct DelayedRelayout : juce::Timer
    {
        std::function<void()> run;
        void timerCallback() override
        {
            stopTimer();
            if (run)
                run();
        }
    };
    DelayedRelayout delayedRelayout;

public:
    // Opened by the oscilloscope module; its close button removes the module.
    std::unique_ptr<OscilloscopeWindow> oscilloscopeWindow;

private:
    // The colour scheme's rows read and write the controls' colours.
    ColourScheme colourScheme;
    // Last, so it runs first: it dismisses the Settings pop-up, whose
    // callbacks reach into this editor.
    struct PopupDismisser
    {
        std::function<void()> run;
        ~PopupDismisser()
        {
            if (run)
                run();
        }
    };
    PopupDismisser popupDismisser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VeskEditor)
};
