// A scripted editor session for comparing two builds byte for byte: the
// reference patches with and without every module, then one session that
// spawns every module kind through the "+" menu and the spawn handlers, moves
// and removes modules, restores states on both roads, runs "Load Init" and
// ends assignments through every kind of handler. After each step it writes
// into the output folder:
//
//   NN-step.state    the processor's saved state (getStateInformation)
//   NN-step.raw      the audio of the blocks that follow the step (float, stereo interleaved)
//   NN-step.ui       every component of the editor, one line each: its path, class,
//                    bounds, visibility and the state it shows (values, toggles,
//                    texts, blinking), then the "+" menu as it would be shown
//   NN-step.files/   the user's files as they are after the step (the colour scheme)
//
// Everything runs on one thread with the message loop idle, so two runs of
// one build write the same bytes; `cmp` over two folders compares builds.
//
//   xvfb-run -a vesk_session --out folder
#include "bench/patches/ReferencePatches.h"
#include "editor/VeskEditor.h"
#include "editor/VeskServices.h"
#include "processor/VeskFolder.h"
#include "processor/VeskProcessor.h"
#include "support/TestDesktop.h"
#include "support/ToolArguments.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

using vesk::tool::argument;

namespace
{
// Shared by prepareToPlay, the reference patches and the render buffer, so all three agree on the
// block size. A step's default 8 blocks are 4096 frames, about 85 ms, and fill 32768 bytes of
// stereo float in its .raw file.
constexpr double rate = 48000.0;
constexpr int block = 512;

// Gives the dynamic type's readable name, not the static one, since typeid is applied to a
// reference to a polymorphic class. __cxa_demangle hands back a malloc'd buffer that must be
// released with free; on failure the mangled name is used, and free on a null pointer does
// nothing.
juce::String className(const juce::Component& c)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
    const juce::String result = status == 0 && name != nullptr ? juce::String(name) : juce::String(typeid(c).name());
    std::free(name);
    return result;
}

// The casts are independent rather than an else-if chain, so a component that is several of these
// kinds at once adds the fields of each. A component of none of them yields an empty string.
// Numbers are printed with fixed decimals, so knob differences below the sixth decimal do not
// show.
juce::String shownState(juce::Component& c)
{
    juce::String s;
    // The help text goes in as a hash: a changed text shows as a changed number without putting
    // the text itself on the line.
    if (auto* knob = dynamic_cast<KnobController*>(&c))
        s << " value=" << juce::String(knob->getValue(), 6) << " caption=" << knob->face.captionColour.toString()
          << " help=" << juce::String(knob->helpText.hashCode64()) << " live=" << juce::String(knob->face.liveValue, 4)
          << " sources=" << knob->face.sourceColourCount;
    if (auto* arrow = dynamic_cast<ModArrowButton*>(&c))
        s << " blinking=" << (arrow->blinking ? 1 : 0) << " fill="
          << arrow->findColour(juce::TextButton::buttonColourId).toString();
    if (auto* button = dynamic_cast<juce::Button*>(&c))
        s << " toggle=" << (button->getToggleState() ? 1 : 0) << " text=\"" << button->getButtonText() << "\"";
    if (auto* display = dynamic_cast<DisplayButton*>(&c))
        s << " shows=" << display->getValue();
    if (auto* lfo = dynamic_cast<LfoDisplay*>(&c))
        s << " blinking=" << (lfo->blinking ? 1 : 0) << " shape=" << static_cast<int>(lfo->shape);
    if (auto* follower = dynamic_cast<WaveFollowerDisplay*>(&c))
        s << " blinking=" << (follower->blinking ? 1 : 0);
    if (auto* label = dynamic_cast<juce::Label*>(&c))
        s << " text=\"" << label->getText() << "\"";
    return s;
}

// Walks the tree depth first, parent before children, and goes into hidden components too. The
// path is built from child indices, as in e/0/3, so adding, removing or reordering a sibling
// changes the paths of those after it. Bounds are relative to the parent.
void describe(juce::Component& c, const juce::String& path, juce::String& out)
{
    out << path << " " << className(c) << " \"" << c.getName() << "\" " << c.getBounds().toString()
        << (c.isVisible() ? " shown" : " hidden") << shownState(c) << "\n";
    for (int i = 0; i < c.getNumChildComponents(); ++i)
        describe(*c.getChildComponent(i), path + "/" + juce::String(i), out);
}

// The iterator is made without its recursive option, so a submenu appears as its own entry but its
// contents are not listed.
void describeMenu(const juce::PopupMenu& menu, juce::String& out)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        out << "menu " << item.itemID << " \"" << item.text << "\"" << (item.isSeparator ? " separator" : "") << "\n";
    }
}

// One output folder with its own processor, optional editor and step counter. The spawn, move,
// remove, assignment and restore methods dereference the editor, so openEditor must come first;
// usePatch, render, step and savedTree also work while it is closed.
struct Session
{
    explicit Session(const juce::File& folder) : out(folder)
    {
        out.createDirectory();
        processor = std::make_unique<VeskProcessor>();
        processor->prepareToPlay(rate, block);
    }

    // The name must be one that findReferencePatch knows, because the result is dereferenced at
    // once. An error from applying the patch is only printed; the session carries on and its later
    // steps are still written.
    void usePatch(const char* name)
    {
        const auto* patch = vesk::patches::findReferencePatch(name);
        const auto error = vesk::patches::applyReferencePatch(*processor, *patch, rate, block);
        if (error.isNotEmpty())
            std::fprintf(stderr, "patch %s: %s\n", name, error.toRawUTF8());
    }

    void openEditor()
    {
        // Assignment builds the new editor before destroying an old one, so a caller that wants
        // the old one gone first resets the pointer itself, as main does before reopening. The
        // tick is called by hand because no message loop is running to deliver timers.
        editor = std::make_unique<VeskEditor>(*processor);
        editor->runTick();
    }

    // The audio of `blocks` blocks with the chord held from the first.
    juce::MemoryBlock render(int blocks, bool startChord)
    {
        // Only note-ons are sent, at sample 0 of the first block, and no note-off follows. The
        // chord therefore stays held into later steps of the same session, which pass startChord
        // as false.
        juce::MemoryBlock audio;
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (startChord && b == 0)
                for (int i = 0; i < 4; ++i)
                    midi.addEvent(juce::MidiMessage::noteOn(1, vesk::patches::chordNote(i), 0.8f), 0);
            processor->processBlock(buffer, midi);
            for (int i = 0; i < block; ++i)
                for (int ch = 0; ch < 2; ++ch)
                {
                    // The inner loop runs over channels, so the samples are stored left, right,
                    // left, right: one block adds 512 x 2 x 4 = 4096 bytes.
                    const float v = buffer.getSample(ch, i);
                    audio.append(&v, sizeof v);
                }
        }
        return audio;
    }

    // The order matters: audio is rendered first, then the editor ticks so that it can pick up
    // what the audio changed, and only then are state and components recorded. Swapping these
    // would make the .ui file show the values from before the blocks.
    void step(const juce::String& name, int blocks = 8, bool startChord = false)
    {
        const auto audio = render(blocks, startChord);
        if (editor != nullptr)
            editor->runTick();
        // The counter is padded to three digits and advances once per step, so the first step
        // gives 000-opened.state and the files sort in the order they were made. Inserting a step
        // renumbers those after it, and two folders then no longer match name for name.
        const auto stem = juce::String(number++).paddedLeft('0', 3) + "-" + name;

        juce::MemoryBlock state;
        processor->getStateInformation(state);
        out.getChildFile(stem + ".state").replaceWithData(state.getData(), state.getSize());
        out.getChildFile(stem + ".raw").replaceWithData(audio.getData(), audio.getSize());

        juce::String ui;
        if (editor != nullptr)
        {
            describe(*editor, "e", ui);
            describeMenu(editor->buildModuleMenu(), ui);
            ui << "order";
            // The editor's own order, each module code followed by its index. Next to the
            // processor's order below it, this shows whether the two agree after a spawn, move or
            // restore.
            for (int i = 0; i < editor->spawnOrder.count; ++i)
                ui << " " << juce::String::charToString(static_cast<juce::juce_wchar>(editor->spawnOrder.codes[i]))
                   << editor->spawnOrder.indices[i];
            ui << "\n";
        }
        // Written even when the editor is closed, so such a step has a .ui file holding just this
        // line.
        ui << "procOrder " << processor->procOrder << " / " << processor->procExtraIdx << "\n";
        out.getChildFile(stem + ".ui").replaceWithText(ui);

        // Copies keep their path relative to the user folder, so the order in which files are
        // found does not affect the result. With no user files, no .files folder is made.
        const auto userFolder = getVeskFolder();
        for (const auto& file : userFolder.findChildFiles(juce::File::findFiles, true))
        {
            const auto copy = out.getChildFile(stem + ".files").getChildFile(file.getRelativePathFrom(userFolder));
            copy.getParentDirectory().createDirectory();
            file.copyFileTo(copy);
        }
    }

    // A press on a module's first control while the remove mode is on.
    void pressToRemove(char code, int index)
    {
        // Zero parts means there is nothing to press for this code and index, so the call returns
        // without switching the remove mode on or reporting anything.
        VeskEditor::ModulePart parts[VeskEditor::maxModuleParts];
        if (editor->moduleParts(code, index, parts) == 0)
            return;
        auto* target = parts[0].component;
        editor->spawnSystem.setRemoveMode(true);
        const auto at = target->getLocalBounds().getCentre().toFloat();
        // The event is handed straight to the editor instead of going through the desktop, with
        // the module's control as both event component and originator and the position local to
        // it. Default times stand in for the clock, so no run-dependent time enters the event, and
        // the empty modifiers make it a plain press.
        const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, target, target,
                                     juce::Time(), at, juce::Time(), 1, false);
        editor->mouseDown(press);
    }

    // The first half goes through the menu's result handler, 9 rounds of 14 ids or 126 calls, each
    // round running through the list before any id repeats. The second half calls the spawn
    // handlers directly, with repeats such as the second spawnMacro. A step after each half tells
    // which road a difference came from.
    void spawnEverything()
    {
        auto& e = *editor;
        // Every "+" menu entry twice over, the listed kinds to their limit.
        for (int round = 0; round < 9; ++round)
            for (int id : { 6, 9, 15, 11, 29, 17, 27, 33, 1, 2, 3, 7, 28, 23 })
                e.handleModuleMenuResult(id);
        step("menu-spawns");
        for (int n : { 3, 1, 4, 0, 2, 1 })
            e.spawnExtraOsc(n);
        for (int i = 0; i < 9; ++i)
            e.spawnMotionLane();
        e.spawnMacro();
        e.spawnMono();
        e.spawnMagAbsolute();
        e.spawnMagZoom();
        e.spawnMacroMacro();
        e.spawnHardWall();
        e.spawnNormalize();
        e.spawnUnison();
        e.spawnSettingsButton();
        e.spawnSaveLoadPanel();
        e.spawnOscilloscope();
        e.spawnFreeze();
        e.spawnMacro();
        step("every-kind");
    }

    // The pairs rise and fall, span long and short distances and include neighbours (7, 8) and
    // position 0. Move mode is switched on before each move, so none depends on the state the
    // previous one left behind.
    void moveSome()
    {
        auto& e = *editor;
        for (auto move : { std::pair<int, int> { 0, 9 }, { 12, 2 }, { 30, 5 }, { 3, 40 }, { 50, 1 }, { 7, 8 },
                           { 20, 0 }, { 44, 17 } })
        {
            e.spawnSystem.setMoveMode(true);
            e.moveSpawnedModule(move.first, move.second);
        }
        step("moved");
    }

    // Twelve modules go by a simulated press and eight by direct handler calls, with a step after
    // each group so that a difference can be traced to one road. A press on a module that is not
    // there is skipped.
    void removeSome()
    {
        auto& e = *editor;
        pressToRemove('L', 2);
        pressToRemove('Q', 5);
        pressToRemove('7', 2);
        pressToRemove('C', 0);
        pressToRemove('B', 0);
        pressToRemove('Y', 7);
        pressToRemove('E', 4);
        pressToRemove('H', 1);
        pressToRemove('K', 0);
        pressToRemove('M', 0);
        pressToRemove('A', 0);
        pressToRemove('U', 0);
        step("removed-by-press");
        e.despawnEnv(3);
        e.despawnWaveFollower(0);
        e.despawnSource(0);
        e.despawnMotionLane();
        e.despawnDelay();
        e.despawnUnison();
        e.despawnOscilloscope();
        e.despawnFreeze();
        step("removed-by-handler");
    }

    // Arms a source and ends the assignment through each finishing path.
    void assignments()
    {
        auto& e = *editor;
        auto& router = processor->modRouter;
        // Sets every listed source blinking, not just the one being assigned. A finishing path
        // that leaves one of them lit then shows as blinking=1 in the step's .ui file. The env
        // strips and follower displays may hold null entries, which are passed over.
        const auto armAll = [&e, &router] {
            for (auto* arrow : { &e.envStrip1.arrowButton, &e.envStrip2.arrowButton, &e.macroArrow, &e.actionArrow })
                arrow->startBlinking();
            for (auto& device : e.sourceDevices)
                device.arrowButton.startBlinking();
            for (auto& arrow : e.stepSeqArrows)
                arrow.startBlinking();
            for (auto& arrow : e.followerArrows)
                arrow.startBlinking();
            for (auto& strip : e.envStrips)
                if (strip != nullptr)
                    strip->arrowButton.startBlinking();
            e.lfo1.display.setBlinking(true);
            e.lfo2.display.setBlinking(true);
            for (auto& strip : e.lfoStrips)
                strip.display.setBlinking(true);
            for (auto& display : e.followerDisplays)
                if (display != nullptr)
                    display->blinking = true;
            // The 9 is the same source number given to the onMappingChanged calls below; the two
            // have to stay equal for those calls to finish the assignment that was armed.
            router.enterAssignMode(9);
        };
        armAll();
        e.delayTimeDisplay.gesture.onMappingChanged(60, 9, true);
        step("delay-box-finish", 1);
        armAll();
        e.waveformScreen.onPositionModulationSet(0);
        step("magnet-drop-finish", 1);
        armAll();
        e.mainKnobs[2].gesture.onMappingChanged(7, 9, true);
        step("bound-knob-finish", 1);
        armAll();
        e.macroArrow.onClick();
        step("macro-armed", 1);
        armAll();
        e.lfoStrips[1].display.onClick();
        step("lfo-armed", 1);
        armAll();
        // No step follows here, so what this exit leaves behind is first recorded after the host
        // restore that main runs next.
        router.exitAssignMode();
    }

    // Decodes the saved blob into a tree for applyStateToEditor. It is a snapshot, unaffected by
    // later changes to the processor, and is an empty, invalid tree if the blob does not decode to
    // XML.
    juce::ValueTree savedTree()
    {
        juce::MemoryBlock blob;
        processor->getStateInformation(blob);
        auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
        return xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
    }

    // The tick between restoring and stepping lets the open editor react before audio runs; step
    // then ticks it again after its blocks.
    void hostRestore(const juce::MemoryBlock& state, const char* name)
    {
        processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        editor->runTick();
        step(name);
    }

    juce::File out;
    // Declared before the editor so that it is destroyed after it, since the editor is built on a
    // reference to this processor.
    std::unique_ptr<VeskProcessor> processor;
    std::unique_ptr<VeskEditor> editor;
    juce::AudioBuffer<float> buffer { 2, block };
    int number = 0;
};

// Parallel to everyModuleIndices: the nth code takes the nth index, 61 entries in each. The five E
// entries carry 0 to 4, while 6, 7 and 8 appear once each with 1, 2 and 3. A module added to one
// list needs its index at the same place in the other.
constexpr const char* everyModuleOrder = "2,3,4,5,S,6,7,8,A,B,C,D,E,E,E,E,E,F,G,H,H,H,J,K,L,L,L,L,L,L,M,N,N,N,N,N,N,"
                                         "O,P,Q,Q,Q,Q,Q,Q,Q,Q,R,T,U,W,X,Y,Y,Y,Y,Y,Y,Y,Y,Z";
constexpr const char* everyModuleIndices = "0,0,0,0,0,1,2,3,0,0,0,0,0,1,2,3,4,0,0,0,1,2,0,0,0,1,2,3,4,5,0,0,1,2,3,4,5,"
                                           "0,0,0,1,2,3,4,5,6,7,0,0,0,0,0,0,1,2,3,4,5,6,7,0";
} // namespace

int main(int argc, char** argv)
{
    installVeskServices();
    const juce::StringArray args = vesk::tool::arguments(argc, argv);
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argument(args, "--out", "session"));
    // Whatever the output folder already holds is deleted, so --out must not name a folder with
    // anything worth keeping. Without this, files of an earlier run with other steps would remain
    // and upset the comparison.
    folder.deleteRecursively();
    folder.createDirectory();

    // HOME is redirected before JUCE starts and before the first processor exists, so the user's
    // own files are neither read nor changed and each run starts from an empty home.
    auto home = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("vesk-session-home", "", false);
    home.createDirectory();
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    juce::ScopedJuceInitialiser_GUI init;
    // The oscilloscope module opens a window of its own.
    if (!vesk::test::prepareTestDesktop())
        std::fprintf(stderr, "no display: run under xvfb-run\n");

    // The reference patches, each with a fresh editor, then with every module
    // spawned by the editor's restore pass.
    for (const char* patch : { "init", "rich", "heavy", "plain" })
        for (bool everyModule : { false, true })
        {
            Session s(folder.getChildFile(juce::String(patch) + (everyModule ? "-every" : "")));
            s.usePatch(patch);
            // The order has to be set before openEditor, because the editor spawns its modules
            // from it while opening.
            if (everyModule)
                s.processor->setModuleOrder(everyModuleOrder, everyModuleIndices);
            s.openEditor();
            s.step("opened", 40, true);
            s.editor.reset();
            s.step("closed", 8);
        }

    Session s(folder.getChildFile("session"));
    s.usePatch("rich");
    s.openEditor();
    s.step("opened", 8, true);
    s.spawnEverything();
    juce::MemoryBlock everything;
    // The same moment is kept in two forms, a blob for the host's restore and a tree for the
    // editor's, so both roads can be compared from equal input.
    s.processor->getStateInformation(everything);
    const auto everythingTree = s.savedTree();
    s.moveSome();
    s.removeSome();
    juce::MemoryBlock fewer;
    s.processor->getStateInformation(fewer);
    const auto fewerTree = s.savedTree();
    s.assignments();

    // Road A, the host's restore, and road B, the editor's own.
    s.hostRestore(everything, "host-restore-every");
    // Going from every module to fewer and back again exercises both removal and spawning during a
    // restore.
    s.hostRestore(fewer, "host-restore-fewer");
    s.hostRestore(everything, "host-restore-every-again");
    s.editor->applyStateToEditor(fewerTree);
    s.step("editor-restore-fewer");
    s.editor->applyStateToEditor(everythingTree);
    s.step("editor-restore-every");
    s.moveSome();
    s.editor->loadInitState();
    s.step("load-init-after-moves");
    // The second load starts from an editor already in the init state, which shows whether loading
    // it twice changes anything.
    s.editor->loadInitState();
    s.step("load-init-again");

    s.spawnEverything();
    s.moveSome();
    s.editor->despawnAllModules();
    s.step("despawn-all");
    s.spawnEverything();
    s.removeSome();

    // Recoloured knobs of the magnet section are written to the colour
    // scheme and read back by the next editor.
    for (int k = 0; k < 14; ++k)
    {
        // Each k gets its own colour and no channel overflows into the next: for k = 13 the first
        // knob is 0xFF51473D and the second 0xFF3D4751, with alpha still 0xFF.
        s.editor->allMagnetKnobs[k].knob.face.captionColour = juce::Colour(0xFF102030u + 0x00050301u * static_cast<uint32_t>(k));
        s.editor->selectedMagnetKnobs[k].face.captionColour = juce::Colour(0xFF302010u + 0x00010305u * static_cast<uint32_t>(k));
    }
    s.editor->mainKnobs[3].face.captionColour = juce::Colour(0xFFABCDEFu);
    s.editor->saveColoursToDisk();
    s.step("colours-saved");

    // A new editor on the same processor rebuilds from its order.
    s.editor.reset();
    s.step("editor-closed");
    s.openEditor();
    s.step("editor-reopened");
    s.editor->loadInitState();
    s.step("load-init-final", 20);
    s.editor.reset();

    // Must come after the last step, since step copies the user's files out of this folder.
    home.deleteRecursively();
    std::printf("wrote %s\n", folder.getFullPathName().toRawUTF8());
    return 0;
}
