/*
 * Wires a panel of buttons to the plug-in's parameters, voice limit, start-up file and
 * process-wide colours. The class plays two roles: launchPopup() on a template builds a second
 * Settings, copies the callbacks into it, brings its texts up to date and passes it to launchBox.
 * A click there writes the parameter or atomic and then sets the button's own text, as nothing
 * here listens for later changes. The template tracks the open box and colour picker and deletes
 * both when it is destroyed.
 */
#include "style/Settings.h"

#include "modulation/DebugLog.h"
#include "processor/SafeXml.h"
#include "style/OwningCallOutBox.h"
#include "style/StartupFiles.h"
#include "style/UiColours.h"

// Indexed by the value of the vowelSet parameter, so the order must agree with saved states, and
// the count with the 7 and 6 used in cycleVowelSet() and showOptionStates().
const char* const Settings::vowelSetLabels[7] = {
    "Vowels: Classic", "Vowels: AEIOU", "Vowels: Full Spectrum", "Vowels: Mandarin",
    "Vowels: Turkish", "Vowels: Vietnamese", "Vowels: Taa",
};

const Settings::OptionButton Settings::optionButtons[8] = {
    { &Settings::vowelOrderButton, "vowelContrast", "Vowel Order: Contrast", "Vowel Order: Smooth" },
    { &Settings::reverbButton, "reverbBroken", "Reverb: Broken", "Reverb: Fixed" },
    { &Settings::zoomOutButton, "zoomOutRepeat", "Zoom Out: Repeat", "Zoom Out: Silence" },
    { &Settings::halfModeButton, "octaveMode12", "1/2 Mode: +1/+2 Oct", "1/2 Mode: L/R Pan" },
    { &Settings::octNegButton, "octNegFM", "Oct-: FM", "Oct-: AM" },
    { &Settings::phaseDelayButton, "phaseDelayFull", "Phase/Delay: Full", "Phase/Delay: Light" },
    { &Settings::magnetsButton, "outlineMagnets", "Magnets: Outline", "Magnets: Filled" },
    { &Settings::subButton, "subFullQuality", "Sub: Full", "Sub: Light" },
};

namespace
{
// The colours are plain globals that notify nobody, so a change shows only after a repaint; a
// top-level repaint covers its children.
void repaintEveryWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i))
            c->repaint();
}

// Null stands for a missing file, refused text or a root tag other than the parameter tree's type,
// which stops foreign XML before it replaces the state.
std::unique_ptr<juce::XmlElement> readDefaultStart(const juce::AudioProcessorValueTreeState& parameters)
{
    const auto file = getDefaultStartFile();
    if (!file.existsAsFile())
        return nullptr;
    auto xml = parseUserXmlFile(file);
    if (xml == nullptr || !xml->hasTagName(parameters.state.getType().toString()))
        return nullptr;
    return xml;
}
} // namespace

Settings::Settings(juce::AudioProcessorValueTreeState* p)
    : parameters(p),
      buttonsInLayoutOrder { &loadInitButton, &loadDefaultButton, &saveDefaultButton, &colourPaletteButton,
                             &stripTextButton, &backgroundButton, &magnetsButton, &voicesButton, &halfModeButton,
                             &octNegButton, &phaseDelayButton, &zoomOutButton, &subButton, &vowelSetButton,
                             &vowelOrderButton, &reverbButton }
{
    struct Initial
    {
        juce::TextButton* button;
        juce::String text;
        juce::uint32 textColour;
        std::function<void()> action;
    };
    // The option texts are starting values; showOptionStates() replaces them in a launched panel.
    // Rows with an empty action get their click handler from the optionButtons loop below.
    const Initial initial[] = {
        { &loadInitButton, "Load Init", 0xFFFF5252u, [this] { loadInit(); } },
        { &loadDefaultButton, "Load Default", 0xFF42A5F5u, [this] { loadDefaultState(); } },
        { &saveDefaultButton, "Save as Default", 0xFF00C853u, [this] { saveDefaultState(); } },
        { &colourPaletteButton, "Colour Palette", 0xFFFFFFFFu, [this] { if (onOpenColourPalette) onOpenColourPalette(); } },
        { &stripTextButton, stripTextColour == juce::Colour(0xFFFFFFFFu) ? "Strip Text: White" : "Strip Text: Black",
          0xFFFFFFFFu, [this] { toggleStripText(); } },
        { &backgroundButton, "Background Colour", 0xFFFFFFFFu, [this] { chooseBackgroundColour(); } },
        { &magnetsButton, "Magnets: Filled", 0xFFFFFFFFu, {} },
        { &voicesButton, "Voices: 64", 0xFFFFFFFFu, [this] { cycleVoiceCount(); } },
        { &halfModeButton, "1/2 Mode: L/R Pan", 0xFFFFFFFFu, {} },
        { &octNegButton, "Oct-: AM", 0xFFFFFFFFu, {} },
        { &phaseDelayButton, "Phase/Delay: Light", 0xFFFFFFFFu, {} },
        { &zoomOutButton, "Zoom Out: Repeat", 0xFFFFFFFFu, {} },
        { &subButton, "Sub: Full", 0xFFFFFFFFu, {} },
        { &vowelSetButton, "Vowels: Classic", 0xFFFFFFFFu, [this] { cycleVowelSet(); } },
        { &vowelOrderButton, "Vowel Order: Smooth", 0xFFFFFFFFu, {} },
        { &reverbButton, "Reverb: Fixed", 0xFFFFFFFFu, {} },
    };
    for (const auto& i : initial)
    {
        i.button->setButtonText(i.text);
        i.button->setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF0A0A1Eu));
        i.button->setColour(juce::TextButton::textColourOffId, juce::Colour(i.textColour));
        i.button->onClick = i.action;
    }
    // Each handler refers to the table row itself, which outlives the buttons because the table is
    // static.
    for (const auto& option : optionButtons)
        (this->*option.button).onClick = [this, &option] { toggleOption(option); };

    // Children in member order.
    for (auto* b : { &loadInitButton, &loadDefaultButton, &saveDefaultButton, &colourPaletteButton, &stripTextButton,
                     &backgroundButton, &vowelSetButton, &vowelOrderButton, &reverbButton, &zoomOutButton, &voicesButton,
                     &halfModeButton, &octNegButton, &phaseDelayButton, &magnetsButton, &subButton })
        addAndMakeVisible(b);
}

Settings::~Settings()
{
    // Whatever this template opened goes with it, so no pop-up or picker
    // outlives the editor that owns the template.
    closePopups();
}

// A SafePointer gives null once its component is gone, and deleting null does nothing, so repeated
// calls are harmless.
void Settings::closePopups()
{
    delete openPicker.getComponent();
    delete openPopup.getComponent();
}

Settings::PopupLauncher Settings::defaultPopupLauncher()
{
    return [](std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea) -> juce::Component*
    {
        return new OwningCallOutBox(std::move(content), screenArea, nullptr);
    };
}

// A null tree or an unknown id counts as off.
bool Settings::optionIsOn(const char* parameterId) const
{
    auto* raw = parameters != nullptr ? parameters->getRawParameterValue(parameterId) : nullptr;
    return raw != nullptr && raw->load() > 0.5f;
}

void Settings::showOptionStates()
{
    if (parameters == nullptr)
        return;
    for (const auto& option : optionButtons)
        if (parameters->getRawParameterValue(option.parameterId) != nullptr)
            (this->*option.button).setButtonText(optionIsOn(option.parameterId) ? option.onText : option.offText);
    if (auto* raw = parameters->getRawParameterValue("vowelSet"))
    {
        // A value outside 0 to 6 shows the first label instead of reading past the array: 6 gives
        // Taa, 9 gives Classic.
        const int index = (int) raw->load();
        vowelSetButton.setButtonText(vowelSetLabels[index >= 0 && index <= 6 ? index : 0]);
    }
}

// The panel shares nothing with the template by itself: a callback member added to the class must
// be copied here too, or it stays empty in the panel.
void Settings::launchPopup(juce::Component* anchor)
{
    auto panel = std::make_unique<Settings>(parameters);
    panel->origin = this;
    panel->showOptionStates();
    panel->voiceCount = voiceCount;
    panel->onVoicesChanged = onVoicesChanged;
    if (voiceCount != nullptr)
        panel->voicesButton.setButtonText("Voices: " + juce::String(voiceCount->load()));
    panel->onOpenColourPalette = onOpenColourPalette;
    panel->augmentDefaultState = augmentDefaultState;
    panel->getStateForDefault = getStateForDefault;
    panel->onLoadDefault = onLoadDefault;
    panel->onLoadInit = onLoadInit;
    panel->showColourPicker = showColourPicker;
    // An empty launcher keeps the panel from opening a panel of its own.
    panel->launchBox = nullptr;
    // The height is what resized() uses up: 16 buttons at 28 + 4 make 512, plus a margin of 6 at
    // top and bottom. One more button needs 32 more.
    panel->setSize(220, 524);

    // One pop-up at a time.
    delete openPopup.getComponent();
    const auto area = anchor != nullptr ? anchor->getScreenBounds() : juce::Rectangle<int>();
    // With no launcher the panel is simply destroyed when this method returns.
    if (launchBox)
        openPopup = launchBox(std::move(panel), area);
}

void Settings::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xF0141428u));
}

void Settings::resized()
{
    // The area shrinks from the top as buttons are placed, so their tops fall at 6, 38, 70 and so
    // on.
    auto area = getLocalBounds().reduced(6);
    for (auto* b : buttonsInLayoutOrder)
    {
        b->setBounds(area.removeFromTop(28));
        area.removeFromTop(4);
    }
}

void Settings::loadInit()
{
    if (onLoadInit)
        onLoadInit();
    loadInitStatus.show("Reset!", "Load Init", 800);
}

void Settings::toggleOption(const OptionButton& option)
{
    if (parameters == nullptr)
        return;
    auto* parameter = parameters->getParameter(option.parameterId);
    if (parameter == nullptr)
        return;
    // The parameter itself, not the processor's per-block copy: with no audio
    // running the copy never changes and the option could not be switched back.
    const bool on = optionIsOn(option.parameterId);
    parameter->setValueNotifyingHost(on ? 0.0f : 1.0f);
    (this->*option.button).setButtonText(on ? option.offText : option.onText);
}

// The global colour decides the direction, not the parameter: white turns black, anything else
// turns white. The colour must change before the repaint, or the windows would paint the old one.
void Settings::toggleStripText()
{
    const bool toBlack = stripTextColour == juce::Colour(0xFFFFFFFFu);
    stripTextColour = juce::Colour(toBlack ? 0xFF000000u : 0xFFFFFFFFu);
    stripTextButton.setButtonText(toBlack ? "Strip Text: Black" : "Strip Text: White");
    if (parameters != nullptr)
        if (auto* parameter = parameters->getParameter("stripTextBlack"))
            parameter->setValueNotifyingHost(toBlack ? 1.0f : 0.0f);
    repaintEveryWindow();
}

void Settings::chooseBackgroundColour()
{
    if (!showColourPicker)
        return;
    // The picker is the template's to dismiss: this panel may close first.
    juce::Component::SafePointer<Settings> owner(origin != nullptr ? origin.getComponent() : this);
    // The callback may run after this panel has closed, so it holds the guarded owner rather than
    // this, and ignores colours once the owner is gone.
    auto* picker = showColourPicker(backgroundButton.getScreenBounds(), backgroundColour, [owner](juce::Colour colour)
    {
        if (owner != nullptr)
            setBackgroundColour(colour);
    });
    // The owner is checked again because it may have gone while the picker opened. Deleting the
    // previous picker first leaves one per owner.
    if (owner != nullptr)
    {
        delete owner->openPicker.getComponent();
        owner->openPicker = picker;
    }
}

// Steps through 0 to 6 and wraps. A raw 6 gives 7 % 7 = 0; a raw -3 gives -2, then 5, so the label
// index stays in range.
void Settings::cycleVowelSet()
{
    if (parameters == nullptr)
        return;
    auto* raw = parameters->getRawParameterValue("vowelSet");
    auto* parameter = parameters->getParameter("vowelSet");
    if (raw == nullptr || parameter == nullptr)
        return;
    // A non-negative step, whatever value the parameter holds.
    const int index = (((int) raw->load() + 1) % 7 + 7) % 7;
    // The index is in the parameter's own units, while the setter expects 0 to 1.
    parameter->setValueNotifyingHost(parameters->getParameterRange("vowelSet").convertTo0to1((float) index));
    vowelSetButton.setButtonText(vowelSetLabels[index]);
}

void Settings::cycleVoiceCount()
{
    if (voiceCount == nullptr)
        return;
    const int n = voiceCount->load();
    // The loop stops short of the last step, so 64 matches nothing and keeps the preset 12, as
    // does a count outside the table: 24 gives 36, 64 gives 12, 20 gives 12.
    int next = voiceLimitSteps[0];
    for (int i = 0; i < 4; ++i)
        if (n == voiceLimitSteps[i])
            next = voiceLimitSteps[i + 1];
    // Stored before the callback, so onVoicesChanged can already read the new limit.
    voiceCount->store(next);
    voicesButton.setButtonText("Voices: " + juce::String(next));
    if (onVoicesChanged)
        onVoicesChanged();
}

// Looks only at direct children and takes the first with a matching id; the search is skipped when
// the log category is off.
void Settings::logDefaultStateValue(const juce::ValueTree& tree, const juce::String& parameterId, const char* head) const
{
    if (!DebugLog::wants("lfostate"))
        return;
    juce::String value = "NOT_FOUND";
    for (const auto& child : tree)
        if (child.getProperty("id").toString() == parameterId)
        {
            value = child.getProperty("value").toString();
            break;
        }
    DebugLog::getInstance().log("lfostate", juce::String(head) + " " + parameterId + "=" + value);
}

void Settings::logRawValues(const char* head) const
{
    if (!DebugLog::wants("lfostate") || parameters == nullptr)
        return;
    juce::String line(head);
    for (auto* id : { "lfo1Speed", "lfo1Depth", "lfo1Phase", "lfo1Exp" })
        if (auto* raw = parameters->getRawParameterValue(id))
            line << " " << id << "=" << juce::String(raw->load(), 4);
    DebugLog::getInstance().log("lfostate", line);
}

// Each failed check returns before any state changes and without a status text. When onLoadDefault
// is set, it alone applies the tree.
void Settings::loadDefaultState()
{
    if (parameters == nullptr)
        return;
    auto xml = readDefaultStart(*parameters);
    if (xml == nullptr)
        return;
    auto tree = juce::ValueTree::fromXml(*xml);
    if (!tree.isValid())
        return;
    for (auto* id : { "lfo1Speed", "lfo1Depth", "lfo1Phase", "lfo1Exp", "lfo1Waveform" })
        logDefaultStateValue(tree, id, "LOAD_FILE");
    if (onLoadDefault)
        onLoadDefault(tree);
    else
        parameters->replaceState(tree);
    logRawValues("LOAD_AFTER");
    loadDefaultStatus.show("Loaded!", "Load Default", 800);
}

void Settings::saveDefaultState()
{
    if (parameters == nullptr)
        return;
    // copyState() returns a copy, so additions made to it leave the live state alone.
    // augmentDefaultState edits the tree in place and must run before the XML is made, or its
    // additions would be missing from the file.
    auto tree = getStateForDefault ? getStateForDefault() : parameters->copyState();
    if (augmentDefaultState)
        augmentDefaultState(tree);
    for (auto* id : { "lfo1Speed", "lfo1Depth", "lfo1Phase", "lfo1Exp", "lfo1Waveform", "lfo2Speed", "lfo2Depth" })
        logDefaultStateValue(tree, id, "SAVE");
    logRawValues("SAVE_RAW");

    auto xml = tree.createXml();
    if (xml == nullptr)
        return;
    const auto file = getDefaultStartFile();
    // The folder may not exist at the first save, and writing does not depend on it having been
    // there.
    file.getParentDirectory().createDirectory();
    const bool written = xml->writeTo(file);
    saveDefaultStatus.show(written ? "Saved!" : "Failed!", "Save as Default", 800);
}
