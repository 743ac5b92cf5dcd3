// Writes where the editor's controls sit, so a test driving the built
// instrument with real input (which sees it only as a window) knows where to
// point. It builds the same editor the instrument shows, at the given size and
// from the given saved state, and prints one line per named control:
//
//   name x y width height visible
//
// in pixels relative to the editor's top left corner. Usage:
//
//   vesk_layout_dump [--width 800] [--height 700] [--state-in file] [--out file]
//                    [--at x y] [--click name]...
//
// Under a display the editor is put on a window first, so the layout is the
// one the window shows (a restored state rebuilds its modules only there).
// What a user opens is not in the saved state: --click presses the named
// buttons first, in order (the preset browser behind "save", the Settings
// pop-up behind "set"), and --at puts the window where the user's is, as the
// pop-ups are placed on the screen next to what opened them.
#include "editor/VeskEditor.h"
#include "editor/VeskServices.h"
#include "processor/VeskProcessor.h"
#include "support/TestDesktop.h"

#include <cstdio>
#include "support/Waiting.h"
#include "support/ToolArguments.h"

#include <cstdlib>
#include <memory>
#include <vector>

using vesk::tool::argument;

namespace
{
struct Named
{
    juce::String name;
    juce::Component* component;
};

// The Settings panel the user sees: the pop-up once it is open (the editor's
// own panel is only the template it is built from).
Settings& shownSettings(VeskEditor& e)
{
    if (auto* popup = e.settingsPanel.getOpenPopup())
    {
        std::vector<juce::Component*> pending { popup };
        while (!pending.empty())
        {
            auto* c = pending.back();
            pending.pop_back();
            if (auto* panel = dynamic_cast<Settings*>(c))
                return *panel;
            for (auto* child : c->getChildren())
                pending.push_back(child);
        }
    }
    return e.settingsPanel;
}

// The controls a session reaches, by what a user calls them.
std::vector<Named> namedControls(VeskEditor& e)
{
    using controls::Fixed;
    using controls::KnobGroup;
    std::vector<Named> out {
        { "editor", &e },
        { "grid", &e.grid },
        { "waveformScreen", &e.waveformScreen },
        { "waveformSelector", &e.waveformSelector },
        { "force", e.knobFor(KnobGroup::selectedMagnet, 0) },
        { "fxAmount", e.knobFor(KnobGroup::selectedMagnet, 13) },
        { "cutoff", e.knobFor(KnobGroup::main, 2) },
        { "resonance", e.knobFor(KnobGroup::main, 3) },
        { "volume", e.knobFor(KnobGroup::main, 1) },
        { "plus", &e.plusButton },
        { "minus", &e.minusButton },
        { "set", &e.setButton },
        { "save", &e.saveButton },
        { "settings", &e.settingsButton },
        { "saveLoadPanel", &e.saveLoadPanel },
        { "presetBrowser", &e.presetBrowser },
        { "compactPresetBrowser", &e.compactPresetBrowser },
        { "magnetFx", &e.magnetFxButton },
        { "lfo1", &e.lfo1 },
        { "lfo2", &e.lfo2 },
        { "env1", &e.envStrip1 },
        { "info", &e.infoButton },
        { "modulePlus", &e.spawnSystem.plusButton },
        { "moduleMove", &e.spawnSystem.dragButton },
        { "dropZone", &e.dropZone },
        { "delayTime", &e.delayTimeDisplay },
        { "lfo1Display", &e.lfo1.display },
        { "lfo1Depth", &e.lfo1.depthKnob },
        { "lfo1Retrig", &e.lfo1.buttonSlot.retrigButton },
        { "presetName", &e.presetBrowser.nameField },
        { "presetSave", &e.presetBrowser.saveButton },
        { "presetList", &e.presetBrowser.presetList },
        { "presetClose", &e.presetBrowser.closeButton },
        { "loadInit", &shownSettings(e).loadInitButton },
        { "compactPreset", &e.compactPresetBrowser.presetButton },
        { "compactPresetNext", &e.compactPresetBrowser.presetNextButton },
    };
    for (int i = 0; i < 4; ++i)
        out.push_back({ "chorus" + juce::String(i), &e.chorusKnobs[i] });
    for (int i = 0; i < 8; ++i)
        out.push_back({ "magnetSlot" + juce::String(i), &e.magnetSlots[i] });
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    installVeskServices();
    const juce::StringArray args = vesk::tool::arguments(argc, argv);

    if (std::getenv("HOME") == nullptr || args.contains("--private-home"))
    {
        auto home = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("vesk-layout-home", "", false);
        home.createDirectory();
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    juce::ScopedJuceInitialiser_GUI init;
    // Before anything opens the framework's own connection to the display.
    const bool onScreen = vesk::test::prepareTestDesktop();
    auto processor = std::make_unique<VeskProcessor>();
    const auto stateIn = argument(args, "--state-in", {});
    if (stateIn.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (!juce::File::getCurrentWorkingDirectory().getChildFile(stateIn).loadFileAsData(state) || state.isEmpty())
        {
            std::fprintf(stderr, "cannot read state file %s\n", stateIn.toRawUTF8());
            return 1;
        }
        processor->setStateInformation(state.getData(), (int) state.getSize());
    }
    processor->prepareToPlay(48000.0, 512);

    auto editor = std::make_unique<VeskEditor>(*processor);
    const int width = argument(args, "--width", juce::String(editor->getWidth())).getIntValue();
    const int height = argument(args, "--height", juce::String(editor->getHeight())).getIntValue();
    editor->setSize(width, height);

    if (const int at = args.indexOf("--at"); at >= 0 && at + 2 < args.size())
        editor->setTopLeftPosition(args[at + 1].getIntValue(), args[at + 2].getIntValue());
    if (onScreen)
    {
        editor->addToDesktop(0);
        editor->setVisible(true);
    }
    // Past the delayed relayout, and one tick to take up a restored state.
    if (!vesk::test::waitFor([&editor] { return editor->pendingRelayoutDelay() == 0; }))
    {
        std::fprintf(stderr, "the delayed relayout never ran\n");
        return 1;
    }
    editor->tickForTest();
    vesk::test::drainMessages();

    for (int i = args.indexOf("--click"); i >= 0 && i + 1 < args.size(); i = args.indexOf("--click", false, i + 2))
    {
        juce::Button* button = nullptr;
        for (const auto& [name, component] : namedControls(*editor))
            if (name == args[i + 1])
                button = dynamic_cast<juce::Button*>(component);
        if (button == nullptr || !button->onClick)
        {
            std::fprintf(stderr, "no button named %s\n", args[i + 1].toRawUTF8());
            return 1;
        }
        // What a click runs, run at once: the panel is open when this returns.
        button->onClick();
        vesk::test::drainMessages();
    }

    juce::String text;
    for (const auto& [name, component] : namedControls(*editor))
    {
        if (component == nullptr)
            continue;
        const auto r = editor->getLocalArea(component, component->getLocalBounds());
        text << name << ' ' << r.getX() << ' ' << r.getY() << ' ' << r.getWidth() << ' ' << r.getHeight() << ' '
             << (component->isShowing() || (!onScreen && component->isVisible()) ? 1 : 0) << '\n';
    }
    if (onScreen)
        editor->removeFromDesktop();
    editor.reset();
    processor.reset();

    const auto outPath = argument(args, "--out", {});
    if (outPath.isEmpty())
    {
        std::fputs(text.toRawUTF8(), stdout);
        return 0;
    }
    if (!juce::File::getCurrentWorkingDirectory().getChildFile(outPath).replaceWithText(text))
    {
        std::fprintf(stderr, "cannot write %s\n", outPath.toRawUTF8());
        return 1;
    }
    return 0;
}
