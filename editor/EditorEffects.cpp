// The handlers of the effect and option switches, the delay time box, the
// action formula's arrow, "SET", "SAVE" and the magnet slots' drop marker.

#include "editor/VeskEditor.h"

#include "editor/AssignArrows.h"

#include "editor/ParameterAccess.h"
#include "processor/VeskProcessor.h"
#include "style/UiColours.h"

#include <cmath>

using namespace params;

namespace
{
// The highest index into the division names and also the divisor that turns an index into a 0 to 1
// parameter value. buildFixedControls uses the same limit as a literal 18, so both must change
// together.
constexpr int kLastDivision = 18;
// Eight consecutive sources, one for each magnet slot 0 to 7, with both ends included.
constexpr int kFirstActionSource = 32, kLastActionSource = 39;

const char* const kFreezeHelp =
    "Freeze captures the audio for 4 bars, or adapts to the DAW's loop length if the loop function is on. This "
    "recording is always running in the background and can be triggered by pressing Freeze, either to capture a "
    "certain sound or to lower CPU consumption.";
} // namespace

void VeskEditor::wireEffects()
{
    wireEffectControls();
    wireSettings();
    wireColours();
}

// An index outside 0 to 7 hides the marker, which is how a drag that is over no slot clears it.
void VeskEditor::showSlotDropMarker(int slotIndex)
{
    // The cast folds both limits into one test: -1 becomes a huge unsigned number and fails it
    // just as 8 does.
    if (static_cast<unsigned>(slotIndex) > 7u)
    {
        slotDropMarker.setVisible(false);
        return;
    }
    // The bounds can be copied unchanged because slots and marker are both children of the grid
    // and share its coordinates.
    slotDropMarker.setBounds(magnetSlots[slotIndex].getBounds());
    slotDropMarker.setVisible(true);
    slotDropMarker.toFront(false);
}

// Brings the parameter and the shown text to one division. writeBox is false when the change came
// from the box, which then already holds the value, and true when it came from elsewhere.
void VeskEditor::setDelayDivision(int index, bool writeBox)
{
    const int i = juce::jlimit(0, kLastDivision, index);
    if (writeBox)
        delayTimeDisplay.setValue(i, false);
    // The host expects 0 to 1, so index 9 is sent as 9 / 18 = 0.5. If the parameter isn't found,
    // the text still changes.
    if (auto* p = processor.parameters.getParameter("delayTime"))
        p->setValueNotifyingHost(static_cast<float>(i) / static_cast<float>(kLastDivision));
    delayTimeDisplay.setText(controls::delayDivisionNames[i]);
    delayTimeDisplay.repaint();
}

// In info mode a click shows the help and leaves assignment alone. Otherwise the arrow's blinking
// serves as the state: a click while it blinks cancels, another click starts.
void VeskEditor::toggleActionAssign()
{
    auto* info = getInfoButton();
    if (info != nullptr && info->isOn && actionArrow.helpText.isNotEmpty())
    {
        infoPanel.toggleForComponent("Action Modulator", actionArrow.helpText, &actionArrow, nullptr);
        return;
    }
    auto& router = processor.modRouter;
    if (actionArrow.blinking)
    {
        router.exitAssignMode();
        modassign::stopArrow(actionArrow);
        return;
    }
    // The source follows the selected magnet: magnet 3 gives 32 + 3 = 35. The limit keeps an unset
    // or oversized selection inside the eight sources.
    router.enterAssignMode(kFirstActionSource + juce::jlimit(0, 7, selectedMagnet));
    actionArrow.startBlinking();
}

void VeskEditor::wireEffectControls()
{
    // The callbacks copy this pointer, which turns null when the editor is deleted, so each one
    // tests it before touching a member.
    const juce::Component::SafePointer<VeskEditor> self(this);

    for (auto& slot : magnetSlots)
        slot.onDragHover = [self](int target) {
            if (self != nullptr)
                self->showSlotDropMarker(target);
        };

    setButton.onClick = [self] {
        if (self != nullptr)
            self->settingsPanel.launchPopup(&self->setButton);
    };
    saveButton.onClick = [self] {
        if (self == nullptr)
            return;
        if (self->presetBrowser.isVisible())
            self->presetBrowser.setVisible(false);
        else
            self->presetBrowser.open(self->processor, *self);
    };

    // The delay division box.
    delayTimeDisplay.onValueChange = [self] {
        if (self != nullptr)
            self->setDelayDivision(self->delayTimeDisplay.getValue(), false);
    };
    delayTimeDisplay.formatText = [](int i) {
        return juce::String(controls::delayDivisionNames[juce::jlimit(0, kLastDivision, i)]);
    };
    delayTimeDisplay.gesture.onBaseValue = [self](float x) {
        // NaN and infinity are dropped here, because lround has no defined result for them and the
        // later limit could not repair that.
        if (self == nullptr || !std::isfinite(x))
            return;
        // Reverses the scaling in setDelayDivision: 0.5 * 18 = 9. Rounding rather than truncating
        // keeps a value slightly below a step on that step.
        self->setDelayDivision(static_cast<int>(std::lround(static_cast<double>(x) * kLastDivision)), true);
    };
    delayTimeDisplay.gesture.onMappingChanged = [self](int, int, bool) {
        if (self == nullptr)
            return;
        self->finishAssignment(modassign::Finish::delayTimeDisplay);
        self->delayTimeDisplay.repaint();
    };

    // The action formula's arrow and its eight sources.
    actionArrow.onClick = [self] {
        if (self != nullptr)
            self->toggleActionAssign();
    };
    actionArrow.onColourChange = [self](juce::Colour c) {
        if (self == nullptr)
            return;
        // All eight sources take the one chosen colour, so a single stored property is enough.
        for (int s = kFirstActionSource; s <= kLastActionSource; ++s)
            self->processor.modRouter.setSourceColour(s, c.getARGB());
        // One property stands for all eight.
        self->processor.parameters.state.setProperty("sourceColour_" + juce::String(kFirstActionSource),
                                                     static_cast<int>(c.getARGB()), nullptr);
        self->saveColoursToDisk();
    };

    // Switches whose click may also come by keyboard in info mode: that click
    // shows the help and is taken back.
    struct InfoSwitch
    {
        SlotButton& button;
        const char* title;
        const char* parameterId;
    };
    for (const auto& s : { InfoSwitch { autoDampButton, "Auto Damp", "autoDampEnabled" },
                           InfoSwitch { sameFormButton, "Same Form", "sameFormEnabled" } })
    {
        // The pointers are copied out because s belongs to a temporary list that is gone before a
        // click. The button is an editor member and the texts are literals, so both remain valid.
        auto* button = &s.button;
        const char* title = s.title;
        const char* id = s.parameterId;
        button->onClick = [self, button, title, id] {
            if (self == nullptr)
                return;
            auto* info = self->getInfoButton();
            if (info != nullptr && info->isOn && button->helpText.isNotEmpty())
            {
                self->infoPanel.toggleForComponent(title, button->helpText, button, nullptr);
                // JUCE has already flipped the toggle, so flipping it again restores the old
                // state. Without a notification this doesn't run onClick again, and the parameter
                // stays untouched.
                button->setToggleState(!button->getToggleState(), juce::dontSendNotification);
                return;
            }
            writeSwitch(self->processor.parameters, id, button->getToggleState());
        };
    }
    struct PlainSwitch
    {
        SlotButton& button;
        const char* parameterId;
    };
    for (const auto& s : { PlainSwitch { hardWallButton, "hardWallEnabled" }, PlainSwitch { normButton, "normalizeEnabled" } })
    {
        auto* button = &s.button;
        const char* id = s.parameterId;
        button->onClick = [self, button, id] {
            if (self != nullptr)
                writeSwitch(self->processor.parameters, id, button->getToggleState());
        };
    }

    // The fill follows the loop as it plays; darker while the frozen loop plays.
    freezeButton.playPosition = &processor.effectsChain.freeze.freezeBuffer.playPosition;
    // The button holds addresses inside the processor rather than copies, so it sees current
    // values but relies on the processor outliving the editor.
    freezeButton.frozenFlag = &processor.freezeActiveMirror;
    freezeButton.setClickingTogglesState(true);
    freezeButton.onClick = [self] {
        if (self == nullptr)
            return;
        auto& button = self->freezeButton;
        auto* info = self->getInfoButton();
        if (info != nullptr && info->isOn)
        {
            self->infoPanel.toggleForComponent("Freeze", kFreezeHelp, &button, nullptr);
            // Takes the click back, so reading the help neither freezes nor releases the audio.
            button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
            return;
        }
        // The buffer's own flag, not "freezeActive": the restore sets the
        // button from the parameter, the tick from the buffer.
        self->processor.effectsChain.freeze.freezeBuffer.frozen.store(button.getToggleState());
    };

    actionArrow.setArrowColour(juce::Colour(0xFFFF8A65));
}
