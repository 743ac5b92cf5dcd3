// The colour scheme over real knobs: a caption colour the user picks is
// written by the scheme, and a load puts it back on the knob and its face.

#include "support/InterfaceFixture.h"

#include "style/ColourScheme.h"
#include "style/UiColours.h"
#include "widgets/GroupColourPickerPanel.h"
#include "widgets/KnobController.h"

using vesk::test::InterfaceTest;
using vesk::test::MouseDriver;
using vesk::test::paintToImage;
using vesk::test::PickerCapture;
using vesk::test::pixelNear;

namespace
{
class ColourSchemeKnobTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        addSourceColourRows(scheme, router());
        for (auto* knob : { &cutoff, &reso })
        {
            knob->setSize(80, 94);
            knob->setRange(0.0, 1.0, 0.5);
            // The editor saves after every colour the user changes.
            knob->onColourChanged = [this] { scheme.saveToDisk(); };
        }
        scheme.addField("K:", "cutoff", cutoff.face.captionColour, [this] { cutoff.face.repaint(); });
        scheme.addField("K:", "reso", reso.face.captionColour, [this] { reso.face.repaint(); });
        addGlobalPolarityRows(scheme);
    }

    ColourScheme scheme;
    KnobController cutoff { "Cutoff" }, reso { "Resonance" };
};
} // namespace

TEST_F(ColourSchemeKnobTest, APickedCaptionColourIsSavedAndLoadedBack)
{
    PickerCapture capture;
    juce::Component window;
    window.setBounds(0, 0, 400, 300);
    window.addAndMakeVisible(cutoff);
    cutoff.colourGroup = "Filter";
    cutoff.onGroupColour = [](juce::Colour) {};
    MouseDriver(cutoff).rightClick({ 40.0f, 88.0f });
    auto* panel = capture.last<GroupColourPickerPanel>();
    ASSERT_NE(panel, nullptr);
    panel->individualButton.onClick();
    panel->selector.setCurrentColour(juce::Colour(0xFF336699u), juce::sendNotification);
    panel->selector.dispatchPendingMessages();
    ASSERT_EQ(cutoff.face.captionColour.getARGB(), 0xFF336699u);

    juce::StringArray lines;
    lines.addLines(getColourSchemeFile().loadFileAsString());
    EXPECT_TRUE(lines.contains("K:cutoff=" + juce::String((int) 0xFF336699u)));
    EXPECT_TRUE(lines.contains("K:reso=" + juce::String((int) 0xFF008916u)));

    cutoff.face.captionColour = juce::Colour(0xFFFFFF00u);
    reso.face.captionColour = juce::Colour(0xFFFF00FFu);
    scheme.loadFromDisk();
    EXPECT_EQ(cutoff.face.captionColour.getARGB(), 0xFF336699u);
    EXPECT_EQ(reso.face.captionColour.getARGB(), 0xFF008916u);

    // The face paints its caption strip in the loaded colour.
    cutoff.face.caption = "Cutoff";
    const auto image = paintToImage(cutoff.face);
    EXPECT_TRUE(pixelNear(image, 4, 82, juce::Colour(0xFF336699u), 8));
    window.removeChildComponent(&cutoff);
}
