// How the root view wires the voice modules and the two mixers once they exist, kept in one place so
// the root view, the tests and the render program run the same steps: every panel's attachments and
// lock state, the mixers' attachments with their partner level knobs, the level knobs as rings of the
// AMP velocity and AMPL pressure amounts and as MUTE alerts, the first refresh of every panel, and
// the pressure-ring handler over all of them. Message thread.
#pragma once

#include "editor/QVJuce_VORDA_KVOView.h"
#include "editor/QVJuce_VORDA_VolumePanel.h"
#include "widgets/VORDA_ATCoronaHandler.h"

#include <memory>

class QVJuce_TextDisplay;

namespace ModuleWiring
{
// Every module panel: undo manager, parameter display, attachments, then the module's lock state.
void wireModulePanels (QVJuce_VORDA_KVOView& modules, juce::UndoManager* undoManager,
                       QVJuce_TextDisplay* parameterDisplay);

// Both mixers (upper first): attachments with the other mixer's level knobs as partners, and each level
// knob given to its module as AMP velocity ring, AMPL pressure target and MUTE alert.
void wireMixers (juce::AudioProcessorValueTreeState& parameterState, QVJuce_VORDA_KVOView& modules,
                 QVJuce_VORDA_VolumePanel& lowerMixer, QVJuce_VORDA_VolumePanel& upperMixer,
                 juce::UndoManager* undoManager, QVJuce_TextDisplay* parameterDisplay);

// Every front panel, then its rear panel, shows its parameters, bindings and rings.
void refreshModulePanels (QVJuce_VORDA_KVOView& modules);

// The pressure-ring handler over the modules' front knobs and the mixers' level knobs.
std::unique_ptr<VORDA_ATCoronaHandler> makeCoronaHandler (juce::AudioProcessorValueTreeState& parameterState,
                                                          QVJuce_VORDA_KVOView& modules,
                                                          QVJuce_VORDA_VolumePanel& lowerMixer,
                                                          QVJuce_VORDA_VolumePanel& upperMixer);

// All of the above in the root view's order; returns the ring handler.
std::unique_ptr<VORDA_ATCoronaHandler> wireAll (juce::AudioProcessorValueTreeState& parameterState,
                                                QVJuce_VORDA_KVOView& modules, QVJuce_VORDA_VolumePanel& lowerMixer,
                                                QVJuce_VORDA_VolumePanel& upperMixer, juce::UndoManager* undoManager,
                                                QVJuce_TextDisplay* parameterDisplay);
} // namespace ModuleWiring
