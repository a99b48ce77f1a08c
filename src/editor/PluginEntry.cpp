// Where the plug-in wrappers and the standalone program get their processor: the framework calls
// createPluginFilter once per instance. The editor side makes its editor the processor's editor here.
#include "editor/VordaAudioProcessorEditor.h"
#include "processor/VordaAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    VordaAudioProcessor::setEditorFactory ([] (VordaAudioProcessor& processor) -> juce::AudioProcessorEditor*
                                           { return new VordaAudioProcessorEditor (processor); });
    return new VordaAudioProcessor();
}
