#include "style/ColourPaletteBrowser.h"

#include "style/ColourScheme.h"
#include "style/UiColours.h"

namespace
{
const juce::Colour kWhite(0xFFFFFFFFu);
const juce::Colour kButtonFill(0xFF0A0A1Eu);
const juce::Colour kOutline(0xFF555577u);
} // namespace

ColourPaletteBrowser::ColourPaletteBrowser()
{
    setSize(400, 350);

    titleLabel.setText("Colour Palettes", juce::dontSendNotification);
    titleLabel.setFont(juce::Font(18.0f));
    titleLabel.setColour(juce::Label::textColourId, kWhite);
    titleLabel.setJustificationType(juce::Justification::centredLeft);

    closeButton.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    closeButton.setColour(juce::TextButton::textColourOffId, kWhite);
    closeButton.onClick = [this] { setVisible(false); };

    paletteList.setModel(this);
    paletteList.setRowHeight(22);
    paletteList.setColour(juce::ListBox::backgroundColourId, backgroundColour);
    paletteList.setColour(juce::ListBox::outlineColourId, kOutline);

    nameField.setTextToShowWhenEmpty("Palette name...", juce::Colour(0xFF666688u));
    nameField.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xFF2A2A4Au));
    nameField.setColour(juce::TextEditor::outlineColourId, kOutline);
    nameField.setColour(juce::TextEditor::textColourId, kWhite);
    nameField.onReturnKey = [this] { savePalette(); };

    saveButton.setColour(juce::TextButton::buttonColourId, kButtonFill);
    saveButton.setColour(juce::TextButton::textColourOffId, juce::Colour(0xFF00C853u));
    saveButton.onClick = [this] { savePalette(); };
    deleteButton.setColour(juce::TextButton::buttonColourId, kButtonFill);
    deleteButton.setColour(juce::TextButton::textColourOffId, juce::Colour(0xFFFF5252u));
    deleteButton.onClick = [this] { deletePalette(); };

    for (juce::Component* c : { (juce::Component*) &titleLabel, (juce::Component*) &closeButton, (juce::Component*) &paletteList,
                                (juce::Component*) &nameField, (juce::Component*) &saveButton, (juce::Component*) &deleteButton })
        addAndMakeVisible(c);
}

ColourPaletteBrowser::~ColourPaletteBrowser()
{
    paletteList.setModel(nullptr);
}

void ColourPaletteBrowser::open(juce::Component& e)
{
    editor = &e;
    scanPalettes();
    setBounds((e.getWidth() - 400) / 2, (e.getHeight() - 350) / 2, 400, 350);
    setVisible(true);
    toFront(true);
    nameField.grabKeyboardFocus();
}

void ColourPaletteBrowser::scanPalettes()
{
    entries.clear();
    auto folder = getPalettesFolder();
    if (!folder.isDirectory())
        folder.createDirectory();
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*.veskpalette"))
        entries.push_back({ file.getFileNameWithoutExtension(), file });
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PaletteEntry& a, const PaletteEntry& b) { return a.name.compareIgnoreCase(b.name) < 0; });
    paletteList.updateContent();
    paletteList.repaint();
}

void ColourPaletteBrowser::savePalette()
{
    if (editor == nullptr)
        return;
    const auto name = nameField.getText().trim();
    if (name.isEmpty())
    {
        nameField.grabKeyboardFocus();
        return;
    }

    // The palette is a copy of the scheme file as the editor's colours are now.
    if (!saveColours || !saveColours())
    {
        saveStatus.show("Failed!", "Save", 1000);
        return;
    }
    const auto source = getColourSchemeFile();

    auto folder = getPalettesFolder();
    if (!folder.isDirectory())
        folder.createDirectory();
    const auto target = fileForTypedName(folder, name, ".veskpalette");
    if (target == juce::File())
    {
        saveStatus.show("Failed!", "Save", 1000);
        return;
    }

    if (target.exists())
    {
        juce::Component::SafePointer<ColourPaletteBrowser> safe(this);
        askOverwrite("Overwrite Palette?", overwriteMessage("palette", name), this, [safe, source, target, name](bool overwrite)
        {
            if (overwrite && safe != nullptr)
                safe->finishPaletteSave(source, target, name);
        });
    }
    else
    {
        finishPaletteSave(source, target, name);
    }
}

bool ColourPaletteBrowser::finishPaletteSave(const juce::File& source, const juce::File& target, const juce::String& name)
{
    const bool copied = source.existsAsFile() && source.copyFileTo(target);
    saveStatus.show(copied ? "Saved!" : "Failed!", "Save", 1000);
    scanPalettes();
    paletteList.deselectAllRows();
    // The list shows file names, which are the legal form of the typed name.
    const auto listed = target.getFileNameWithoutExtension();
    juce::ignoreUnused(name);
    for (int r = 0; r < (int) entries.size(); ++r)
        if (entries[(size_t) r].name == listed)
        {
            paletteList.selectRow(r, false, true);
            break;
        }
    return copied;
}

void ColourPaletteBrowser::loadPalette(int row)
{
    if (editor == nullptr || row < 0 || row >= (int) entries.size() || !entries[(size_t) row].file.existsAsFile())
        return;
    auto dest = getColourSchemeFile();
    dest.getParentDirectory().createDirectory();
    entries[(size_t) row].file.copyFileTo(dest);
    if (loadColours)
        loadColours();

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i))
            c->repaint();
}

void ColourPaletteBrowser::deletePalette()
{
    const int row = paletteList.getSelectedRow(0);
    if (row < 0 || row >= (int) entries.size())
        return;
    entries[(size_t) row].file.deleteFile();
    scanPalettes();
}

void ColourPaletteBrowser::mouseDown(const juce::MouseEvent& e)
{
    dragOffset = e.getPosition().y < 40 ? e.getPosition() : juce::Point<int>(-1, -1);
}

void ColourPaletteBrowser::mouseDrag(const juce::MouseEvent& e)
{
    if (dragOffset.x >= 0)
        setTopLeftPosition(getX() + e.getPosition().x - dragOffset.x, getY() + e.getPosition().y - dragOffset.y);
}

void ColourPaletteBrowser::paint(juce::Graphics& g)
{
    paintFloatingPanel(g, getLocalBounds());
}

void ColourPaletteBrowser::resized()
{
    auto area = getLocalBounds().reduced(10);
    closeButton.setBounds(area.getRight() - 24, area.getY(), 24, 24);
    area.removeFromRight(24);
    titleLabel.setBounds(area.removeFromTop(24));
    area.removeFromTop(4);
    auto bottom = area.removeFromBottom(26);
    deleteButton.setBounds(bottom.removeFromRight(40).reduced(2, 0));
    saveButton.setBounds(bottom.removeFromRight(50).reduced(2, 0));
    nameField.setBounds(bottom.reduced(2, 0));
    area.removeFromBottom(4);
    paletteList.setBounds(area);
}

int ColourPaletteBrowser::getNumRows()
{
    return (int) entries.size();
}

void ColourPaletteBrowser::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= (int) entries.size())
        return;
    g.fillAll(selected ? juce::Colour(0xFF1565C0u) : juce::Colour(0xFF16213Eu));
    g.setFont(juce::Font(14.0f));
    g.setColour(kWhite);
    g.drawText(entries[(size_t) row].name, 8, 0, width - 16, height, juce::Justification::centredLeft, true);
}

void ColourPaletteBrowser::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    if (row >= 0 && row < (int) entries.size())
        nameField.setText(entries[(size_t) row].name, juce::dontSendNotification);
}

void ColourPaletteBrowser::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    loadPalette(row);
}
