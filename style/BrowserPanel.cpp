/*
 * Supplies the pieces that a floating list panel is built from, free of any state except the drag
 * offset. Styling is done once on the panel's own controls, layoutTitle takes the top strip off
 * the area and paintRow draws a list row. A save runs through typedName, saveTarget and writeOrAsk
 * in that order, and an empty name, a refused name or a declined question ends it before anything
 * is written.
 */
#include "style/BrowserPanel.h"

#include "style/UiColours.h"

namespace browserpanel
{
namespace
{
const juce::Colour kWhite(0xFFFFFFFFu);
const juce::Colour kButtonFill(0xFF0A0A1Eu);
const juce::Colour kOutline(0xFF555577u);
} // namespace

void styleControls(juce::Label& title, const juce::String& titleText, juce::TextButton& close, juce::ListBox& list,
                   juce::TextEditor& nameField, const juce::String& nameHint, juce::TextButton& save,
                   juce::TextButton& del)
{
    title.setText(titleText, juce::dontSendNotification);
    title.setFont(juce::Font(18.0f));
    title.setColour(juce::Label::textColourId, kWhite);
    title.setJustificationType(juce::Justification::centredLeft);

    close.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    close.setColour(juce::TextButton::textColourOffId, kWhite);

    list.setRowHeight(22);
    list.setColour(juce::ListBox::backgroundColourId, backgroundColour);
    list.setColour(juce::ListBox::outlineColourId, kOutline);

    nameField.setTextToShowWhenEmpty(nameHint, juce::Colour(0xFF666688u));
    nameField.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xFF2A2A4Au));
    nameField.setColour(juce::TextEditor::outlineColourId, kOutline);
    nameField.setColour(juce::TextEditor::textColourId, kWhite);

    save.setColour(juce::TextButton::buttonColourId, kButtonFill);
    save.setColour(juce::TextButton::textColourOffId, juce::Colour(0xFF00C853u));
    del.setColour(juce::TextButton::buttonColourId, kButtonFill);
    del.setColour(juce::TextButton::textColourOffId, juce::Colour(0xFFFF5252u));
}

void paintRow(juce::Graphics& g, const juce::String& name, int textWidth, int height, bool selected)
{
    g.fillAll(selected ? juce::Colour(0xFF1565C0u) : juce::Colour(0xFF16213Eu));
    g.setFont(juce::Font(14.0f));
    g.setColour(kWhite);
    g.drawText(name, 8, 0, textWidth, height, juce::Justification::centredLeft, true);
}

juce::Rectangle<int> layoutTitle(juce::Rectangle<int> area, juce::Label& title, juce::TextButton& close)
{
    // The button is placed before the area shrinks, since its position comes from the full right
    // edge. An area of 380 x 330 at (10, 10) puts it at x 366, gives the title 356 pixels of width
    // and returns 356 x 302 starting at y 38.
    close.setBounds(area.getRight() - 24, area.getY(), 24, 24);
    area.removeFromRight(24);
    title.setBounds(area.removeFromTop(24));
    area.removeFromTop(4);
    return area;
}

juce::String typedName(juce::TextEditor& nameField)
{
    const auto name = nameField.getText().trim();
    if (name.isEmpty())
        nameField.grabKeyboardFocus();
    return name;
}

juce::File saveTarget(const juce::File& folder, const juce::String& name, const juce::String& extension,
                      ButtonStatus& status)
{
    if (!folder.isDirectory())
        folder.createDirectory();
    // An empty File stands for a refused name, so the caller must test for it before writing. The
    // status restores the text "Save", which fits only a save button.
    const auto target = fileForTypedName(folder, name, extension);
    if (target == juce::File())
        status.show("Failed!", "Save", 1000);
    return target;
}

void writeOrAsk(juce::Component& panel, const OverwriteQuestion& ask, const juce::String& title, const juce::String& kind,
                const juce::String& name, const juce::File& target, std::function<void()> write)
{
    if (!target.exists())
    {
        write();
        return;
    }
    // The answer may arrive after the panel has been deleted. The safe pointer turns null then, so
    // write, which may hold a pointer to the panel, is not run.
    juce::Component::SafePointer<juce::Component> safe(&panel);
    ask(title, overwriteMessage(kind, name), &panel, [safe, write = std::move(write)](bool overwrite)
    {
        if (overwrite && safe != nullptr)
            write();
    });
}

void TitleBarDrag::mouseDown(const juce::MouseEvent& e)
{
    // A press at y 40 or lower down stores -1, which mouseDrag reads as no drag in progress.
    offset = e.getPosition().y < 40 ? e.getPosition() : juce::Point<int>(-1, -1);
}

void TitleBarDrag::mouseDrag(juce::Component& panel, const juce::MouseEvent& e) const
{
    // Event positions are relative to the panel, so the distance from the pressed point is what it
    // still has to move. Pressed at x 30 and now at 35, a panel at x 100 goes to 105, which puts
    // the pressed point back under the mouse.
    if (offset.x >= 0)
        panel.setTopLeftPosition(panel.getX() + e.getPosition().x - offset.x, panel.getY() + e.getPosition().y - offset.y);
}
} // namespace browserpanel
