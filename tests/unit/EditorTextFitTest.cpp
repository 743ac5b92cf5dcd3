// Texts in boxes narrower than they are, painted by the real editor at its
// start size: each is drawn whole, in a font that still reads, rather than
// cut to its first letters.
#include "support/EditorFixture.h"
#include "support/GlyphRecorder.h"

#include "editor/MagnetTables.h"
#include "editor/VeskEditor.h"
#include "style/PresetFiles.h"

#include <gtest/gtest.h>

using vesk::test::EditorTest;
using vesk::test::textPainted;

namespace
{
// The smallest font the fitted texts may be drawn in, and the narrowest.
constexpr float kReadableHeight = 9.0f;
constexpr float kNarrowestScale = 0.5f;

class EditorTextFitTest : public EditorTest
{
protected:
    ::testing::AssertionResult readsWhole(juce::Component& c, const juce::String& text)
    {
        const auto drawn = textPainted(c);
        if (!drawn.reads(text))
            return ::testing::AssertionFailure() << "\"" << text << "\" is not drawn whole (" << drawn.glyphs.size() << " glyphs)";
        if (drawn.smallestHeight() < kReadableHeight - 0.01f)
            return ::testing::AssertionFailure() << "\"" << text << "\" is " << drawn.smallestHeight() << " px high";
        if (drawn.narrowestScale() < kNarrowestScale - 0.001f)
            return ::testing::AssertionFailure() << "\"" << text << "\" is narrowed to " << drawn.narrowestScale();
        return ::testing::AssertionSuccess();
    }

    // The caption strip of a knob, painted in a colour shared with its
    // neighbour so that only the text can tell them apart.
    juce::Image captionOf(KnobController& knob)
    {
        knob.face.captionColour = juce::Colour(0xFF008916);
        const auto image = vesk::test::paintToImage(knob.face);
        const int strip = knob.face.captionHeight;
        return image.getClippedImage({ 0, image.getHeight() - strip, image.getWidth(), strip }).createCopy();
    }
};

int differingPixels(const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < juce::jmin(a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin(a.getWidth(), b.getWidth()); ++x)
            if (!vesk::test::coloursNear(a.getPixelAt(x, y), b.getPixelAt(x, y), 24))
                ++n;
    return n;
}
} // namespace

TEST_F(EditorTextFitTest, ThePresetBrowsersTabsAndItsSaveConfirmationReadWhole)
{
    auto& browser = ed().presetBrowser;
    browser.open(proc(), ed());
    ASSERT_EQ(browser.categoryButtons[0].getWidth(), 33) << "the tabs keep their size";

    EXPECT_TRUE(readsWhole(browser.allButton, "All"));
    for (int i = 0; i < numPresetCategories; ++i)
    {
        SCOPED_TRACE(presetCategories[i]);
        EXPECT_TRUE(readsWhole(browser.categoryButtons[i], presetCategories[i]));
    }

    browser.nameField.setText("Warm", juce::dontSendNotification);
    browser.savePreset();
    ASSERT_EQ(browser.saveButton.getButtonText(), "Saved!");
    EXPECT_TRUE(readsWhole(browser.saveButton, "Saved!"));
    browser.saveStatus.endNow();
    EXPECT_TRUE(readsWhole(browser.saveButton, "Save"));
}

TEST_F(EditorTextFitTest, TheMagnetFxBoxShowsEveryTypeWholeAndShortOnesAsLargeAsBefore)
{
    auto& box = ed().magnetFxButton;
    ASSERT_EQ(box.getWidth(), 30) << "the box keeps its size";
    for (const char* name : magnets::fxTypeNames)
    {
        SCOPED_TRACE(name);
        box.setButtonText(name);
        EXPECT_TRUE(readsWhole(box, name));
    }
    // A name that fits without narrowing is drawn as the box always drew it.
    box.setButtonText("Clip");
    const auto clip = textPainted(box);
    EXPECT_GT(clip.smallestHeight(), 15.0f);
    EXPECT_FLOAT_EQ(clip.narrowestScale(), 1.0f);
}

TEST_F(EditorTextFitTest, NeighbouringKnobCaptionsNoLongerReadAlike)
{
    const struct
    {
        const char* first;
        const char* second;
    } pairs[] = { { "Center X", "Center Y" }, { "Zoom X", "Zoom Y" } };
    const auto knobCaptioned = [this](const juce::String& caption) -> KnobController* {
        for (auto& knob : ed().waveViewKnobs)
            if (knob.face.caption == caption)
                return &knob;
        return nullptr;
    };
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(pair.first);
        auto* a = knobCaptioned(pair.first);
        auto* b = knobCaptioned(pair.second);
        ASSERT_TRUE(a != nullptr && b != nullptr);
        ASSERT_EQ(a->getWidth(), b->getWidth());
        ASSERT_LT(a->getWidth(), 40) << "a narrow knob, where the caption does not fit as it is";
        EXPECT_GT(differingPixels(captionOf(*a), captionOf(*b)), 10);
    }
}

TEST_F(EditorTextFitTest, ADisplayBoxCaptionReadsWhole)
{
    auto& octave = ed().octaveDisplay;
    ASSERT_LT(octave.getWidth(), 40) << "a narrow box, where the caption does not fit as it is";
    // The box's own value text is drawn first; the caption is what follows it.
    auto drawn = textPainted(octave);
    const auto caption = vesk::test::DrawnText::glyphsOf(drawn.fonts.back(), "Octave");
    ASSERT_GE(drawn.glyphs.size(), caption.size());
    vesk::test::DrawnText tail;
    tail.glyphs.assign(drawn.glyphs.end() - (long) caption.size(), drawn.glyphs.end());
    tail.fonts.assign(drawn.fonts.end() - (long) caption.size(), drawn.fonts.end());
    EXPECT_TRUE(tail.reads("Octave"));
    EXPECT_GE(tail.smallestHeight(), kReadableHeight - 0.01f);
    EXPECT_GE(tail.narrowestScale(), kNarrowestScale - 0.001f);
}

TEST_F(EditorTextFitTest, TheFreezeButtonReadsWhole)
{
    auto& button = ed().freezeButton;
    ASSERT_GT(button.getWidth(), 0);
    EXPECT_TRUE(readsWhole(button, button.getButtonText()));
}
