// The Settings panel's callbacks, the save/load panel, the state trees the
// editor is handed, and "Load Init" from a rich session, driven through the
// real editor over a real processor.

#include "support/EditorFixture.h"
#include "support/StateSupport.h"

#include "style/StartupFiles.h"
#include "style/UiColours.h"
#include "widgets/DismissableColourSelector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using vesk::test::differenceBetween;
using vesk::test::fillRichState;
using vesk::test::EditorTest;
using vesk::test::MouseDriver;
using vesk::test::placeMagnet;
using vesk::test::rawParam;
using vesk::test::setParam;

namespace
{
// Runs on the editor the fixture opens. The helpers build a session full of state and reduce saved
// states to a form that can be compared, so "Load Init" can be measured against a new instance.
class EditorSettingsTest : public EditorTest
{
protected:
    // A session with something everywhere: the processor's rich state, a
    // sounding chord through the effects, modules shown in the editor, the
    // freeze engaged and the action switch on.
    void buildRichSession()
    {
        fillRichState(proc(), 4096);
        setParam(proc(), "reverbEnabled", 1.0f);
        setParam(proc(), "reverbMix", 0.8f);
        setParam(proc(), "delayEnabled", 1.0f);
        setParam(proc(), "delayMix", 0.7f);
        // Delay before reverb; the 2 is the number of letters.
        proc().effectsChain.setOrder("DR", 2);
        proc().lfos[1].phase = 0.4;
        // Plays the chord before the modules are spawned, so there are sounding notes and effect
        // tails for the load to clear.
        runBlocks(8, { 48, 55, 60 });

        editor->spawnChorus();
        editor->spawnDelay();
        editor->spawnLfo(0);
        editor->spawnActionFormula();
        editor->spawnStepSeq(3);
        editor->spawnSource();
        editor->spawnSource();
        editor->spawnSettingsButton();
        editor->spawnFreeze();
        // Chorus, delay, LFO, action formula, step sequencer, two sources and the settings button
        // make eight; the freeze adds no entry.
        ASSERT_EQ(editor->spawnOrder.count, 8);
        editor->actionButton.setToggleState(true, juce::dontSendNotification);
        // Set on the buffer itself, without going through the button's handler.
        proc().effectsChain.freeze.freezeBuffer.frozen.store(true);
        // Off the 0 that the load must bring back.
        editor->selectedMagnet = 5;
    }

    // The saved state without what "Load Init" keeps on purpose (the preset's
    // name and category) and the background recorder's running position.
    juce::ValueTree comparableState(VeskProcessor& p)
    {
        // Goes through the binary block a host would store, so the comparison covers what is
        // really saved.
        juce::MemoryBlock blob;
        p.getStateInformation(blob);
        auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
        auto tree = xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
        // The tree was rebuilt from the block, so taking properties out of it leaves the processor
        // untouched.
        for (auto* kept : { "presetName", "presetCategory", "freezeWritePos" })
            tree.removeProperty(kept, nullptr);
        return vesk::test::withoutEditorLayout(tree);
    }

    // The yardstick for "Load Init": a new processor with an editor opened on it, after eight
    // blocks without a note.
    juce::ValueTree freshInstanceState()
    {
        auto fresh = std::make_unique<VeskProcessor>();
        fresh->prepareToPlay(sampleRate, blockSize);
        auto freshEditor = std::make_unique<VeskEditor>(*fresh);
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < 8; ++b)
            fresh->processBlock(buffer, midi);
        // Read while the editor is still open, as in the session it is compared with; the editor
        // then goes before the processor it refers to.
        auto state = comparableState(*fresh);
        freshEditor.reset();
        return state;
    }
};
} // namespace

TEST_F(EditorSettingsTest, LoadInitFromARichSessionGivesAFreshInstancesStateAndSilence)
{
    buildRichSession();
    // Without sound here, the silence checked after the load would prove nothing.
    ASSERT_GT(runBlocks(2), 0.0f) << "the session is not silent to begin with";

    // The panel's callback is used here and loadInitState directly further down, so both ways in
    // are covered.
    editor->settingsPanel.onLoadInit();

    EXPECT_EQ(editor->spawnOrder.count, 0) << editor->spawnOrder.codes[0];
    EXPECT_EQ(editor->selectedMagnet, 0);
    EXPECT_FALSE(editor->actionButton.getToggleState());
    EXPECT_EQ(runBlocks(40), 0.0f) << "tails, notes and the frozen loop are gone";
    // An empty string means that no difference was found.
    EXPECT_EQ(differenceBetween(comparableState(proc()), freshInstanceState()), "");

    // A second run finds nothing left to do.
    const auto once = comparableState(proc());
    // Loading again over an initial state must change nothing.
    editor->loadInitState();
    runBlocks(8);
    EXPECT_EQ(differenceBetween(comparableState(proc()), once), "");
    EXPECT_EQ(editor->spawnOrder.count, 0);
}

TEST_F(EditorSettingsTest, LoadInitResetsTheEngineThroughTheAudioBlock)
{
    // Gives the synth a voice for the load to stop.
    runBlocks(4, { 60 });
    editor->loadInitState();

    // The voices stop at the top of the next block, which is silent, like
    // the blocks after a restore; processing is not left suspended.
    EXPECT_TRUE(proc().synth.hasPendingRequests());
    // The load leaves requests and a full mute count behind for the audio side. These checks must
    // come before runBlocks, which uses them up.
    EXPECT_EQ(proc().restoreMuteBlocks.load(), VeskProcessor::kRestoreMuteBlocks);
    EXPECT_FALSE(proc().isSuspended());
    EXPECT_EQ(runBlocks(1), 0.0f);
    // One block was enough to take the requests.
    EXPECT_FALSE(proc().synth.hasPendingRequests());
    for (int v = 0; v < proc().synth.getNumVoices(); ++v)
        EXPECT_FALSE(proc().synth.getVoice(v)->isVoiceActive()) << v;
}

TEST_F(EditorSettingsTest, NotesSoundAgainAfterLoadInitEndsAnEngagedFreeze)
{
    editor->freezeShown = 1;
    // The toggle is set without notification and the handler then called by hand, so the handler
    // runs once with the button already on.
    editor->freezeButton.setToggleState(true, juce::dontSendNotification);
    editor->freezeButton.onClick();
    ASSERT_TRUE(proc().effectsChain.freeze.freezeBuffer.frozen.load());

    editor->loadInitState();

    EXPECT_FALSE(proc().effectsChain.freeze.freezeBuffer.frozen.load());
    EXPECT_FALSE(editor->freezeButton.getToggleState());
    // Runs through the muted blocks that follow a load; otherwise the note below would be silent
    // for that reason alone.
    runBlocks(VeskProcessor::kRestoreMuteBlocks);
    setParam(proc(), "oscShape", 1.0f); // sine
    proc().wireVoiceOscillators(1);
    EXPECT_GT(runBlocks(20, { 60 }), 0.01f) << "a frozen buffer would discard the note";
}

// Shows devices 1 and 2 by hand and enters them in the order as '6' and '7', each with its index.
// After the load no device may be visible and no entry may be left.
TEST_F(EditorSettingsTest, LoadInitRemovesTheShownSourceDevicesFromTheHighestDown)
{
    editor->sourceDevices[1].setVisible(true);
    editor->sourceDevices[2].setVisible(true);
    editor->sourceCount = 2;
    auto& order = editor->spawnOrder;
    order.codes[0] = '6';
    order.indices[0] = 1;
    order.codes[1] = '7';
    order.indices[1] = 2;
    order.count = 2;

    editor->loadInitState();

    for (auto& device : editor->sourceDevices)
        EXPECT_FALSE(device.isVisible());
    EXPECT_EQ(editor->spawnOrder.count, 0);
}

TEST_F(EditorSettingsTest, RemovingTheActionFormulaTurnsTheVisibleActionToggleOff)
{
    setParam(proc(), "actionEnabled", 1.0f);
    editor->actionButton.setToggleState(true, juce::dontSendNotification);
    // The shown flag and the order entry are filled in by hand, so the removal finds the module
    // present.
    editor->actionShown = 1;
    editor->spawnOrder.codes[0] = 'A';
    editor->spawnOrder.count = 1;

    editor->despawnActionFormula();

    // Parameter and button are checked separately: the button was set without notification and
    // does not prove anything about the parameter.
    EXPECT_FLOAT_EQ(rawParam(proc(), "actionEnabled"), 0.0f);
    EXPECT_FALSE(editor->actionButton.getToggleState());
}

TEST_F(EditorSettingsTest, OnlyATreeWithTheParameterRootReachesTheEditor)
{
    struct Case
    {
        const char* root;
        bool applied;
    };
    // The root's name is matched without regard to case. The empty name stands for handing over an
    // invalid tree.
    const Case cases[] = { { "PARAMETERS", true }, { "Parameters", true }, { "PRESET", false }, { "", false } };
    using Entry = std::function<void(const juce::ValueTree&)>;
    // Three ways in for a state tree, which must all apply the same check.
    const Entry entries[] = { editor->settingsPanel.onLoadDefault, editor->presetBrowser.applyState,
                              editor->compactPresetBrowser.applyState };
    // Counts up over all runs, so each hands over a value of its own: 0.05, 0.10 and so on up to
    // 0.60 in the twelfth. A value left from an earlier run cannot pass.
    int step = 0;
    for (const auto& entry : entries)
    {
        ASSERT_TRUE(entry);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.root);
            // A rejected tree must leave this 0 and the mute count below as they are.
            setParam(proc(), "chorusAmt", 0.0f);
            proc().restoreMuteBlocks.store(0);
            auto state = proc().getFullState();
            // The copy in the loop variable still refers to the shared node, so setting its
            // property changes the state itself.
            for (auto child : state)
                if (child.getProperty("id").toString() == "chorusAmt")
                    child.setProperty("value", 0.05f * static_cast<float>(++step), nullptr);
            juce::ValueTree handed;
            if (juce::String(c.root).isNotEmpty())
            {
                // A tree's type is fixed when it is made, so the content is copied into a new one
                // with the wanted root.
                handed = juce::ValueTree(c.root);
                handed.copyPropertiesAndChildrenFrom(state, nullptr);
            }
            entry(handed);
            if (c.applied)
                EXPECT_NEAR(rawParam(proc(), "chorusAmt"), 0.05f * static_cast<float>(step), 1e-4f);
            else
            {
                EXPECT_FLOAT_EQ(rawParam(proc(), "chorusAmt"), 0.0f);
                EXPECT_EQ(proc().restoreMuteBlocks.load(), 0) << "nothing was restored";
            }
        }
    }
}

TEST_F(EditorSettingsTest, SaveAsDefaultStoresTheFullStateWithoutAbsentMagnets)
{
    // Magnet 2 is placed and magnet 3 is not, though both get the same force; saving must keep the
    // first and drop the second.
    placeMagnet(proc(), 2, 0.3f, 0.6f);
    setParam(proc(), "magForce2", -1.5f);
    setParam(proc(), "magForce3", -1.5f);
    router().addMapping(5, 10, 0.5f);
    editor->settingsPanel.saveDefaultState();

    auto xml = juce::parseXML(getDefaultStartFile());
    ASSERT_NE(xml, nullptr);
    const auto tree = juce::ValueTree::fromXml(*xml);
    // Looks a parameter up in the saved file. An id that is missing gives NaN, which equals
    // nothing and so fails the check.
    const auto saved = [&tree](const char* id) {
        for (const auto& child : tree)
            if (child.getProperty("id").toString() == id)
                return static_cast<float>(child.getProperty("value"));
        return std::nanf("");
    };
    EXPECT_FLOAT_EQ(saved("magForce2"), -1.5f);
    const auto* absent = proc().parameters.getParameter("magForce3");
    // The default is normalised while the file holds plain values, so it goes through the range
    // first.
    EXPECT_NEAR(saved("magForce3"), proc().parameters.getParameterRange("magForce3").convertFrom0to1(absent->getDefaultValue()),
                1e-5f)
        << "an absent magnet leaves no trace";
    // The attribute belongs to the mapping added above; its 10 is the second argument of
    // addMapping.
    EXPECT_TRUE(xml->hasAttribute("mod_10_0_src")) << "the full state, not the parameter tree's copy";
}

TEST_F(EditorSettingsTest, ThePaletteBrowserOpensCentredInTheEditor)
{
    editor->setSize(1000, 700);
    editor->settingsPanel.onOpenColourPalette();
    auto& browser = editor->paletteBrowser;
    EXPECT_TRUE(browser.isVisible());
    // Centred: (1000 - 400) / 2 = 300 and (700 - 350) / 2 = 175.
    EXPECT_EQ(browser.getBounds(), juce::Rectangle<int>(300, 175, 400, 350));
    EXPECT_EQ(browser.editor, editor.get());
    EXPECT_EQ(browser.getParentComponent(), editor.get());
}

TEST_F(EditorSettingsTest, BothHalvesOfTheSaveLoadPanelOpenThePresetBrowser)
{
    auto& panel = editor->saveLoadPanel;
    panel.setBounds(0, 0, 60, 60);
    // The panel is 60 high, so 10 falls in the upper half and 50 in the lower.
    for (float y : { 10.0f, 50.0f })
    {
        SCOPED_TRACE(y);
        // Hidden again for each half, so the second click cannot pass on the first one's result.
        editor->presetBrowser.setVisible(false);
        MouseDriver(panel).click({ 30.0f, y });
        EXPECT_TRUE(editor->presetBrowser.isVisible());
        EXPECT_EQ(editor->presetBrowser.processor, &proc());
    }
}

TEST_F(EditorSettingsTest, FewerVoicesStopTheVoicesBeyondTheNewLimit)
{
    std::vector<int> chord;
    // Twenty notes, 40 to 59, to occupy voices beyond the twelve that will be allowed.
    for (int n = 0; n < 20; ++n)
        chord.push_back(40 + n);
    runBlocks(2, chord);
    // Counts the sounding voices from the given index upwards.
    const auto activeFrom = [this](int first) {
        int n = 0;
        for (int v = first; v < proc().synth.getNumVoices(); ++v)
            n += proc().synth.getVoice(v)->isVoiceActive() ? 1 : 0;
        return n;
    };
    // The test needs a voice at index 12 or higher to be sounding before the limit drops.
    ASSERT_GT(activeFrom(12), 0);

    proc().voiceLimit.store(12);
    editor->settingsPanel.onVoicesChanged();
    // The voices are looked at after a block has run, since that is where the synth acts on the
    // change.
    runBlocks(1);
    EXPECT_EQ(activeFrom(12), 0);
    // Voices below the limit keep sounding: the change is not a general stop.
    EXPECT_GT(activeFrom(0), 0);
}

TEST_F(EditorSettingsTest, SettingsCallbacksOutlivingTheEditorTouchNothing)
{
    // The panel a box would hold, kept by the test beyond the editor.
    std::unique_ptr<juce::Component> held;
    // Closes the fixture's editor, so the one built below is alone on the processor.
    editor.reset();
    static_assert(alignof(VeskEditor) <= alignof(std::max_align_t), "storage alignment");
    // The editor is built inside a buffer the test owns, so its memory can still be examined after
    // it is destroyed.
    std::vector<unsigned char> storage(sizeof(VeskEditor));
    auto* doomed = new (storage.data()) VeskEditor(proc());
    // Takes over the panel in place of a real popup box, which is how it comes to outlive the
    // editor.
    doomed->settingsPanel.launchBox = [&held](std::unique_ptr<juce::Component> content, juce::Rectangle<int>) -> juce::Component* {
        held = std::move(content);
        return nullptr;
    };
    doomed->settingsPanel.launchPopup(&doomed->settingsButton);
    // Placement new calls for an explicit destructor call; the buffer itself stays allocated.
    doomed->~VeskEditor();
    // Fills the dead editor's memory with one known byte, so a later write into it shows up as a
    // different value.
    std::memset(storage.data(), 0x5A, storage.size());

    auto* panel = dynamic_cast<Settings*>(held.get());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->onLoadInit && panel->onOpenColourPalette && panel->onVoicesChanged);
    // From here on each callback runs with its editor gone and has to notice that by itself.
    panel->onLoadInit();
    panel->onOpenColourPalette();
    panel->onVoicesChanged();
    juce::ValueTree tree("PARAMETERS");
    panel->augmentDefaultState(tree);
    panel->onLoadDefault(tree);
    // With no editor to ask, the panel gets an invalid tree.
    EXPECT_FALSE(panel->getStateForDefault().isValid());

    size_t touched = 0;
    for (auto b : storage)
        touched += b != 0x5A ? 1 : 0;
    EXPECT_EQ(touched, 0u);
    // Locals are destroyed in reverse order, so without this the buffer would go before the panel.
    held.reset();
}

TEST_F(EditorSettingsTest, SetOpensASettingsPanelThatCarriesTheEditorsCallbacks)
{
    std::unique_ptr<juce::Component> content;
    juce::Rectangle<int> area;
    auto* holder = new juce::Component();
    // Catches the panel and the place it should point at, so no window has to open.
    editor->settingsPanel.launchBox = [&](std::unique_ptr<juce::Component> c, juce::Rectangle<int> a) -> juce::Component* {
        content = std::move(c);
        area = a;
        return holder;
    };
    editor->setButton.setBounds(10, 10, 50, 20);
    editor->setButton.onClick();

    auto* panel = dynamic_cast<Settings*>(content.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(area, editor->setButton.getScreenBounds());
    // The panel holds a pointer to the processor's own limit, not a copy of it.
    EXPECT_EQ(panel->voiceCount, &proc().voiceLimit);

    // "Load Init" on the opened panel resets the instrument through the editor.
    editor->spawnChorus();
    setParam(proc(), "chorusAmt", 0.9f);
    panel->loadInitButton.onClick();
    EXPECT_EQ(editor->spawnOrder.count, 0);
    const auto* chorus = proc().parameters.getParameter("chorusAmt");
    // Both values are normalised, so they compare without going through the range.
    EXPECT_FLOAT_EQ(chorus->getValue(), chorus->getDefaultValue());
    EXPECT_EQ(panel->loadInitButton.getButtonText(), "Reset!");
}

TEST_F(EditorSettingsTest, ALoadFromThePresetBrowserBringsTheCompactBrowserToThatPreset)
{
    // A second processor writes the preset, so the value found later must have come from the file.
    auto source = std::make_unique<VeskProcessor>();
    setParam(*source, "chorusAmt", 0.6f);
    source->setPresetIdentity({ "Warm", "Pad" });
    const auto blob = vesk::test::saveBlob(*source);
    auto folder = getPresetsFolder();
    folder.createDirectory();
    ASSERT_TRUE(folder.getChildFile("Warm.veskpreset").replaceWithData(blob.getData(), blob.getSize()));

    auto& browser = editor->presetBrowser;
    // Opened after the file is written, so that the list contains it.
    browser.open(proc(), *editor);
    // Loading row 0 below needs exactly this one preset in the list.
    ASSERT_EQ(browser.visibleRows.size(), 1u);
    browser.loadPresetFile(0);

    EXPECT_FLOAT_EQ(rawParam(proc(), "chorusAmt"), 0.6f);
    EXPECT_EQ(editor->compactPresetBrowser.categoryButton.getButtonText(), "Pad");
    EXPECT_EQ(editor->compactPresetBrowser.presetButton.getButtonText(), "Warm");
}

TEST_F(EditorSettingsTest, TheBackgroundColourButtonRecoloursTheEditorAndTheNextStartKeepsIt)
{
    // The background colour is global. The destructor puts it back even when an assertion leaves
    // the test early, so later tests are not affected.
    struct RestoreBackground
    {
        ~RestoreBackground() { backgroundColour = juce::Colour(0xFF1A1A2Eu); }
    } restore;
    // Records the pickers that are opened, with their parent and area.
    vesk::test::PickerCapture pickers;
    std::unique_ptr<juce::Component> content;
    editor->settingsPanel.launchBox = [&content](std::unique_ptr<juce::Component> c, juce::Rectangle<int>) -> juce::Component* {
        content = std::move(c);
        return nullptr;
    };
    editor->setButton.onClick();
    auto* panel = dynamic_cast<Settings*>(content.get());
    ASSERT_NE(panel, nullptr);
    // Gives the panel a size and place, on which the button's screen bounds checked below depend.
    panel->setBounds(30, 40, 220, 524);

    panel->backgroundButton.onClick();
    ASSERT_EQ(pickers.opened.size(), 1u) << "the button opens the colour picker";
    auto* selector = pickers.last<DismissableColourSelector>();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(pickers.opened.back().parent, nullptr) << "on the desktop";
    EXPECT_EQ(pickers.opened.back().area, panel->backgroundButton.getScreenBounds());
    EXPECT_EQ(selector->getCurrentColour().getARGB(), 0xFF1A1A2Eu) << "starts from the background";

    selector->setCurrentColour(juce::Colour(0xFF336699u), juce::sendNotification);
    // The selector announces a change by an asynchronous message; this delivers it now, without a
    // running message loop.
    selector->dispatchPendingMessages();
    EXPECT_EQ(backgroundColour.getARGB(), 0xFF336699u);
    // The file holds the colour as eight hexadecimal digits, alpha first.
    EXPECT_EQ(getBackgroundColourFile().loadFileAsString(), "ff336699");
    juce::Image painted(juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g(painted);
        editor->paint(g);
    }
    EXPECT_TRUE(vesk::test::pixelNear(painted, 10, 10, juce::Colour(0xFF336699u), 2));

    // The next start of the program reads it back.
    backgroundColour = juce::Colour(0xFF1A1A2Eu);
    // Constructing a processor is what loads the stored colour.
    auto next = std::make_unique<VeskProcessor>();
    EXPECT_EQ(backgroundColour.getARGB(), 0xFF336699u);
}

TEST_F(EditorSettingsTest, TheCompactBrowserFollowsWhatThePresetBrowserSavesAndDeletes)
{
    auto& browser = editor->presetBrowser;
    auto& compact = editor->compactPresetBrowser;
    // Names in the order the compact browser offers them, found through its visible indices.
    const auto listed = [&compact] {
        juce::StringArray names;
        for (int i : compact.visibleEntries)
            names.add(compact.entries[(size_t) i].name);
        return names.joinIntoString(",");
    };
    const auto save = [&browser](const char* name, const char* category) {
        browser.nameField.setText(name, juce::dontSendNotification);
        // Combo box ids start at 1, since 0 means that nothing is selected; hence the added 1.
        browser.categoryBox.setSelectedId(presetCategoryIndex(category) + 1, juce::dontSendNotification);
        browser.savePreset();
    };
    browser.open(proc(), *editor);

    save("Warm", "Pad");
    EXPECT_EQ(listed(), "Warm");
    EXPECT_EQ(compact.categoryButton.getButtonText(), "Pad");
    EXPECT_EQ(compact.presetButton.getButtonText(), "Warm");

    save("Airy", "Pad");
    // The list is sorted by name: "Airy" comes first although it was saved last.
    EXPECT_EQ(listed(), "Airy,Warm");
    EXPECT_EQ(compact.presetButton.getButtonText(), "Airy") << "the header shows the preset just saved";
    compact.presetNextButton.onClick();
    EXPECT_EQ(compact.presetButton.getButtonText(), "Warm") << "and goes on from it";

    // Refreshes the rows, so that row 1 below is "Warm".
    browser.filterPresets();
    ASSERT_EQ(browser.visibleRows.size(), 2u);
    browser.presetList.selectRow(1); // "Warm"
    browser.deletePreset();
    EXPECT_EQ(listed(), "Airy") << "a deleted preset is no longer offered";
    // The deleted preset was the one shown; the next step lands on the one that is left.
    compact.presetNextButton.onClick();
    EXPECT_EQ(compact.presetButton.getButtonText(), "Airy");
}
