#include "editor/ModuleWiring.h"

namespace ModuleWiring
{
namespace
{
constexpr int ampVelocityKnob = 5; // the rear panel's AMP velocity knob
constexpr int ampVelocityRingSlot = 10;
constexpr int amplitudeDestination = 1; // "AMPL"

QVJuce_VORDA_LargeAmpKnob& levelKnobOf (int moduleNumber, QVJuce_VORDA_VolumePanel& lowerMixer,
                                        QVJuce_VORDA_VolumePanel& upperMixer)
{
    auto& mixer = moduleNumber <= 4 ? lowerMixer : upperMixer;
    return mixer.levelKnobs[static_cast<std::size_t> ((moduleNumber - 1) % 4)];
}

std::array<QVJuce_View*, 4> levelKnobsOf (QVJuce_VORDA_VolumePanel& mixer)
{
    return {&mixer.levelKnobs[0], &mixer.levelKnobs[1], &mixer.levelKnobs[2], &mixer.levelKnobs[3]};
}
} // namespace

void wireModulePanels (QVJuce_VORDA_KVOView& modules, juce::UndoManager* undoManager,
                       QVJuce_TextDisplay* parameterDisplay)
{
    for (int n = 1; n <= QVJuce_VORDA_KVOView::numModules; ++n)
    {
        auto& module = modules.getModule (n);
        for (QVJuce_VORDA_Panel* panel : {static_cast<QVJuce_VORDA_Panel*> (&module.frontPanel),
                                          static_cast<QVJuce_VORDA_Panel*> (&module.rearPanel)})
        {
            panel->setUndoManager (undoManager);
            panel->setParameterDisplay (parameterDisplay);
        }

        module.frontPanel.createPlainAttachments();
        module.frontPanel.createAttachments();
        module.frontPanel.createSpecialAttachments();
        module.rearPanel.createAttachments();
        module.rearPanel.createSpecialAttachments();
        module.connectLockState();
    }
}

void wireMixers (juce::AudioProcessorValueTreeState& parameterState, QVJuce_VORDA_KVOView& modules,
                 QVJuce_VORDA_VolumePanel& lowerMixer, QVJuce_VORDA_VolumePanel& upperMixer,
                 juce::UndoManager* undoManager, QVJuce_TextDisplay* parameterDisplay)
{
    const auto wire = [&] (QVJuce_VORDA_VolumePanel& mixer, QVJuce_VORDA_VolumePanel& partner)
    {
        mixer.setParameterDisplay (parameterDisplay);
        mixer.setUndoManager (undoManager);
        mixer.createAttachments (parameterState, levelKnobsOf (partner));

        for (int i = 0; i < 4; ++i)
        {
            const int moduleNumber = mixer.getFirstModule() + i;
            auto& module = modules.getModule (moduleNumber);
            auto& level = levelKnobOf (moduleNumber, lowerMixer, upperMixer);
            module.linkAmountRing (module.rearPanel.velocityKnobs[ampVelocityKnob], level, ampVelocityRingSlot);
            module.rearPanel.pressureTargetKnobs[amplitudeDestination] = &level;
            module.frontPanel.linkLevelKnob (&level);
        }
    };

    wire (upperMixer, lowerMixer);
    wire (lowerMixer, upperMixer);
}

void refreshModulePanels (QVJuce_VORDA_KVOView& modules)
{
    for (int n = 1; n <= QVJuce_VORDA_KVOView::numModules; ++n)
    {
        auto& module = modules.getModule (n);
        module.frontPanel.refreshAttachments();
        module.rearPanel.refreshAttachments();
    }
}

std::unique_ptr<VORDA_ATCoronaHandler> makeCoronaHandler (juce::AudioProcessorValueTreeState& parameterState,
                                                          QVJuce_VORDA_KVOView& modules,
                                                          QVJuce_VORDA_VolumePanel& lowerMixer,
                                                          QVJuce_VORDA_VolumePanel& upperMixer)
{
    VORDA_ATCoronaHandler::RingKnobs rings{};
    for (int index = 0; index < VORDA_ATCoronaHandler::numModules; ++index)
    {
        auto& front = modules.getModule (index + 1).frontPanel;
        const std::array<QVJuce_Knob*, VORDA_ATCoronaHandler::numAmounts> knobs{
            &levelKnobOf (index + 1, lowerMixer, upperMixer), &front.vcfCutoffKnob, &front.vco1ModKnob,
            &front.vco2ModKnob, &front.lfoRateKnob};
        for (std::size_t amount = 0; amount < knobs.size(); ++amount)
            rings[amount][static_cast<std::size_t> (index)] = knobs[amount];
    }

    return std::make_unique<VORDA_ATCoronaHandler> (
        parameterState, rings, [&modules] (int moduleIndex) { return modules.getModule (moduleIndex + 1).isLocked(); });
}

std::unique_ptr<VORDA_ATCoronaHandler> wireAll (juce::AudioProcessorValueTreeState& parameterState,
                                                QVJuce_VORDA_KVOView& modules, QVJuce_VORDA_VolumePanel& lowerMixer,
                                                QVJuce_VORDA_VolumePanel& upperMixer, juce::UndoManager* undoManager,
                                                QVJuce_TextDisplay* parameterDisplay)
{
    auto handler = makeCoronaHandler (parameterState, modules, lowerMixer, upperMixer);
    wireModulePanels (modules, undoManager, parameterDisplay);
    wireMixers (parameterState, modules, lowerMixer, upperMixer, undoManager, parameterDisplay);
    refreshModulePanels (modules);
    return handler;
}
} // namespace ModuleWiring
