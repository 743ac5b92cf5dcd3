// The Settings pop-up over a real parameter tree: texts, actions and layout,
// the cycles, the start-up default buttons, and nothing left open or
// callable once the template is gone.

#include "processor/VeskProcessor.h"
#include "style/Settings.h"
#include "style/StartupFiles.h"
#include "style/UiColours.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"
#include "support/Waiting.h"

using namespace vesk::test;

namespace
{
// Stands in for the call-out box: owns the panel it is given.
struct PopupHolder : juce::Component
{
    // Deleting the holder deletes the panel with it, so a pointer to the holder is enough to see
    // whether the panel is still alive.
    std::unique_ptr<juce::Component> content;
};

// Works with two kinds of Settings object: the template made in SetUp, and the panel that
// launching creates from it. Callbacks and the voice pointer are set on the template, while most
// clicks go to the panel.
class SettingsTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makeProcessor();
        // Settings keeps working on the processor's parameter tree, so the processor has to exist
        // first.
        settings = std::make_unique<Settings>(&processor->parameters);
        // Replaces the real call-out box, so no window is needed. The raw pointer returned passes
        // the holder to the template, which deletes it on the next launch or on its own
        // destruction.
        settings->launchBox = [this](std::unique_ptr<juce::Component> content, juce::Rectangle<int> area) -> juce::Component*
        {
            auto* holder = new PopupHolder();
            holder->content = std::move(content);
            popupArea = area;
            return holder;
        };
        // Keeps the callback instead of showing a picker, so a test can play the user's choice at
        // any moment, even after the template is gone.
        settings->showColourPicker = [this](juce::Rectangle<int> area, juce::Colour initial,
                                            std::function<void(juce::Colour)> onColour) -> juce::Component*
        {
            pickerArea = area;
            pickerStart = initial;
            pickerCallback = std::move(onColour);
            return new juce::Component();
        };
    }

    void TearDown() override
    {
        // The template goes while the parameter tree it was built on still exists. The two colours
        // below are globals that outlast a test, so they are put back to the values other tests
        // start from.
        settings.reset();
        stripTextColour = juce::Colour(0xFFFFFFFFu);
        backgroundColour = juce::Colour(0xFF1A1A2Eu);
        ProcessorTest::TearDown();
    }

    // The returned panel belongs to the open popup. The reference ends with the next launch or
    // with the reset of the template.
    Settings& launch()
    {
        settings->launchPopup(&anchor);
        auto* holder = dynamic_cast<PopupHolder*>(settings->getOpenPopup());
        EXPECT_NE(holder, nullptr);
        auto* panel = dynamic_cast<Settings*>(holder->content.get());
        EXPECT_NE(panel, nullptr);
        return *panel;
    }

    // Lists the buttons from top to bottom. The index serves as the row number in the layout check
    // and must match the order of the expected texts.
    static std::vector<juce::TextButton*> layoutOrder(Settings& s)
    {
        return { &s.loadInitButton, &s.loadDefaultButton, &s.saveDefaultButton, &s.colourPaletteButton,
                 &s.stripTextButton, &s.backgroundButton, &s.magnetsButton, &s.voicesButton, &s.halfModeButton,
                 &s.octNegButton, &s.phaseDelayButton, &s.zoomOutButton, &s.subButton, &s.vowelSetButton,
                 &s.vowelOrderButton, &s.reverbButton };
    }

    std::unique_ptr<Settings> settings;
    juce::Component anchor;
    juce::Rectangle<int> popupArea, pickerArea;
    juce::Colour pickerStart;
    std::function<void(juce::Colour)> pickerCallback;
};
} // namespace

TEST_F(SettingsTest, ButtonsTextsColoursAndLayout)
{
    const char* texts[] = { "Load Init", "Load Default", "Save as Default", "Colour Palette", "Strip Text: White",
                            "Background Colour", "Magnets: Filled", "Voices: 64", "1/2 Mode: L/R Pan", "Oct-: AM",
                            "Phase/Delay: Light", "Zoom Out: Repeat", "Sub: Full", "Vowels: Classic",
                            "Vowel Order: Smooth", "Reverb: Fixed" };
    const juce::uint32 colours[] = { 0xFFFF5252u, 0xFF42A5F5u, 0xFF00C853u };
    // Sixteen rows of 32 pixels between margins of 6 make 6 + 512 + 6 = 524, and a width of 220
    // leaves 208 for a button.
    settings->setSize(220, 524);
    auto buttons = layoutOrder(*settings);
    // Compares the number of children with the length of the list, so a button added to the panel
    // but not listed here is noticed.
    ASSERT_EQ(settings->getNumChildComponents(), 16);
    for (int k = 0; k < 16; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(buttons[(size_t) k]->getButtonText(), texts[k]);
        // Only the first three buttons have a text colour of their own; the others are white.
        EXPECT_EQ(buttons[(size_t) k]->findColour(juce::TextButton::textColourOffId).getARGB(), k < 3 ? colours[k] : 0xFFFFFFFFu);
        EXPECT_EQ(buttons[(size_t) k]->findColour(juce::TextButton::buttonColourId).getARGB(), 0xFF0A0A1Eu);
        // Row 3 starts at 6 + 96 = 102 and ends at 130, which leaves a gap of 4 before row 4 at
        // 134.
        EXPECT_EQ(buttons[(size_t) k]->getBounds(), juce::Rectangle<int>(6, 6 + 32 * k, 208, 28));
        EXPECT_TRUE(buttons[(size_t) k]->isVisible());
    }
    // Neither white nor black: a colour other than white must read as Black. The label is taken
    // from the global when a Settings object is built, so a second one is made.
    stripTextColour = juce::Colour(0xFF123456u);
    Settings other(&processor->parameters);
    EXPECT_EQ(other.stripTextButton.getButtonText(), "Strip Text: Black");
}

// The template was built in SetUp, before these values changed. The panel can show them only by
// reading the parameters when it is opened.
TEST_F(SettingsTest, AnOpenedPanelShowsTheCurrentStates)
{
    setParam(*processor, "octNegFM", 1.0f);
    setParam(*processor, "zoomOutRepeat", 0.0f);
    setParam(*processor, "vowelSet", 3.0f);
    processor->voiceLimit.store(24);
    // Set on the template, this pointer has to reach the panel for its label to show 24.
    settings->voiceCount = &processor->voiceLimit;
    anchor.setBounds(10, 20, 30, 40);
    auto& panel = launch();
    EXPECT_EQ(panel.getWidth(), 220);
    EXPECT_EQ(panel.getHeight(), 524);
    EXPECT_EQ(popupArea, anchor.getScreenBounds());
    EXPECT_EQ(panel.octNegButton.getButtonText(), "Oct-: FM");
    EXPECT_EQ(panel.zoomOutButton.getButtonText(), "Zoom Out: Silence");
    EXPECT_EQ(panel.vowelSetButton.getButtonText(), "Vowels: Mandarin");
    EXPECT_EQ(panel.voicesButton.getButtonText(), "Voices: 24");
    // The option defaults as a fresh processor holds them.
    EXPECT_EQ(panel.vowelOrderButton.getButtonText(), rawParam(*processor, "vowelContrast") > 0.5f ? "Vowel Order: Contrast" : "Vowel Order: Smooth");
    EXPECT_EQ(panel.subButton.getButtonText(), rawParam(*processor, "subFullQuality") > 0.5f ? "Sub: Full" : "Sub: Light");
    // The template's texts never change.
    EXPECT_EQ(settings->octNegButton.getButtonText(), "Oct-: AM");
}

// The button is a pointer to member, so one case can be applied to whichever panel the test opens.
// The on text belongs to parameter value 1 and the off text to 0.
struct OptionCase
{
    const char* id;
    juce::TextButton Settings::*button;
    const char* onText;
    const char* offText;
};

class SettingsOptionTest : public SettingsTest, public ::testing::WithParamInterface<OptionCase>
{
};

TEST_P(SettingsOptionTest, EachClickSwitchesTheParameterEvenWithNoAudioRunning)
{
    const auto c = GetParam();
    // Starting from 0 makes the test independent of the option's default, which is on for some of
    // the cases.
    setParam(*processor, c.id, 0.0f);
    auto& panel = launch();
    auto& button = panel.*(c.button);
    EXPECT_EQ(button.getButtonText(), c.offText);
    button.onClick();
    // No block is rendered between the click and this read, so the click itself has to bring the
    // raw value up to date.
    EXPECT_FLOAT_EQ(rawParam(*processor, c.id), 1.0f);
    EXPECT_EQ(button.getButtonText(), c.onText);
    button.onClick();
    EXPECT_FLOAT_EQ(rawParam(*processor, c.id), 0.0f);
    EXPECT_EQ(button.getButtonText(), c.offText);
}

INSTANTIATE_TEST_SUITE_P(
    Options, SettingsOptionTest,
    ::testing::Values(OptionCase { "vowelContrast", &Settings::vowelOrderButton, "Vowel Order: Contrast", "Vowel Order: Smooth" },
                      OptionCase { "reverbBroken", &Settings::reverbButton, "Reverb: Broken", "Reverb: Fixed" },
                      OptionCase { "zoomOutRepeat", &Settings::zoomOutButton, "Zoom Out: Repeat", "Zoom Out: Silence" },
                      OptionCase { "octaveMode12", &Settings::halfModeButton, "1/2 Mode: +1/+2 Oct", "1/2 Mode: L/R Pan" },
                      OptionCase { "octNegFM", &Settings::octNegButton, "Oct-: FM", "Oct-: AM" },
                      OptionCase { "phaseDelayFull", &Settings::phaseDelayButton, "Phase/Delay: Full", "Phase/Delay: Light" },
                      OptionCase { "outlineMagnets", &Settings::magnetsButton, "Magnets: Outline", "Magnets: Filled" },
                      OptionCase { "subFullQuality", &Settings::subButton, "Sub: Full", "Sub: Light" }));

TEST_F(SettingsTest, TheVowelSetCyclesThroughItsSevenLabels)
{
    // Index 5 is the last but one of 0 to 6, so three clicks cover the last label, the wrap to 0
    // and the first step after it.
    setParam(*processor, "vowelSet", 5.0f);
    auto& panel = launch();
    panel.vowelSetButton.onClick();
    EXPECT_EQ(panel.vowelSetButton.getButtonText(), "Vowels: Taa");
    // getValue is normalised to 0 to 1: index 6 of 6 reads 1.0, and index 1 below reads 1/6.
    // rawParam gives the plain index instead.
    EXPECT_FLOAT_EQ(processor->parameters.getParameter("vowelSet")->getValue(), 1.0f);
    panel.vowelSetButton.onClick();
    EXPECT_EQ(panel.vowelSetButton.getButtonText(), "Vowels: Classic");
    EXPECT_FLOAT_EQ(rawParam(*processor, "vowelSet"), 0.0f);
    panel.vowelSetButton.onClick();
    EXPECT_EQ(panel.vowelSetButton.getButtonText(), "Vowels: AEIOU");
    EXPECT_NEAR(processor->parameters.getParameter("vowelSet")->getValue(), 1.0f / 6.0f, 1e-6f);
}

TEST_F(SettingsTest, TheVoiceCountCyclesAndReports)
{
    int reports = 0;
    settings->voiceCount = &processor->voiceLimit;
    settings->onVoicesChanged = [&reports] { ++reports; };
    auto& panel = launch();
    // Six clicks go through the whole cycle and past its end, where 64 wraps to 12.
    const int expected[] = { 12, 24, 36, 48, 64, 12 };
    for (int e : expected)
    {
        panel.voicesButton.onClick();
        EXPECT_EQ(processor->voiceLimit.load(), e);
        EXPECT_EQ(panel.voicesButton.getButtonText(), "Voices: " + juce::String(e));
    }
    EXPECT_EQ(reports, 6);
    // 16 is not one of the cycle's values. A click then starts again at 12 and does not look for
    // the next larger value, 24.
    processor->voiceLimit.store(16);
    panel.voicesButton.onClick();
    EXPECT_EQ(processor->voiceLimit.load(), 12);

    Settings bare(&processor->parameters); // no pointer: nothing
    bare.voicesButton.onClick();
    EXPECT_EQ(bare.voicesButton.getButtonText(), "Voices: 64");
}

// The global colour, the button text and the parameter have to change together: black goes with 1,
// white with 0.
TEST_F(SettingsTest, StripTextFlipsTheColourAndItsParameter)
{
    auto& panel = launch();
    panel.stripTextButton.onClick();
    EXPECT_EQ(stripTextColour.getARGB(), 0xFF000000u);
    EXPECT_EQ(panel.stripTextButton.getButtonText(), "Strip Text: Black");
    EXPECT_FLOAT_EQ(rawParam(*processor, "stripTextBlack"), 1.0f);
    panel.stripTextButton.onClick();
    EXPECT_EQ(stripTextColour.getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(panel.stripTextButton.getButtonText(), "Strip Text: White");
    EXPECT_FLOAT_EQ(rawParam(*processor, "stripTextBlack"), 0.0f);
}

TEST_F(SettingsTest, StateButtonsCallTheirCallbacksAndShowTheirStatus)
{
    int inits = 0, palettes = 0;
    settings->onLoadInit = [&inits] { ++inits; };
    settings->onOpenColourPalette = [&palettes] { ++palettes; };
    auto& panel = launch();
    panel.loadInitButton.onClick();
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(panel.loadInitButton.getButtonText(), "Reset!");
    panel.colourPaletteButton.onClick();
    EXPECT_EQ(palettes, 1);

    // Without callbacks the clicks must do no harm, and the reset button still shows its status.
    Settings bare(&processor->parameters);
    bare.loadInitButton.onClick();
    EXPECT_EQ(bare.loadInitButton.getButtonText(), "Reset!");
    bare.colourPaletteButton.onClick();
}

TEST_F(SettingsTest, SaveAsDefaultStoresTheStateAndReportsTheWrite)
{
    setParam(*processor, "chorusAmt", 0.4f);
    // Without editor callbacks: a copy of the parameter tree.
    settings->saveDefaultState();
    EXPECT_EQ(settings->saveDefaultButton.getButtonText(), "Saved!");
    auto xml = juce::parseXML(getDefaultStartFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("PARAMETERS"));
    // An empty string means that the two trees do not differ.
    EXPECT_EQ(differenceBetween(juce::ValueTree::fromXml(*xml), processor->parameters.copyState()), "");

    // With them: the full state without the entries of absent magnets.
    placeMagnet(*processor, 1, 0.3f, 0.6f);
    // Changes only the name and keeps the category, so the saved file can be recognised by its
    // presetName.
    processor->setPresetIdentity({ "Mine", processor->getPresetIdentity().category });
    // The first callback supplies the tree to save and the second edits it before it is written.
    // The expected tree below is built in the same two steps.
    settings->getStateForDefault = [this] { return processor->getFullState(); };
    settings->augmentDefaultState = [this](juce::ValueTree& tree) { processor->clearAbsentMagnets(tree); };
    auto& panel = launch();
    panel.saveDefaultButton.onClick();
    xml = juce::parseXML(getDefaultStartFile());
    ASSERT_NE(xml, nullptr);
    auto expected = processor->getFullState();
    processor->clearAbsentMagnets(expected);
    EXPECT_EQ(differenceBetween(juce::ValueTree::fromXml(*xml), expected), "");
    EXPECT_EQ(xml->getStringAttribute("presetName"), "Mine");

    // A write that fails says so.
    getDefaultStartFile().deleteFile();
    // Creating a file below the default file's path turns that path into a folder, so writing the
    // default there must fail. The file had to be deleted first to free the name.
    getDefaultStartFile().getChildFile("inside").create();
    // A new object starts with the normal button text, so "Failed!" can come only from this save.
    Settings fresh(&processor->parameters);
    fresh.saveDefaultState();
    EXPECT_EQ(fresh.saveDefaultButton.getButtonText(), "Failed!");
}

TEST_F(SettingsTest, LoadDefaultAppliesOnlyAStateRoot)
{
    juce::StringArray applied;
    // Records the root type of each tree that gets through and applies it, so both the filter and
    // the restored values can be checked.
    settings->onLoadDefault = [&](const juce::ValueTree& tree)
    {
        applied.add(tree.getType().toString());
        processor->restoreFullState(tree);
    };
    auto& panel = launch();
    panel.loadDefaultButton.onClick(); // no file
    EXPECT_EQ(panel.loadDefaultButton.getButtonText(), "Load Default");

    auto source = makeProcessor();
    setParam(*source, "chorusAmt", 0.6f);
    auto xml = source->getFullState().createXml();
    getVeskFolder().createDirectory();
    // The same state is written under two root names. The foreign one must be refused, while the
    // lower-case one must pass, so the root name is matched without regard to case.
    for (auto* tag : { "FOREIGN", "parameters" })
    {
        xml->setTagName(tag);
        ASSERT_TRUE(xml->writeTo(getDefaultStartFile()));
        panel.loadDefaultButton.onClick();
    }
    // A binary state is not the text form this file holds.
    juce::MemoryBlock blob = saveBlob(*source);
    getDefaultStartFile().replaceWithData(blob.getData(), blob.getSize());
    panel.loadDefaultButton.onClick();

    // One entry after three clicks on an existing file: the foreign root and the binary data never
    // reached the callback.
    EXPECT_EQ(applied, juce::StringArray({ "parameters" }));
    EXPECT_NEAR(rawParam(*processor, "chorusAmt"), 0.6f, 1e-6f);
    // This text dates from the one successful load. The refused binary file after it left the
    // status alone.
    EXPECT_EQ(panel.loadDefaultButton.getButtonText(), "Loaded!");
    // The restored tree had a lower-case root, but the live tree must keep its own type name.
    EXPECT_EQ(processor->parameters.state.getType().toString(), "PARAMETERS");
}

TEST_F(SettingsTest, TheBackgroundPickerStartsFromTheBackgroundAndStoresEveryChoice)
{
    auto& panel = launch();
    panel.backgroundButton.onClick();
    EXPECT_EQ(pickerStart, backgroundColour);
    EXPECT_EQ(pickerArea, panel.backgroundButton.getScreenBounds());
    // Calling an empty std::function throws, so the test stops here if no picker was opened.
    ASSERT_TRUE(pickerCallback);
    // Plays a choice in the picker. It must set the global colour at once and write it to the file
    // as eight lower-case hex digits, alpha first.
    pickerCallback(juce::Colour(0xFF42A5F5u));
    EXPECT_EQ(backgroundColour.getARGB(), 0xFF42A5F5u);
    EXPECT_EQ(getBackgroundColourFile().loadFileAsString(), "ff42a5f5");
    // A choice does not close the picker, so the user can go on trying colours.
    EXPECT_NE(settings->getOpenPicker(), nullptr);
}

TEST_F(SettingsTest, NothingOpenedOutlivesTheTemplate)
{
    int inits = 0;
    settings->onLoadInit = [&inits] { ++inits; };
    auto& panel = launch();
    panel.backgroundButton.onClick();
    // A SafePointer turns null when its component is deleted, so the checks below prove deletion
    // and not just a cleared member.
    juce::Component::SafePointer<juce::Component> popup(settings->getOpenPopup()), picker(settings->getOpenPicker());
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(picker, nullptr);

    // A second opening replaces the first panel.
    launch();
    EXPECT_EQ(popup, nullptr);
    // Follows the second popup, so that the reset below is checked against a popup that is still
    // open.
    popup = settings->getOpenPopup();

    settings.reset();
    EXPECT_EQ(popup, nullptr);
    EXPECT_EQ(picker, nullptr);
    // A colour the picker reports late changes nothing.
    pickerCallback(juce::Colour(0xFF00FF00u));
    // The callback held by the fixture outlives the template, so it has to notice by itself that
    // its owner is gone. Neither the global nor the file may change.
    EXPECT_EQ(backgroundColour.getARGB(), 0xFF1A1A2Eu);
    EXPECT_FALSE(getBackgroundColourFile().exists());
    EXPECT_EQ(inits, 0);
}

TEST_F(SettingsTest, StatusTextsLastTheirMomentAndOnlyWhileThePanelLives)
{
    auto& panel = launch();
    panel.loadInitButton.onClick();
    panel.saveDefaultButton.onClick();
    EXPECT_EQ(panel.loadInitButton.getButtonText(), "Reset!");
    // The moments are timers: their lengths are checked, not waited for.
    EXPECT_EQ(panel.loadInitStatus.pendingMilliseconds(), 800);
    EXPECT_EQ(panel.saveDefaultStatus.pendingMilliseconds(), 800);
    // Ends the status by hand, which must bring back the normal text just as the timer would.
    panel.loadInitStatus.endNow();
    panel.saveDefaultStatus.endNow();
    EXPECT_EQ(panel.loadInitButton.getButtonText(), "Load Init");
    EXPECT_EQ(panel.saveDefaultButton.getButtonText(), "Save as Default");

    // Closed within the moment: nothing pending touches it.
    launch().loadInitButton.onClick();
    // Opening another panel deletes the one whose status timer is still running. The wait of 801
    // ms passes the 800 ms status, so a timer left behind would have fired on a deleted panel.
    launch();
    EXPECT_TRUE(vesk::test::waitForTimerInterval(801)) << "past the moment the status would have ended";
}
