#include "processor/VordaAudioProcessor.h"

#include "processor/HostParameterLayout.h"

VordaAudioProcessor::VordaAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, &undoManager, "savedParams", createParameterLayout())
{
}

VordaAudioProcessor::~VordaAudioProcessor() = default;

void VordaAudioProcessor::prepareToPlay (double, int) {}

void VordaAudioProcessor::releaseResources() {}

bool VordaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.getMainInputChannelSet().isDisabled())
        return false;

    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void VordaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorValueTreeState::ParameterLayout VordaAudioProcessor::createParameterLayout()
{
    return HostParameterLayout::createLayout();
}

juce::AudioProcessorEditor* VordaAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void VordaAudioProcessor::getStateInformation (juce::MemoryBlock&) {}

void VordaAudioProcessor::setStateInformation (const void*, int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VordaAudioProcessor();
}
