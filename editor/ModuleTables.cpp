/*
 * Describes the editor's modules as rows of one table: a row gives a kind's code and width, how
 * its instances are counted, which parameters it touches, what happens when it appears or goes,
 * and which components fill its cells. The rows are reached through kinds() for a walk or
 * kindFor() for a code, and moduleWidth() builds on the latter. Row callbacks capture nothing and
 * get the editor as an argument, so the table holds no editor state. Beside it stand order strings
 * that name kinds by code, a helper that sets a knob from a parameter, and help texts.
 */
#include "editor/ModuleTables.h"

#include "editor/ParameterAccess.h"
#include "engine/EffectsChain.h"
#include "processor/VeskProcessor.h"
#include "widgets/KnobController.h"

#include <cstring>
#include <iterator>

namespace modules
{
// Indexed by source device: device 0 has code S and device 3 has code 8. The digits must stay
// clear of the codes other kinds use, such as 2, 3, 4 and 5, because kindFor() searches both in
// one pass.
const char* const sourceCodes = "S678";
// The first ID has no digit, so the names cannot be built from the index alone: index 0 is
// "sourceSpawned", index 1 is "source2Spawned".
const char* const sourceSpawnedIds[4] = { "sourceSpawned", "source2Spawned", "source3Spawned", "source4Spawned" };

// Both strings hold the same 28 codes as the table's rows, once each; S stands for the whole
// source row, so 6, 7 and 8 do not appear. A kind added to the table but not to these strings
// would be skipped by a walk over them.
const char* const removalOrder = "ELNC3DRMFGHKJ4SQY2TPUWOBAZX5";
// Shares its first eleven codes, E to H, with the removal order. After them it takes A, B, Z, X, 5
// and W ahead of K, where the removal order leaves those six near the end.
const char* const loadInitOrder = "ELNC3DRMFGHABZX5WKJ4SQY2TPUO";
} // namespace modules

namespace
{
// Copies the numbers of the spawned instances into the caller's buffer and returns how many were
// written. The buffer must have room for count entries; a count of zero writes nothing.
int listed(const int* list, int count, int* out) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = list[i];
    return count;
}

// The processor's option mirrors follow these parameters at every block;
// the message thread reads the parameters rather than the audio thread's copies.
bool optionOn(juce::AudioProcessorValueTreeState& tree, const char* id, bool fallback)
{
    // The tree returns null for an ID it does not know, and the fallback then decides. Otherwise
    // the value is the plain one, and anything above 0.5 counts as on.
    const auto* raw = tree.getRawParameterValue(id);
    return raw != nullptr ? raw->load() > 0.5f : fallback;
}
} // namespace

// The single kinds the "+" menu does not offer, then the kinds it offers in
// its order, then the indexed kinds it does not offer. The saved counts are
// written in row order.
const VeskEditor::ModuleKind VeskEditor::moduleKinds[] = {
    ModuleKind('K', "macro", 1, 2)
        .single(&VeskEditor::macroShown)
        .writes(-1, "macroSpawned")
        .placed([](VeskEditor& e, int, auto& p) {
            // The number passed with a component is its cell within the module, counted from 0.
            // Cells have to stay inside the width given in the row's constructor, here 2.
            p.add(e.macroKnob, 0);
            p.add(e.macroArrow, 1);
        }),
    ModuleKind('M', "mono / glide", 1, 2)
        .single(&VeskEditor::monoShown)
        .rereadsKnobs()
        .resetting({ { "monoEnabled", 0.0f }, { "glideTime", 0.0f }, { "glideMode", 0.0f }, { "monoRetrigger", 1.0f } })
        .hooks([](VeskEditor& e) { e.processor.monoShown.store(true); },
               [](VeskEditor& e) {
                   // The reset list above already covers monoEnabled, so the button is only
                   // brought in line, and without a notification, which keeps its listeners from
                   // reacting as if the user had clicked.
                   e.processor.monoShown.store(false);
                   e.monoButton.setToggleState(false, juce::dontSendNotification);
               })
        .placed(
            [](VeskEditor& e, int, auto& p) {
                p.add(e.monoContainer, 0);
                p.add(e.glideKnob, 1);
            },
            ModuleKind::Grip::insideOrAround)
        .saved("monoSpawnedState"),
    ModuleKind('J', "magnet absolute knob", 1, 1)
        .single(&VeskEditor::magAbsoluteShown)
        .placed([](VeskEditor& e, int, auto& p) { p.add(e.magnetViewKnobs[2], 0); })
        .quietly(ModuleKind::Quiet::despawn),
    ModuleKind('2', "magnet zoom knob", 1, 1)
        .single(&VeskEditor::magZoomShown)
        .writes(-1, "magZoomSpawned")
        .placed([](VeskEditor& e, int, auto& p) { p.add(e.magnetViewKnobs[0], 0); }),
    ModuleKind('4', "macro-macro knob", 1, 1)
        .single(&VeskEditor::macroMacroShown)
        .placed([](VeskEditor& e, int, auto& p) { p.add(e.magnetViewKnobs[3], 0); })
        .quietly(ModuleKind::Quiet::despawn),
    ModuleKind('5', "normalize button", 1, 1)
        .single(&VeskEditor::normShown)
        .hooks(
            [](VeskEditor& e) {
                // The button takes its state from the parameter on spawn, so a setting that is
                // already on when the module appears is shown as on. A missing parameter shows as
                // off.
                e.normButton.setToggleState(optionOn(e.processor.parameters, "normalizeEnabled", false),
                                            juce::dontSendNotification);
            },
            [](VeskEditor& e) {
                // Removing the module takes away the only control placed here for the option, so
                // the option is switched off with it. The button follows silently, ready for the
                // next spawn.
                params::writeSwitch(e.processor.parameters, "normalizeEnabled", false);
                e.normButton.setToggleState(false, juce::dontSendNotification);
            })
        .placed([](VeskEditor& e, int, auto& p) { p.add(e.normButton, 0); }, ModuleKind::Grip::itself),
    ModuleKind('X', "hard wall button", 1, 1)
        .single(&VeskEditor::hardWallShown)
        .hooks(
            [](VeskEditor& e) {
                // Same pairing as the normalize button: read the parameter on spawn, switch it off
                // on despawn.
                e.hardWallButton.setToggleState(optionOn(e.processor.parameters, "hardWallEnabled", false),
                                                juce::dontSendNotification);
            },
            [](VeskEditor& e) {
                params::writeSwitch(e.processor.parameters, "hardWallEnabled", false);
                e.hardWallButton.setToggleState(false, juce::dontSendNotification);
            })
        .placed([](VeskEditor& e, int, auto& p) { p.add(e.hardWallButton, 0); }, ModuleKind::Grip::itself),
    ModuleKind('W', "unison", 1, 3)
        .single(&VeskEditor::unisonShown)
        .placed([](VeskEditor& e, int, auto& p) {
            // Three components in cells 0 to 2 fill the width of 3.
            p.add(e.voicesDisplay, 0);
            p.add(e.unisonKnobs[0], 1);
            p.add(e.unisonKnobs[1], 2);
        })
        .quietly(ModuleKind::Quiet::despawn),
    ModuleKind('T', "settings button", 1, 1)
        .single(&VeskEditor::settingsShown)
        .placed([](VeskEditor& e, int, auto& p) { p.add(e.settingsButton, 0); })
        .quietly(ModuleKind::Quiet::despawn),
    ModuleKind('P', "save/load panel", 1, 1)
        .single(&VeskEditor::saveLoadShown)
        .placed([](VeskEditor& e, int, auto& p) { p.add(e.saveLoadPanel, 0); })
        .quietly(ModuleKind::Quiet::despawn),
    ModuleKind('O', "oscilloscope window", 1, 0)
        .single(&VeskEditor::scopeShown)
        .hooks(
            [](VeskEditor& e) {
                // The flag goes up before the window is shown and comes down before it is hidden,
                // so the processor's flag covers the whole time the window is visible.
                e.processor.scopeOpen.store(true);
                // The window is built on the first opening and kept; a despawn only hides it, and
                // the next spawn shows the same object again.
                if (e.oscilloscopeWindow == nullptr)
                {
                    e.oscilloscopeWindow = std::make_unique<OscilloscopeWindow>(e.processor);
                    // Closing the window goes through the editor's despawn instead of merely
                    // hiding it, so that both ways of closing take one path. Capturing the editor
                    // by reference works because the editor owns the window through a unique_ptr.
                    e.oscilloscopeWindow->onClose = [&e] { e.despawnOscilloscope(); };
                }
                e.oscilloscopeWindow->setVisible(true);
            },
            [](VeskEditor& e) {
                e.processor.scopeOpen.store(false);
                // A despawn can arrive before any spawn has built the window.
                if (e.oscilloscopeWindow != nullptr)
                    e.oscilloscopeWindow->setVisible(false);
            })
        .quietly(ModuleKind::Quiet::despawn),
    // The freeze button sits in the fixed area: no order entry, no layout.
    ModuleKind('Z', "freeze", 1, 0)
        .single(&VeskEditor::freezeShown)
        .handlers([](VeskEditor& e, int) { e.spawnFreeze(); }, [](VeskEditor& e, int) { e.despawnFreeze(); }),

    ModuleKind('L', "LFO", 6, 6)
        .menu("LFO", 6, 0)
        .indexed(
            &VeskEditor::spawnedLfoCount,
            [](const VeskEditor& e, int* out) { return listed(e.spawnedLfos, e.spawnedLfoCount, out); },
            [](VeskEditor& e, int n) { e.spawnLfo(n); }, [](VeskEditor& e, int n) { e.despawnLfo(n); })
        .placed(
            [](VeskEditor& e, int n, auto& p) {
                // Six components in cells 0 to 5 fill the width of 6. The number n is an entry of
                // spawnedLfos and indexes the strips directly; it is not the position within that
                // list.
                auto& strip = e.lfoStrips[n];
                p.add(strip.display, 0);
                p.add(strip.speedKnob, 1);
                p.add(strip.depthKnob, 2);
                p.add(strip.phaseKnob, 3);
                p.add(strip.expKnob, 4);
                p.add(strip.buttonSlot, 5);
            },
            ModuleKind::Grip::itself)
        .quietly(ModuleKind::Quiet::hide, [](VeskEditor& e, int n) { e.lfoStrips[n].display.setBlinking(false); })
        .saved("numLfosSpawned"),
    ModuleKind('N', "envelope", 6, 10)
        .menu("ENV", 9, 0)
        .indexed(
            &VeskEditor::spawnedEnvCount,
            [](const VeskEditor& e, int* out) { return listed(e.spawnedEnvs, e.spawnedEnvCount, out); },
            [](VeskEditor& e, int n) { e.spawnEnv(n); }, [](VeskEditor& e, int n) { e.despawnEnv(n); })
        .placed(
            [](VeskEditor& e, int n, auto& p) {
                // Strips are held by pointer, and one that does not exist places nothing. Without
                // this test the dereference below would be undefined.
                if (e.envStrips[n] == nullptr)
                    return;
                auto& env = *e.envStrips[n];
                p.add(env.attackKnob, 0);
                p.add(env.decayKnob, 1);
                p.add(env.sustainKnob, 2);
                p.add(env.releaseKnob, 3);
                p.add(env.depthKnob, 4);
                // The graph spans four cells, 5 to 8, so the arrow goes to 9 and the ten cells
                // match the row's width. Changing the span means moving the arrow and changing the
                // width too.
                p.add(env.graph, 5, 4);
                p.add(env.arrowButton, 9);
            },
            ModuleKind::Grip::itself)
        .quietly(ModuleKind::Quiet::hide,
                 [](VeskEditor& e, int n) {
                     // The same null test as in the layout: hiding may concern a strip that was
                     // not built.
                     if (e.envStrips[n] != nullptr)
                         e.envStrips[n]->arrowButton.stopBlinking();
                 })
        .saved("numEnvsSpawned"),
    ModuleKind('Q', "step sequencer", 8, 10)
        .menu("Step Seq", 15, 0)
        .indexed(
            &VeskEditor::spawnedStepSeqCount,
            [](const VeskEditor& e, int* out) { return listed(e.spawnedStepSeqs, e.spawnedStepSeqCount, out); },
            [](VeskEditor& e, int n) { e.spawnStepSeq(n); }, [](VeskEditor& e, int n) { e.despawnStepSeq(n); })
        .placed([](VeskEditor& e, int n, auto& p) {
            // The parts of a sequencer live in parallel arrays that share the index n. As with the
            // envelope, a four-cell display at 5 pushes the arrow to cell 9.
            p.add(e.stepSeqButtons[n], 0);
            p.add(e.stepSeqSpeedKnobs[n], 1);
            p.add(e.stepSeqSwingKnobs[n], 2);
            p.add(e.stepSeqSmoothKnobs[n], 3);
            p.add(e.stepSeqDepthKnobs[n], 4);
            p.add(e.stepSeqDisplays[n], 5, 4);
            p.add(e.stepSeqArrows[n], 9);
        }),
    // One entry of the menu stands for the four devices; a spawn takes the
    // first free one, and the order entry carries the device's own code.
    ModuleKind('S', "source device", 4, 3)
        .menu("Source", 11, 0)
        .codes(modules::sourceCodes)
        .indexed(
            &VeskEditor::sourceCount,
            [](const VeskEditor& e, int* out) {
                // No list of spawned devices is read here; visibility is the record. The result is
                // therefore in device order, not spawn order: with devices 0 and 2 visible, out
                // becomes 0, 2 and the count is 2. Hiding a device for another reason would also
                // drop it from the count.
                int n = 0;
                for (int d = 0; d < 4; ++d)
                    if (e.sourceDevices[d].isVisible())
                        out[n++] = d;
                return n;
            },
            [](VeskEditor& e, int) { e.spawnSource(); }, [](VeskEditor& e, int d) { e.despawnSource(d); })
        .placed([](VeskEditor& e, int d, auto& p) {
            // Here d is the device number written by the scan above, so gaps between devices do
            // not matter.
            p.add(e.sourceDevices[d], 0);
            p.add(e.sourceDepthKnobs[d], 1);
            p.add(e.sourceDevices[d].arrowButton, 2);
        }),
    ModuleKind('H', "wave follower", 3, 3)
        .menu("Wave Follower", 29, 0)
        .indexed(
            &VeskEditor::spawnedWaveFollowerCount,
            [](const VeskEditor& e, int* out) { return listed(e.spawnedWaveFollowers, e.spawnedWaveFollowerCount, out); },
            [](VeskEditor& e, int n) { e.spawnWaveFollower(n); }, [](VeskEditor& e, int n) { e.despawnWaveFollower(n); })
        .placed([](VeskEditor& e, int n, auto& p) {
            // A follower display may not exist yet; the knobs are then left out as well, so no
            // half-filled module is laid out.
            if (e.followerDisplays[n] == nullptr)
                return;
            p.add(*e.followerDisplays[n], 0);
            p.add(e.followerDepthKnobs[n], 1);
            p.add(e.followerSmoothKnobs[n], 2);
        })
        .quietly(ModuleKind::Quiet::hide,
                 [](VeskEditor& e, int n) {
                     if (e.followerDisplays[n] != nullptr)
                         e.followerDisplays[n]->blinking = false;
                 }),
    ModuleKind('A', "action formula", 1, 8)
        .menu("Action Formula", 17, 0)
        .single(&VeskEditor::actionShown)
        .rereadsKnobs()
        .resetting({ { "attraction", 0.03f }, { "actionRepulsion", 0.03f }, { "actionFriction", 0.03f },
                     { "actionDepth", 1.0f }, { "actionSmooth", 0.5f }, { "actionEnabled", 0.0f },
                     { "autoDampEnabled", 1.0f } })
        .hooks(
            [](VeskEditor& e) {
                // The fallbacks agree with the state the module is reset to: auto damp on, same
                // form off.
                auto& tree = e.processor.parameters;
                e.autoDampButton.setToggleState(optionOn(tree, "autoDampEnabled", true), juce::dontSendNotification);
                e.sameFormButton.setToggleState(optionOn(tree, "sameFormEnabled", false), juce::dontSendNotification);
            },
            [](VeskEditor& e) {
                // sameFormEnabled is not in the reset list above, so it has to be switched off
                // here.
                params::writeSwitch(e.processor.parameters, "sameFormEnabled", false);
                e.sameFormButton.setToggleState(false, juce::dontSendNotification);
                // The Action toggle stays visible: it must not show a feature on
                // that the reset above has switched off.
                e.actionButton.setToggleState(false, juce::dontSendNotification);
            })
        .placed([](VeskEditor& e, int, auto& p) {
            p.add(e.autoDampButton, 0);
            p.add(e.sameFormButton, 1);
            // The five knobs take cells 2 to 6, which leaves cell 7, the last of eight, to the
            // arrow.
            for (int k = 0; k < 5; ++k)
                p.add(e.actionKnobs[k], 2 + k);
            // The drop geometry ends at "Smooth".
            p.add(e.actionArrow, 7, 1, CellPart::whole, false);
        }),
    ModuleKind('B', "magnet recorder", 1, 8)
        .menu("Recorder", 27, 0)
        .single(&VeskEditor::recorderShown)
        .hooks(
            [](VeskEditor& e) {
                // Spawning the recorder starts recording at once, unless the looper is playing;
                // then both the strip and the recording flag are left as they are.
                if (!e.processor.looperPlayingFlag.load())
                {
                    e.loopStrip.live = true;
                    e.processor.looperRecording.store(true);
                }
            },
            [](VeskEditor& e) {
                auto& strip = e.loopStrip;
                // Returns the view to full width, centred, so a recorder spawned later does not
                // open on the old zoom or in a frozen state.
                strip.zoom = 1.0f;
                strip.zoomCentre = 0.5f;
                strip.live = false;
                strip.frozen = false;
                strip.dirty = true;
                // The processor holds its own zoom and centre besides the strip's, so the two
                // pairs must be reset together or they would disagree.
                e.processor.looperStripZoom = 1.0f;
                e.processor.looperStripZoomCenter = 0.5f;
                params::writeSwitch(e.processor.parameters, "looperLoopStart", false);
                params::writeSwitch(e.processor.parameters, "looperLoopEnd", false);
            })
        .placed([](VeskEditor& e, int, auto& p) {
            auto& strip = e.loopStrip;
            // The strip spans cells 0 to 4. Cell 5 is split between two buttons, cell 6 holds the
            // scrub knob and cell 7 is split into quarters, so eight components fit into eight
            // cells.
            p.add(strip, 0, 5);
            p.add(strip.cameraButton, 5, 1, CellPart::topHalf);
            p.add(strip.capRecButton, 5, 1, CellPart::bottomHalf);
            p.add(e.scrubKnob, 6);
            p.add(strip.forwardButton, 7, 1, CellPart::topLeft);
            p.add(strip.backwardButton, 7, 1, CellPart::topRight);
            p.add(strip.retrigButton, 7, 1, CellPart::bottomLeft);
            p.add(strip.lengthButton, 7, 1, CellPart::bottomRight);
        }),
    ModuleKind('3', "saturator", 1, 2)
        .menu("Saturator", 33, 1)
        .single(&VeskEditor::saturatorShown)
        .writes(EffectsChain::saturatorEffect, "tanhCompEnabled")
        .placed([](VeskEditor& e, int, auto& p) {
            // Two knobs for a width of 2.
            p.add(e.saturatorKnobs[0], 0);
            p.add(e.saturatorKnobs[1], 1);
        }),
    ModuleKind('C', "chorus", 1, 4)
        .menu("Chorus", 1, 1)
        .single(&VeskEditor::chorusShown)
        .writes(EffectsChain::chorusEffect, "chorusEnabled")
        .rereadsKnobs()
        .resetting({ { "chorusAmt", 0.0f }, { "chorusDetune", 0.3f }, { "chorusRate", 0.3f }, { "chorusFilter", 0.0f } })
        .placed(
            [](VeskEditor& e, int, auto& p) {
                // Knob k sits in cell k, so the order of the array is the order on screen.
                for (int k = 0; k < 4; ++k)
                    p.add(e.chorusKnobs[k], k);
            },
            ModuleKind::Grip::itself),
    ModuleKind('D', "delay", 1, 7)
        .menu("Delay", 2, 1)
        .single(&VeskEditor::delayShown)
        .writes(EffectsChain::delayEffect, "delayEnabled")
        .rereadsKnobs()
        .resetting({ { "delayTime", 8.0f }, { "delayFeedback", 0.3f }, { "delayMix", 0.0f }, { "delayMs", 0.0f },
                     { "delayPingPong", 0.0f }, { "delayWidth", 0.0f }, { "delayFilter", 0.0f } })
        .placed(
            [](VeskEditor& e, int, auto& p) {
                // Milliseconds, Feedback, PingPong, Filter, PhaseInv, Mix.
                static constexpr int order[6] = { 2, 0, 3, 5, 4, 1 };
                // The time display takes cell 0, which shifts the knobs by one: k = 0 puts
                // delayKnobs[2] into cell 1 and k = 5 puts delayKnobs[1] into cell 6, the last of
                // seven. To change the screen order, edit the order array and leave the knob array
                // alone, as other code may rely on its indices.
                p.add(e.delayTimeDisplay, 0);
                for (int k = 0; k < 6; ++k)
                    p.add(e.delayKnobs[order[k]], 1 + k);
            },
            ModuleKind::Grip::itself),
    ModuleKind('R', "reverb", 1, 4)
        .menu("Reverb", 3, 1)
        .single(&VeskEditor::reverbShown)
        .writes(EffectsChain::reverbEffect, "reverbEnabled")
        .rereadsKnobs()
        .resetting({ { "reverbSize", 0.5f }, { "reverbDamping", 0.0f }, { "reverbMix", 0.0f }, { "reverbPreDelay", 0.0f } })
        .placed(
            [](VeskEditor& e, int, auto& p) {
                // No order array is needed here: knob index and cell are the same.
                for (int k = 0; k < 4; ++k)
                    p.add(e.reverbKnobs[k], k);
            },
            ModuleKind::Grip::itself),
    ModuleKind('F', "extra filter", 1, 8)
        .menu("Extra Filter", 7, 1)
        .single(&VeskEditor::extraFilterShown)
        .writes(EffectsChain::extraFilterEffect, "efEnabled")
        .rereadsKnobs()
        .resetting({ { "efCutoff", 1.0f }, { "efReso", 0.0f }, { "efDrive", 0.0f }, { "efMorph", 0.0f },
                     { "efSlope", 0.5f }, { "efDryWet", 1.0f }, { "efVowel", 0.0f }, { "efFormantShift", 0.5f } })
        .placed(
            [](VeskEditor& e, int, auto& p) {
                // Cutoff, Resonance, Drive, LP/BP/HP, Slope, Vowel, Formant, Dry/Wet.
                static constexpr int order[8] = { 0, 1, 2, 3, 4, 6, 7, 5 };
                // Dry/Wet is knob 5 but belongs last, so the order runs 4, 6, 7, 5 at the end and
                // cell 7 gets extraFilterKnobs[5].
                for (int k = 0; k < 8; ++k)
                    p.add(e.extraFilterKnobs[order[k]], k);
            },
            ModuleKind::Grip::itself),
    ModuleKind('G', "main volume", 1, 1)
        .menu("Main Vol", 28, 1)
        .single(&VeskEditor::mainVolShown)
        .writes(EffectsChain::mainVolumeEffect, "mainVolEnabled")
        .hooks(nullptr,
               [](VeskEditor& e) {
                   // getDefaultValue() and setValueNotifyingHost() both work on the normalised
                   // 0..1 scale, so the default passes through unconverted. Using the parameter's
                   // own default also spares this row a copy of the number. The spawn hook is null
                   // because nothing has to happen on appearance.
                   if (auto* p = e.processor.parameters.getParameter("mainVol"))
                       p->setValueNotifyingHost(p->getDefaultValue());
               })
        .placed([](VeskEditor& e, int, auto& p) { p.add(e.mainVolKnob, 0); }),
    ModuleKind('U', "CPU meter", 1, 1)
        .menu("CPU Meter", 23, 2)
        .single(&VeskEditor::cpuMeterShown)
        .hooks([](VeskEditor& e) { e.processor.cpuMeter.profilingEnabled.store(true); },
               [](VeskEditor& e) {
                   // Profiling runs only while the module is shown. The detail window is separate
                   // from the module's cell, so it has to be closed explicitly.
                   e.processor.cpuMeter.profilingEnabled.store(false);
                   e.cpuMeterView.closeDetailWindow();
               })
        .placed([](VeskEditor& e, int, auto& p) { p.add(e.cpuMeterView, 0); })
        .quietly(ModuleKind::Quiet::despawn),

    ModuleKind('E', "extra oscillator", 5, 6)
        .indexed(
            &VeskEditor::spawnedExtraOscCount,
            [](const VeskEditor& e, int* out) { return listed(e.spawnedExtraOscs, e.spawnedExtraOscCount, out); },
            [](VeskEditor& e, int n) { e.spawnExtraOsc(n); }, [](VeskEditor& e, int n) { e.despawnExtraOsc(n); })
        .placed(
            [](VeskEditor& e, int n, auto& p) {
                // Must be a reference: the layout takes the panel's own components, not those of a
                // copy.
                auto& panel = e.extraOscPanels[n];
                p.add(panel.waveformSelector, 0);
                p.add(panel.oscVolKnob, 1);
                p.add(panel.detuneKnob, 2);
                p.add(panel.panKnob, 3);
                p.add(panel.fmKnob, 4);
                p.add(panel.octaveButton, 5);
            },
            ModuleKind::Grip::itself)
        .saved("numExtraOscSpawned"),
    // Lanes stack: a removal takes the highest one.
    ModuleKind('Y', "motion lane", 8, 3)
        .indexed(
            &VeskEditor::motionLaneCount,
            [](const VeskEditor& e, int* out) {
                // Lanes have no gaps, so the count alone gives the list: three lanes are 0, 1 and
                // 2. This holds only as long as a removal takes the highest lane, which is why the
                // despawn callback ignores its index.
                for (int i = 0; i < e.motionLaneCount; ++i)
                    out[i] = i;
                return e.motionLaneCount;
            },
            [](VeskEditor& e, int) { e.spawnMotionLane(); }, [](VeskEditor& e, int) { e.despawnMotionLane(); })
        .placed([](VeskEditor& e, int n, auto& p) {
            p.add(e.motionRecButtons[n], 0);
            p.add(e.motionSpeedKnobs[n], 1);
            p.add(e.motionDepthKnobs[n], 2);
        })
        .quietly(ModuleKind::Quiet::despawn),
};

// A half-open range taken from the array itself, so a new row is included without a count to
// maintain.
VeskEditor::KindRange VeskEditor::kinds() noexcept
{
    return { std::begin(moduleKinds), std::end(moduleKinds) };
}

// Matches a row's own code or one of its instance codes, in table order: '7' finds the source
// device row through "S678". The result points into the static table, stays valid and must not be
// deleted; an unknown code gives null.
const VeskEditor::ModuleKind* VeskEditor::kindFor(char code) noexcept
{
    // The test for 0 matters because strchr also finds the terminating zero: without it, code 0
    // would match the source device row.
    for (const auto& kind : moduleKinds)
        if (kind.code == code || (code != 0 && kind.instanceCodes != nullptr && std::strchr(kind.instanceCodes, code) != nullptr))
            return &kind;
    return nullptr;
}

// Instance codes work too: '7' gives the source row's 3. A result of 0 means either an unknown
// code or a kind without cells, such as O or Z, so it cannot serve as a test for a valid code.
int VeskEditor::moduleWidth(char code) noexcept
{
    const auto* kind = kindFor(code);
    return kind != nullptr ? kind->widthUnits : 0;
}

// Maps the parameter's current plain value to a position t between the ends of its range, then
// places the knob at the same position between its own minimum and maximum. An unknown ID leaves
// the knob as it was.
void setKnobFromParameter(KnobController& knob, juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    const auto* raw = tree.getRawParameterValue(id);
    if (raw == nullptr)
        return;
    const float v = raw->load();
    const auto range = tree.getParameterRange(id);
    double t = 0.0;
    // A knob running exactly 0 to 1 shows the normalised value, including any skew of the range.
    // Other knobs use a linear position instead: with a range of 0 to 10, a value of 7.5 gives t =
    // 0.75, and a knob from -1 to 1 lands on 0.5.
    if (knob.minimum == 0.0 && knob.maximum == 1.0)
        t = static_cast<double>(range.convertTo0to1(v));
    else if (range.end != range.start)
        t = static_cast<double>((v - range.start) / (range.end - range.start));
    knob.setValue(knob.minimum + (knob.maximum - knob.minimum) * t, false);
}

namespace modules
{
// Same order as the strip's knobs in cells 1 to 4: speed, depth, phase, exponential.
const char* const spawnedLfoKnobHelp[4] = {
    "LFO speed. How fast the LFO oscillates.",
    "Modulation depth. How much this LFO affects the assigned parameter. Negative inverts the modulation.",
    "Phase offset. Shifts the LFO's starting position within its cycle.",
    "Exponential curve. Warps the LFO shape. For Square wave, adjusts duty cycle.",
};
// Adjacent literals are joined with nothing between them, so a space at a break must be inside the
// quotes, as after "shorter side  - ".
const char* const spawnedLfoDisplayHelp =
    "Click to enter modulation assignment. Then hover over any knob and assign:\n\n"
    "Left-click in center: Assigns LFO with maximum range on both sides. Range is limited by the shorter side  - "
    "center the knob first for full range.\n\n"
    "Right-click in center: Same as above but with inverted mapping.\n\n"
    "Drag on outer ring: Draw the modulation range. The knob jumps to the midpoint and the LFO swings along the "
    "drawn portion.\n\n"
    "Drag in center: Set modulation range while actively turning the knob  - useful for finding sweet spots.";
// Indexed like the envelope's cells 0 to 4, with depth last; the LFO list has depth second, so an
// index does not carry over from one to the other.
const char* const spawnedEnvKnobHelp[5] = {
    "Attack time. How fast the envelope rises after a note is pressed.",
    "Decay time. How fast the envelope falls from peak to sustain level.",
    "Sustain level. The level held while the note is held down.",
    "Release time. How fast the envelope fades after the note is released.",
    "Modulation depth. How much this envelope affects the assigned parameter.",
};
const char* const spawnedEnvArrowHelp =
    "Click to enter modulation assignment. Then hover over any knob and assign:\n\n"
    "Left-click in center: Assigns ENV in forward direction (knob moves toward the click position).\n\n"
    "Right-click in center: Assigns ENV in backward direction (inverted).\n\n"
    "Drag on outer ring: ENV starts at the drag start position and ends at the drag end position.\n\n"
    "Drag in center: Set modulation range while actively turning the knob.";
} // namespace modules
