/*
 * Lists the palette files of one folder and swaps them with the editor's colours by way of the
 * colour scheme file. Saving has the editor write that file and then copies it into the folder;
 * loading copies a palette over it and has the editor read it back. Until open has set the editor,
 * both return without doing anything. List rows are indices into entries, so a change to the
 * folder is followed by scanPalettes to keep the two in step.
 */
#include "style/ColourPaletteBrowser.h"

#include "style/BrowserPanel.h"
#include "style/ColourScheme.h"

ColourPaletteBrowser::ColourPaletteBrowser()
{
    setSize(400, 350);

    browserpanel::styleControls(titleLabel, "Colour Palettes", closeButton, paletteList, nameField, "Palette name...",
                                saveButton, deleteButton);
    closeButton.onClick = [this] { setVisible(false); };
    paletteList.setModel(this);
    nameField.onReturnKey = [this] { savePalette(); };
    saveButton.onClick = [this] { savePalette(); };
    deleteButton.onClick = [this] { deletePalette(); };

    for (juce::Component* c : { (juce::Component*) &titleLabel, (juce::Component*) &closeButton, (juce::Component*) &paletteList,
                                (juce::Component*) &nameField, (juce::Component*) &saveButton, (juce::Component*) &deleteButton })
        addAndMakeVisible(c);
}

ColourPaletteBrowser::~ColourPaletteBrowser()
{
    // entries is declared after the list and so is destroyed before it; detaching the model keeps
    // the list from asking for rows that are gone.
    paletteList.setModel(nullptr);
}

void ColourPaletteBrowser::open(juce::Component& e)
{
    editor = &e;
    scanPalettes();
    // Centres the panel: an editor of 1000 x 700 puts it at (300, 175).
    setBounds((e.getWidth() - 400) / 2, (e.getHeight() - 350) / 2, 400, 350);
    setVisible(true);
    toFront(true);
    // Comes after setVisible because a component can take the keyboard focus only while it is
    // showing.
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
    // Case is ignored, so "bass" sorts before "Lead". Names that differ only in case keep the
    // order in which the folder search returned them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PaletteEntry& a, const PaletteEntry& b) { return a.name.compareIgnoreCase(b.name) < 0; });
    // The list box caches its row count and must be told when entries has changed.
    paletteList.updateContent();
    paletteList.repaint();
}

void ColourPaletteBrowser::savePalette()
{
    if (editor == nullptr)
        return;
    const auto name = browserpanel::typedName(nameField);
    if (name.isEmpty())
        return;

    // The palette is a copy of the scheme file as the editor's colours are now.
    if (!saveColours || !saveColours())
    {
        // An unset saveColours counts as a failure too. Going on would store whatever an earlier
        // save had left in the scheme file under the new name.
        saveStatus.show("Failed!", "Save", 1000);
        return;
    }
    const auto source = getColourSchemeFile();

    const auto target = browserpanel::saveTarget(getPalettesFolder(), name, ".veskpalette", saveStatus);
    if (target == juce::File())
        return;
    // The files and the name are captured by value because the answer may come after this method
    // has returned. The plain this is covered by writeOrAsk, which checks that the panel still
    // exists.
    browserpanel::writeOrAsk(*this, askOverwrite, "Overwrite Palette?", "palette", name, target,
                             [this, source, target, name] { finishPaletteSave(source, target, name); });
}

bool ColourPaletteBrowser::finishPaletteSave(const juce::File& source, const juce::File& target, const juce::String& name)
{
    const bool copied = source.existsAsFile() && source.copyFileTo(target);
    saveStatus.show(copied ? "Saved!" : "Failed!", "Save", 1000);
    scanPalettes();
    // The new name may have sorted in above the old selection, so the old row number can now mean
    // another palette. The saved one is looked up by name instead.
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
    // The file is checked again because it may have been removed since the last scan.
    if (editor == nullptr || row < 0 || row >= (int) entries.size() || !entries[(size_t) row].file.existsAsFile())
        return;
    auto dest = getColourSchemeFile();
    dest.getParentDirectory().createDirectory();
    entries[(size_t) row].file.copyFileTo(dest);
    if (loadColours)
        loadColours();

    // Colours are also drawn outside this panel, so every top-level window of the application is
    // repainted.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i))
            c->repaint();
}

void ColourPaletteBrowser::deletePalette()
{
    // With nothing selected this is -1, which the range check rejects.
    const int row = paletteList.getSelectedRow(0);
    if (row < 0 || row >= (int) entries.size())
        return;
    entries[(size_t) row].file.deleteFile();
    scanPalettes();
}

void ColourPaletteBrowser::mouseDown(const juce::MouseEvent& e)
{
    titleDrag.mouseDown(e);
}

void ColourPaletteBrowser::mouseDrag(const juce::MouseEvent& e)
{
    titleDrag.mouseDrag(*this, e);
}

void ColourPaletteBrowser::paint(juce::Graphics& g)
{
    paintFloatingPanel(g, getLocalBounds());
}

void ColourPaletteBrowser::resized()
{
    auto area = browserpanel::layoutTitle(getLocalBounds().reduced(10), titleLabel, closeButton);
    // The bottom strip is filled from the right: 40 pixels for delete, 50 for save, and the name
    // field takes what is left. The list gets the height between the title and this strip.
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
    // A list box may ask for rows past the end of the list to fill its visible area.
    if (row < 0 || row >= (int) entries.size())
        return;
    // The text starts 8 pixels in, so taking 16 off the width leaves the same margin on the right.
    browserpanel::paintRow(g, entries[(size_t) row].name, width - 16, height, selected);
}

void ColourPaletteBrowser::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    // With the name in the field, pressing save next aims at this palette and brings up the
    // overwrite question.
    if (row >= 0 && row < (int) entries.size())
        nameField.setText(entries[(size_t) row].name, juce::dontSendNotification);
}

void ColourPaletteBrowser::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    loadPalette(row);
}
