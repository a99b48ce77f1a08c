#include "widgets/QVJuce_VORDA_PatchRecallButton.h"

#include "patches/FolderScheme.h"
#include "patches/MessageNames.h"
#include "patches/PatchTree.h"
#include "processor/VordaAudioProcessor.h"
#include "widgets/ActionMessages.h"
#include "widgets/InWindowMenus.h"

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

// The file of a stored path; none for a path this computer cannot hold (an older version's Windows
// path).
juce::File fileOfPath (const juce::String& path)
{
    return path.startsWithChar ('/') ? juce::File (path) : juce::File();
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
    const auto playingName = MessageNames::quoted (patchNameOfPath (playingFile));

    juce::PopupMenu menu;
    if (patchName.isEmpty())
    {
        menu.addSectionHeader (caption + " is empty");
    }
    else if (isSlotFileGone())
    {
        menu.addSectionHeader (caption + " holds " + MessageNames::quoted (patchName) + ", whose file is gone");
        menu.addItem (-1, "Not there: " + MessageNames::quotedPath (patchPath), false);
    }
    else
    {
        menu.addSectionHeader (caption + " holds " + MessageNames::quoted (patchName));
    }

    juce::Component::SafePointer<QVJuce_VORDA_PatchRecallButton> self (this);
    juce::PopupMenu::Item store;
    store.itemID = 1;
    store.action = [self]
    {
        if (self != nullptr)
            self->storeCurrentPatch();
    };
    // A slot holds a file: a sound with no file of its own, or whose file has gone, has nothing the
    // slot could point at. It stores the file, not the sound: edits since it was saved stay out.
    if (playingFile.isEmpty())
    {
        store.text = "Store Playing Patch in " + caption + " (save the sound first)";
        store.isEnabled = false;
    }
    else if (!fileOfPath (playingFile).existsAsFile())
    {
        store.text =
            "Store Playing Patch " + playingName + " in " + caption + ": its file is gone (save the sound first)";
        store.isEnabled = false;
    }
    else
    {
        store.text =
            "Store Playing Patch " + playingName + " in " + caption +
            (patchManager->isSoundAsItsFile() ? juce::String()
                                              : juce::String (" (its file as last saved: save your edits first)"));
    }
    menu.addItem (std::move (store));
    return menu;
}

void QVJuce_VORDA_PatchRecallButton::showSlotMenu (juce::PopupMenu menu)
{
    menu.setLookAndFeel (&getLookAndFeel());
    showInWindowMenu (menu, *this, juce::PopupMenu::Options().withTargetComponent (this));
}

void QVJuce_VORDA_PatchRecallButton::storeCurrentPatch()
{
    // The menu greys its item for the same reasons; an Alt-click, which has no menu, says why.
    const auto playingFile = patchManager != nullptr ? patchManager->getCurrentPatchFile() : juce::String();
    const auto notStored = "Nothing was stored in " + getSlotCaption() + ": ";
    if (playingFile.isEmpty())
    {
        sayWhy ("Patch Not Stored", notStored + "the playing sound has no patch file. Save the sound first.");
        return;
    }
    if (!fileOfPath (playingFile).existsAsFile())
    {
        sayWhy ("Patch Not Stored", notStored + "the file of the playing patch, " +
                                        MessageNames::quotedPath (playingFile) +
                                        ", is not there. Save the sound first.");
        return;
    }

    quickSlotsTree = stateTree.getChildWithName (QuickSlots::tree);
    setPatchPath (playingFile);

    slotTree = quickSlotsTree.getChildWithProperty (QuickSlots::name, slotName);
    if (slotTree.isValid())
        slotTree.setProperty (QuickSlots::path, patchPath, nullptr);

    // The slots as the patch manager will write them at the end of the run, less the mark of this
    // run's initial patch.
    if (quickSlotsTree.isValid())
        QuickSlots::writeFile (QuickSlots::withoutInitMark (quickSlotsTree), juce::File (getQuickSlotsFile()));
}

bool QVJuce_VORDA_PatchRecallButton::isSlotFileGone() const
{
    if (patchPath.isEmpty() || fileOfPath (patchPath).existsAsFile())
        return false;

    // A recall looks a gone file up by name: while the library lists the name with a file that is
    // there (the patch moved to another listed folder), the slot still plays.
    const auto record = patchManager != nullptr ? patchManager->getLibrary().findRecord (patchName) : juce::ValueTree();
    return !fileOfPath (record[PatchIds::path].toString()).existsAsFile();
}

void QVJuce_VORDA_PatchRecallButton::sayWhy (const juce::String& title, const juce::String& why)
{
    sendActionMessage (ActionMessages::compose (ActionMessages::slotNotice, title, why));
}

void QVJuce_VORDA_PatchRecallButton::recallPatch()
{
    if (isSlotFileGone())
    {
        const auto file = fileOfPath (patchPath);
        const auto folder = file.getParentDirectory();
        const bool folderGone = file != juce::File() && !folder.isDirectory();
        sayWhy ("Patch Not Loaded",
                getSlotCaption() + " holds " + MessageNames::quoted (patchName) + ", whose file is gone: " +
                    (folderGone ? "its folder " + MessageNames::quotedPath (folder)
                                : MessageNames::quotedPath (patchPath)) +
                    " is not there. The sound stays as it was. Put the " + (folderGone ? "folder" : "file") +
                    " back, or Ctrl+click " + getSlotCaption() + " to store another patch in it.");
        return;
    }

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
        const auto file = fileOfPath (patchPath);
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
