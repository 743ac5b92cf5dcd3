// The preset files and the floating preset panel, driven through its own
// controls with the overwrite question answered by the test.

#include "bench/patches/ReferencePatches.h"
#include "processor/VeskProcessor.h"
#include "style/PresetBrowser.h"
#include "support/RenderSupport.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"
#include "support/Waiting.h"

using namespace vesk::test;

namespace
{
// Fixture that wires a fresh panel to a fresh processor and replaces its three callbacks with
// counting or recording ones. The panel isn't opened here: a test first lays down the files it
// needs, because the first open is what lists the folder, and then calls open itself.
class PresetBrowserTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makeProcessor();
        editorStandIn.setSize(1200, 800);
        browser = std::make_unique<PresetBrowser>();
        // Counts each state the panel hands over, then really restores it, so a test can tell a
        // refused file (count unchanged) from an applied one and still check the processor's
        // values.
        browser->applyState = [this](const juce::ValueTree& tree)
        {
            ++applied;
            processor->restoreFullState(tree);
        };
        browser->onPresetLoaded = [this] { ++synced; };
        browser->askOverwrite = [this](const juce::String& title, const juce::String& message, juce::Component*,
                                       std::function<void(bool)> answer)
        {
            // Title and message are joined with "|" so one string compare covers both. The answer
            // is given before the call returns, so a test can check the result of an overwrite
            // straight after save().
            questions.add(title + "|" + message);
            answer(overwriteAnswer);
        };
    }

    void TearDown() override
    {
        // The panel goes first, while the processor it may have been opened on and the fixture
        // members its callbacks capture still exist.
        browser.reset();
        ProcessorTest::TearDown();
    }

    // Fills the two fields without notifications and calls the button's handler directly, so the
    // whole save runs inside this call without a message loop. Category ids are one above the
    // filter index: id 1 is "Bass", filter 0, and id 2 is "Lead", filter 1.
    void save(const juce::String& typed, int categoryId = 1)
    {
        browser->nameField.setText(typed, juce::dontSendNotification);
        browser->categoryBox.setSelectedId(categoryId, juce::dontSendNotification);
        browser->saveButton.onClick();
    }

    // A preset file written as the instrument would, with a name and category.
    juce::File writePreset(const juce::String& fileName, const juce::String& name, const juce::String& category,
                           float chorus = 0.0f)
    {
        // A processor of its own is used so the fixture's one keeps its empty identity and default
        // parameters, which several tests compare against afterwards.
        auto source = makeProcessor();
        setParam(*source, "chorusAmt", chorus);
        source->setPresetIdentity({ name, category });
        auto folder = getPresetsFolder();
        folder.createDirectory();
        auto file = folder.getChildFile(fileName + ".veskpreset");
        // Both temporary blobs live until the whole expression ends, so the data pointer is valid
        // during the write. Pointer and size come from two separate saves, which must therefore
        // have equal length.
        EXPECT_TRUE(file.replaceWithData(saveBlob(*source).getData(), saveBlob(*source).getSize()));
        return file;
    }

    // Names in display order. The visible rows hold indices into the full entry list, so an active
    // category filter shortens this list while the entries stay complete.
    juce::StringArray shownNames()
    {
        juce::StringArray names;
        for (int r : browser->visibleRows)
            names.add(browser->entries[(size_t) r].name);
        return names;
    }

    // Takes the editor's place as the area the panel is placed in; its 1200 by 800 size gives the
    // centred position that the dragging test expects.
    juce::Component editorStandIn;
    std::unique_ptr<PresetBrowser> browser;
    int applied = 0, synced = 0;
    // Yes by default, so a test that doesn't care about the question gets through to the write.
    bool overwriteAnswer = true;
    juce::StringArray questions;
};
} // namespace

TEST_F(PresetBrowserTest, SavingWritesTheTrimmedNameAndCategoryIntoThePresetsFolder)
{
    setParam(*processor, "chorusAmt", 0.6f);
    browser->open(*processor, editorStandIn);
    // The spaces around the name must go both from the file name and from the stored identity; id
    // 3 is "Pad".
    save("  Warm Pad  ", 3);

    const auto file = getPresetsFolder().getChildFile("Warm Pad.veskpreset");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(processor->getPresetIdentity().name, "Warm Pad");
    EXPECT_EQ(processor->getPresetIdentity().category, "Pad");
    // The file is exactly what the host would store.
    juce::MemoryBlock data;
    ASSERT_TRUE(file.loadFileAsData(data));
    // The saved state carries the name and category, so this equality also shows that the file was
    // written with the new identity and not the one from before the save.
    EXPECT_EQ(data, saveBlob(*processor));
    EXPECT_EQ(browser->saveButton.getButtonText(), "Saved!");
    // The folder was empty when the panel opened, so this entry can only come from the list being
    // refreshed by the save.
    ASSERT_EQ(browser->entries.size(), 1u);
    EXPECT_EQ(browser->entries[0].name, "Warm Pad");
    EXPECT_EQ(browser->entries[0].category, "Pad");
    EXPECT_EQ(browser->presetList.getSelectedRow(), 0);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(PresetBrowserTest, AnEmptyNameSavesNothing)
{
    browser->open(*processor, editorStandIn);
    save("   ");
    // An empty name that slipped through would produce a file made of the extension alone.
    EXPECT_FALSE(getPresetsFolder().getChildFile(".veskpreset").exists());
    EXPECT_EQ(getPresetsFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    // A blank name is ignored without any status, unlike a name made only of illegal characters,
    // which shows "Failed!".
    EXPECT_EQ(browser->saveButton.getButtonText(), "Save");
    EXPECT_TRUE(processor->getPresetIdentity().name.isEmpty());
}

TEST_F(PresetBrowserTest, BeforeOpeningSavingAndLoadingDoNothing)
{
    browser->nameField.setText("Early", juce::dontSendNotification);
    // Called directly, as no processor has been given to the panel yet; a typed name alone must
    // not create even the folder.
    browser->savePreset();
    browser->loadPresetFile(0);
    EXPECT_FALSE(getPresetsFolder().exists());
    EXPECT_EQ(applied, 0);
}

// File names run a to e while the names inside them are in another order, so the expected list
// holds only if sorting uses the stored name and ignores case.
TEST_F(PresetBrowserTest, ListingSortsIgnoringCaseAndFiltersByExactCategory)
{
    writePreset("a", "beta", "Bass");
    writePreset("b", "Alpha", "Bass");
    writePreset("c", "Gamma", "bass"); // not a category: under "All" only
    writePreset("d", "delta", "");
    writePreset("e", "Echo", "Lead");
    // Unreadable content is still listed, under its file name, here "junk".
    getPresetsFolder().getChildFile("junk.veskpreset").replaceWithText("not a preset");
    // Plain XML without a name falls back to the file name too, but its category is read:
    // "nameless" turns up under "Lead" below.
    getPresetsFolder().getChildFile("nameless.veskpreset").replaceWithText("<PARAMETERS presetCategory=\"Lead\"/>");
    // Another extension keeps a file out of the list altogether.
    getPresetsFolder().getChildFile("other.txt").replaceWithText("x");

    browser->open(*processor, editorStandIn);
    EXPECT_EQ(shownNames(), juce::StringArray({ "Alpha", "beta", "delta", "Echo", "Gamma", "junk", "nameless" }));

    // Filter 0 is "Bass". Gamma's lower case "bass" doesn't match, which leaves two of the seven
    // entries.
    browser->categoryButtons[0].onClick();
    EXPECT_EQ(shownNames(), juce::StringArray({ "Alpha", "beta" }));
    EXPECT_FALSE(browser->allButton.getToggleState());
    EXPECT_TRUE(browser->categoryButtons[0].getToggleState());

    browser->categoryButtons[1].onClick();
    EXPECT_EQ(shownNames(), juce::StringArray({ "Echo", "nameless" }));
    EXPECT_FALSE(browser->categoryButtons[0].getToggleState());

    // Every open returns to "All" without reading the folder again.
    writePreset("f", "Foxtrot", "Bass");
    browser->open(*processor, editorStandIn);
    EXPECT_TRUE(browser->allButton.getToggleState());
    // Foxtrot would be the eighth row, so seven shows that the list from the first open was kept.
    EXPECT_EQ(browser->visibleRows.size(), 7u);
}

TEST_F(PresetBrowserTest, OverwritingAsksFirstAndCancelKeepsTheFile)
{
    // The chorus amount of 0.9 makes this file differ from what the fixture's processor would
    // write, so an overwrite that should not happen changes the bytes.
    const auto file = writePreset("Lead One", "Lead One", "Lead", 0.9f);
    juce::MemoryBlock before;
    file.loadFileAsData(before);
    browser->open(*processor, editorStandIn);

    overwriteAnswer = false;
    save("Lead One", 2);
    // Asserted before the text is read, since the next line indexes the first question.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "Overwrite Preset?|A preset named \"Lead One\" already exists.\nDo you want to overwrite it?");
    juce::MemoryBlock after;
    file.loadFileAsData(after);
    EXPECT_EQ(after, before);
    // Cancelling must leave the processor as it was, without the name it would have had after a
    // successful save.
    EXPECT_TRUE(processor->getPresetIdentity().name.isEmpty());

    overwriteAnswer = true;
    save("Lead One", 2);
    juce::MemoryBlock replaced;
    file.loadFileAsData(replaced);
    EXPECT_EQ(replaced, saveBlob(*processor));
    EXPECT_EQ(browser->saveButton.getButtonText(), "Saved!");
    EXPECT_EQ(browser->presetList.getSelectedRow(), 0);
}

// Row 0 is selected while only "Bass" is shown, then a "Lead" preset is saved that the filter
// hides. If the old selection stayed, a following delete would remove "Existing" although the user
// had just saved something else.
TEST_F(PresetBrowserTest, SavingUnderAHiddenCategoryLeavesNoRowSelected)
{
    writePreset("x", "Existing", "Bass");
    browser->open(*processor, editorStandIn);
    browser->setCategoryFilter(0);
    browser->presetList.selectRow(0);
    save("New Lead", 2);
    EXPECT_TRUE(getPresetsFolder().getChildFile("New Lead.veskpreset").existsAsFile());
    EXPECT_EQ(browser->presetList.getNumSelectedRows(), 0);
}

// Typed names never leave the presets folder; the typed text stays the name.
struct TypedNameCase
{
    // Text as the user enters it, with any surrounding spaces.
    const char* typed;
    const char* fileName; // empty: nothing can be stored
};

// Combines the fixture with a parameter, so every typed name runs with its own processor and
// panel.
class PresetNameTest : public PresetBrowserTest, public ::testing::WithParamInterface<TypedNameCase>
{
};

TEST_P(PresetNameTest, TypedNamesBecomeLegalFilesInsideTheFolder)
{
    const auto c = GetParam();
    browser->open(*processor, editorStandIn);
    // Set before the save so the failing cases can show that the old name and category survive.
    processor->setPresetIdentity({ "Before", "Keys" });
    save(c.typed, 5);

    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    juce::Array<juce::File> everything;
    // Searches the whole home folder and not just the presets folder, so a name that climbs out
    // with ".." is caught. A file that lands outside the home fails as well: the count is then 0
    // where 1 is expected. This relies on the home holding no other presets.
    home.findChildFiles(everything, juce::File::findFiles, true, "*.veskpreset");
    // Names with nothing legal left, such as "..", end here: no file, a visible failure and an
    // unchanged identity.
    if (juce::String(c.fileName).isEmpty())
    {
        EXPECT_TRUE(everything.isEmpty());
        EXPECT_EQ(browser->saveButton.getButtonText(), "Failed!");
        EXPECT_EQ(processor->getPresetIdentity().name, "Before");
        EXPECT_EQ(processor->getPresetIdentity().category, "Keys");
        return;
    }
    ASSERT_EQ(everything.size(), 1);
    EXPECT_EQ(everything[0].getParentDirectory(), getPresetsFolder());
    EXPECT_EQ(everything[0].getFileName(), juce::String(c.fileName) + ".veskpreset");
    // Only the file name is made legal. For " a/b " the file is "ab.veskpreset" while the preset
    // is still called "a/b".
    EXPECT_EQ(processor->getPresetIdentity().name, juce::String(c.typed).trim());
    ASSERT_EQ(browser->entries.size(), 1u);
    EXPECT_EQ(browser->entries[0].name, juce::String(c.typed).trim());
}

// Separators and colons are dropped, and leading dots don't survive: "../../x" becomes "x". "con"
// and "NUL.txt" get an underscore because Windows reserves these device names, even with an
// extension. Where nothing is left, the expected file name is empty.
INSTANTIATE_TEST_SUITE_P(Names, PresetNameTest,
                         ::testing::Values(TypedNameCase { "../../x", "x" }, TypedNameCase { "/tmp/evil", "tmpevil" },
                                           TypedNameCase { "C:\\Windows\\evil", "CWindowsevil" },
                                           TypedNameCase { "..\\..\\up", "up" }, TypedNameCase { " a/b ", "ab" },
                                           TypedNameCase { "..", "" }, TypedNameCase { "con", "_con" },
                                           TypedNameCase { "NUL.txt", "_NUL.txt" }, TypedNameCase { "///", "" },
                                           TypedNameCase { "Fine Name", "Fine Name" }));

TEST_F(PresetBrowserTest, AFailedWriteIsReportedAndKeepsTheNameAndCategory)
{
    // A folder that is not empty in the file's place: the question is
    // asked, the write fails.
    getPresetsFolder().getChildFile("Stuck.veskpreset").getChildFile("inside").create();
    processor->setPresetIdentity({ "Before", "Keys" });
    browser->open(*processor, editorStandIn);
    // The answer is yes by default, so the save gets past the question and fails at the write
    // itself.
    save("Stuck", 2);

    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(browser->saveButton.getButtonText(), "Failed!");
    // A failed save must not leave the processor named after a preset that was never stored.
    EXPECT_EQ(processor->getPresetIdentity().name, "Before");
    EXPECT_EQ(processor->getPresetIdentity().category, "Keys");
}

TEST_F(PresetBrowserTest, DeletingRemovesTheSelectedFileOnly)
{
    browser->open(*processor, editorStandIn);
    browser->deletePreset(); // empty list: nothing
    const auto a = writePreset("a", "A", "Bass");
    const auto b = writePreset("b", "B", "Bass");
    // Needed because the panel was opened before the files existed and doesn't notice new ones by
    // itself.
    browser->scanPresets();
    browser->deletePreset(); // no selection: nothing
    EXPECT_TRUE(a.existsAsFile() && b.existsAsFile());
    // Sorted by name, row 1 is "B", so exactly that file has to go.
    browser->presetList.selectRow(1);
    browser->deletePreset();
    EXPECT_TRUE(a.existsAsFile());
    EXPECT_FALSE(b.existsAsFile());
    // The list must shrink along with the folder, or the row would point to a file that is gone.
    EXPECT_EQ(browser->entries.size(), 1u);
}

TEST_F(PresetBrowserTest, ClickingARowFillsTheNameAndAKnownCategory)
{
    writePreset("a", "Arp One", "Arp");
    writePreset("b", "Odd", "Whatever");
    browser->open(*processor, editorStandIn);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // Built by hand because the handler is called directly; the row number passed beside it
    // decides which preset is taken.
    const juce::MouseEvent click(source, {}, {}, 1.0f, 0, 0, 0, 0, browser.get(), browser.get(), now, {}, now, 1, false);
    browser->listBoxItemClicked(0, click);
    EXPECT_EQ(browser->nameField.getText(), "Arp One");
    // "Arp" is the sixth category, so its id is 6.
    EXPECT_EQ(browser->categoryBox.getSelectedId(), 6);
    browser->listBoxItemClicked(1, click);
    EXPECT_EQ(browser->nameField.getText(), "Odd");
    // "Whatever" is no known category, so the box keeps the id from the click before while the
    // name does change.
    EXPECT_EQ(browser->categoryBox.getSelectedId(), 6);
}

TEST_F(PresetBrowserTest, LoadingAppliesOnlyStatesWithTheStateRoot)
{
    writePreset("good", "Good", "Bass", 0.8f);
    // Text form with the root in other case: applied.
    auto text = processor->getFullState().createXml();
    // Only the case of the root differs from a normal state, which the loader has to accept.
    text->setTagName("parameters");
    text->setAttribute("presetName", "Texty");
    ASSERT_TRUE(text->writeTo(getPresetsFolder().getChildFile("texty.veskpreset")));
    // Foreign binary and text roots: never applied.
    auto foreign = std::make_unique<juce::XmlElement>("FOREIGN");
    foreign->setAttribute("presetName", "Foreign");
    juce::MemoryBlock blob;
    // Gives the foreign root a valid binary wrapping, so a refusal can only come from the root's
    // name.
    juce::AudioProcessor::copyXmlToBinary(*foreign, blob);
    getPresetsFolder().getChildFile("foreign.veskpreset").replaceWithData(blob.getData(), blob.getSize());
    foreign->setAttribute("presetName", "Foreign Text");
    ASSERT_TRUE(foreign->writeTo(getPresetsFolder().getChildFile("foreignText.veskpreset")));

    browser->open(*processor, editorStandIn);
    // Foreign files are listed like others; the root is judged on loading. The sorted order also
    // fixes the row numbers used below: 0 and 1 foreign, 2 "Good", 3 "Texty".
    ASSERT_EQ(shownNames(), juce::StringArray({ "Foreign", "Foreign Text", "Good", "Texty" }));
    const auto stateBefore = processor->parameters.state.getType();

    browser->loadPresetFile(0);
    browser->loadPresetFile(1);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(processor->parameters.state.getType(), stateBefore);
    // A refused file must not trigger the follow-up for a loaded preset either.
    EXPECT_EQ(synced, 0);

    browser->loadPresetFile(2);
    EXPECT_EQ(applied, 1);
    EXPECT_NEAR(rawParam(*processor, "chorusAmt"), 0.8f, 1e-6f);
    EXPECT_EQ(processor->getPresetIdentity().name, "Good");
    EXPECT_EQ(synced, 1);

    browser->loadPresetFile(3);
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(processor->getPresetIdentity().name, "Texty");

    // A host save afterwards is still a state the instrument takes back.
    auto fresh = makeProcessor();
    // If the lower case root had stayed in the live state, this save could be refused on restoring
    // and the fresh processor would keep an empty name.
    loadBlob(*fresh, saveBlob(*processor));
    EXPECT_EQ(fresh->getPresetIdentity().name, "Texty");
    browser->loadPresetFile(9); // outside the rows
    EXPECT_EQ(applied, 2);
}

TEST_F(PresetBrowserTest, LayoutAtItsSize)
{
    // Called without opening, so the size checked here is the one the panel gives itself.
    browser->resized();
    EXPECT_EQ(browser->getBounds().getWidth(), 500);
    EXPECT_EQ(browser->closeButton.getBounds(), juce::Rectangle<int>(466, 10, 24, 24));
    EXPECT_EQ(browser->titleLabel.getBounds(), juce::Rectangle<int>(10, 10, 456, 24));
    // Index 0 is the "All" button and the categories follow. Buttons are 35 apart and 33 wide,
    // which leaves a gap of 2: for index 2 the left edge is 11 + 70 = 81.
    for (int k = 0; k <= numPresetCategories; ++k)
    {
        auto& b = k == 0 ? browser->allButton : browser->categoryButtons[k - 1];
        EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(11 + 35 * k, 38, 33, 22)) << k;
    }
    EXPECT_EQ(browser->presetList.getBounds(), juce::Rectangle<int>(10, 64, 456, 296));
    // The bottom row keeps gaps of 4 between its controls: the name field ends at 12 + 262 = 274
    // and the category box starts at 278.
    EXPECT_EQ(browser->nameField.getBounds(), juce::Rectangle<int>(12, 364, 262, 26));
    EXPECT_EQ(browser->categoryBox.getBounds(), juce::Rectangle<int>(278, 364, 96, 26));
    EXPECT_EQ(browser->saveButton.getBounds(), juce::Rectangle<int>(378, 364, 46, 26));
    EXPECT_EQ(browser->deleteButton.getBounds(), juce::Rectangle<int>(428, 364, 36, 26));
}

TEST_F(PresetBrowserTest, OpeningCentresAndDraggingTheTopMovesThePanel)
{
    // Added without being shown, so the visibility check below proves that open() makes the panel
    // visible.
    editorStandIn.addChildComponent(*browser);
    browser->open(*processor, editorStandIn);
    EXPECT_EQ(browser->getBounds(), juce::Rectangle<int>(350, 200, 500, 400));
    EXPECT_TRUE(browser->isVisible());

    // A press followed by one move, both in the panel's own coordinates. The press comes first
    // because it decides whether the panel is being dragged.
    auto drag = [this](juce::Point<float> from, juce::Point<float> to)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto t = juce::Time::getCurrentTime();
        juce::MouseEvent down(source, from, {}, 1.0f, 0, 0, 0, 0, browser.get(), browser.get(), t, from, t, 1, false);
        browser->mouseDown(down);
        juce::MouseEvent move(source, to, {}, 1.0f, 0, 0, 0, 0, browser.get(), browser.get(), t, from, t, 1, false);
        browser->mouseDrag(move);
    };
    // Moves by 30 and -15, from 350, 200 to 380, 185.
    drag({ 100.0f, 20.0f }, { 130.0f, 5.0f });
    EXPECT_EQ(browser->getPosition(), juce::Point<int>(380, 185));
    // A press at height 60 lies below the part that can be grabbed, so the position must stay as
    // it is.
    drag({ 100.0f, 60.0f }, { 150.0f, 90.0f });
    EXPECT_EQ(browser->getPosition(), juce::Point<int>(380, 185));

    browser->closeButton.onClick();
    EXPECT_FALSE(browser->isVisible());
    editorStandIn.removeChildComponent(browser.get());
}

TEST_F(PresetBrowserTest, APresetRoundTripsThroughTheInitialState)
{
    constexpr int kBlock = 256;
    const auto* rich = vesk::patches::findReferencePatch("rich");
    ASSERT_NE(rich, nullptr);
    auto original = makeProcessor();
    ASSERT_EQ(vesk::patches::applyReferencePatch(*original, *rich, 44100.0, kBlock), "");
    // Passes the original through a restore of its own state, so both instruments compared below
    // have taken the same path.
    original->restoreFullState(original->getFullState());
    // Guards the comparison: a patch without this magnet would make the round trip pass with less
    // to carry.
    ASSERT_TRUE(original->magnets[3].exists);

    // A second panel does the saving, so the fixture's panel sees the folder for the first time
    // when it opens later and lists "Rich".
    PresetBrowser saver;
    saver.open(*original, editorStandIn);
    saver.nameField.setText("Rich", juce::dontSendNotification);
    saver.categoryBox.setSelectedId(2, juce::dontSendNotification);
    saver.savePreset();
    // Taken after the save, because only then does the state hold the name and category that the
    // file holds.
    const auto originalState = saveBlob(*original);

    // Load "Init" (the state of a fresh instrument), then the preset.
    const auto init = makeProcessor()->getFullState();
    processor->prepareToPlay(44100.0, kBlock);
    processor->restoreFullState(init);
    browser->open(*processor, editorStandIn);
    ASSERT_EQ(shownNames(), juce::StringArray({ "Rich" }));
    browser->loadPresetFile(0);

    auto reloaded = juce::AudioProcessor::getXmlFromBinary(saveBlob(*processor).getData(), (int) saveBlob(*processor).getSize());
    auto expected = juce::AudioProcessor::getXmlFromBinary(originalState.getData(), (int) originalState.getSize());
    ASSERT_TRUE(reloaded && expected);
    // Compared as trees before the bytes, since this reports which part differs.
    EXPECT_EQ(differenceBetween(juce::ValueTree::fromXml(*expected), juce::ValueTree::fromXml(*reloaded)), "");
    EXPECT_EQ(saveBlob(*processor), originalState);

    // The first two events fall inside a block, at samples 1034 and 1224; the last two fall on
    // block starts, 7680 and 8192 of 12288 samples.
    const std::vector<NoteEvent> notes = { { 4 * kBlock + 10, 57, true }, { 4 * kBlock + 200, 64, true },
                                           { 30 * kBlock, 57, false }, { 32 * kBlock, 64, false } };
    for (auto* p : { original.get(), processor.get() })
    {
        p->prepareToPlay(44100.0, kBlock);
        // Both start with the same mute count, as their different histories could otherwise delay
        // one of the renders.
        p->restoreMuteBlocks.store(VeskProcessor::kRestoreMuteBlocks);
    }
    const auto a = renderProcessor(*original, 48 * kBlock, kBlock, notes);
    const auto b = renderProcessor(*processor, 48 * kBlock, kBlock, notes);
    // Two silent renders would match as well, so the original has to be heard first.
    ASSERT_GT(peak(a.left), 1e-3f);
    ASSERT_EQ(a.left.size(), b.left.size());
    double worst = 0.0;
    for (size_t i = 0; i < a.left.size(); ++i)
        worst = std::max({ worst, (double) std::abs(a.left[i] - b.left[i]), (double) std::abs(a.right[i] - b.right[i]) });
    EXPECT_LT(worst, 1e-6);
}

TEST_F(PresetBrowserTest, SavedShowsForOneSecond)
{
    browser->open(*processor, editorStandIn);
    save("Brief");
    EXPECT_EQ(browser->saveButton.getButtonText(), "Saved!");
    // The moment is a timer: its length is checked, not waited for.
    ASSERT_TRUE(browser->saveStatus.isPending());
    EXPECT_EQ(browser->saveStatus.pendingMilliseconds(), 1000);
    // Ends the status by hand, which must put the normal text back as the timer would.
    browser->saveStatus.endNow();
    EXPECT_EQ(browser->saveButton.getButtonText(), "Save");
    EXPECT_FALSE(browser->saveStatus.isPending());
    // Closed within the moment: nothing pending touches the gone button.
    save("Gone");
    browser.reset();
    // One millisecond more than the status lasts, so a timer that outlived the panel would have
    // fired by then.
    EXPECT_TRUE(vesk::test::waitForTimerInterval(1001)) << "past the moment the status would have ended";
}

TEST_F(PresetBrowserTest, DeeplyNestedFilesAreRefusedNotParsed)
{
    getPresetsFolder().createDirectory();
    // None of the tags is closed. A parser that recurses once per level would run out of stack
    // here, so the depth has to be noticed before parsing.
    const auto deep = "<PARAMETERS>" + juce::String::repeatedString("<a>", 300000);
    ASSERT_TRUE(getPresetsFolder().getChildFile("deep.veskpreset").replaceWithText(deep));
    // The same nesting inside the binary form.
    juce::MemoryOutputStream binary;
    binary.writeInt(0x21324356);
    // The extra byte is the terminating null, counted in the length and written with the text
    // below.
    binary.writeInt(deep.getNumBytesAsUTF8() + 1);
    binary.write(deep.toRawUTF8(), deep.getNumBytesAsUTF8() + 1);
    getPresetsFolder().getChildFile("deepBinary.veskpreset").replaceWithData(binary.getData(), binary.getDataSize());

    browser->open(*processor, editorStandIn);
    // No name can be taken from either file, so both appear under their file names; listing must
    // survive them as well as loading.
    ASSERT_EQ(shownNames(), juce::StringArray({ "deep", "deepBinary" }));
    browser->loadPresetFile(0);
    browser->loadPresetFile(1);
    EXPECT_EQ(applied, 0);
}

TEST_F(PresetBrowserTest, AnOverwriteAnswerAfterThePanelIsGoneWritesNothing)
{
    const auto file = writePreset("Kept", "Kept", "Bass", 0.3f);
    juce::MemoryBlock before;
    file.loadFileAsData(before);
    std::function<void(bool)> late;
    // Replaces the fixture's instant answer with one that is kept for later, like a dialog still
    // on screen.
    browser->askOverwrite = [&late](const juce::String&, const juce::String&, juce::Component*, std::function<void(bool)> answer)
    { late = std::move(answer); };
    browser->open(*processor, editorStandIn);
    save("Kept");
    ASSERT_TRUE(late);
    // The panel is destroyed while its question is open, so the stored answer must find that out
    // before using it.
    browser.reset();
    late(true);
    juce::MemoryBlock after;
    file.loadFileAsData(after);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(processor->getPresetIdentity().name.isEmpty());
}
