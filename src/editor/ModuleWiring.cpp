/*
 * Connects the module panels, the mixers and the pressure rings to the parameter state, through
 * free functions that keep no state of their own. wireAll builds the ring handler first, attaches
 * the panels, then the mixers, and refreshes the panels last, when their level knobs are linked.
 * The views count modules from 1 and the ring handler from 0, so indices are converted where the
 * two meet.
 */
#include "editor/ModuleWiring.h"

namespace ModuleWiring
{
namespace
{
QVJuce_VORDA_LargeAmpKnob& levelKnobOf (int moduleNumber, QVJuce_VORDA_VolumePanel& lowerMixer,
                                        QVJuce_VORDA_VolumePanel& upperMixer)
{
    auto& mixer = moduleNumber <= 4 ? lowerMixer : upperMixer;
    // Module 6 gives (6 - 1) % 4 = 1, the second knob of the upper mixer; module 4 gives 3, the
    // last knob of the lower one.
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
            // A level knob without a row in its mixer shows no rings, but is still linked to the
            // module's front panel below.
            if (const auto* row = ControlRows::findRow (mixer.getRows(), level))
                module.showRings (*row, level);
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
    // Each ring knob where its row says it shows a pressure amount: the front panels' knobs and the
    // mixers' level knobs.
    VORDA_ATCoronaHandler::RingKnobs rings{};
    // Files a row's control under its pressure amount and module. A row without a pressure ring,
    // or whose suffix gives a negative index, leaves the table as it was, and a control that is
    // not a knob is entered as null. If two rows name the same amount for one module, the later
    // one wins.
    const auto showPressure = [&rings] (const ControlRows::Row& row, int moduleIndex)
    {
        const int amount = row.pressureRing != nullptr ? VORDA_ATCoronaHandler::suffixIndex (row.pressureRing) : -1;
        if (amount >= 0)
            rings[static_cast<std::size_t> (amount)][static_cast<std::size_t> (moduleIndex)] =
                dynamic_cast<QVJuce_Knob*> (row.control);
    };
    for (int index = 0; index < VORDA_ATCoronaHandler::numModules; ++index)
    {
        for (const auto& row : modules.getModule (index + 1).frontPanel.getRows())
            showPressure (row, index);
        // This choice must agree with the one in levelKnobOf, which changes mixer after module 4:
        // otherwise the knob would be sought among the rows of the mixer that does not hold it.
        // Index 5 is module 6, so both take the upper mixer.
        const auto& mixer = index < QVJuce_VORDA_VolumePanel::modulesPerGroup ? lowerMixer : upperMixer;
        if (const auto* row = ControlRows::findRow (mixer.getRows(), levelKnobOf (index + 1, lowerMixer, upperMixer)))
            showPressure (*row, index);
    }

    // The callback holds a reference to the modules and asks for the lock state at each call, so a
    // later lock change is seen, and the handler must not be used once the modules are gone.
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
