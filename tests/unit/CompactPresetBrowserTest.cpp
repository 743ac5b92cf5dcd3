// The one-line preset chooser: stepping with wrap, its two menus (answered
// by the test), the sync with the processor's preset and its layout.

#include "processor/VeskProcessor.h"
#include "style/CompactPresetBrowser.h"
#include "style/PresetBrowser.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

using namespace vesk::test;

namespace
{
// Puts the test in place of the editor: applyState logs and restores a loaded state, and showMenu
// records the menu instead of opening it. A test clicks by calling onClick and answers a menu
// through pendingResult.
class CompactPresetBrowserTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor = makeProcessor();
        compact = std::make_unique<CompactPresetBrowser>();
        compact->applyState = [this](const juce::ValueTree& tree)
        {
            // Logged before restoring, with the name the tree carries at that moment, so loads
            // lists the applied presets in order.
            loads.add(tree.getProperty("presetName").toString());
            processor->restoreFullState(tree);
        };
        // The items are copied as text, with a star for the ticked one, because the menu is only
        // borrowed for this call. The result function is kept, so a test can answer later or more
        // than once.
        compact->showMenu = [this](const juce::PopupMenu& menu, juce::Component& target, std::function<void(int)> result)
        {
            menuItems.clear();
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                menuItems.add(it.getItem().text + (it.getItem().isTicked ? "*" : ""));
            menuTarget = &target;
            pendingResult = std::move(result);
        };
    }

    void TearDown() override
    {
        // The browser is destroyed before the base class tears down, as it may be attached to the
        // processor.
        compact.reset();
        ProcessorTest::TearDown();
    }

    void writePreset(const juce::String& fileName, const juce::String& name, const juce::String& category)
    {
        // A second processor makes the file, so the identity of the one under test stays
        // untouched.
        auto source = makeProcessor();
        source->setPresetIdentity({ name, category });
        auto folder = getPresetsFolder();
        folder.createDirectory();
        const auto blob = saveBlob(*source);
        ASSERT_TRUE(folder.getChildFile(fileName + ".veskpreset").replaceWithData(blob.getData(), blob.getSize()));
    }

    // Presets are written before this call, since attaching lists them and shows the first of the
    // current category.
    void attach() { compact->attach(*processor, editorStandIn); }

    juce::Component editorStandIn;
    std::unique_ptr<CompactPresetBrowser> compact;
    juce::StringArray loads;
    juce::StringArray menuItems;
    juce::Component* menuTarget = nullptr;
    std::function<void(int)> pendingResult;
};
} // namespace

TEST_F(CompactPresetBrowserTest, BuiltShowingBassAndNothing)
{
    EXPECT_EQ(compact->categoryButton.getButtonText(), "Bass");
    EXPECT_EQ(compact->presetButton.getButtonText(), "---");
    // Before attaching the category still steps; the presets do nothing.
    compact->categoryPrevButton.onClick();
    EXPECT_EQ(compact->categoryButton.getButtonText(), "Bells");
    // With no entries to step through, the click must not reach applyState.
    compact->presetNextButton.onClick();
    EXPECT_TRUE(loads.isEmpty());
}

TEST_F(CompactPresetBrowserTest, CategoriesWrapWithoutLoading)
{
    writePreset("b1", "Deep", "Bass");
    writePreset("z", "Chime", "Bells");
    attach();
    EXPECT_EQ(compact->presetButton.getButtonText(), "Deep");
    compact->categoryPrevButton.onClick();
    // One step back from index 0 wraps to 11, the last category. Its first preset is shown at once
    // but not loaded.
    EXPECT_EQ(compact->categoryIndex, 11);
    EXPECT_EQ(compact->presetButton.getButtonText(), "Chime");
    compact->categoryNextButton.onClick();
    EXPECT_EQ(compact->categoryButton.getButtonText(), "Bass");
    compact->categoryNextButton.onClick();
    EXPECT_EQ(compact->categoryButton.getButtonText(), "Lead");
    EXPECT_EQ(compact->presetButton.getButtonText(), "---");
    compact->presetNextButton.onClick(); // empty category: nothing
    EXPECT_TRUE(loads.isEmpty());
    EXPECT_TRUE(processor->getPresetIdentity().name.isEmpty());
}

TEST_F(CompactPresetBrowserTest, PresetsStepInNameOrderAndWrapBothWays)
{
    writePreset("c", "charlie", "Bass");
    writePreset("a", "Alpha", "Bass");
    writePreset("b", "Bravo", "Bass");
    writePreset("x", "Other", "Lead");
    attach();
    for (int i = 0; i < 4; ++i)
        compact->presetNextButton.onClick();
    // Alpha is already selected after attaching, though not loaded, so the first step goes to
    // Bravo. The fourth click follows the wrap from charlie to Alpha. The Lead preset takes no
    // part.
    EXPECT_EQ(loads, juce::StringArray({ "Bravo", "charlie", "Alpha", "Bravo" }));
    loads.clear();
    compact->presetPrevButton.onClick();
    compact->presetPrevButton.onClick();
    EXPECT_EQ(loads, juce::StringArray({ "Alpha", "charlie" }));
    EXPECT_EQ(compact->presetButton.getButtonText(), "charlie");
    EXPECT_EQ(processor->getPresetIdentity().name, "charlie");
}

TEST_F(CompactPresetBrowserTest, ANamelessPresetTakesItsFileNameAndListedCategory)
{
    getPresetsFolder().createDirectory();
    // The state comes from a processor without a preset name, so the entry's name can only come
    // from the file name.
    auto xml = processor->getFullState().createXml();
    xml->setAttribute("presetCategory", "Pad");
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(*xml, blob);
    getPresetsFolder().getChildFile("Soft Air.veskpreset").replaceWithData(blob.getData(), blob.getSize());
    // A foreign root in the same category: listed, never applied.
    juce::XmlElement foreign("NOTASTATE");
    foreign.setAttribute("presetCategory", "Pad");
    foreign.setAttribute("presetName", "Zed");
    blob.reset();
    juce::AudioProcessor::copyXmlToBinary(foreign, blob);
    getPresetsFolder().getChildFile("zed.veskpreset").replaceWithData(blob.getData(), blob.getSize());

    attach();
    compact->stepCategory(2);
    // Two steps from Bass reach Pad. The entries are Soft Air and then Zed, so a step back from
    // the first wraps to Zed.
    ASSERT_EQ(compact->visibleEntries.size(), 2u);
    compact->presetPrevButton.onClick(); // wraps to the last: the foreign one
    EXPECT_TRUE(loads.isEmpty());
    EXPECT_EQ(compact->presetButton.getButtonText(), "Zed");
    EXPECT_EQ(processor->getPresetIdentity().name, "Zed"); // an empty name is filled from the entry
    // The parameter tree still has its own root type, so the foreign root did not replace it.
    EXPECT_EQ(processor->parameters.state.getType().toString(), "PARAMETERS");

    // Clears the name that Zed left behind, so the next check sees only what loading Soft Air
    // sets.
    processor->setPresetIdentity({ {}, processor->getPresetIdentity().category });
    compact->presetNextButton.onClick();
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(processor->getPresetIdentity().name, "Soft Air");
    EXPECT_EQ(processor->getPresetIdentity().category, "Pad");
}

TEST_F(CompactPresetBrowserTest, MenusPickDirectlyAndDismissingChangesNothing)
{
    writePreset("a", "Alpha", "Bass");
    writePreset("b", "Bravo", "Bass");
    writePreset("p", "Pad One", "Pad");
    attach();

    compact->categoryButton.onClick();
    ASSERT_EQ(menuItems.size(), numPresetCategories);
    EXPECT_EQ(menuItems[0], "Bass*");
    EXPECT_EQ(menuItems[11], "Bells");
    EXPECT_EQ(menuTarget, &compact->categoryButton);
    // A popup menu reports 0 when it is dismissed, so the items are numbered from 1. Answer 3
    // below therefore picks index 2, which is Pad.
    pendingResult(0);
    EXPECT_EQ(compact->categoryIndex, 0);
    compact->categoryButton.onClick();
    pendingResult(3);
    EXPECT_EQ(compact->categoryButton.getButtonText(), "Pad");
    EXPECT_EQ(compact->presetButton.getButtonText(), "Pad One");
    EXPECT_TRUE(loads.isEmpty());

    // Goes from Pad back to Bass, whose first preset is the ticked one.
    compact->stepCategory(-2);
    compact->presetButton.onClick();
    EXPECT_EQ(menuItems, juce::StringArray({ "Alpha*", "Bravo" }));
    EXPECT_EQ(menuTarget, &compact->presetButton);
    pendingResult(0);
    pendingResult(7); // outside the list
    EXPECT_TRUE(loads.isEmpty());
    // Answer 2 is index 1, Bravo. Unlike a category pick, a preset pick loads.
    pendingResult(2);
    EXPECT_EQ(loads, juce::StringArray({ "Bravo" }));
    EXPECT_EQ(compact->presetIndex, 1);

    // A menu answered after the browser is gone touches nothing.
    compact->presetButton.onClick();
    auto late = pendingResult;
    compact.reset();
    // Answer 1 would pick Alpha if the browser still existed. The callback has to notice that its
    // browser is gone, and the load count stays at 1.
    late(1);
    EXPECT_EQ(loads.size(), 1);
}

TEST_F(CompactPresetBrowserTest, SyncFollowsTheProcessorsPresetWithoutLoading)
{
    writePreset("a", "Alpha", "Pad");
    writePreset("b", "Bravo", "Pad");
    writePreset("c", "Charlie", "Pad");
    attach();

    processor->setPresetIdentity({ "Bravo", "Pad" });
    compact->syncToCurrentPreset();
    EXPECT_EQ(compact->categoryButton.getButtonText(), "Pad");
    EXPECT_EQ(compact->presetButton.getButtonText(), "Bravo");
    compact->presetNextButton.onClick();
    // Charlie follows Bravo, so the sync moved the selection as well as the text on the button.
    EXPECT_EQ(loads, juce::StringArray({ "Charlie" }));

    // An unknown name is shown; stepping goes on from the first entry.
    processor->setPresetIdentity({ "Elsewhere", "Nope" });
    compact->syncToCurrentPreset();
    // An unknown category leaves the current one in place.
    EXPECT_EQ(compact->categoryIndex, 2);
    EXPECT_EQ(compact->presetButton.getButtonText(), "Elsewhere");
    compact->presetNextButton.onClick();
    // Charlie was selected before the sync, and a step from there would have wrapped to Alpha.
    // Getting Bravo shows that the selection went back to index 0.
    EXPECT_EQ(loads[1], "Bravo");

    // No name: nothing.
    processor->setPresetIdentity({ {}, processor->getPresetIdentity().category });
    compact->stepCategory(1);
    compact->syncToCurrentPreset();
    // The processor's category is still Pad, index 2, so staying at 3 shows that an empty name
    // stops the sync before it looks at the category.
    EXPECT_EQ(compact->categoryIndex, 3);
}

TEST_F(CompactPresetBrowserTest, TheFullBrowsersLoadBringsItToThatPreset)
{
    writePreset("a", "Alpha", "Pad");
    writePreset("b", "Bravo", "Pad");
    attach();
    editorStandIn.setSize(1000, 700);
    PresetBrowser full;
    // This callback does not write to loads, so the list at the end holds only what the compact
    // browser loaded.
    full.applyState = [this](const juce::ValueTree& tree) { processor->restoreFullState(tree); };
    full.onPresetLoaded = [this] { compact->syncToCurrentPreset(); };
    full.open(*processor, editorStandIn);
    full.loadPresetFile(1);
    EXPECT_EQ(compact->categoryButton.getButtonText(), "Pad");
    EXPECT_EQ(compact->presetButton.getButtonText(), "Bravo");
    compact->presetNextButton.onClick();
    // Bravo is the last of two entries, so the step wraps to Alpha.
    EXPECT_EQ(loads, juce::StringArray({ "Alpha" }));
}

TEST_F(CompactPresetBrowserTest, LayoutAtItsSize)
{
    compact->setSize(300, 40);
    // Each row is 20 high and each button sits one pixel inside its cell. The cell at x 100, 100
    // wide and 20 high, gives 101, 1, 98, 18, and the arrow cells are 50 wide.
    EXPECT_EQ(compact->categoryButton.getBounds(), juce::Rectangle<int>(101, 1, 98, 18));
    EXPECT_EQ(compact->categoryPrevButton.getBounds(), juce::Rectangle<int>(201, 1, 48, 18));
    EXPECT_EQ(compact->categoryNextButton.getBounds(), juce::Rectangle<int>(251, 1, 48, 18));
    EXPECT_EQ(compact->presetButton.getBounds(), juce::Rectangle<int>(101, 21, 98, 18));
    EXPECT_EQ(compact->presetPrevButton.getBounds(), juce::Rectangle<int>(201, 21, 48, 18));
    EXPECT_EQ(compact->presetNextButton.getBounds(), juce::Rectangle<int>(251, 21, 48, 18));
}

TEST_F(CompactPresetBrowserTest, ArrowsPointTheirWay)
{
    for (auto* arrow : { &compact->categoryPrevButton, &compact->categoryNextButton })
    {
        arrow->setSize(50, 20);
        juce::Image image(juce::Image::ARGB, 50, 20, true);
        juce::Graphics g(image);
        arrow->paintButton(g, false, false);
        const auto triangle = juce::Colour(0xFF3A3A3Au);
        const auto fill = juce::Colour(0xFF0A0A1Eu);
        // Compares red and blue only, which is enough here: the two colours differ by 48 in red
        // and 28 in blue, far above the tolerance.
        auto near = [](juce::Colour a, juce::Colour b) { return std::abs(a.getRed() - b.getRed()) < 4 && std::abs(a.getBlue() - b.getBlue()) < 4; };
        // The pointed end is thin, the flat end full height.
        const int flatX = arrow->isLeft ? 33 : 17, tipX = arrow->isLeft ? 22 : 27;
        EXPECT_TRUE(near(image.getPixelAt(flatX, 7), triangle)) << arrow->isLeft;
        EXPECT_TRUE(near(image.getPixelAt(tipX, 7), fill)) << arrow->isLeft;
        EXPECT_TRUE(near(image.getPixelAt(tipX, 10), triangle)) << arrow->isLeft;
        EXPECT_TRUE(near(image.getPixelAt(2, 2), fill));
    }
}
