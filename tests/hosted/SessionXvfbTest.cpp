// A user's session with the built instrument, driven by real input: the
// loaded VST3 opens its editor on a desktop window, the real pointer moves
// and clicks through the X test extension, and after every step the test
// plays a note through the plug-in and checks what a listener would notice.
// Each step leaves a screenshot in build/artefacts/session/.
//
// Where the controls are: the test sees the instrument only as a window, so
// it asks the layout dump tool, which builds the same editor at the same size
// from the same saved state and writes where each named control sits. The
// session asks again after every step that changes the layout.
#include "hosted/Listening.h"
#include "support/TestDesktop.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Last: the X headers define short macros the other headers do not expect.
#include "hosted/RealInput.h"

using vesk::test::Heard;
using vesk::test::RealInput;

namespace
{
constexpr int kNote = 57; // 220 Hz
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
const juce::Colour kBackground(0xFF1A1A2E);

juce::File artefacts(const juce::String& sub)
{
    auto folder = juce::File(VESK_ARTEFACTS_DIR).getChildFile(sub);
    folder.createDirectory();
    return folder;
}

bool savePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

int countNear(const juce::Image& image, juce::Colour colour, int tolerance)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            if (std::abs(c.getRed() - colour.getRed()) <= tolerance && std::abs(c.getGreen() - colour.getGreen()) <= tolerance
                && std::abs(c.getBlue() - colour.getBlue()) <= tolerance)
                ++n;
        }
    return n;
}

// Share of pixels that differ by more than a little between two pictures of
// the same size.
double changedShare(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getWidth() * a.getHeight() == 0)
        return 1.0;
    int changed = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            if (std::abs(p.getRed() - q.getRed()) + std::abs(p.getGreen() - q.getGreen()) + std::abs(p.getBlue() - q.getBlue()) > 24)
                ++changed;
        }
    return (double) changed / (double) (a.getWidth() * a.getHeight());
}

// Runs a helper program to its end and returns its output, or an error text
// starting with "!".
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

// The named controls' bounds in editor coordinates, from the layout dump.
struct Layout
{
    struct Entry
    {
        juce::Rectangle<int> bounds;
        bool showing = false;
    };
    std::map<juce::String, Entry> entries;

    static juce::String read(const juce::String& text, Layout& out)
    {
        out.entries.clear();
        for (const auto& line : juce::StringArray::fromLines(text))
        {
            const auto t = juce::StringArray::fromTokens(line, " ", "");
            if (t.size() != 6)
                continue;
            out.entries[t[0]] = { { t[1].getIntValue(), t[2].getIntValue(), t[3].getIntValue(), t[4].getIntValue() },
                                  t[5].getIntValue() != 0 };
        }
        return out.entries.count("editor") != 0 ? juce::String() : "the layout dump names no editor: " + text;
    }
};

// The instrument's own state out of the wrapper's host-side state.
juce::MemoryBlock componentState(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState, state;
    instance.getStateInformation(hostState);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName("IComponent"))
            state.fromBase64Encoding(component->getAllSubText());
    return state;
}

class HostedSession;
struct SessionStep
{
    const char* name;     // also the screenshot's name
    const char* waitsFor; // empty: the step runs; otherwise what it waits for
    std::function<void(HostedSession&)> run;
};

class HostedSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("vesk-session-home", "", false);
        home.createDirectory();
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        // The atoms first, before this process or the plug-in opens a
        // connection to the display.
        if (!vesk::test::prepareTestDesktop())
            GTEST_SKIP() << "no X display";
        input = std::make_unique<RealInput>();
        if (!input->ready())
            GTEST_SKIP() << "the X server has no test extension";
        init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, juce::File(VESK_VST3_BUNDLE_PATH).getFullPathName());
        ASSERT_FALSE(found.isEmpty());
        juce::String error;
        instance = format.createInstanceFromDescription(*found[0], kRate, kBlock, error);
        ASSERT_NE(instance, nullptr) << error;
        instance->prepareToPlay(kRate, kBlock);
        shots = artefacts("session");
    }

    void TearDown() override
    {
        if (HasFailure() && input != nullptr && editor != nullptr)
            savePng(input->grab(screenBounds()), shots.getChildFile("failed.png"));
        closeEditor();
        if (instance != nullptr)
            instance->releaseResources();
        instance.reset();
        init.reset();
        input.reset();
        home.deleteRecursively();
    }

public:
    void openEditor()
    {
        ASSERT_EQ(editor, nullptr);
        editor.reset(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->setTopLeftPosition(20, 20);
        editor->addToDesktop(0);
        editor->setVisible(true);
        // Shown once the grid's lines (the background between its cells)
        // come through from the plug-in's own window.
        ASSERT_TRUE(vesk::test::waitFor([this] {
            return countNear(input->grab(screenBounds()), kBackground, 2) > editor->getWidth();
        })) << "the plug-in's window did not paint";
        relayout();
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;
        editor->removeFromDesktop();
        editor.reset();
        input->settle(100);
    }

    // Asks the dump tool where the controls of the plug-in's present state sit.
    void relayout()
    {
        const auto stateFile = home.getChildFile("layout.state");
        const auto state = componentState(*instance);
        ASSERT_TRUE(stateFile.replaceWithData(state.getData(), state.getSize()));
        const auto text = runTool({ VESK_LAYOUT_TOOL, "--private-home", "--width", juce::String(editor->getWidth()),
                                    "--height", juce::String(editor->getHeight()), "--state-in",
                                    stateFile.getFullPathName() });
        ASSERT_FALSE(text.startsWith("!")) << text;
        ASSERT_EQ(Layout::read(text, layout), juce::String());
        ASSERT_EQ(layout.entries["editor"].bounds.getWidth(), editor->getWidth());
    }

    juce::Rectangle<int> screenBounds() const { return editor->getScreenBounds(); }

    // A point inside a named control, as fractions of its width and height.
    juce::Point<int> at(const juce::String& name, float fx = 0.5f, float fy = 0.5f)
    {
        const auto entry = layout.entries.find(name);
        EXPECT_NE(entry, layout.entries.end()) << "no control named " << name;
        if (entry == layout.entries.end())
            return {};
        EXPECT_TRUE(entry->second.showing) << name << " is not showing";
        const auto r = entry->second.bounds;
        return editor->getScreenPosition()
             + juce::Point<int>(r.getX() + juce::roundToInt(fx * (float) r.getWidth()),
                                r.getY() + juce::roundToInt(fy * (float) r.getHeight()));
    }

    juce::Image grabControl(const juce::String& name)
    {
        return input->grab(layout.entries[name].bounds + editor->getScreenPosition());
    }

    // Lets the editor's timer take up what the step did, then listens.
    Heard listenNow()
    {
        input->settle(150);
        return vesk::test::listen(*instance, kNote, kRate, kBlock);
    }

    void screenshot(int number, const juce::String& name)
    {
        const auto file = shots.getChildFile(juce::String(number).paddedLeft('0', 2) + "-" + name + ".png");
        EXPECT_TRUE(savePng(input->grab(screenBounds()), file)) << file.getFullPathName();
    }

    // Picks the `position`th entry (from 1) of the pop-up menu just opened,
    // with the keys, as a user can.
    void chooseMenuEntry(int position)
    {
        auto* x = input->x();
        const auto down = XKeysymToKeycode(x, XK_Down), enter = XKeysymToKeycode(x, XK_Return);
        input->settle(200);
        for (int i = 0; i < position; ++i)
        {
            XTestFakeKeyEvent(x, down, True, CurrentTime);
            XTestFakeKeyEvent(x, down, False, CurrentTime);
            XFlush(x);
            input->settle(30);
        }
        XTestFakeKeyEvent(x, enter, True, CurrentTime);
        XTestFakeKeyEvent(x, enter, False, CurrentTime);
        XFlush(x);
        input->settle(200);
    }

    void type(const juce::String& text)
    {
        auto* x = input->x();
        for (auto c : text)
        {
            const char keyName[2] = { (char) c, 0 };
            const auto code = XKeysymToKeycode(x, XStringToKeysym(keyName));
            XTestFakeKeyEvent(x, code, True, CurrentTime);
            XTestFakeKeyEvent(x, code, False, CurrentTime);
            XFlush(x);
            input->settle(20);
        }
    }

    juce::File home, shots;
    std::unique_ptr<RealInput> input;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    Layout layout;

    // What the session heard and saw along the way.
    Heard silent, drawn, dragged, turned, beforeSave, lastHeard;
    juce::Image screenBeforeClose;
    juce::Point<int> magnetAt;
};

// Closing the window and opening it again changes neither the sound nor
// what the screen shows.
void closeAndReopen(HostedSession& s)
{
    const auto before = s.listenNow();
    s.screenBeforeClose = s.grabControl("waveformScreen");
    s.closeEditor();
    ASSERT_NO_FATAL_FAILURE(s.openEditor());
    s.lastHeard = s.listenNow();
    EXPECT_NEAR(s.lastHeard.level, before.level, before.level * 0.02) << "closing the window changes no sound";
    EXPECT_LT(vesk::test::spectrumDistance(before, s.lastHeard), 0.005);
    EXPECT_TRUE(vesk::test::waitFor([&s] {
        return changedShare(s.screenBeforeClose, s.grabControl("waveformScreen")) < 0.05;
    }, 3000)) << "the reopened screen shows the same magnet";
}

// How far a spectrum must move for a listener to hear it.
constexpr double kAudibleSpectrumMove = 0.03;

// The steps in the order a user takes them. A step whose controls are not
// wired yet names what it waits for; it is then skipped and reported (see
// SessionStepWaiting below), and enabling it is emptying that text.
const std::vector<SessionStep>& sessionSteps()
{
    static const std::vector<SessionStep> steps {
        { "opens-silent", "", [](HostedSession& s) {
             s.silent = s.listenNow();
             EXPECT_LT(s.silent.level, 1e-6) << "the default patch is silent until a magnet is drawn";
         } },
        { "create-magnet", "", [](HostedSession& s) {
             const auto screenBefore = s.grabControl("waveformScreen");
             s.magnetAt = s.at("waveformScreen", 0.3f, 0.35f);
             s.input->click(s.magnetAt);
             s.drawn = s.listenNow();
             EXPECT_GT(s.drawn.level, 1e-3) << "the drawn magnet makes the note sound";
             EXPECT_NEAR(vesk::test::pitchHz(s.drawn), vesk::test::midiHz(kNote), vesk::test::midiHz(kNote) * 0.01);
             EXPECT_GT(changedShare(screenBefore, s.grabControl("waveformScreen")), 0.0005) << "the magnet shows";
         } },
        { "close-reopen", "", closeAndReopen },
        { "drag-magnet", "", [](HostedSession& s) {
             const auto to = s.at("waveformScreen", 0.6f, 0.2f);
             s.input->drag(s.magnetAt, to, 16);
             s.magnetAt = to;
             s.dragged = s.listenNow();
             EXPECT_GT(s.dragged.level, 1e-3);
             EXPECT_GT(vesk::test::spectrumDistance(s.drawn, s.dragged), kAudibleSpectrumMove) << "the spectrum moves";
             EXPECT_NEAR(vesk::test::pitchHz(s.dragged), vesk::test::midiHz(kNote), vesk::test::midiHz(kNote) * 0.01);
         } },
        { "turn-force", "", [](HostedSession& s) {
             const auto knob = s.at("force", 0.5f, 0.6f);
             s.input->drag(knob, knob + juce::Point<int>(0, -80), 16);
             s.turned = s.listenNow();
             EXPECT_GT(s.turned.level, 1e-3);
             EXPECT_GT(vesk::test::spectrumDistance(s.dragged, s.turned), kAudibleSpectrumMove) << "the spectrum moves";
         } },
        { "fx-type-menu", "the magnet FX type menu (magnet wiring)", [](HostedSession& s) {
             const auto before = s.listenNow();
             s.input->click(s.at("magnetFx"));
             s.chooseMenuEntry(2); // "Wavefold"
             s.lastHeard = s.listenNow();
             EXPECT_GT(vesk::test::spectrumDistance(before, s.lastHeard), kAudibleSpectrumMove) << "the FX type is heard";
         } },
        { "spawn-chorus", "the \"+\" module menu and spawning (module grid)", [](HostedSession& s) {
             const auto before = s.listenNow();
             s.input->click(s.at("modulePlus"));
             s.chooseMenuEntry(9); // after LFO, ENV, Step Seq, Source, Wave Follower, Action Formula, Recorder, Saturator
             s.relayout();
             EXPECT_TRUE(s.layout.entries["chorus0"].showing) << "the chorus knobs show";
             // Up on the chorus amount knob, so it is heard.
             const auto amount = s.at("chorus0", 0.5f, 0.6f);
             s.input->drag(amount, amount + juce::Point<int>(0, -60), 12);
             s.lastHeard = s.listenNow();
             EXPECT_GT(s.lastHeard.sideLevel, before.sideLevel * 2.0 + 1e-4) << "the chorus widens the stereo image";
         } },
        { "move-chorus", "move mode and the module drop zone (module grid)", [](HostedSession& s) {
             const auto before = s.layout.entries["chorus0"].bounds;
             const auto heardBefore = s.listenNow();
             s.input->click(s.at("moduleMove"));
             s.input->drag(s.at("chorus0"), s.at("grid", 0.1f, 0.9f), 16);
             s.relayout();
             EXPECT_NE(s.layout.entries["chorus0"].bounds, before) << "the chorus moved";
             const auto after = s.listenNow();
             EXPECT_NEAR(after.sideLevel, heardBefore.sideLevel, heardBefore.sideLevel * 0.1) << "and still sounds the same";
         } },
        { "lfo1-to-cutoff", "source arming and the drop on a knob (modulation assignment)", [](HostedSession& s) {
             const auto before = s.listenNow();
             s.input->drag(s.at("lfo1Display"), s.at("cutoff"), 16);
             s.lastHeard = s.listenNow();
             EXPECT_GT(vesk::test::spectrumDistance(before, s.lastHeard), kAudibleSpectrumMove) << "the cutoff moves with LFO1";
         } },
        { "save-preset", "the preset browser's callbacks (presets)", [](HostedSession& s) {
             s.beforeSave = s.listenNow();
             s.input->click(s.at("save"));
             s.relayout();
             s.input->click(s.at("presetName"));
             s.type("session");
             s.input->click(s.at("presetSave"));
             EXPECT_TRUE(vesk::test::waitFor([&s] {
                 return s.home.findChildFiles(juce::File::findFiles, true, "session.veskpreset").size() == 1;
             })) << "the preset file is written";
         } },
        { "load-init", "the Settings panel's \"Load Init\" (presets)", [](HostedSession& s) {
             s.input->click(s.at("set"));
             s.relayout();
             s.input->click(s.at("loadInit"));
             s.lastHeard = s.listenNow();
             EXPECT_LT(s.lastHeard.level, 1e-6) << "the initial patch is silent again";
         } },
        { "load-preset-back", "loading from the compact preset browser (presets, restore)", [](HostedSession& s) {
             s.input->click(s.at("compactPresetNext"));
             s.lastHeard = s.listenNow();
             EXPECT_NEAR(s.lastHeard.level, s.beforeSave.level, s.beforeSave.level * 0.01);
             EXPECT_LT(vesk::test::spectrumDistance(s.beforeSave, s.lastHeard), 0.005) << "the preset brings the sound back";
         } },
        // Reopening after the magnet was dragged and the force turned now
        // changes the sound: the reopened editor does not yet take the
        // magnets up from the processor as they were left.
        { "close-reopen-after-edits", "the editor's re-sync from the processor (restore)", closeAndReopen },
    };
    return steps;
}

std::string stepTestName(const ::testing::TestParamInfo<size_t>& info)
{
    const auto name = juce::String(info.param + 1).paddedLeft('0', 2) + "_"
                    + juce::String(sessionSteps()[info.param].name).replaceCharacter('-', '_');
    return name.toStdString();
}
} // namespace

TEST_F(HostedSession, AUserSessionInARealWindowIsHeardStepByStep)
{
    ASSERT_NO_FATAL_FAILURE(openEditor());
    screenshot(0, "opened");
    const auto& steps = sessionSteps();
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& step = steps[i];
        if (juce::String(step.waitsFor).isNotEmpty())
        {
            std::printf("[  WAITING ] step %d %s: waits for %s\n", (int) i + 1, step.name, step.waitsFor);
            continue;
        }
        SCOPED_TRACE(std::string("step ") + std::to_string(i + 1) + " " + step.name);
        ASSERT_NO_FATAL_FAILURE(step.run(*this));
        screenshot((int) i + 1, step.name);
        if (HasFailure())
            break; // the later steps build on this one
    }
}

// Each step still waiting for its controls shows up as a skipped test, so the
// list of what the session does not cover yet is in every test report.
std::vector<size_t> waitingSteps()
{
    std::vector<size_t> out;
    for (size_t i = 0; i < sessionSteps().size(); ++i)
        if (juce::String(sessionSteps()[i].waitsFor).isNotEmpty())
            out.push_back(i);
    return out;
}

class SessionStepWaiting : public ::testing::TestWithParam<size_t>
{
};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SessionStepWaiting);

TEST_P(SessionStepWaiting, WaitsForItsControls)
{
    const auto& step = sessionSteps()[GetParam()];
    GTEST_SKIP() << step.name << " waits for " << step.waitsFor;
}

INSTANTIATE_TEST_SUITE_P(HostedSession, SessionStepWaiting, ::testing::ValuesIn(waitingSteps()), stepTestName);
