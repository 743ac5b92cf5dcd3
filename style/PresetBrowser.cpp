/*
 * Keeps the scanned presets in entries and those that pass the filter in visibleRows, as indices
 * into entries; a list row is a place in visibleRows, and entryForRow turns it into its entry.
 * Whatever changes entries must rebuild visibleRows, so scanPresets ends in filterPresets. Saving
 * and deleting change the folder, read it again and then call onPresetsChanged. Loading goes
 * through applyState and, like saving, does nothing until open has stored the processor.
 */
#include "style/PresetBrowser.h"

#include "processor/VeskProcessor.h"
#include "style/UiColours.h"

namespace
{
const juce::Colour kWhite(0xFFFFFFFFu);
const juce::Colour kButtonFill(0xFF0A0A1Eu);
const juce::Colour kFieldFill(0xFF2A2A4Au);
const juce::Colour kOutline(0xFF555577u);

void styleFilterButton(juce::TextButton& b)
{
    // A click flips the clicked button before onClick runs; setCategoryFilter then sets the
    // toggles from the filter, so clicking the active one leaves it on.
    b.setClickingTogglesState(true);
    b.setColour(juce::TextButton::buttonColourId, kButtonFill);
    b.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF42A5F5u));
    b.setColour(juce::TextButton::textColourOffId, kWhite);
    b.setColour(juce::TextButton::textColourOnId, kWhite);
}
} // namespace

PresetBrowser::PresetBrowser()
{
    setSize(500, 400);

    browserpanel::styleControls(titleLabel, "Presets", closeButton, presetList, nameField, "Preset name...", saveButton,
                                deleteButton);
    closeButton.onClick = [this] { setVisible(false); };

    styleFilterButton(allButton);
    allButton.setToggleState(true, juce::dontSendNotification);
    allButton.onClick = [this] { setCategoryFilter(-1); };
    for (int i = 0; i < numPresetCategories; ++i)
    {
        auto& b = categoryButtons[i];
        b.setButtonText(presetCategories[i]);
        styleFilterButton(b);
        b.onClick = [this, i] { setCategoryFilter(i); };
    }

    presetList.setModel(this);
    nameField.onReturnKey = [this] { savePreset(); };

    // Ids are the category index plus one, since a ComboBox uses 0 for no selection.
    for (int i = 0; i < numPresetCategories; ++i)
        categoryBox.addItem(presetCategories[i], i + 1);
    categoryBox.setSelectedId(1, juce::dontSendNotification);
    categoryBox.setColour(juce::ComboBox::backgroundColourId, kFieldFill);
    categoryBox.setColour(juce::ComboBox::outlineColourId, kOutline);
    categoryBox.setColour(juce::ComboBox::textColourId, kWhite);

    saveButton.onClick = [this] { savePreset(); };
    deleteButton.onClick = [this] { deletePreset(); };

    for (juce::Component* c : { (juce::Component*) &titleLabel, (juce::Component*) &closeButton, (juce::Component*) &allButton })
        addAndMakeVisible(c);
    for (auto& b : categoryButtons)
        addAndMakeVisible(b);
    for (juce::Component* c : { (juce::Component*) &presetList, (juce::Component*) &nameField, (juce::Component*) &categoryBox,
                                (juce::Component*) &saveButton, (juce::Component*) &deleteButton })
        addAndMakeVisible(c);
}

PresetBrowser::~PresetBrowser()
{
    // visibleRows is declared after presetList and so is destroyed first; without this line the
    // list would still hold a model that reads it.
    presetList.setModel(nullptr);
}

void PresetBrowser::open(VeskProcessor& p, juce::Component& e)
{
    processor = &p;
    editor = &e;
    categoryFilter = -1;
    allButton.setToggleState(true, juce::dontSendNotification);
    for (auto& b : categoryButtons)
        b.setToggleState(false, juce::dontSendNotification);

    // Opening reads the folder only while nothing is listed; otherwise the rows are just rebuilt
    // for the reset filter.
    if (entries.empty())
        scanPresets();
    else
        filterPresets();

    if (const auto name = processor->getPresetIdentity().name; name.isNotEmpty())
    {
        nameField.setText(name, juce::dontSendNotification);
        selectVisibleRowNamed(name);
    }

    // In an 800 by 600 editor this puts the panel at (150, 100). It must be showing before the
    // name field can take the keyboard focus.
    setBounds((e.getWidth() - 500) / 2, (e.getHeight() - 400) / 2, 500, 400);
    setVisible(true);
    toFront(true);
    nameField.grabKeyboardFocus();
}

void PresetBrowser::setCategoryFilter(int filter)
{
    categoryFilter = juce::jlimit(-1, numPresetCategories - 1, filter);
    // Sent without notification, which would run onClick and call this method again.
    allButton.setToggleState(categoryFilter < 0, juce::dontSendNotification);
    for (int i = 0; i < numPresetCategories; ++i)
        categoryButtons[i].setToggleState(i == categoryFilter, juce::dontSendNotification);
    filterPresets();
}

void PresetBrowser::scanPresets()
{
    entries = scanPresetFolder();
    filterPresets();
}

void PresetBrowser::filterPresets()
{
    // An entry whose category is missing or unknown shows only under "All". The repaint covers
    // rows that keep their number but now stand for another entry.
    visibleRows.clear();
    for (int i = 0; i < (int) entries.size(); ++i)
        if (categoryFilter < 0 || entries[(size_t) i].category == presetCategories[categoryFilter])
            visibleRows.push_back(i);
    presetList.updateContent();
    presetList.repaint();
}

const PresetEntry* PresetBrowser::entryForRow(int row) const
{
    // Null for a row outside the list, such as the -1 of an empty selection. The pointer goes into
    // entries, so it must not be used after a scan.
    if (row < 0 || row >= (int) visibleRows.size())
        return nullptr;
    return &entries[(size_t) visibleRows[(size_t) row]];
}

void PresetBrowser::selectVisibleRowNamed(const juce::String& name)
{
    for (int r = 0; r < (int) visibleRows.size(); ++r)
        if (entries[(size_t) visibleRows[(size_t) r]].name == name)
        {
            presetList.selectRow(r, false, true);
            return;
        }
}

void PresetBrowser::loadPresetFile(int row)
{
    auto* entry = entryForRow(row);
    if (processor == nullptr || editor == nullptr || entry == nullptr || !entry->file.existsAsFile())
        return;

    auto tree = readPresetState(entry->file, processor->parameters.state.getType());
    if (tree.isValid() && applyState)
        applyState(tree);

    if (processor->getPresetIdentity().name.isNotEmpty() && onPresetLoaded)
        onPresetLoaded();
}

void PresetBrowser::savePreset()
{
    if (processor == nullptr)
        return;
    const auto name = browserpanel::typedName(nameField);
    if (name.isEmpty())
        return;

    const auto file = browserpanel::saveTarget(getPresetsFolder(), name, ".veskpreset", saveStatus);
    if (file == juce::File())
        return;
    // Name and file are captured by value, as the question may be answered after this function has
    // returned.
    browserpanel::writeOrAsk(*this, askOverwrite, "Overwrite Preset?", "preset", name, file,
                             [this, name, file] { writePresetFile(name, file); });
}

bool PresetBrowser::writePresetFile(const juce::String& name, const juce::File& file)
{
    if (processor == nullptr)
        return false;
    // The identity is set before the state is taken, so that the state can carry the new name and
    // category. An empty block counts as a failure just like a failed write, and the old identity
    // is then put back.
    const auto previous = processor->getPresetIdentity();
    processor->setPresetIdentity({ name, categoryBox.getText() });

    juce::MemoryBlock block;
    processor->getStateInformation(block);
    const bool written = block.getSize() > 0 && file.replaceWithData(block.getData(), block.getSize());
    if (!written)
        processor->setPresetIdentity(previous);
    saveStatus.show(written ? "Saved!" : "Failed!", "Save", 1000);

    // The scan may move the rows, so the old selection is dropped before the saved name is looked
    // up. If the filter hides that name, no row ends up selected.
    scanPresets();
    presetList.deselectAllRows();
    if (written)
        selectVisibleRowNamed(name);
    if (onPresetsChanged)
        onPresetsChanged();
    return written;
}

void PresetBrowser::deletePreset()
{
    auto* entry = entryForRow(presetList.getSelectedRow(0));
    if (entry == nullptr)
        return;
    // Must come before the scan, which replaces the entry pointed to. A file that could not be
    // deleted turns up in the list again.
    entry->file.deleteFile();
    scanPresets();
    if (onPresetsChanged)
        onPresetsChanged();
}

void PresetBrowser::mouseDown(const juce::MouseEvent& e)
{
    titleDrag.mouseDown(e);
}

void PresetBrowser::mouseDrag(const juce::MouseEvent& e)
{
    titleDrag.mouseDrag(*this, e);
}

void PresetBrowser::paint(juce::Graphics& g)
{
    paintFloatingPanel(g, getLocalBounds());
}

void PresetBrowser::resized()
{
    auto area = getLocalBounds().reduced(10);
    const int w = area.getWidth();
    area = browserpanel::layoutTitle(area, titleLabel, closeButton);

    auto row = area.removeFromTop(22);
    // Thirteen cells, for "All" and the twelve categories: a panel 500 wide leaves w at 480, so
    // each cell is 456 / 13 = 35 wide.
    const int cell = (w - 24) / 13;
    allButton.setBounds(row.removeFromLeft(cell).reduced(1, 0));
    for (auto& b : categoryButtons)
        b.setBounds(row.removeFromLeft(cell).reduced(1, 0));
    area.removeFromTop(4);

    auto bottom = area.removeFromBottom(26);
    deleteButton.setBounds(bottom.removeFromRight(40).reduced(2, 0));
    saveButton.setBounds(bottom.removeFromRight(50).reduced(2, 0));
    categoryBox.setBounds(bottom.removeFromRight(100).reduced(2, 0));
    nameField.setBounds(bottom.reduced(2, 0));
    area.removeFromBottom(4);
    presetList.setBounds(area);
}

int PresetBrowser::getNumRows()
{
    return (int) visibleRows.size();
}

void PresetBrowser::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* entry = entryForRow(row);
    if (entry == nullptr)
        return;
    // In a row 480 wide the name gets 360 and the category the stretch from 368 to 472, so the two
    // stay apart.
    browserpanel::paintRow(g, entry->name, width - 120, height, selected);
    if (entry->category.isNotEmpty())
    {
        g.setColour(juce::Colour(0xFF888899u));
        g.drawText(entry->category, width - 112, 0, 104, height, juce::Justification::centredRight, true);
    }
}

void PresetBrowser::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    auto* entry = entryForRow(row);
    if (entry == nullptr)
        return;
    // A click only fills in the name and category for a later save; a category that is not in the
    // list leaves the box as it was.
    nameField.setText(entry->name, juce::dontSendNotification);
    const int index = presetCategoryIndex(entry->category);
    if (index >= 0)
        categoryBox.setSelectedId(index + 1, juce::dontSendNotification);
}

void PresetBrowser::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    loadPresetFile(row);
}
