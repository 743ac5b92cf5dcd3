// The colour groups, the colour-scheme save hooks and the colour scheme's
// editor rows. Membership and recolouring come from ColourGroupTables; this
// file only finds the controls the tables name.

#include "editor/VeskEditor.h"

#include "editor/ColourGroupTables.h"
#include "processor/VeskProcessor.h"

using colourgroups::ControlRef;
using colourgroups::Part;

namespace
{
// Strips 0 and 1 are separate members and 2..7 map to lfoStrips[0..5], so strip 4 is lfoStrips[2].
// Other values are clamped into the array: 9 gives lfoStrips[5] and -1 gives lfoStrips[0].
LfoStrip& lfoStripAt(VeskEditor& e, int strip)
{
    return strip == 0 ? e.lfo1 : (strip == 1 ? e.lfo2 : e.lfoStrips[juce::jlimit(0, 5, strip - 2)]);
}

// Reaches the two fixed envelopes only; every strip other than 0 gives the second one. Envelopes 3
// to 8 are handled through envStrips in buildColourScheme.
EnvStrip& envStripAt(VeskEditor& e, int strip) { return strip == 0 ? e.envStrip1 : e.envStrip2; }

KnobController* envKnob(EnvStrip& s, int index)
{
    // This order is the meaning of the index: colour keys and table rows are paired with knobs by
    // position, so reordering it would swap their colours.
    KnobController* knobs[] = { &s.attackKnob, &s.decayKnob, &s.sustainKnob, &s.releaseKnob, &s.depthKnob };
    return index >= 0 && index < 5 ? knobs[index] : nullptr;
}

KnobController* lfoKnob(LfoStrip& s, int index)
{
    KnobController* knobs[] = { &s.speedKnob, &s.depthKnob, &s.phaseKnob, &s.expKnob };
    return index >= 0 && index < 4 ? knobs[index] : nullptr;
}

KnobController* extraOscKnob(ExtraOsc& panel, int index)
{
    KnobController* knobs[] = { &panel.oscVolKnob, &panel.detuneKnob, &panel.panKnob, &panel.fmKnob };
    return index >= 0 && index < 4 ? knobs[index] : nullptr;
}

// Resolves a table reference to a knob, or null when the part is not a knob or its index is out of
// range. Callers use the null as a type test: they try knobOf, then boxOf, then switch on the
// remaining parts.
KnobController* knobOf(VeskEditor& e, const ControlRef& c)
{
    switch (c.part)
    {
        case Part::tableKnob: return e.knobFor(c.group, c.index);
        case Part::unisonKnob: return c.index == 0 || c.index == 1 ? &e.unisonKnobs[c.index] : nullptr;
        case Part::macroKnob: return &e.macroKnob;
        case Part::flipPanKnob: return &e.flipPanKnob;
        case Part::envKnob: return envKnob(envStripAt(e, c.strip), c.index);
        case Part::lfoKnob: return lfoKnob(lfoStripAt(e, c.strip), c.index);
        case Part::extraOscKnob: return c.strip >= 0 && c.strip < 5 ? extraOscKnob(e.extraOscPanels[c.strip], c.index) : nullptr;
        default: return nullptr;
    }
}

DisplayButton* boxOf(VeskEditor& e, const ControlRef& c)
{
    switch (c.part)
    {
        case Part::octaveBox: return &e.octaveDisplay;
        case Part::voicesBox: return &e.voicesDisplay;
        case Part::delayBox: return &e.delayTimeDisplay;
        default: return nullptr;
    }
}

// A display box has separate caption and text colours; a group recolour gives both the same one.
void recolourBox(DisplayButton& box, juce::Colour c)
{
    box.captionColour = c;
    box.repaint();
    box.textColour = c;
    box.repaint();
}

juce::Colour sourceColour(ModRouter& router, int source) { return juce::Colour(router.getSourceColour(source)); }
} // namespace

// Gives each control named by the tables its group name and callback, then the save hooks, and
// builds the colour scheme last. The controls must already be constructed, since their addresses
// are kept in callbacks and scheme rows.
void VeskEditor::wireColours()
{
    // Turns null when the editor is deleted, so a callback that fires afterwards does nothing.
    const juce::Component::SafePointer<VeskEditor> self(this);

    for (int m = 0; m < colourgroups::numMembers; ++m)
    {
        const auto& row = colourgroups::members[m];
        const juce::String name(colourgroups::groups[row.group].name);
        const int group = row.group;
        // Holds the group's index, not its name, because applyGroupColour matches member rows by
        // index. Each control stores one name and one callback, so if two rows named the same
        // control the later row would win.
        auto callback = [self, group](juce::Colour c) {
            if (self != nullptr)
                self->applyGroupColour(group, c);
        };
        const auto& c = row.control;
        if (auto* knob = knobOf(*this, c))
        {
            knob->colourGroup = name;
            knob->onGroupColour = callback;
        }
        else if (auto* box = boxOf(*this, c))
        {
            box->colourGroup = name;
            box->onGroupColour = callback;
        }
        else
        {
            // The remaining controls are of different types, so the two fields are passed by
            // reference instead of the control itself.
            const auto join = [&name, &callback](juce::String& group, std::function<void(juce::Colour)>& hook) {
                group = name;
                hook = callback;
            };
            switch (c.part)
            {
                case Part::envGraph:
                {
                    auto& graph = envStripAt(*this, c.strip).graph;
                    join(graph.colourGroup, graph.onGroupColour);
                    break;
                }
                case Part::envArrow:
                {
                    auto& arrow = envStripAt(*this, c.strip).arrowButton;
                    join(arrow.colourGroup, arrow.onGroupColour);
                    break;
                }
                case Part::lfoButtons:
                {
                    auto& slot = lfoStripAt(*this, c.strip).buttonSlot;
                    join(slot.colourGroup, slot.onGroupColour);
                    break;
                }
                case Part::lfoDisplay:
                {
                    auto& display = lfoStripAt(*this, c.strip).display;
                    join(display.colourGroup, display.onGroupColour);
                    break;
                }
                case Part::followerDisplay:
                    // A follower display is held by pointer and may be absent; it is then left
                    // unwired.
                    if (auto& d = followerDisplays[c.index]; d != nullptr)
                        join(d->colourGroup, d->onGroupColour);
                    break;
                case Part::followerArrow: join(followerArrows[c.index].colourGroup, followerArrows[c.index].onGroupColour); break;
                case Part::actionArrow: join(actionArrow.colourGroup, actionArrow.onGroupColour); break;
                default: break;
            }
        }
    }

    const auto save = [self] {
        if (self != nullptr)
            self->saveColoursToDisk();
    };
    // A separate table decides which controls trigger a save. Being a group member does not by
    // itself cause one.
    for (int h = 0; h < colourgroups::numSaveHooks; ++h)
    {
        const auto& c = colourgroups::saveHooks[h];
        if (auto* knob = knobOf(*this, c))
            knob->onColourChanged = save;
        else if (auto* box = boxOf(*this, c))
            box->onColourChanged = save;
        else if (c.part == Part::envGraph)
            envStripAt(*this, c.strip).graph.onColourChanged = save;
        else if (c.part == Part::lfoButtons)
            lfoStripAt(*this, c.strip).buttonSlot.onColourChanged = save;
        else if (c.part == Part::stepSeqButtons)
            stepSeqButtons[c.index].onColourChanged = save;
        else if (c.part == Part::stepSeqDisplay)
            stepSeqDisplays[c.index].onColourChanged = save;
    }

    // The result tells the browser whether a scheme file is present after the save; it is false
    // when the editor is gone.
    paletteBrowser.saveColours = [self] {
        if (self == nullptr)
            return false;
        self->saveColoursToDisk();
        return getColourSchemeFile().existsAsFile();
    };
    paletteBrowser.loadColours = [self] {
        if (self != nullptr)
            self->loadColoursFromDisk();
    };

    buildColourScheme();
}

// Spreads one colour over the members of a group. The tables say for each member whether it
// changes now, later or not at all, and whether the group has a follow-up step.
void VeskEditor::applyGroupColour(int group, juce::Colour c)
{
    // Also protects the groups[group] lookup after the loop.
    if (group < 0 || group >= colourgroups::numGroups)
        return;
    for (int m = 0; m < colourgroups::numMembers; ++m)
    {
        const auto& row = colourgroups::members[m];
        if (row.group != group || row.recolour == colourgroups::Recolour::never)
            continue;
        const auto& ref = row.control;
        if (row.recolour == colourgroups::Recolour::later)
        {
            // Posted, so it lands after the control's own save hook; the
            // message holds the editor only as a safe pointer, as the window
            // may close before it arrives.
            const juce::Component::SafePointer<VeskEditor> self(this);
            // The reference and colour are captured by value, as the locals are gone when the
            // message runs. Only boxes are resolved here, so a deferred row naming another kind of
            // control changes nothing.
            juce::MessageManager::callAsync([self, ref, c] {
                if (self == nullptr)
                    return;
                if (auto* box = boxOf(*self, ref))
                    recolourBox(*box, c);
            });
            continue;
        }
        if (auto* knob = knobOf(*this, ref))
        {
            knob->face.captionColour = c;
            knob->face.repaint();
        }
        else if (auto* box = boxOf(*this, ref))
        {
            recolourBox(*box, c);
        }
        else
        {
            switch (ref.part)
            {
                case Part::envGraph:
                    envStripAt(*this, ref.strip).graph.colour = c;
                    envStripAt(*this, ref.strip).graph.repaint();
                    break;
                case Part::lfoButtons: lfoStripAt(*this, ref.strip).buttonSlot.setButtonColour(c); break;
                case Part::followerDisplay:
                    if (auto& d = followerDisplays[ref.index]; d != nullptr)
                    {
                        d->colour = c;
                        d->repaint();
                    }
                    break;
                case Part::followerArrow: followerArrows[ref.index].setArrowColour(c); break;
                // Parts without a case above, such as envArrow and lfoDisplay, carry the group
                // name but are not recoloured here.
                default: break;
            }
        }
    }

    const auto& row = colourgroups::groups[group];
    if (row.after == colourgroups::After::followerSource)
    {
        // Follower sources are numbered from 28, so a row with follower 1 sets source 29 and the
        // property "sourceColour_29".
        const int source = 28 + row.follower;
        processor.modRouter.setSourceColour(source, c.getARGB());
        // Stored as a signed int with the same bits, so 0xFF42A5F5 is kept as -12409355 and must
        // be cast back to unsigned when read. The null undo manager keeps the change out of the
        // undo history.
        processor.parameters.state.setProperty("sourceColour_" + juce::String(source), static_cast<int>(c.getARGB()),
                                               nullptr);
        saveColoursToDisk();
    }
}

void VeskEditor::saveColoursToDisk()
{
    // Counts save requests, whether or not the write succeeds.
    ++colourSchemeWrites;
    colourScheme.saveToDisk();
}

void VeskEditor::loadColoursFromDisk()
{
    colourScheme.loadFromDisk();
}

// Registers a row for each saved colour: a section prefix, a key, a getter and a setter, plus an
// optional test of whether the control currently has a value. The rows refer to the live controls
// rather than copying colours, so a save reads what is on screen and the controls must exist
// whenever the scheme is used. Keys identify colours in the file; changing one orphans values
// already saved under it.
void VeskEditor::buildColourScheme()
{
    auto& s = colourScheme;
    auto& router = processor.modRouter;
    // A null knob simply gets no row, which lets callers pass lookup results unchecked.
    const auto knobRow = [&s](const juce::String& key, KnobController* knob, std::function<bool()> present = {}) {
        if (knob == nullptr)
            return;
        s.add("K:", key, [knob] { return knob->face.captionColour; },
              [knob](juce::Colour c) {
                  knob->face.captionColour = c;
                  knob->face.repaint();
              },
              std::move(present));
    };
    // The control is filled in by findKnobKey and used only when that reports a match; an unknown
    // key yields null and is skipped by knobRow.
    const auto fixedKnob = [this](const juce::String& key) -> KnobController* {
        colourgroups::ControlRef control { colourgroups::Part::tableKnob };
        return colourgroups::findKnobKey(key, control) ? knobOf(*this, control) : nullptr;
    };
    // Each box takes two rows, for example "octave" for the caption and "octaveVal" for the text.
    // Capturing the reference binds to the editor's member, so it stays valid after this lambda
    // returns.
    const auto boxRows = [&s](const juce::String& key, DisplayButton& box) {
        s.addField("D:", key, box.captionColour, [&box] { box.repaint(); });
        s.addField("D:", key + "Val", box.textColour, [&box] { box.repaint(); });
    };

    addSourceColourRows(s, router);

    for (const auto& key : colourkeys::fixedKnobKeys())
        knobRow(key, fixedKnob(key));
    for (int n = 1; n <= 8; ++n)
    {
        // Keys count from 1 and arrays from 0. The knobs below are listed in the order of the
        // returned keys, and the two must be kept in step.
        const auto keys = colourkeys::stepSequencerKnobKeys(n);
        KnobController* knobs[] = { &stepSeqSpeedKnobs[n - 1], &stepSeqDepthKnobs[n - 1], &stepSeqSwingKnobs[n - 1],
                                    &stepSeqSmoothKnobs[n - 1] };
        for (int i = 0; i < 4; ++i)
            knobRow(keys[i], knobs[i]);
    }
    for (int n = 1; n <= 3; ++n)
    {
        const auto keys = colourkeys::waveFollowerKnobKeys(n);
        knobRow(keys[0], &followerDepthKnobs[n - 1]);
        knobRow(keys[1], &followerSmoothKnobs[n - 1]);
    }

    boxRows("octave", octaveDisplay);
    boxRows("voices", voicesDisplay);
    boxRows("delayTime", delayTimeDisplay);

    s.addField("E:", "env1Graph", envStrip1.graph.colour);
    s.addField("E:", "env2Graph", envStrip2.graph.colour);
    for (int n = 1; n <= 2; ++n)
    {
        const auto keys = colourkeys::envelopeKnobKeys(n);
        for (int i = 0; i < 5; ++i)
            knobRow(keys[i], envKnob(envStripAt(*this, n - 1), i));
    }
    // Envelopes 3 to 8 live in envStrips[0..5] and may not exist. The rows capture the owning
    // slot, not the strip inside it, so they keep working when a strip is created, removed or
    // replaced after this runs.
    for (int n = 3; n <= 8; ++n)
    {
        auto& owner = envStrips[n - 3];
        const auto exists = [&owner] { return owner != nullptr; };
        const auto keys = colourkeys::envelopeKnobKeys(n);
        for (int i = 0; i < 5; ++i)
        {
            // Both functions dereference the slot, so they may run only while the exists test
            // holds. The knob lookup cannot return null because i stays within 0..4.
            s.add("K:", keys[i], [&owner, i] { return envKnob(*owner, i)->face.captionColour; },
                  [&owner, i](juce::Colour c) {
                      auto* knob = envKnob(*owner, i);
                      knob->face.captionColour = c;
                      knob->face.repaint();
                  },
                  exists);
        }
        s.add("E:", "env" + juce::String(n) + "Graph", [&owner] { return owner->graph.colour; },
              [&owner](juce::Colour c) { owner->graph.colour = c; }, exists);
    }
    for (int n = 1; n <= 8; ++n)
    {
        const auto keys = colourkeys::lfoKnobKeys(n);
        // lfoStripAt joins the two separate strips and the array into one run, so n = 3 reaches
        // lfoStrips[0] and n = 8 reaches lfoStrips[5].
        for (int i = 0; i < 4; ++i)
            knobRow(keys[i], lfoKnob(lfoStripAt(*this, n - 1), i));
    }
    for (int n = 1; n <= 5; ++n)
    {
        const auto keys = colourkeys::extraOscKnobKeys(n);
        for (int i = 0; i < 4; ++i)
            knobRow(keys[i], extraOscKnob(extraOscPanels[n - 1], i));
    }

    for (int n = 1; n <= 8; ++n)
    {
        // The button row's colour is read back from the retrigger button's text colour, which
        // stands for the whole row. This depends on setButtonColour writing that same colour ID.
        auto& slot = lfoStripAt(*this, n - 1).buttonSlot;
        s.add("B:", "lfo" + juce::String(n) + "Btn", [&slot] { return slot.retrigButton.findColour(juce::TextButton::textColourOffId); },
              [&slot](juce::Colour c) { slot.setButtonColour(c); });
    }
    for (int n = 1; n <= 5; ++n)
    {
        // The octave box belongs to the "B:" section, unlike the three main boxes under "D:", and
        // again has one row for the caption and one for the text.
        auto& box = extraOscPanels[n - 1].octaveButton;
        s.addField("B:", "eo" + juce::String(n) + "Oct", box.captionColour, [&box] { box.repaint(); });
        s.addField("B:", "eo" + juce::String(n) + "OctVal", box.textColour, [&box] { box.repaint(); });
    }
    for (int n = 1; n <= 8; ++n)
    {
        auto& row = stepSeqButtons[n - 1];
        auto& bars = stepSeqDisplays[n - 1];
        s.add("B:", "ss" + juce::String(n) + "Btn", [&row] { return row.retrigButton.findColour(juce::TextButton::textColourOffId); },
              [&row](juce::Colour c) { row.setButtonColour(c); });
        s.add("B:", "ss" + juce::String(n) + "Bar", [&bars] { return bars.barColour; },
              [&bars](juce::Colour c) {
                  // Only the bar colour has a row; the active colour is derived from it on load,
                  // so the two cannot drift apart.
                  bars.barColour = c;
                  bars.activeColour = c.brighter(0.5f);
                  bars.repaint();
              });
    }

    addGlobalPolarityRows(s);
    for (int i = 0; i < 8; ++i)
    {
        auto& slot = magnetSlots[i];
        // Magnet keys count from 0, so the first slot uses "m0b" and "m0r". The rows count as
        // present only while the slot has its own colours, and setting either one turns that flag
        // on for both.
        ColourSchemeRow blue { "P:", "m" + juce::String(i) + "b", [&slot] { return slot.ownPlus; },
                               [&slot](juce::Colour c) {
                                   slot.ownPlus = c;
                                   slot.hasOwnColours = true;
                               },
                               [&slot] { return slot.hasOwnColours; }, {} };
        ColourSchemeRow red { "P:", "m" + juce::String(i) + "r", [&slot] { return slot.ownMinus; },
                              [&slot](juce::Colour c) {
                                  slot.ownMinus = c;
                                  slot.hasOwnColours = true;
                              },
                              [&slot] { return slot.hasOwnColours; }, {} };
        s.add(std::move(blue));
        s.add(std::move(red));
    }
    // Drops the slots' own colours and puts back the default plus and minus pair. Clearing the
    // flag also makes the two rows of each slot absent again until a colour is set.
    s.addReset([this] {
        for (auto& slot : magnetSlots)
        {
            slot.hasOwnColours = false;
            slot.ownPlus = juce::Colour(0xFF42A5F5);
            slot.ownMinus = juce::Colour(0xFFFF5252);
        }
    });

    // What shows a source takes the source's colour, whatever the file said
    // for it; magnet buttons follow the polarity colours just loaded.
    s.addAfterLoad([this] {
        auto& r = processor.modRouter;
        pushSourceColoursToIndicators();
        for (int d = 0; d < 4; ++d)
        {
            // The source number comes from the table because the devices are not numbered
            // consecutively; adding d to the first number would pick wrong colours.
            sourceDepthKnobs[d].face.captionColour = sourceColour(r, controls::sourceDeviceSources[d]);
            sourceDepthKnobs[d].face.repaint();
        }
        // Empty slots are skipped, since there is no magnet whose polarity could choose a colour.
        for (int i = 0; i < 8; ++i)
            if (processor.magnets[i].exists)
                magnetSlots[i].setPolarityColour(processor.magnets[i].polarity);
    });
}
