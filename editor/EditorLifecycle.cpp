/*
 * Builds the editor window around the processor, takes it down again and switches the info cursor.
 * The constructor creates the controls first and wires them afterwards, then sets the size, loads
 * the colours and starts the timers. The waveform screen is given plain pointers to the
 * processor's buffers, magnets and flags, so the processor has to outlive the editor. The
 * destructor undoes what reaches beyond the window, such as the open flags, the armed modulation
 * source and the published info panel.
 */
#include "editor/VeskEditor.h"

#include "editor/KnobBinding.h"
#include "processor/VeskProcessor.h"
#include "style/UiColours.h"
#include "widgets/InfoCursor.h"

#include <cmath>

namespace
{
constexpr int kDefaultWidth = 800, kDefaultHeight = 700;
constexpr int kMinWidth = 400, kMinHeight = 300, kMaxWidth = 4000, kMaxHeight = 3000;

// A stored size is outside input: missing or too small takes the default,
// too large is held at the limit.
int storedSize(const juce::ValueTree& state, const char* key, int fallback, int minimum, int maximum)
{
    const auto stored = state.getProperty(key);
    if (stored.isVoid())
        return fallback;
    const double v = static_cast<double>(stored);
    // With a minimum of 400, a maximum of 4000 and a default of 800, a stored 250 gives 800 and a
    // stored 9000 gives 4000. An infinite value also takes the default, not the limit.
    if (!std::isfinite(v) || v < static_cast<double>(minimum))
        return fallback;
    // The limit is applied while the value is still a double, because converting a double beyond
    // the range of int is undefined.
    return static_cast<int>(juce::jmin(v, static_cast<double>(maximum)));
}
} // namespace

VeskEditor::VeskEditor(VeskProcessor& p)
    : juce::AudioProcessorEditor(p),
      processor(p),
      waveformScreen(&p.displayBuffers[0], &p.displayBuffers[1]),
      settingsPanel(&p.parameters),
      envStrip1("", p.parameters, p.paramRegistry),
      envStrip2("2", p.parameters, p.paramRegistry),
      recorderCommands(p, loopStrip),
      stepSequencerView(p.stepSequencer),
      cpuMeterView(p.cpuMeter)
{
    setLookAndFeel(&flatLook);
    buildFrame();
    linkWaveformScreen();
    // The second argument also delivers the mouse events of nested children. The destructor
    // removes the listener again.
    grid.addMouseListener(this, true);

    grid.addAndMakeVisible(compactPresetBrowser);
    compactPresetBrowser.attach(processor, *this);
    compactPresetBrowser.scanPresets();

    // An unknown parameter id yields a null pointer, in which case shape 0 is used.
    const int shape = static_cast<int>(processor.parameters.getRawParameterValue("oscShape") != nullptr
                                           ? processor.parameters.getRawParameterValue("oscShape")->load()
                                           : 0.0f);
    // The selector and the processor's voices get the same number here, so the shown shape and the
    // sounding one agree from the start.
    waveformSelector.shape = shape;
    processor.wireVoiceOscillators(shape);
    grid.addAndMakeVisible(waveformSelector);

    bindTableKnobs();
    buildFixedControls();
    buildStrips();
    linkEnvelopeTaps();
    applyHelpTexts();
    applyStartVisibility();
    buildInfoMode();
    wireModules();
    wireMagnets();
    wireModulation();
    wireStrips();
    wireEffects();

    // The first tick rebuilds the modules from the stored order.
    processor.stateRestored.exchange(true);
    setTogglesFromParameters();
    // The effect order stays the processor's: until that rebuild runs (a
    // window that is never shown never runs it) the instrument must sound
    // as it did without an editor.

    stripTextColour = juce::Colour(processor.parameters.getRawParameterValue("stripTextBlack") != nullptr
                                           && processor.parameters.getRawParameterValue("stripTextBlack")->load() > 0.5f
                                       ? 0xFF000000u
                                       : 0xFFFFFFFFu);
    // Has to follow the building of the controls: setSize calls resized() at once when the size
    // changes, and that lays out the grid's children.
    setStartSize();

    loadColoursFromDisk();
    pushSourceColoursToIndicators();

    startTimerHz(30);
    processor.editorOpen.store(true);
    // The callback holds a pointer to this editor, which is why the destructor has to stop this
    // timer too.
    delayedRelayout.run = [this] { resized(); };
    delayedRelayout.startTimer(100);
}

VeskEditor::~VeskEditor()
{
    // A component must not keep pointing at a look-and-feel that is about to be destroyed, so it
    // is detached before the members go.
    setLookAndFeel(nullptr);
    stopTimer();
    delayedRelayout.stopTimer();
    // These flags belong to the processor and stay behind when the window closes, so they have to
    // be lowered here.
    processor.editorOpen.store(false);
    processor.scopeOpen.store(false);
    // An armed source would otherwise turn the next editor's first knob press
    // into a mapping nobody asked for.
    processor.modRouter.exitAssignMode();
    // Before the button and the panel go: another editor's stay published.
    detachInfo();
    grid.removeMouseListener(this);
    // Released in the destructor body, while the other members of the editor still exist.
    for (auto& display : followerDisplays)
        display.reset();
}

void VeskEditor::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
}

void VeskEditor::buildFrame()
{
    addAndMakeVisible(pluginWindow);
    grid.setGridSize(11, 7);
    pluginWindow.addAndMakeVisible(grid);
    pluginWindow.addAndMakeVisible(waveformScreen);
}

// Connects the screen to live processor data instead of copying it. Nothing is owned here: each
// pointer stays valid only as long as the processor does.
void VeskEditor::linkWaveformScreen()
{
    auto& s = waveformScreen;
    auto& tree = processor.parameters;
    s.magnets = processor.magnets;
    s.magnetCount = 8;
    s.clusterCycleBuffers[0] = &processor.displayBuffers[2];
    s.clusterCycleBuffers[1] = &processor.displayBuffers[3];
    s.parameters = &tree;
    // Both lookups start with magnet 0. The pointer is null if the id is unknown or the parameter
    // has no range.
    s.editedLeftRight = dynamic_cast<juce::RangedAudioParameter*>(tree.getParameter("magLeftRight0"));
    s.editedUpDown = dynamic_cast<juce::RangedAudioParameter*>(tree.getParameter("magUpDown0"));
    s.router = &processor.modRouter;
    s.positionModSlots = processor.posModSlots;
    s.zoomYSource = &processor.zoomYValue;
    s.zoomXSource = &processor.viewZoomX;
    s.centreXSource = &processor.viewCentreX;
    s.centreYSource = &processor.viewCentreY;
    s.phaseSource = &processor.viewPhase;
    s.warpXSource = &processor.viewWarpX;
    s.magZoomSource = &processor.magZoomValue;
    s.magCentreSource = &processor.magCenterValue;
    s.pausedFlag = &processor.magnetsPaused;
    s.outlineFlag = &processor.outlineMagnets;
    s.looperPlayingFlag = &processor.looperPlayingFlag;
    s.clusterDisplayFlag = &processor.clusterViewEnabled;
    s.frameRequest = &processor.captureRequested;
    s.flickSpeedTarget = &processor.flickSpeed;
    s.selectedMagnet = selectedMagnet;
    s.motionRecordings.lanes = processor.motionLanes;
    s.motionRecordings.recordingMagnet = &processor.motionRecordingMagnet;
    s.motionRecordings.recordingDragMagnet = &processor.motionRecordingDragMagnet;
}

void VeskEditor::buildInfoMode()
{
    addAndMakeVisible(infoButton);
    // Added without being made visible, so the panel stays hidden until something shows it.
    addChildComponent(infoPanel);
    infoPanel.setAlwaysOnTop(true);
    attachInfo(&infoButton, &infoPanel);
    // Leaving info mode also closes a panel that is still open, then gives the controls their
    // normal cursor back.
    infoButton.onToggle = [this](bool on) {
        if (!on)
            infoPanel.dismiss();
        setInfoCursor(on);
    };
}

void VeskEditor::setStartSize()
{
    setResizable(true, false);
    setResizeLimits(kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    const auto state = processor.parameters.state;
    // The fallback and limits match those passed to setResizeLimits, so a stored size never asks
    // for more than the window may take.
    setSize(storedSize(state, "windowWidth", kDefaultWidth, kMinWidth, kMaxWidth),
            storedSize(state, "windowHeight", kDefaultHeight, kMinHeight, kMaxHeight));
}

// Finds the controls that can explain themselves by trying each known type in turn, since their
// help texts share no common base that is used here. Switching off runs through the same controls
// with the normal cursor, so both directions have to reach the same set. A new control type with a
// help text needs its own branch.
void VeskEditor::setInfoCursor(bool on)
{
    const auto cursor = on ? createInfoCursor() : juce::MouseCursor(juce::MouseCursor::NormalCursor);
    for (auto* child : grid.getChildren())
    {
        juce::String help;
        if (auto* knob = dynamic_cast<KnobController*>(child))
            help = knob->helpText;
        else if (auto* slot = dynamic_cast<SlotButton*>(child))
            help = slot->helpText;
        else if (auto* display = dynamic_cast<DisplayButton*>(child))
            help = display->helpText;
        else if (auto* magnet = dynamic_cast<MagnetNumberButton*>(child))
            help = magnet->helpText.isNotEmpty() ? magnet->helpText : magnet->emptyHelpText;
        else if (auto* strip = dynamic_cast<MagnetLooper::LoopStrip*>(child))
            help = strip->helpText;
        else if (auto* arrow = dynamic_cast<ModArrowButton*>(child))
            help = arrow->helpText;
        else if (auto* follower = dynamic_cast<WaveFollowerDisplay*>(child))
            help = follower->helpText;
        else if (auto* lfo = dynamic_cast<LfoDisplay*>(child))
            help = lfo->helpText;
        else
            continue;
        // Controls without help keep their cursor, so the info cursor does not promise a text that
        // is not there.
        if (help.isNotEmpty())
            child->setMouseCursor(cursor);
    }
    if (waveformScreen.helpText.isNotEmpty())
        waveformScreen.setMouseCursor(cursor);
    // These buttons are switched by name and without a look at their help texts.
    for (juce::Component* c : { static_cast<juce::Component*>(&freezeButton), static_cast<juce::Component*>(&pauseButton),
                                static_cast<juce::Component*>(&actionButton), static_cast<juce::Component*>(&loopStrip.cameraButton),
                                static_cast<juce::Component*>(&loopStrip.capRecButton),
                                static_cast<juce::Component*>(&loopStrip.forwardButton),
                                static_cast<juce::Component*>(&loopStrip.backwardButton),
                                static_cast<juce::Component*>(&loopStrip.retrigButton),
                                static_cast<juce::Component*>(&loopStrip.lengthButton) })
        c->setMouseCursor(cursor);
}
