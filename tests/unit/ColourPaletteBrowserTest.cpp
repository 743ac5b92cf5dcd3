// Colour palettes: byte copies of the scheme file saved, listed, applied and
// deleted through the panel, with the overwrite question answered by the test.

#include "processor/VeskProcessor.h"
#include "style/ColourPaletteBrowser.h"
#include "style/ColourScheme.h"
#include "style/UiColours.h"
#include "support/TestSupport.h"

using namespace vesk::test;

namespace
{
// Drives the panel without an editor or dialogs: the three callbacks are replaced by ones that
// count the calls, use the real scheme file and answer the overwrite question at once with
// overwriteAnswer.
class ColourPaletteBrowserTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makeProcessor();
        // A small real scheme: the router's sources and the polarity pair.
        addSourceColourRows(scheme, processor->modRouter);
        addGlobalPolarityRows(scheme);
        editorStandIn.setSize(1000, 700);
        browser = std::make_unique<ColourPaletteBrowser>();
        // The result of saveToDisk is passed on, because the panel needs it to tell a failed save
        // from a good one.
        browser->saveColours = [this] { ++saves; return scheme.saveToDisk(); };
        browser->loadColours = [this] { ++loads; scheme.loadFromDisk(); };
        browser->askOverwrite = [this](const juce::String& title, const juce::String& message, juce::Component*,
                                       std::function<void(bool)> answer)
        {
            questions.add(title + "|" + message);
            answer(overwriteAnswer);
        };
    }

    // globalBlue is shared by the whole program and tests change it, so it is put back for the
    // next test. The panel goes before the base class tears down, since its callbacks reach into
    // this fixture.
    void TearDown() override
    {
        globalBlue = juce::Colour(0xFF42A5F5u);
        browser.reset();
        ProcessorTest::TearDown();
    }

    // Calls the button's handler directly, so the save is finished on return unless the overwrite
    // answer is held back.
    void save(const juce::String& typed)
    {
        browser->nameField.setText(typed, juce::dontSendNotification);
        browser->saveButton.onClick();
    }

    juce::StringArray listed()
    {
        juce::StringArray names;
        for (auto& e : browser->entries)
            names.add(e.name);
        return names;
    }

    ColourScheme scheme;
    juce::Component editorStandIn;
    std::unique_ptr<ColourPaletteBrowser> browser;
    int saves = 0, loads = 0;
    bool overwriteAnswer = true;
    juce::StringArray questions;
};
} // namespace

TEST_F(ColourPaletteBrowserTest, SavingCopiesTheCurrentSchemeUnderTheTrimmedName)
{
    browser->open(editorStandIn);
    EXPECT_EQ(browser->getBounds(), juce::Rectangle<int>(300, 175, 400, 350));
    EXPECT_TRUE(browser->entries.empty());
    processor->modRouter.setSourceColour(4, 0xFF123456u);
    save("  Night  ");

    const auto file = getPalettesFolder().getChildFile("Night.veskpalette");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(file.loadFileAsString(), getColourSchemeFile().loadFileAsString());
    // Colours are stored as signed decimal numbers, so 0xFF123456 is written as -15584170.
    EXPECT_TRUE(file.loadFileAsString().contains("S:4=" + juce::String((int) 0xFF123456u)));
    EXPECT_EQ(browser->saveButton.getButtonText(), "Saved!");
    EXPECT_EQ(listed(), juce::StringArray({ "Night" }));
    EXPECT_EQ(browser->paletteList.getSelectedRow(), 0);
}

// Before open, even a good name is refused. Blanks are trimmed to an empty name, and the refusal
// comes before the scheme is written, so no scheme file appears.
TEST_F(ColourPaletteBrowserTest, AnEmptyNameOrNoOpenSavesNothing)
{
    save("Early");
    EXPECT_EQ(saves, 0);
    browser->open(editorStandIn);
    save("   ");
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(getColourSchemeFile().exists());
    EXPECT_TRUE(browser->entries.empty());
}

TEST_F(ColourPaletteBrowserTest, ListsIgnoringCaseAndLoadingAppliesThePalette)
{
    browser->open(editorStandIn);
    processor->modRouter.setSourceColour(2, 0xFF00FF00u);
    globalBlue = juce::Colour(0xFF0000FFu);
    save("warm");
    processor->modRouter.setSourceColour(2, 0xFFFF0000u);
    save("Cold");
    save("default");
    EXPECT_EQ(listed(), juce::StringArray({ "Cold", "default", "warm" }));

    // These changes are made in memory only; loading has to replace both of them with the values
    // saved in "warm".
    processor->modRouter.setSourceColour(2, 0xFF000001u);
    globalBlue = juce::Colour(0xFF222222u);
    // Row 2 is "warm" by list order, although it was saved first. Loading copies the palette over
    // the scheme file and then has the scheme read it, which is why the two files match
    // afterwards.
    browser->loadPalette(2);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(processor->modRouter.getSourceColour(2), 0xFF00FF00u);
    EXPECT_EQ(globalBlue.getARGB(), 0xFF0000FFu);
    EXPECT_EQ(getColourSchemeFile().loadFileAsString(), getPalettesFolder().getChildFile("warm.veskpalette").loadFileAsString());

    // A palette removed since the scan loads nothing; rows outside do nothing.
    getPalettesFolder().getChildFile("Cold.veskpalette").deleteFile();
    // Row 0 is still listed as "Cold" although its file is gone, and row 3 is one past the end.
    browser->loadPalette(0);
    browser->loadPalette(3);
    browser->loadPalette(-1);
    EXPECT_EQ(loads, 1);
}

TEST_F(ColourPaletteBrowserTest, OverwritingAsksFirstAndCancelKeepsThePalette)
{
    browser->open(editorStandIn);
    save("Mine");
    const auto file = getPalettesFolder().getChildFile("Mine.veskpalette");
    const auto before = file.loadFileAsString();
    // Makes the current scheme differ from the saved palette; without this an overwrite would
    // leave the same text and could not be noticed.
    processor->modRouter.setSourceColour(0, 0xFF010203u);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent click(source, {}, {}, 1.0f, 0, 0, 0, 0, browser.get(), browser.get(), now, {}, now, 1, false);
    // Clicking a row copies its name into the field, so the next save aims at that palette.
    browser->listBoxItemClicked(0, click);
    EXPECT_EQ(browser->nameField.getText(), "Mine");
    overwriteAnswer = false;
    browser->saveButton.onClick();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "Overwrite Palette?|A palette named \"Mine\" already exists.\nDo you want to overwrite it?");
    EXPECT_EQ(file.loadFileAsString(), before);

    overwriteAnswer = true;
    browser->saveButton.onClick();
    EXPECT_NE(file.loadFileAsString(), before);
    EXPECT_EQ(file.loadFileAsString(), getColourSchemeFile().loadFileAsString());
}

TEST_F(ColourPaletteBrowserTest, DeletingRemovesTheSelectedPaletteWithoutAsking)
{
    browser->open(editorStandIn);
    browser->deletePalette(); // empty: nothing
    save("A");
    save("B");
    // Saving selects the new row, so the selection has to be cleared to reach the case without
    // one.
    browser->paletteList.deselectAllRows();
    browser->deletePalette(); // no selection: nothing
    EXPECT_EQ(listed().size(), 2);
    browser->paletteList.selectRow(0);
    browser->deletePalette();
    EXPECT_EQ(listed(), juce::StringArray({ "B" }));
    EXPECT_TRUE(questions.isEmpty());
}

// Separators, the colon and leading dots are dropped from the typed name, so "../../escape"
// becomes "escape" and "/abs/path" becomes "abspath". The search covers the whole home folder, so
// a palette written elsewhere below it would be found too.
TEST_F(ColourPaletteBrowserTest, TypedNamesStayInsideThePalettesFolder)
{
    browser->open(editorStandIn);
    for (auto* typed : { "../../escape", "/abs/path", "C:\\drive", ".." })
        save(typed);
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    juce::Array<juce::File> found;
    home.findChildFiles(found, juce::File::findFiles, true, "*.veskpalette");
    juce::StringArray names;
    for (auto& f : found)
    {
        EXPECT_EQ(f.getParentDirectory(), getPalettesFolder());
        names.add(f.getFileName());
    }
    // The order of a folder search is not fixed, so the names are sorted, ignoring case, before
    // they are compared.
    names.sort(true);
    EXPECT_EQ(names, juce::StringArray({ "abspath.veskpalette", "Cdrive.veskpalette", "escape.veskpalette" }));
    EXPECT_EQ(browser->saveButton.getButtonText(), "Failed!"); // ".." names nothing
}

TEST_F(ColourPaletteBrowserTest, AFailedWriteIsReportedNotShownAsSaved)
{
    browser->open(editorStandIn);
    // The scheme file cannot be written: a folder that is not empty in its place.
    getColourSchemeFile().getChildFile("inside").create();
    save("Lost");
    EXPECT_EQ(browser->saveButton.getButtonText(), "Failed!");
    EXPECT_FALSE(getPalettesFolder().getChildFile("Lost.veskpalette").exists());
    getColourSchemeFile().deleteRecursively();

    // The palette file cannot be written.
    getPalettesFolder().getChildFile("Stuck.veskpalette").getChildFile("inside").create();
    save("Stuck");
    EXPECT_EQ(browser->saveButton.getButtonText(), "Failed!");
    // The folder named "Stuck.veskpalette" counts as an existing palette, so this save asked and
    // was told yes before the copy failed. The first save had nothing to ask about.
    EXPECT_EQ(questions.size(), 1);
}

// Runs without open, at the size the panel gives itself. The bottom row ends 10 px above the lower
// edge (314 + 26 = 340 of 350), with 4 px between its parts: the field ends at 274, the save
// button covers 278 to 324 and the delete button starts at 328.
TEST_F(ColourPaletteBrowserTest, LayoutAtItsSize)
{
    browser->resized();
    EXPECT_EQ(browser->closeButton.getBounds(), juce::Rectangle<int>(366, 10, 24, 24));
    EXPECT_EQ(browser->titleLabel.getBounds(), juce::Rectangle<int>(10, 10, 356, 24));
    EXPECT_EQ(browser->paletteList.getBounds(), juce::Rectangle<int>(10, 38, 356, 272));
    EXPECT_EQ(browser->nameField.getBounds(), juce::Rectangle<int>(12, 314, 262, 26));
    EXPECT_EQ(browser->saveButton.getBounds(), juce::Rectangle<int>(278, 314, 46, 26));
    EXPECT_EQ(browser->deleteButton.getBounds(), juce::Rectangle<int>(328, 314, 36, 26));
}

TEST_F(ColourPaletteBrowserTest, ThePanelPaintsItsFillAndOutline)
{
    juce::Image image(juce::Image::ARGB, 400, 350, true);
    juce::Graphics g(image);
    browser->paint(g);
    const auto inside = image.getPixelAt(200, 200);
    EXPECT_NEAR(inside.getRed(), 0x14, 2);
    EXPECT_NEAR(inside.getBlue(), 0x28, 2);
    const auto edge = image.getPixelAt(200, 1);
    // The fill's blue is about 0x28, so a value this high has to come from the outline.
    EXPECT_GT(edge.getBlue(), 0xC0);
}

TEST_F(ColourPaletteBrowserTest, AnOverwriteAnswerAfterThePanelIsGoneCopiesNothing)
{
    browser->open(editorStandIn);
    save("Kept");
    const auto file = getPalettesFolder().getChildFile("Kept.veskpalette");
    const auto before = file.loadFileAsString();
    std::function<void(bool)> late;
    // Keeps the answer function instead of calling it, as a dialog left open would.
    browser->askOverwrite = [&late](const juce::String&, const juce::String&, juce::Component*, std::function<void(bool)> answer)
    { late = std::move(answer); };
    // With a changed colour, a copy made by the late answer would show up in the file.
    processor->modRouter.setSourceColour(1, 0xFF0F0F0Fu);
    save("Kept");
    ASSERT_TRUE(late);
    // The answer function outlives the panel here, so it has to notice that the panel is gone
    // before using it.
    browser.reset();
    late(true);
    EXPECT_EQ(file.loadFileAsString(), before);
}
