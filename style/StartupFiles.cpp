/*
 * Locates the two start-up files and moves their contents in and out of the running plug-in.
 * Loading gives up at the first failed check and leaves the current state or colour as it was;
 * setting a colour updates the global first, then the file, then the windows.
 */
#include "style/StartupFiles.h"

#include "processor/VeskProcessor.h"
#include "style/SafeXml.h"
#include "style/UiColours.h"

juce::File getDefaultStartFile() { return getVeskFolder().getChildFile("default.start"); }
juce::File getBackgroundColourFile() { return getVeskFolder().getChildFile("bgcolour"); }

void loadStartupDefaults(juce::AudioProcessorValueTreeState& parameters)
{
    auto file = getDefaultStartFile();
    if (!file.existsAsFile())
        return;

    auto xml = parseUserXmlFile(file);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(parameters.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml(*xml);
    if (!tree.isValid())
        return;

    // A VeskProcessor restores the tree by its own route; another processor only has its parameter
    // state replaced.
    if (auto* vesk = dynamic_cast<VeskProcessor*>(&parameters.processor))
        vesk->restoreFullState(tree);
    else
        parameters.replaceState(tree);
}

void loadBackgroundColour()
{
    auto file = getBackgroundColourFile();
    if (!file.existsAsFile())
        return;

    auto text = file.loadFileAsString().trim();
    // Eight hex digits such as ff1a1a2e pass; six without alpha, or empty text, do not.
    if (text.length() > 7)
        backgroundColour = juce::Colour::fromString(text);
}

void setBackgroundColour(juce::Colour colour)
{
    backgroundColour = colour;
    auto file = getBackgroundColourFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText(colour.toString(), false, false, "\r\n");

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i))
            c->repaint();
}
