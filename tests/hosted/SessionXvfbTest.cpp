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

#include <algorithm>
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

// The centres of the magnets' nuclei on a picture of the waveform screen: the
// small discs in a magnet colour (the default blue or red, the cross on them
// white), told from the large rings by their size. Which magnet is edited
// changes only the brightness of its ring and fill, not its nucleus.
std::vector<juce::Point<float>> magnetNuclei(const juce::Image& image)
{
    const int w = image.getWidth(), h = image.getHeight();
    const auto near = [](juce::Colour c, juce::Colour to) {
        return std::abs(c.getRed() - to.getRed()) + std::abs(c.getGreen() - to.getGreen())
                 + std::abs(c.getBlue() - to.getBlue())
             < 60;
    };
    std::vector<char> marked((size_t) (w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto c = image.getPixelAt(x, y);
            marked[(size_t) (y * w + x)] = near(c, juce::Colour(0xFF42A5F5)) || near(c, juce::Colour(0xFFFF5252))
                                        || (c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200);
        }
    std::vector<juce::Point<float>> found;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start)
    {
        if (marked[(size_t) start] != 1)
            continue;
        marked[(size_t) start] = 2;
        stack.assign(1, start);
        int count = 0, left = w, right = -1, top = h, bottom = -1;
        double sumX = 0.0, sumY = 0.0;
        while (!stack.empty())
        {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % w, y = at / w;
            ++count;
            sumX += x;
            sumY += y;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h && marked[(size_t) (ny * w + nx)] == 1)
                    {
                        marked[(size_t) (ny * w + nx)] = 2;
                        stack.push_back(ny * w + nx);
                    }
                }
        }
        if (count >= 30 && right - left <= 24 && bottom - top <= 24)
            found.push_back({ (float) (sumX / count), (float) (sumY / count) });
    }
    return found;
}

// Empty when both pictures show the same nuclei within `tolerance` pixels
// (and at least one); otherwise what differs.
juce::String sameMagnets(const juce::Image& before, const juce::Image& after, float tolerance = 3.0f)
{
    const auto a = magnetNuclei(before), b = magnetNuclei(after);
    juce::String out;
    if (a.empty())
        out << "no magnet showed before. ";
    if (a.size() != b.size())
        out << (int) a.size() << " magnets before, " << (int) b.size() << " after. ";
    for (const auto& p : a)
    {
        float best = 1.0e9f;
        for (const auto& q : b)
            best = std::min(best, p.getDistanceFrom(q));
        if (best > tolerance)
            out << "the magnet at " << p.toString() << " is not there after (nearest " << best << " px). ";
    }
    return out;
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
        ASSERT_TRUE(vesk::test::prepareTestDesktop()) << "no X display: run the window tests under xvfb-run";
        input = std::make_unique<RealInput>();
        ASSERT_TRUE(input->ready()) << "the X server has no test extension";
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
        const auto shown = screenBounds();
        editor->removeFromDesktop();
        editor.reset();
        // Gone once the server shows nothing of it.
        EXPECT_TRUE(vesk::test::waitFor([this, shown] { return countNear(input->grab(shown), kBackground, 2) == 0; }))
            << "the closed window still shows";
    }

    // Asks the dump tool where the controls of the plug-in's present state
    // sit, with the buttons the user pressed to open a panel (`opened`)
    // pressed there too.
    void relayout(const juce::StringArray& opened = {})
    {
        takenUp();
        const auto stateFile = home.getChildFile("layout.state");
        const auto state = componentState(*instance);
        ASSERT_TRUE(stateFile.replaceWithData(state.getData(), state.getSize()));
        juce::StringArray args { VESK_LAYOUT_TOOL, "--private-home", "--width", juce::String(editor->getWidth()),
                                 "--height", juce::String(editor->getHeight()), "--state-in", stateFile.getFullPathName(),
                                 "--at", juce::String(editor->getScreenX()), juce::String(editor->getScreenY()) };
        for (const auto& name : opened)
            args.addArray({ "--click", name });
        const auto text = runTool(args);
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

    // The same over a longer stretch: the chorus sweeps on its own clock
    // (about once in one and a half seconds at its first rate), so a short
    // listen hears one point of the sweep and a long one several sweeps.
    Heard listenLong()
    {
        takenUp();
        return vesk::test::listen(*instance, kNote, kRate, kBlock, 12.0);
    }

    // Whether the waveform screen comes to show a magnet's nucleus at
    // `screenPoint`.
    bool showsMagnetAt(juce::Point<int> screenPoint)
    {
        const auto inScreen = (screenPoint - editor->getScreenPosition() - layout.entries["waveformScreen"].bounds.getPosition())
                                  .toFloat();
        return vesk::test::waitFor([&] {
            for (const auto& p : magnetNuclei(grabControl("waveformScreen")))
                if (p.getDistanceFrom(inScreen) < 4.0f)
                    return true;
            return false;
        }, 3000);
    }

    // Waits until the plug-in has handled the input of the step so far: the
    // editor's top left corner (its frame, which nothing animates) is covered
    // and uncovered, and the plug-in paints it again only once it has read
    // its events up to then. The paint is a timer's message, so what those
    // events posted (a menu's answer, a deferred click) has run before it.
    void takenUp()
    {
        EXPECT_TRUE(input->waitUntilHandled(editor->getScreenPosition() + juce::Point<int>(1, 1)))
            << "the plug-in never took the input up";
    }

    // Listens once the plug-in has taken up what the step did.
    Heard listenNow()
    {
        takenUp();
        return vesk::test::listen(*instance, kNote, kRate, kBlock);
    }

    void screenshot(int number, const juce::String& name)
    {
        const auto file = shots.getChildFile(juce::String(number).paddedLeft('0', 2) + "-" + name + ".png");
        EXPECT_TRUE(savePng(input->grab(screenBounds()), file)) << file.getFullPathName();
    }

    // Opens the pop-up menu of the control at `opener` with a click and picks
    // its `position`th entry (from 1) with the keys, as a user can.
    void chooseMenuEntry(juce::Point<int> opener, int position)
    {
        auto* x = input->x();
        const auto down = XKeysymToKeycode(x, XK_Down), enter = XKeysymToKeycode(x, XK_Return);
        const auto before = input->shownPopups();
        input->click(opener);
        Window menu = 0;
        ASSERT_TRUE(vesk::test::waitFor([&] {
            for (auto w : input->shownPopups())
                if (std::find(before.begin(), before.end(), w) == before.end())
                    menu = w;
            return menu != 0;
        })) << "no menu opened";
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
        EXPECT_TRUE(vesk::test::waitFor([&] {
            const auto now = input->shownPopups();
            return std::find(now.begin(), now.end(), menu) == now.end();
        })) << "the menu stayed open";
    }

    // Waits until the plug-in has handled the click before and keys reach
    // the window under `p`: keys typed before the click's window takes the
    // focus go wherever the focus was.
    void keysGoTo(juce::Point<int> p)
    {
        takenUp();
        ASSERT_TRUE(vesk::test::waitFor([&] { return input->keysReach(p); })) << "the keyboard never reached " << p.toString();
    }

    void pressKey(KeySym key)
    {
        auto* x = input->x();
        const auto code = XKeysymToKeycode(x, key);
        XTestFakeKeyEvent(x, code, True, CurrentTime);
        XTestFakeKeyEvent(x, code, False, CurrentTime);
        XFlush(x);
        input->settle(50);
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

// How close two long listens of one patch come: the chorus sweeps on its own
// clock, so each hears it from another point (about 0.005 apart). Turning the
// force or choosing another FX type moves the spectrum by more than 0.03.
constexpr double kSameSpectrum = 0.015;

// Whether two long listens hear the same patch.
void expectSameSound(const Heard& before, const Heard& after, const char* what)
{
    EXPECT_NEAR(after.level, before.level, before.level * 0.02) << what;
    EXPECT_LT(vesk::test::spectrumDistance(before, after), kSameSpectrum) << what;
    EXPECT_NEAR(after.sideLevel, before.sideLevel, before.sideLevel * 0.1 + 1e-6) << what << " (stereo width)";
}

// Closing the window and opening it again changes neither the sound nor
// what the screen shows.
void closeAndReopen(HostedSession& s)
{
    const auto before = s.listenLong();
    s.screenBeforeClose = s.grabControl("waveformScreen");
    s.closeEditor();
    ASSERT_NO_FATAL_FAILURE(s.openEditor());
    s.lastHeard = s.listenLong();
    expectSameSound(before, s.lastHeard, "closing the window changes no sound");
    // The reopened editor edits magnet 0 again, so the highlighted magnet may
    // differ; where the magnets are may not.
    EXPECT_TRUE(vesk::test::waitFor([&s] {
        return sameMagnets(s.screenBeforeClose, s.grabControl("waveformScreen")).isEmpty();
    }, 3000)) << "the reopened screen shows the same magnets: "
              << sameMagnets(s.screenBeforeClose, s.grabControl("waveformScreen"));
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
             EXPECT_TRUE(s.showsMagnetAt(s.magnetAt)) << "where it was drawn";
         } },
        { "close-reopen", "", closeAndReopen },
        { "drag-magnet", "", [](HostedSession& s) {
             const auto to = s.at("waveformScreen", 0.6f, 0.2f);
             // Held still before the release, so the magnet stays where it
             // was put rather than being flung on.
             s.input->drag(s.magnetAt, to, 16, 1, 400);
             s.magnetAt = to;
             s.dragged = s.listenNow();
             EXPECT_TRUE(s.showsMagnetAt(to)) << "the magnet stays where it was dragged";
             // The line follows the magnet: further from it the same shape
             // is taller, so the note is louder at the same timbre (a move
             // along the cycle only shifts its phase).
             EXPECT_GT(s.dragged.level, s.drawn.level * 1.5) << "the magnet dragged further from the line is louder";
             EXPECT_NEAR(vesk::test::pitchHz(s.dragged), vesk::test::midiHz(kNote), vesk::test::midiHz(kNote) * 0.01);
         } },
        { "turn-force", "", [](HostedSession& s) {
             const auto knob = s.at("force", 0.5f, 0.6f);
             s.input->drag(knob, knob + juce::Point<int>(0, -80), 16);
             s.turned = s.listenNow();
             EXPECT_GT(s.turned.level, 1e-3);
             EXPECT_GT(vesk::test::spectrumDistance(s.dragged, s.turned), kAudibleSpectrumMove) << "the spectrum moves";
         } },
        { "fx-type-menu", "", [](HostedSession& s) {
             // Up on the FX amount first: at none no type is heard.
             const auto amount = s.at("fxAmount", 0.5f, 0.6f);
             s.input->drag(amount, amount + juce::Point<int>(0, -60), 12);
             const auto before = s.listenNow();
             s.chooseMenuEntry(s.at("magnetFx"), 2); // "Wavefold", after "Clip"
             s.lastHeard = s.listenNow();
             EXPECT_GT(vesk::test::spectrumDistance(before, s.lastHeard), kAudibleSpectrumMove) << "the FX type is heard";
         } },
        { "spawn-chorus", "", [](HostedSession& s) {
             const auto before = s.listenNow();
             s.chooseMenuEntry(s.at("modulePlus"), 9); // after LFO, ENV, Step Seq, Source, Wave Follower, Action Formula, Recorder, Saturator
             s.relayout();
             EXPECT_TRUE(s.layout.entries["chorus0"].showing) << "the chorus knobs show";
             // Up on the chorus amount knob, so it is heard.
             const auto amount = s.at("chorus0", 0.5f, 0.6f);
             s.input->drag(amount, amount + juce::Point<int>(0, -60), 12);
             s.lastHeard = s.listenNow();
             EXPECT_GT(s.lastHeard.sideLevel, before.sideLevel * 2.0 + 1e-4) << "the chorus widens the stereo image";
         } },
        { "move-chorus", "", [](HostedSession& s) {
             // A place to move it to: behind a second module, a delay (its
             // mix starts at none, so it is not heard).
             s.chooseMenuEntry(s.at("modulePlus"), 9); // the chorus shown, "Delay" follows "Saturator"
             ASSERT_NO_FATAL_FAILURE(s.relayout());
             ASSERT_TRUE(s.layout.entries["delayTime"].showing) << "the delay shows";
             const auto before = s.layout.entries["chorus0"].bounds;
             const auto heardBefore = s.listenLong();

             s.input->click(s.at("moduleMove"));
             // Past the delay's end, on the row of both.
             const auto zone = s.layout.entries["dropZone"].bounds + s.editor->getScreenPosition();
             const auto pastTheDelay = juce::Point<int>(zone.getRight() - 4, s.at("chorus0").y);
             s.input->drag(s.at("chorus0"), pastTheDelay, 16, 1, 200);
             ASSERT_NO_FATAL_FAILURE(s.relayout());
             const auto now = s.layout.entries["chorus0"].bounds;
             EXPECT_GT(now.getX(), s.layout.entries["delayTime"].bounds.getX()) << "the chorus moved behind the delay";
             EXPECT_NE(now, before);
             const auto after = s.listenLong();
             EXPECT_NEAR(after.sideLevel, heardBefore.sideLevel, heardBefore.sideLevel * 0.1) << "and still sounds the same";
         } },
        { "lfo1-to-cutoff", "", [](HostedSession& s) {
             // The filter starts open and LFO1 without depth: the cutoff goes
             // to the middle and LFO1's depth up first, or nothing is heard.
             // LFO1 starts again with every note ("R"), so each listen hears
             // the same sweep.
             const auto cutoff = s.at("cutoff", 0.5f, 0.6f);
             s.input->drag(cutoff, cutoff + juce::Point<int>(0, 100), 16);
             const auto depth = s.at("lfo1Depth", 0.5f, 0.6f);
             s.input->drag(depth, depth + juce::Point<int>(0, -80), 16);
             s.input->click(s.at("lfo1Retrig"));
             const auto before = s.listenLong();
             // Armed by a click on its display, given by a click in the
             // middle of the knob.
             s.input->click(s.at("lfo1Display"));
             s.input->click(s.at("cutoff"));
             s.lastHeard = s.listenLong();
             EXPECT_GT(vesk::test::brightnessSwing(s.lastHeard, kNote), 2.0 * vesk::test::brightnessSwing(before, kNote))
                 << "the cutoff moves with LFO1";
         } },
        { "save-preset", "", [](HostedSession& s) {
             s.beforeSave = s.listenLong();
             s.input->click(s.at("save"));
             ASSERT_NO_FATAL_FAILURE(s.relayout({ "save" }));
             s.input->click(s.at("presetName"));
             ASSERT_NO_FATAL_FAILURE(s.keysGoTo(s.at("presetName")));
             s.type("session");
             s.input->click(s.at("presetSave"));
             EXPECT_TRUE(vesk::test::waitFor([&s] {
                 return s.home.findChildFiles(juce::File::findFiles, true, "session.veskpreset").size() == 1;
             })) << "the preset file is written";
         } },
        { "load-init", "", [](HostedSession& s) {
             s.input->click(s.at("set"));
             ASSERT_NO_FATAL_FAILURE(s.relayout({ "set" }));
             s.input->click(s.at("loadInit"));
             s.lastHeard = s.listenNow();
             EXPECT_LT(s.lastHeard.level, 1e-6) << "the initial patch is silent again";
             // The pop-up is closed with the Escape key, as it covers the
             // compact preset browser.
             const auto popup = s.grabControl("loadInit");
             ASSERT_NO_FATAL_FAILURE(s.keysGoTo(s.at("loadInit")));
             s.pressKey(XK_Escape);
             EXPECT_TRUE(vesk::test::waitFor([&s, &popup] { return changedShare(popup, s.grabControl("loadInit")) > 0.5; }))
                 << "the Settings pop-up closes";
         } },
        { "load-preset-back", "", [](HostedSession& s) {
             // From the preset browser still open since the save: a
             // double-click on its row. (The compact browser lists the
             // presets there were when the editor opened.)
             ASSERT_NO_FATAL_FAILURE(s.relayout({ "save" }));
             const auto row = s.at("presetList", 0.3f, 0.0f) + juce::Point<int>(0, 11);
             s.input->click(row);
             s.input->click(row);
             s.lastHeard = s.listenLong();
             expectSameSound(s.beforeSave, s.lastHeard, "the preset brings the sound back");
             const auto browser = s.grabControl("presetList");
             s.input->click(s.at("presetClose"));
             EXPECT_TRUE(vesk::test::waitFor([&s, &browser] { return changedShare(browser, s.grabControl("presetList")) > 0.3; }))
                 << "the preset browser closes";
         } },
        // After everything above, including a preset's restore, the
        // reopened editor takes the magnets and modules up as they were left.
        { "close-reopen-after-edits", "", closeAndReopen },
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
