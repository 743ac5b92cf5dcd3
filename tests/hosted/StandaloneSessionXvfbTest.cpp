// A shorter session with the standalone application, driven by real input:
// it draws a magnet, is closed as a window manager closes a window, opened
// again, drags the magnet and is closed once more. The standalone plays
// through an audio device the test display has none of, so what it sounds
// like is heard from the state it saves at each close, rendered by the
// render tool. For the same reason its waveform screen, which draws what the
// audio thread publishes, stays empty; the screenshots (in
// build/artefacts/standalone/) show the window, not the magnet.
//
// Where the editor sits in the standalone's window: the window wraps the
// editor in an even border with the title bar above it, so the editor's top
// left is the window's bottom left corner moved in by the border and up by
// the editor's height; the controls' places in it come from the layout dump.
#include "hosted/Listening.h"
#include "support/TestDesktop.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "hosted/RealInput.h"

#if defined(VESK_RENDER_TOOL)
namespace
{
constexpr int kEditorWidth = 800, kEditorHeight = 700;
constexpr int kRenderNote = 36; // the render tool's one-note chord
constexpr double kRate = 48000.0;

bool savePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

juce::String runTool(const juce::StringArray& args)
{
    juce::ChildProcess child;
    if (!child.start(args))
        return "!cannot start " + args[0];
    const auto output = child.readAllProcessOutput();
    if (!child.waitForProcessToFinish(60000))
        return "!" + args[0] + " did not finish";
    return child.getExitCode() == 0 ? output : "!" + args[0] + " failed: " + output;
}

class StandaloneSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("vesk-standalone-home", "", false);
        home.createDirectory();
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        // The atoms exist on the server while this process keeps its
        // connection, so the standalone's windows find them too.
        ASSERT_TRUE(vesk::test::prepareTestDesktop()) << "no X display: run the window tests under xvfb-run";
        input = std::make_unique<vesk::test::RealInput>();
        ASSERT_TRUE(input->ready()) << "the X server has no test extension";
        init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        shots = juce::File(VESK_ARTEFACTS_DIR).getChildFile("standalone");
        shots.createDirectory();
        const auto text = runTool({ VESK_LAYOUT_TOOL, "--private-home" });
        ASSERT_FALSE(text.startsWith("!")) << text;
        for (const auto& line : juce::StringArray::fromLines(text))
        {
            const auto t = juce::StringArray::fromTokens(line, " ", "");
            if (t.size() == 6 && t[0] == "waveformScreen")
                screen = { t[1].getIntValue(), t[2].getIntValue(), t[3].getIntValue(), t[4].getIntValue() };
        }
        ASSERT_FALSE(screen.isEmpty()) << text;
    }

    void TearDown() override
    {
        if (app.isRunning())
        {
            if (HasFailure())
                savePng(input->grab({ 0, 0, 4000, 4000 }), shots.getChildFile("failed.png"));
            app.kill();
        }
        input.reset();
        init.reset();
        home.deleteRecursively();
    }

    // Starts the standalone and waits for its window; the editor's top left
    // on the screen, or nothing.
    bool start()
    {
        if (!app.start(juce::String(VESK_STANDALONE_PATH)))
            return false;
        std::optional<juce::Rectangle<int>> window;
        const bool shown = vesk::test::waitFor([&] {
            window = input->findWindow("VESK");
            if (!window)
                return false;
            const int border = (window->getWidth() - kEditorWidth) / 2;
            editorAt = { window->getX() + border, window->getBottom() - border - kEditorHeight };
            // Painted once the grid's lines come through.
            const auto shot = input->grab({ editorAt.x, editorAt.y + screen.getBottom(), kEditorWidth, 40 });
            int lines = 0;
            for (int x = 0; x < shot.getWidth(); ++x)
                lines += shot.getPixelAt(x, 20) == juce::Colour(0xFF1A1A2E) ? 1 : 0;
            return lines > 4;
        }, 20000);
        return shown;
    }

    // Closes the window as a window manager's close button does and waits
    // for the application to save its state and end.
    bool close()
    {
        if (!input->requestClose("VESK"))
            return false;
        return app.waitForProcessToFinish(15000) && app.getExitCode() == 0;
    }

    juce::Point<int> onScreen(float fx, float fy) const
    {
        return editorAt + juce::Point<int>(screen.getX() + juce::roundToInt(fx * (float) screen.getWidth()),
                                           screen.getY() + juce::roundToInt(fy * (float) screen.getHeight()));
    }

    juce::Image grabScreen() { return input->grab(screen + editorAt); }

    // The state the standalone saved at its last close, played by the
    // render tool.
    vesk::test::Heard renderSavedState(const juce::String& name)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "VESK";
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        juce::PropertiesFile settings(options);
        juce::MemoryBlock state;
        EXPECT_TRUE(state.fromBase64Encoding(settings.getValue("filterState")) && state.getSize() > 0)
            << "the standalone saved its state in " << settings.getFile().getFullPathName();
        const auto stateFile = home.getChildFile(name + ".state"), wav = home.getChildFile(name + ".wav");
        stateFile.replaceWithData(state.getData(), state.getSize());
        const auto result = runTool({ VESK_RENDER_TOOL, "--state-in", stateFile.getFullPathName(), "--float", "--notes",
                                      "1", "--seconds", "1.2", "--out", wav.getFullPathName() });
        EXPECT_FALSE(result.startsWith("!")) << result;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(wav));
        juce::AudioBuffer<float> held(2, (int) (0.8 * kRate)); // the note is held for its first 0.9 s
        held.clear();
        if (reader != nullptr)
            reader->read(&held, 0, held.getNumSamples(), 0, true, true);
        EXPECT_NE(reader, nullptr);
        return vesk::test::hear(held, kRate, kRenderNote);
    }

    juce::File home, shots;
    std::unique_ptr<vesk::test::RealInput> input;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
    juce::ChildProcess app;
    juce::Rectangle<int> screen;
    juce::Point<int> editorAt;
};
} // namespace

TEST_F(StandaloneSession, DrawCloseReopenDragIsHeardInTheSavedState)
{
    ASSERT_TRUE(start()) << "the standalone's window did not show";
    savePng(grabScreen(), shots.getChildFile("01-opened.png"));

    const auto magnet = onScreen(0.3f, 0.35f);
    input->click(magnet);
    ASSERT_TRUE(input->waitUntilHandled(editorAt + juce::Point<int>(1, 1))) << "the standalone never took the click up";
    savePng(grabScreen(), shots.getChildFile("02-magnet.png"));
    ASSERT_TRUE(close()) << "the standalone did not end when its window was closed";

    const auto first = renderSavedState("drawn");
    EXPECT_GT(first.level, 1e-3) << "the saved magnet makes the note sound";
    EXPECT_NEAR(vesk::test::pitchHz(first), vesk::test::midiHz(kRenderNote), vesk::test::midiHz(kRenderNote) * 0.01);

    // Opened again from what it saved; the drag below moves the magnet it
    // restored, so the saved sound changes rather than a second one starting.
    ASSERT_TRUE(start()) << "the standalone's window did not show again";
    savePng(grabScreen(), shots.getChildFile("03-reopened.png"));

    // Held still before the release, or the magnet is flung on.
    input->drag(magnet, onScreen(0.6f, 0.2f), 16, 1, 400);
    ASSERT_TRUE(input->waitUntilHandled(editorAt + juce::Point<int>(1, 1))) << "the standalone never took the drag up";
    savePng(grabScreen(), shots.getChildFile("04-dragged.png"));
    ASSERT_TRUE(close());
    const auto second = renderSavedState("dragged");
    // The line follows the magnet: dragged further from it, the same shape
    // is taller and the note louder at the same pitch.
    EXPECT_GT(second.level, first.level * 1.5) << "the dragged magnet is heard";
    EXPECT_NEAR(vesk::test::pitchHz(second), vesk::test::midiHz(kRenderNote), vesk::test::midiHz(kRenderNote) * 0.01);
}
#endif
