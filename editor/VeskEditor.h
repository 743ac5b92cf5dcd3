#pragma once

#include "editor/ControlTables.h"
#include "editor/SyncTables.h"
#include "style/ColourPaletteBrowser.h"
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
// concern: lifecycle (EditorLifecycle.cpp), knob binding (EditorBindings.cpp),
// the fixed controls (EditorControls.cpp) and layout (EditorLayout.cpp); the
// long lists they walk are in ControlTables.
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

private:
    VeskProcessor& processor;

public:
    bool layoutSuspended = false;
    bool dragInProgress = false;

    // Members in construction order.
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
    uint8_t chorusShown = 0;
    KnobController saturatorKnobs[2];
    uint8_t saturatorShown = 0;

    EnvStrip envStrip1, envStrip2;
    LfoStrip lfo1, lfo2;
    LfoStrip lfoStrips[6];
    int spawnedLfos[6] = {};
    int spawnedLfoCount = 0;
    // Envelopes 3 to 8, created in the constructor's body.
    std::unique_ptr<EnvStrip> envStrips[6];
    int spawnedEnvs[6] = {};
    int spawnedEnvCount = 0;

    KnobController macroKnob { "Macro" };
    ModArrowButton macroArrow { juce::Colour(0xFF88FF88) };
    uint8_t macroShown = 0, macroMacroShown = 0;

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
    uint8_t mainVolShown = 0;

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
    uint8_t monoShown = 0, monoGlideMode = 0, monoRetrigger = 0;

    SourceDevice sourceDevices[4];
    KnobController sourceDepthKnobs[4];
    int sourceCount = 0;

    DisplayButton delayTimeDisplay { "Time" };
    KnobController delayKnobs[6];
    uint8_t delayShown = 0;

    ExtraOsc extraOscPanels[5];

    controls::SpawnOrder spawnOrder;
    SpawnDropZone dropZone;

    KnobController reverbKnobs[4];
    uint8_t reverbShown = 0;

    // Attraction, Repulsion, Friction, Depth, Smooth.
    KnobController actionKnobs[5];
    ModArrowButton actionArrow { juce::Colour(0xFF88FF88) };
    SlotButton autoDampButton { "Auto\nDamp" };
    SlotButton sameFormButton { "Same\nForm" };
    uint8_t actionShown = 0;

    SlotButton motionRecButtons[8];
    KnobController motionSpeedKnobs[8];
    KnobController motionDepthKnobs[8];
    int motionLaneCount = 0;

    MagnetLooper::LoopStrip loopStrip;
    MagnetLooper::RecorderCommands recorderCommands;
    KnobController scrubKnob { "Scrub" };
    uint8_t recorderShown = 0;

    FreezeButton freezeButton;
    uint8_t freezeShown = 0;
    SlotButton hardWallButton { "Hard\nWall" };
    uint8_t hardWallShown = 0;
    SlotButton normButton { "Norm" };
    uint8_t normShown = 0;

    KnobController extraFilterKnobs[8];
    uint8_t extraFilterShown = 0;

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

    uint8_t infoShown = 0, magZoomShown = 0, settingsShown = 0, saveLoadShown = 0, cpuMeterShown = 0,
            scopeShown = 0;

    FlatButtonLnF flatLook;

private:
    // The relayout 100 ms after construction. A member rather than a
    // free-standing timer: it dies with the editor, so it can neither reach a
    // destroyed editor nor outlive the message loop unfired.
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

    // The colour scheme file ("colours.start") read back into the controls;
    // its table of colour keys arrives with the colour wiring.
    void loadColoursFromDisk() {}
    // The router's source colours copied into the indicators that show them.
    void pushSourceColoursToIndicators();

    // The module rebuild after a state restore and the per-tick mirroring of
    // the processor into the controls.
    void rebuildModulesFromProcessor();
    void mirrorProcessorState();

    // ==== Module grid layout, spawning, indexed modules, removal and reordering
    //      (EditorGrid*.cpp, EditorModules*.cpp)
public:
    // Connects this concern's callbacks; the constructor calls it once.
    void wireModules();

    // ==== end of section

    // ==== Knob re-sync, full control re-sync, restore from the state, per-tick mirroring
    //      (EditorResync*.cpp, EditorRestore*.cpp, EditorTick*.cpp)
public:
    // Which knob a re-sync row addresses.
    KnobController* resyncKnob(const synctables::KnobSlot& slot) noexcept;
    // The LFO strip of LFO n (0..7): LFO1, LFO2, then the six spawnable strips.
    LfoStrip& lfoStripFor(int n) noexcept;
    // The envelope strip of envelope n (0..7), null for a strip not built.
    EnvStrip* envStripFor(int n) noexcept;

    // Re-reads a knob from its parameter without notifying the host. The
    // restore variant clears the modulation display of a knob whose ID is
    // unknown; the full re-sync leaves it alone.
    enum class ResyncVariant { restore, fullResync };
    void syncKnobFromParameter(KnobController& knob, const juce::String& parameterId, ResyncVariant variant);
    // Writes a parameter from a value in its own units (no change gesture);
    // false when the ID is unknown.
    bool setParameterToPlainValue(const juce::String& parameterId, float plainValue);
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
    void replaySpawnOrder(const juce::String& order, const juce::String& extraIdx);
    // The removal of the timer's restore: every module hidden and forgotten
    // without a parameter write, router change or step reset, so the state
    // the processor has just applied survives the rebuild.
    void removeModulesQuietly();

    // The knobs the tick scans for live modulation, in lookup order.
    const std::vector<KnobController*>& modulatedKnobs();
    // The first knob of the list with this router target, or null.
    KnobController* knobForTarget(int target);

    // The tick's work: a pending restore, then the mirroring. The timer runs
    // it only while the window is showing; tests and benchmarks call it
    // directly on an editor that is not on the desktop.
    void runTick();

    double lastTickMs = 0.0;

    // Shown instances of the indexed kinds that have no list above (stand-in
    // until the modules land).
    int spawnedExtraOscs[5] = {};
    int spawnedExtraOscCount = 0;
    int spawnedFollowers[3] = {};
    int spawnedFollowerCount = 0;
    int spawnedStepSeqs[8] = {};
    int spawnedStepSeqCount = 0;
    uint8_t magAbsoluteShown = 0, unisonShown = 0;

    // Module operations (stand-ins until the modules land).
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
    // Magnet selection and macro write-back (stand-ins until the magnets land).
    void selectMagnet(int magnet);
    void updateMagnetControlsVisibility();
    void runMagnetMacroWriteBack();

private:
    void mirrorRecorderPlayState();
    void mirrorMagnetButtons(bool fromRestore);
    void markLiveModulation();
    void showMacroTargets();
    void markSourceOneModulation();
    void mirrorSequencersAndFollowers();
    void mirrorPositionModulation();
    std::vector<KnobController*> modulatedKnobList;

public:
    // ==== end of section

    // ==== Magnets: selection, group edits, control wiring, macro write-back, options and FX menus
    //      (EditorMagnets*.cpp)
public:
    // Connects this concern's callbacks; the constructor calls it once.
    void wireMagnets();

    // ==== end of section

    // ==== Modulation: assignment protocol, source wiring, arcs; main, oscillator, unison and mono wiring
    //      (EditorModulation*.cpp, EditorMainWiring*.cpp)
public:
    // Connects this concern's callbacks; the constructor calls it once.
    void wireModulation();

    // ==== end of section

    // ==== Strip wiring: LFO, envelope, extra oscillator, waveform, follower, step sequencer
    //      (EditorStripWiring*.cpp)
public:
    // Connects this concern's callbacks; the constructor calls it once.
    void wireStrips();

    // ==== end of section

    // ==== Effects, Settings and preset callbacks, colour picker wiring
    //      (EditorEffects*.cpp, EditorSettings*.cpp, EditorColours*.cpp)
public:
    // Connects this concern's callbacks; the constructor calls it once.
    void wireEffects();

    // ==== end of section

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VeskEditor)
};
