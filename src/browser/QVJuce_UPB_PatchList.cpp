#include "browser/QVJuce_UPB_PatchList.h"

QVJuce_UPB_PatchList::QVJuce_UPB_PatchList (QVJuce_UniversalPatchManager& managerToUse) : manager (managerToUse) {}

juce::StringArray QVJuce_UPB_PatchList::getPatchNames() const
{
    juce::StringArray names;
    for (const auto& record : manager.getLibrary().getLibrary())
    {
        const auto name = record.getProperty ("name").toString();
        if (name.isNotEmpty())
            names.addIfNotAlreadyThere (name);
    }
    names.sortNatural();
    return names;
}

void QVJuce_UPB_PatchList::selectNextPatch()
{
    selectRelative (1);
}

void QVJuce_UPB_PatchList::selectPreviousPatch()
{
    selectRelative (-1);
}

void QVJuce_UPB_PatchList::selectRelative (int step)
{
    const auto names = getPatchNames();
    if (names.isEmpty())
        return;

    auto current = manager.getLibrary().getSelectedRecord().getProperty ("name").toString();
    if (current.isEmpty())
        current = manager.getCurrentPatchName();

    const int index = names.indexOf (current);
    const int target = index < 0 ? (step > 0 ? 0 : names.size() - 1) : juce::jlimit (0, names.size() - 1, index + step);
    if (target != index)
        manager.selectPatchByName (names[target]);
}
