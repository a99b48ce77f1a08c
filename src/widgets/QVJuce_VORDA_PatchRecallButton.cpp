#include "widgets/QVJuce_VORDA_PatchRecallButton.h"

#include "patches/FolderScheme.h"
#include "patches/PatchTree.h"
#include "processor/VordaAudioProcessor.h"

QVJuce_VORDA_PatchRecallButton::QVJuce_VORDA_PatchRecallButton (juce::AudioProcessorValueTreeState& state,
                                                                const juce::String& slot)
    : parameterState (state), slotName (slot), stateTree (state.state)
{
    if (auto* processor = dynamic_cast<VordaAudioProcessor*> (&state.processor))
        patchManager = &processor->getPatchManager();

    quickSlotsTree = stateTree.getChildWithName (QuickSlots::tree);
    slotTree = quickSlotsTree.getChildWithProperty (QuickSlots::name, slotName);
    showsValue = false;
    setPatchPath (slotTree.getProperty (QuickSlots::path).toString());
}

QVJuce_VORDA_PatchRecallButton::~QVJuce_VORDA_PatchRecallButton() = default;

void QVJuce_VORDA_PatchRecallButton::setPatchPath (const juce::String& path)
{
    patchPath = path;
    const auto fileName = path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    const int extension = fileName.indexOfIgnoreCase (".xml");
    patchName = extension >= 0 ? fileName.substring (0, extension) : fileName;
}

void QVJuce_VORDA_PatchRecallButton::mouseDown (const juce::MouseEvent&)
{
    if (disabled || midiLearnMode)
        return;

    pressed = true;
    repaint();
}

void QVJuce_VORDA_PatchRecallButton::mouseUp (const juce::MouseEvent& event)
{
    pressed = false;
    juce::Component::BailOutChecker checker (this);

    if (event.mods.isAltDown())
        storeCurrentPatch();
    else if (!midiLearnMode)
        recallPatch();

    if (!checker.shouldBailOut())
        repaint();
}

void QVJuce_VORDA_PatchRecallButton::storeCurrentPatch()
{
    quickSlotsTree = stateTree.getChildWithName (QuickSlots::tree);
    setPatchPath (patchManager != nullptr ? patchManager->getCurrentPatchFile() : juce::String());

    slotTree = quickSlotsTree.getChildWithProperty (QuickSlots::name, slotName);
    if (slotTree.isValid())
        slotTree.setProperty (QuickSlots::path, patchPath, nullptr);

    // The slots as the patch manager will write them at the end of the run, less the mark of this
    // run's initial patch.
    if (quickSlotsTree.isValid())
        QuickSlots::writeFile (QuickSlots::withoutInitMark (quickSlotsTree), juce::File (getQuickSlotsFile()));
}

void QVJuce_VORDA_PatchRecallButton::recallPatch()
{
    juce::Component::BailOutChecker checker (this);

    setValue (value == 1.0f ? 0.0f : 1.0f);
    if (onClick)
        onClick (value);
    if (checker.shouldBailOut())
        return;

    if (patchManager != nullptr && patchPath.isNotEmpty())
    {
        // The slot's own file: another patch of the same name elsewhere must not stand in for it.
        // The library's record is selected when it is this very file (the browser then shows it);
        // a file that has gone is looked for by name.
        const auto file = patchPath.startsWithChar ('/') ? juce::File (patchPath) : juce::File();
        const auto record = patchManager->getLibrary().findRecord (patchName);
        const bool recordIsThisFile = record.isValid() && record[PatchIds::path].toString() == file.getFullPathName();

        if (recordIsThisFile || !file.existsAsFile())
            patchManager->selectPatchByName (patchName);
        else
            patchManager->loadPatchFile (patchPath);
    }
    if (checker.shouldBailOut())
        return;

    handleAsyncUpdate();
}
