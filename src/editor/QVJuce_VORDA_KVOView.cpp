/*
 * Builds the eight voice modules and ties them together for group and offset editing. The
 * constructor makes the modules, links equal controls as siblings, then listens to their messages
 * and pressure destinations. Flip messages from a module are turned into one statement about all
 * eight; other messages pass upward unchanged. The Edit Mode kept here decides whether a changed
 * pressure destination spreads to the other modules.
 */
#include "editor/QVJuce_VORDA_KVOView.h"

#include "engine/ModuleParameterId.h"
#include "engine/ParameterCatalogue.h"
#include "widgets/ActionMessages.h"

QVJuce_VORDA_KVOView::QVJuce_VORDA_KVOView (VordaAudioProcessor& processor, juce::AudioProcessorValueTreeState& state)
    : parameterState (&state)
{
    for (int n = 1; n <= numModules; ++n)
        modules[static_cast<std::size_t> (n - 1)] = std::make_unique<QVJuce_VORDA_KVO> (n, processor, state);

    // A plain holder: nothing of its own to draw or buffer.
    setBufferedToImage (false);

    // The links must exist before a panel makes its attachments, because each attachment takes the
    // control's siblings as they are at that moment.
    linkModuleSiblings (true);
    linkModuleSiblings (false);

    for (auto& module : modules)
    {
        module->addActionListener (this);
        addAndMakeVisible (*module);
    }

    for (int i = 0; i < numModules; ++i)
    {
        auto& listener = pressureDestListeners[static_cast<std::size_t> (i)];
        if (auto* destination = state.getParameter (ModuleParameterId::compose (
                i + 1, ParameterCatalogue::suffixOf (ParameterCatalogue::VoiceModuleRow::pressureDestination))))
            listener.attachToParameter (destination);
        listener.callback = [this, &listener]
        {
            // Outside group mode (0) a new destination concerns one module only, so the others
            // keep their binding.
            if (editMode != 0)
                return;
            for (auto& module : modules)
                module->rearPanel.updateAftertouchAmountBinding (static_cast<int> (listener.getValue()));
        };
    }
}

QVJuce_VORDA_KVOView::~QVJuce_VORDA_KVOView()
{
    // The callbacks capture this view and its listeners, so they are dropped before the modules
    // go.
    for (auto& listener : pressureDestListeners)
        listener.callback = nullptr;
    for (auto& module : modules)
        module->removeActionListener (this);
}

QVJuce_VORDA_KVO& QVJuce_VORDA_KVOView::getModule (int moduleNumber)
{
    // Out-of-range numbers are clamped, not rejected: 0 gives module 1 and 12 gives module 8.
    return *modules[static_cast<std::size_t> (juce::jlimit (1, numModules, moduleNumber) - 1)];
}

void QVJuce_VORDA_KVOView::linkModuleSiblings (bool frontPanels)
{
    std::array<std::vector<QVJuce_View*>, numModules> controls;
    for (int i = 0; i < numModules; ++i)
    {
        auto& module = *modules[static_cast<std::size_t> (i)];
        controls[static_cast<std::size_t> (i)] =
            frontPanels ? module.frontPanel.getControls() : module.rearPanel.getControls();
    }

    for (int n = 0; n < numModules; ++n)
    {
        const auto& own = controls[static_cast<std::size_t> (n)];
        for (std::size_t position = 0; position < own.size(); ++position)
        {
            // The siblings keep module order with the own module left out: for module 3 they are
            // 1, 2, 4, 5, 6, 7, 8. A module with a shorter list leaves a null in its place.
            std::array<QVJuce_View*, QVJuce_View::numSiblings> sameRole{};
            std::size_t k = 0;
            for (int other = 0; other < numModules; ++other)
                if (other != n)
                {
                    const auto& theirs = controls[static_cast<std::size_t> (other)];
                    sameRole[k++] = position < theirs.size() ? theirs[position] : nullptr;
                }
            own[position]->setSiblings (sameRole);
        }
    }
}

void QVJuce_VORDA_KVOView::setEditMode (int mode)
{
    editMode = mode;
    for (auto& module : modules)
        module->setEditMode (mode);
}

void QVJuce_VORDA_KVOView::actionListenerCallback (const juce::String& message)
{
    if (message != ActionMessages::moduleFlipped)
    {
        sendActionMessage (message);
        return;
    }

    const bool allFlipped =
        std::all_of (modules.begin(), modules.end(), [] (const auto& module) { return module->isFlipped(); });
    sendActionMessage (allFlipped ? ActionMessages::allModulesFlipped : ActionMessages::notAllModulesFlipped);
}

void QVJuce_VORDA_KVOView::resized()
{
    const int W = getWidth(), H = getHeight();
    const int topHeight = H / 2, bottomHeight = H - H / 2;

    const auto layOutRow = [W] (std::array<QVJuce_VORDA_KVO*, 4> row, int y, int height)
    {
        int x = 0;
        for (std::size_t i = 0; i < row.size(); ++i)
        {
            // The last module takes what integer division leaves over: at W = 1003 the widths are
            // 250, 250, 250 and 253, so no gap stays at the right.
            const int width = i + 1 < row.size() ? std::min (W / 4, W - x) : W - x;
            row[i]->setBounds (x, y, std::max (0, width), height);
            x += width;
        }
    };

    layOutRow ({&getModule (5), &getModule (6), &getModule (7), &getModule (8)}, 0, topHeight);
    layOutRow ({&getModule (1), &getModule (2), &getModule (3), &getModule (4)}, topHeight, bottomHeight);
}
