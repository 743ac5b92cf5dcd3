/*
 * Holds the selection as two numbers: categoryIndex picks one of the fixed categories, and
 * presetIndex is a place in visibleEntries, whose values are in turn indices into entries. A scan
 * replaces entries, so refreshList must follow it, or the stored indices would point at the wrong
 * presets. Arrows and menus change an index first, then either refresh the list or go on to
 * loadSelectedPreset, which reads the file and passes the tree to applyState. Nothing loads before
 * attach has stored its two pointers.
 */
#include "style/CompactPresetBrowser.h"

#include "processor/VeskProcessor.h"

void CompactPresetBrowser::ArrowBtn::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    auto fill = juce::Colour(0xFF0A0A1Eu);
    fill = down ? fill.brighter(0.1f) : highlighted ? fill.brighter(0.05f) : fill;
    auto bounds = getLocalBounds().toFloat();
    g.setColour(fill);
    g.fillRoundedRectangle(bounds, 0.08f * bounds.getHeight());

    // The triangle is set in fractions of the button and scales with it: at 100 by 50 the left
    // arrow has its tip at (32, 25) and its base from (68, 14) to (68, 36).
    const float left = bounds.getX() + 0.32f * bounds.getWidth();
    const float right = juce::jmax(left, bounds.getX() + 0.68f * bounds.getWidth());
    const float top = bounds.getY() + 0.28f * bounds.getHeight();
    const float bottom = juce::jmax(top, bounds.getY() + 0.72f * bounds.getHeight());
    const float centre = 0.5f * (top + bottom);
    juce::Path arrow;
    if (isLeft)
        arrow.addTriangle(right, top, right, bottom, left, centre);
    else
        arrow.addTriangle(left, top, left, bottom, right, centre);
    g.setColour(juce::Colour(0xFF3A3A3Au));
    g.fillPath(arrow);
}

CompactPresetBrowser::MenuLauncher CompactPresetBrowser::defaultMenuLauncher()
{
    return [](const juce::PopupMenu& menu, juce::Component& target, std::function<void(int)> result)
    {
        juce::PopupMenu shown(menu);
        shown.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&target), result);
    };
}

CompactPresetBrowser::CompactPresetBrowser()
{
    categoryButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF0A0A1Eu));
    categoryButton.setColour(juce::TextButton::textColourOffId, juce::Colour(0xFF66BB6Au));
    presetButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF0A0A1Eu));
    presetButton.setColour(juce::TextButton::textColourOffId, juce::Colour(0xFFDDDDDDu));
    categoryButton.onClick = [this] { showCategoryMenu(); };
    presetButton.onClick = [this] { showPresetMenu(); };
    categoryPrevButton.onClick = [this] { stepCategory(-1); };
    categoryNextButton.onClick = [this] { stepCategory(+1); };
    presetPrevButton.onClick = [this] { stepPreset(-1); };
    presetNextButton.onClick = [this] { stepPreset(+1); };

    for (juce::Component* c : { (juce::Component*) &categoryButton, (juce::Component*) &presetButton,
                                (juce::Component*) &categoryPrevButton, (juce::Component*) &categoryNextButton,
                                (juce::Component*) &presetPrevButton, (juce::Component*) &presetNextButton })
        addAndMakeVisible(c);
}

CompactPresetBrowser::~CompactPresetBrowser() = default;

void CompactPresetBrowser::attach(VeskProcessor& p, juce::Component& e)
{
    processor = &p;
    editor = &e;
    scanPresets();
}

void CompactPresetBrowser::scanPresets()
{
    entries = scanPresetFolder();
    refreshList();
}

void CompactPresetBrowser::refreshList()
{
    // Keeps the indices of the entries whose category matches exactly: entries in Bass, Lead and
    // Bass give 0 and 2 for Bass. The selection falls back to the first of them, which the button
    // names without loading it.
    visibleEntries.clear();
    const juce::String category = presetCategories[categoryIndex];
    for (int i = 0; i < (int) entries.size(); ++i)
        if (entries[(size_t) i].category == category)
            visibleEntries.push_back(i);
    presetIndex = 0;
    categoryButton.setButtonText(category);
    presetButton.setButtonText(visibleEntries.empty() ? juce::String("---") : entries[(size_t) visibleEntries[0]].name);
}

void CompactPresetBrowser::loadSelectedPreset()
{
    if (processor == nullptr || editor == nullptr || presetIndex < 0 || presetIndex >= (int) visibleEntries.size())
        return;
    const auto& entry = entries[(size_t) visibleEntries[(size_t) presetIndex]];
    if (!entry.file.existsAsFile())
        return;

    auto tree = readPresetState(entry.file, processor->parameters.state.getType());
    if (tree.isValid() && applyState)
        applyState(tree);

    // A name the processor has after the load is kept; the entry's own is used only when there is
    // none.
    if (processor->getPresetIdentity().name.isEmpty())
        processor->setPresetIdentity({ entry.name, entry.category });
    presetButton.setButtonText(entry.name);
}

void CompactPresetBrowser::stepCategory(int delta)
{
    // The remainder of a negative number is negative in C++, so the count is added before a second
    // remainder: from 0, a step of -1 gives -1, then 11, the last category.
    categoryIndex = ((categoryIndex + delta) % numPresetCategories + numPresetCategories) % numPresetCategories;
    refreshList();
}

void CompactPresetBrowser::stepPreset(int delta)
{
    const int n = (int) visibleEntries.size();
    if (n == 0)
        return;
    // Wraps as in stepCategory, which needs n above zero: with five presets a step of -1 from 0
    // gives -1, then 4. With a single preset the same one is loaded again.
    presetIndex = (n + (presetIndex + delta) % n) % n;
    presetButton.setButtonText(entries[(size_t) visibleEntries[(size_t) presetIndex]].name);
    loadSelectedPreset();
}

void CompactPresetBrowser::showCategoryMenu()
{
    juce::PopupMenu menu;
    for (int i = 0; i < numPresetCategories; ++i)
        menu.addItem(i + 1, presetCategories[i], true, i == categoryIndex);
    // The answer comes after this function has returned, when the browser may be gone, hence the
    // SafePointer. Item ids are the index plus one, since 0 means dismissed.
    juce::Component::SafePointer<CompactPresetBrowser> safe(this);
    showMenu(menu, categoryButton, [safe](int result)
    {
        if (safe == nullptr || result <= 0 || result > numPresetCategories)
            return;
        safe->categoryIndex = result - 1;
        safe->refreshList();
    });
}

void CompactPresetBrowser::showPresetMenu()
{
    if (visibleEntries.empty())
        return;
    juce::PopupMenu menu;
    for (int i = 0; i < (int) visibleEntries.size(); ++i)
        menu.addItem(i + 1, entries[(size_t) visibleEntries[(size_t) i]].name, true, i == presetIndex);
    juce::Component::SafePointer<CompactPresetBrowser> safe(this);
    showMenu(menu, presetButton, [safe](int result)
    {
        // The upper bound comes from the list as it is now, since a scan may have shortened it
        // while the menu was open.
        if (safe == nullptr || result <= 0 || result > (int) safe->visibleEntries.size())
            return;
        safe->presetIndex = result - 1;
        safe->presetButton.setButtonText(safe->entries[(size_t) safe->visibleEntries[(size_t) safe->presetIndex]].name);
        safe->loadSelectedPreset();
    });
}

void CompactPresetBrowser::syncToCurrentPreset()
{
    if (processor == nullptr)
        return;
    const auto preset = processor->getPresetIdentity();
    if (preset.name.isEmpty())
        return;
    const int index = presetCategoryIndex(preset.category);
    if (index >= 0)
        categoryIndex = index;
    // refreshList sets presetIndex to 0 and renames the button, so the search and the final text
    // must come after it. A name not found in the list leaves the index at 0, with the button
    // still showing that name.
    refreshList();
    for (int i = 0; i < (int) visibleEntries.size(); ++i)
        if (entries[(size_t) visibleEntries[(size_t) i]].name == preset.name)
        {
            presetIndex = i;
            break;
        }
    presetButton.setButtonText(preset.name);
}

void CompactPresetBrowser::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFF0A0A18u));
}

void CompactPresetBrowser::resized()
{
    const int w = getWidth(), h = getHeight();
    // The left third stays empty. At 300 by 40 each row is 200 wide and 20 high and a is 50, so
    // the arrows share the right 100 and the text gets the rest. The spare pixel of an odd height
    // goes to the preset row.
    auto area = getLocalBounds().withTrimmedLeft(w / 3);
    auto categoryRow = area.removeFromTop(h / 2);
    auto presetRow = area;
    const int a = (w / 3) / 2;

    auto place = [a](juce::Rectangle<int> row, juce::Component& text, juce::Component& prev, juce::Component& next)
    {
        next.setBounds(row.removeFromRight(a).reduced(1));
        prev.setBounds(row.removeFromRight(a).reduced(1));
        text.setBounds(row.reduced(1));
    };
    place(categoryRow, categoryButton, categoryPrevButton, categoryNextButton);
    place(presetRow, presetButton, presetPrevButton, presetNextButton);
}
