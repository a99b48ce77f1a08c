// The host side of the checks on the built VST3 plug-in: loads it the way a host does (JUCE's VST3
// hosting) and plays a note through it. Everything runs on the calling thread, which is the
// message thread of the check program and, for processBlock, stands in for the audio thread.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vorda::plugincheck
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Below this RMS level a note counts as not sounding.
constexpr double audibleLevel = 1.0e-3;

// The description of the first plug-in in the bundle at bundlePath; empty name when there is none.
juce::PluginDescription findVorda (juce::VST3PluginFormat& format, const juce::String& bundlePath);

// A stereo instance prepared to play at sampleRate and blockSize; nullptr (and error) on failure.
std::unique_ptr<juce::AudioPluginInstance> createPreparedInstance (juce::VST3PluginFormat& format,
                                                                   const juce::PluginDescription& description,
                                                                   juce::String& error);

// The number a VST3 host sees the parameter whose ID in the plug-in's layout is parameterId under:
// the framework's wrapper derives it from the ID (its string hash, kept positive for hosts that
// need that).
juce::uint32 hostedParameterNumber (const juce::String& parameterId);

// The hosted parameter whose ID in the plug-in's layout is parameterId (the wrapper publishes its
// hash); nullptr when the plug-in publishes no such parameter.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& parameterId);

// Sets the hosted parameter whose ID in the plug-in's layout is parameterId to a normalised value,
// as host automation does. False when the plug-in publishes no such parameter.
bool setNormalisedValue (juce::AudioPluginInstance& plugin, const juce::String& parameterId, float normalisedValue);

// Lets the instance's start-up settle, gives module 1 an audible oscillator mix and an open filter,
// plays one note and returns the RMS level of the left channel from shortly after its start. NaN
// when the parameters are missing or a sample is not finite.
double playNoteAndMeasureLevel (juce::AudioPluginInstance& plugin);
} // namespace vorda::plugincheck
