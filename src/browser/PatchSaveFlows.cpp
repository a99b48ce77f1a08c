#include "browser/PatchSaveFlows.h"

PatchSaveFlows::PatchSaveFlows (QVJuce_UniversalPatchManager& manager, AlertManager& alertManager,
                                std::shared_ptr<juce::ValueTree> state, Hooks flowHooks)
    : patchManager (manager), alerts (alertManager), browserState (std::move (state)), hooks (std::move (flowHooks))
{
}

PatchSaveFlows::~PatchSaveFlows() = default;

void PatchSaveFlows::quickSave() {}
void PatchSaveFlows::saveAs() {}
bool PatchSaveFlows::saveToFile (const juce::File&)
{
    return false;
}
void PatchSaveFlows::showImportSummary (int, int, int) {}
void PatchSaveFlows::handleQuickSaveConfirmation (int) {}
void PatchSaveFlows::handleSaveAsResult (const juce::File&) {}
