#include "widgets/QVJuce_VORDA_PatchRecallButton.h"

#include "patches/FolderScheme.h"
#include "patches/PatchTree.h"
#include "processor/VordaAudioProcessor.h"

#include <utility>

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

namespace
{
juce::String patchNameOfPath (const juce::String& path)
{
    const auto fileName = path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    const int extension = fileName.indexOfIgnoreCase (".xml");
    return extension >= 0 ? fileName.substring (0, extension) : fileName;
}
} // namespace

void QVJuce_VORDA_PatchRecallButton::setPatchPath (const juce::String& path)
{
    patchPath = path;
    patchName = patchNameOfPath (path);
}

void QVJuce_VORDA_PatchRecallButton::mouseDown (const juce::MouseEvent& event)
{
    // As an Alt-click stores in every mode, so does the menu open in every mode.
    menuClickInProgress = event.mods.isCtrlDown() && !event.mods.isAltDown();
    if (menuClickInProgress)
    {
        showSlotMenu (createSlotMenu());
        return;
    }

    if (disabled || midiLearnMode)
        return;

    pressed = true;
    repaint();
}

void QVJuce_VORDA_PatchRecallButton::mouseUp (const juce::MouseEvent& event)
{
    pressed = false;
    juce::Component::BailOutChecker checker (this);

    if (std::exchange (menuClickInProgress, false))
        return;

    if (event.mods.isAltDown())
        storeCurrentPatch();
    else if (!midiLearnMode)
        recallPatch();

    if (!checker.shouldBailOut())
        repaint();
}

juce::String QVJuce_VORDA_PatchRecallButton::getSlotCaption() const
{
    return slotName.toUpperCase().replace ("M", "M-");
}

juce::PopupMenu QVJuce_VORDA_PatchRecallButton::createSlotMenu()
{
    const auto caption = getSlotCaption();
    const auto playingFile = patchManager != nullptr ? patchManager->getCurrentPatchFile() : juce::String();

    juce::PopupMenu menu;
    menu.addSectionHeader (patchName.isEmpty() ? caption + " is empty" : caption + " holds \"" + patchName + "\"");

    juce::Component::SafePointer<QVJuce_VORDA_PatchRecallButton> self (this);
    juce::PopupMenu::Item store;
    store.itemID = 1;
    store.action = [self]
    {
        if (self != nullptr)
            self->storeCurrentPatch();
    };
    // A slot holds a file: a sound with no file of its own has nothing the slot could point at.
    if (playingFile.isEmpty())
    {
        store.text = "Store Playing Patch in " + caption + " (save the sound first)";
        store.isEnabled = false;
    }
    else
    {
        store.text = "Store Playing Patch \"" + patchNameOfPath (playingFile) + "\" in " + caption;
    }
    menu.addItem (std::move (store));
    return menu;
}

void QVJuce_VORDA_PatchRecallButton::showSlotMenu (juce::PopupMenu menu)
{
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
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
