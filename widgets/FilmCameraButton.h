#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace MagnetLooper
{
// Where the parts of a film camera lie on a 48-unit grid; the two recorder
// buttons draw the same camera facing opposite ways.
struct FilmCameraLayout
{
    float originX = 0.0f; // grid origin relative to the button's centre, in grid units
    float reels[2][2] {}; // top-left corners of the two 10 x 10 reel outlines
    float bar[2] {};      // the 4 x 2 bar between the reels
    float body[2] {};     // the 30 x 16 body
    float lens[4][2] {};  // the lens quadrilateral
    float dot[2] {};      // the 8 x 8 dot on the body
};

// A recorder button that draws a film camera and reports a press through
// `onClick`; in info mode it shows its help instead.
class FilmCameraButton : public juce::Component
{
public:
    FilmCameraButton(const FilmCameraLayout& layout, const char* infoTitle);

    std::function<void()> onClick;
    juce::String helpText;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

private:
    const FilmCameraLayout& layout;
    const char* infoTitle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilmCameraButton)
};
} // namespace MagnetLooper
