/*
 * Resolves the per-user data folder's path without creating the folder.
 */
#include "processor/VeskFolder.h"

juce::File getVeskFolder()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile("VESK");
}
