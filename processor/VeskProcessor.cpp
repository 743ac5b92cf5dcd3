#include "processor/VeskProcessor.h"

#include "editor/VeskEditor.h"
#include "processor/ParameterLayout.h"

VeskProcessor::VeskProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "PARAMETERS", createParameterLayout())
{
}

VeskProcessor::~VeskProcessor() = default;

const juce::String VeskProcessor::getName() const { return "VESK"; }
void VeskProcessor::prepareToPlay(double, int) {}
void VeskProcessor::releaseResources() {}

void VeskProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

double VeskProcessor::getTailLengthSeconds() const { return 0.0; }
bool VeskProcessor::acceptsMidi() const { return true; }
bool VeskProcessor::producesMidi() const { return false; }
juce::AudioProcessorEditor* VeskProcessor::createEditor() { return new VeskEditor(*this); }
bool VeskProcessor::hasEditor() const { return true; }
int VeskProcessor::getNumPrograms() { return 1; }
int VeskProcessor::getCurrentProgram() { return 0; }
void VeskProcessor::setCurrentProgram(int) {}
const juce::String VeskProcessor::getProgramName(int) { return {}; }
void VeskProcessor::changeProgramName(int, const juce::String&) {}

void VeskProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary(*xml, destData);
}

void VeskProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary(data, sizeInBytes))
        if (xml->hasTagName(parameters.state.getType()))
            parameters.replaceState(juce::ValueTree::fromXml(*xml));
}
