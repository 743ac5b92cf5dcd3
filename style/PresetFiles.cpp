/*
 * Links presets to their files: finds the folder, lists and reads what is in it, and turns typed
 * names into paths. Reading goes through readPresetXml, which tries the binary form first and then
 * plain text. Listing is lenient and loading strict: scanPresetFolder keeps a file it cannot
 * parse, while readPresetState also wants the right root tag. The question and drawing helpers at
 * the end stand apart from this.
 */
#include "style/PresetFiles.h"

#include "style/SafeXml.h"
#include "style/StartupFiles.h"

// Files carry the category as text, so the order here does not affect them, but a renamed category
// no longer matches files saved under the old word.
const char* const presetCategories[numPresetCategories] = {
    "Bass", "Lead", "Pad", "Keys", "Pluck", "Arp", "Sequence", "Chord", "FX", "Drone", "Vox", "Bells",
};

int presetCategoryIndex(const juce::String& category)
{
    for (int i = 0; i < numPresetCategories; ++i)
        if (category == presetCategories[i])
            return i;
    return -1;
}

juce::File getPresetsFolder() { return getVeskFolder().getChildFile("Presets"); }
juce::File getPalettesFolder() { return getVeskFolder().getChildFile("Palettes"); }

namespace
{
std::unique_ptr<juce::XmlElement> readPresetXml(const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        return nullptr;
    if (auto xml = parseBinaryUserXml(data.getData(), data.getSize()))
        return xml;
    return parseUserXmlFile(file);
}
} // namespace

std::vector<PresetEntry> scanPresetFolder()
{
    std::vector<PresetEntry> entries;
    auto folder = getPresetsFolder();
    if (!folder.isDirectory())
        folder.createDirectory();

    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*.veskpreset"))
    {
        PresetEntry entry { file.getFileNameWithoutExtension(), {}, file };
        if (auto xml = readPresetXml(file))
        {
            entry.name = xml->getStringAttribute("presetName", entry.name);
            entry.category = xml->getStringAttribute("presetCategory");
        }
        entries.push_back(entry);
    }
    // Names that are equal but for case keep the order in which they were found.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PresetEntry& a, const PresetEntry& b) { return a.name.compareIgnoreCase(b.name) < 0; });
    return entries;
}

juce::ValueTree readPresetState(const juce::File& file, const juce::Identifier& stateType)
{
    if (!file.existsAsFile())
        return {};
    auto xml = readPresetXml(file);
    if (xml == nullptr || !xml->hasTagName(stateType.toString()))
        return {};
    return juce::ValueTree::fromXml(*xml);
}

juce::File fileForTypedName(const juce::File& folder, const juce::String& typedName, const juce::String& extension)
{
    juce::String name;
    // For example "..my/preset." loses the slash here and the outer dots below, giving "mypreset";
    // "..." ends up empty and gives an invalid file.
    for (auto c : juce::File::createLegalFileName(typedName.trim()))
        if (c >= 0x20 && c != 0x7f)
            name += juce::String::charToString(c);
    name = name.trim();
    while (name.startsWithChar('.') || name.endsWithChar('.') || name.startsWithChar(' ') || name.endsWithChar(' '))
        name = name.trimCharactersAtStart(". ").trimCharactersAtEnd(". ");
    if (name.isEmpty())
        return {};
    // Windows opens these as devices whatever the folder or extension.
    static const juce::StringArray devices { "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                             "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4",
                                             "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    // Only the part before the first dot counts, ignoring case: "con.old" becomes "_con.old",
    // while "COM10" stays as it is.
    if (devices.contains(name.upToFirstOccurrenceOf(".", false, false).trimEnd(), true))
        name = "_" + name;

    // The parent is compared on the resolved path, whatever the steps above let through.
    auto file = folder.getChildFile(name + extension);
    if (file.getParentDirectory() != folder)
        return {};
    return file;
}

OverwriteQuestion defaultOverwriteQuestion()
{
    return [](const juce::String& title, const juce::String& message, juce::Component* associated,
              std::function<void(bool)> answer)
    {
        auto options = juce::MessageBoxOptions()
                           .withIconType(juce::MessageBoxIconType::InfoIcon)
                           .withTitle(title)
                           .withMessage(message)
                           .withButton("Overwrite")
                           .withButton("Cancel")
                           .withAssociatedComponent(associated);
        // The first button reports 1; any other result, Cancel included, answers false.
        juce::AlertWindow::showAsync(options, [answer](int result) { answer(result == 1); });
    };
}

juce::String overwriteMessage(const juce::String& kind, const juce::String& name)
{
    return "A " + kind + " named \"" + name + "\" already exists.\nDo you want to overwrite it?";
}

void paintFloatingPanel(juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.fillAll(juce::Colour(0xF0141428u));
    g.setColour(juce::Colour(0xFF42A5F5u));
    // The line is 2 pixels wide and centred on its path, so without the inset its outer half would
    // fall outside the bounds.
    auto outline = bounds.toFloat().reduced(1.0f);
    if (!outline.isEmpty())
        g.drawRoundedRectangle(outline, 6.0f, 2.0f);
}
