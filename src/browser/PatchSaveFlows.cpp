#include "browser/PatchSaveFlows.h"

#include "browser/BrowserIds.h"
#include "browser/RescanMarker.h"
#include "patches/MessageNames.h"
#include "patches/PatchFileName.h"
#include "patches/PatchTree.h"
#include "widgets/ReplaceQuestion.h"

namespace
{
const juce::Identifier quickSaveAskState{"state"};

const juce::String overwriteQuestion{
    "This action will overwrite the currently selected patch. Do you want to continue?\nSelect OK & Hide to not "
    "show this message again when this plugin is reopened."};
const juce::String addFolderQuestion{"Could not find the directory for your newly saved patch. Would you like to "
                                     "add this directory now?\n This process will rescan all patches."};

// What a quick save says when the patch's file is gone, or it has none: nothing was written, and the
// sound is kept by a save as a new patch. The same sentence for a file gone before the press and one
// gone while the question waited.
juce::String describeNothingToOverwrite (const juce::String& name, const juce::String& path)
{
    const auto what = name.isEmpty() ? juce::String ("The sound") : "The patch " + MessageNames::quoted (name);
    const auto why = path.isEmpty() ? juce::String ("it has no patch file of its own")
                                    : "its file " + MessageNames::quotedPath (path) + " is not there any more";
    return what + " was not saved: " + why + ".\nTo keep the sound, save it as a new patch with Save.";
}

// The name a chosen file gives the patch: its file name up to the last dot, whatever extension was
// typed (".xml" alone leaves nothing).
juce::String patchNameFromChosenFile (const juce::File& chosen)
{
    const auto fileName = chosen.getFileName();
    const auto lastDot = fileName.lastIndexOfChar ('.');
    return lastDot >= 0 ? fileName.substring (0, lastDot) : fileName;
}
} // namespace

PatchSaveFlows::PatchSaveFlows (QVJuce_UniversalPatchManager& manager, AlertManager& alertManager,
                                std::shared_ptr<juce::ValueTree> state, Hooks flowHooks)
    : patchManager (manager), alerts (alertManager), browserState (std::move (state)), hooks (std::move (flowHooks))
{
    if (!hooks.reportNotSaved)
        hooks.reportNotSaved = [] (const juce::String&) {};
}

PatchSaveFlows::~PatchSaveFlows()
{
    // An alert still open calls nobody once answered, and an open dialogue closes without calling.
    *alive = false;
    saveChooser.reset();
}

std::function<void (int)> PatchSaveFlows::whileAlive (std::function<void (int)> action)
{
    return [token = std::weak_ptr<bool> (alive), action = std::move (action)] (int answer)
    {
        if (const auto flowsAlive = token.lock(); flowsAlive != nullptr && *flowsAlive)
            action (answer);
    };
}

bool PatchSaveFlows::isAnyAlertShowing() const
{
    for (const auto& alert : alerts.getAlerts())
        if (!alert->isDismissed())
            return true;
    return false;
}

bool PatchSaveFlows::isProgressAlertShowing() const
{
    for (const auto& alert : alerts.getAlerts())
        if (!alert->isDismissed() && alert->getProgressBar() != nullptr)
            return true;
    return false;
}

void PatchSaveFlows::warn (const juce::String& message)
{
    alerts.presentAlert ([] (int) {}, "WARNING", message, "OK", {}, {}, false, false);
}

std::optional<juce::File> PatchSaveFlows::checkQuickSaveTarget()
{
    const auto path = patchManager.getCurrentPatchFile();
    const juce::File current (path.startsWithChar ('/') ? path : juce::String());
    if (path.isEmpty() || !current.existsAsFile())
    {
        warn (describeNothingToOverwrite (patchManager.getCurrentPatchName(), path));
        return std::nullopt;
    }

    // The names are compared, not the file's: a patch kept in a file of another name is saved
    // beside it under its own name, and that file stays as it was.
    const auto currentName = patchManager.getCurrentPatchName();
    const auto formName = hooks.formTree ? hooks.formTree()[PatchIds::name].toString() : juce::String();
    if (currentName != formName)
    {
        warn ("Could not find file to overwrite.\nIf you want to create a new patch, press Save without the Ctrl "
              "key.\nThe current patch " +
              MessageNames::quoted (currentName + ".xml") + " does not match " +
              MessageNames::quoted (formName.isEmpty() ? juce::String (" ") : formName));
        return std::nullopt;
    }

    return current.getParentDirectory();
}

void PatchSaveFlows::quickSave()
{
    if (isAnyAlertShowing())
    {
        hooks.reportNotSaved (isProgressAlertShowing() ? notSavedWhileBusy : notSavedWhileAsking);
        return;
    }

    const auto folder = checkQuickSaveTarget();
    if (!folder.has_value())
        return;

    if (static_cast<bool> (patchManager.getQuickSaveConfirmationState().getProperty (quickSaveAskState, true)))
    {
        // The patch as it is now is what OK writes: a program change, a quick slot or the host may
        // load another while the question waits.
        const juce::File pressedFile (patchManager.getCurrentPatchFile());
        const auto pressedPatch = patchAsPressed();
        alerts.presentAlert (whileAlive ([this, pressedFile, pressedPatch] (int answer)
                                         { handleQuickSaveConfirmation (answer, pressedFile, pressedPatch); }),
                             "WARNING", overwriteQuestion, "OK", "OK & Hide", "Cancel", false, false);
        return;
    }

    saveToFile (*folder);
}

void PatchSaveFlows::handleQuickSaveConfirmation (int buttonIndex, const juce::File& pressedFile,
                                                  const PatchToSave& pressedPatch)
{
    if (buttonIndex != 0 && buttonIndex != 1)
        return;

    if (buttonIndex == 1)
        patchManager.getQuickSaveConfirmationState().setProperty (quickSaveAskState, false, nullptr);

    // Deleted or moved while the question waited: a file written now would bring back what was
    // taken away.
    if (!pressedFile.existsAsFile())
    {
        warn (describeNothingToOverwrite (pressedPatch.form[PatchIds::name].toString(), pressedFile.getFullPathName()));
        return;
    }
    saveToFile (pressedFile.getParentDirectory(), pressedPatch);
}

void PatchSaveFlows::saveAs()
{
    const auto location = hooks.saveLocation ? hooks.saveLocation() : juce::File();
    if (location == juce::File() || !location.isDirectory())
    {
        warn ("Invalid save location!");
        return;
    }

    // The dialogue starts on the form's name only when that is a name the patch layer accepts: a
    // name such as "../x" would start it somewhere else.
    const auto formName = hooks.formTree ? hooks.formTree()[PatchIds::name].toString() : juce::String();
    const auto target = makePatchFileTarget (location.getFullPathName(), formName);

    PresetChooserRequest request;
    request.title = "Save Patch";
    request.startFolder = target.result.wasOk() ? location.getChildFile (formName) : location;
    request.patterns = "*.xml";
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                    juce::FileBrowserComponent::warnAboutOverwriting;
    request.owner = hooks.dialogueOwner;

    // The patch Save was pressed on, as it is now: another patch chosen while the dialogue waits
    // (NEXT, the library, a program change) fills the form and plays, but is not what is saved.
    pressed = patchAsPressed();

    if (choosers == nullptr)
    {
        if (nativeChoosers == nullptr)
            nativeChoosers = PresetChooserFactory::createNative();
        choosers = nativeChoosers.get();
    }

    // The previous dialogue goes first, so it can never answer into this one.
    saveChooser.reset();
    auto token = std::weak_ptr<bool> (alive);
    saveChooser = choosers->launch (request,
                                    [this, token] (const juce::File& chosen)
                                    {
                                        if (const auto flowsAlive = token.lock(); flowsAlive != nullptr && *flowsAlive)
                                            handleSaveAsResult (chosen);
                                    });
}

void PatchSaveFlows::handleSaveAsResult (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto folder = chosen.getParentDirectory();
    const auto location = hooks.saveLocation ? hooks.saveLocation() : juce::File();
    if (folder.getFullPathName() != location.getFullPathName() && hooks.setSaveLocation)
        hooks.setSaveLocation (folder);

    // The form shows the name given in the dialogue; the patch written is the one Save was pressed
    // on, under that name.
    const auto name = patchNameFromChosenFile (chosen);
    auto form = hooks.formTree ? hooks.formTree() : juce::ValueTree();
    if (form.isValid() && form[PatchIds::name].toString() != name)
        form.setProperty (PatchIds::name, name, nullptr);

    if (name.isEmpty())
        return;
    auto patch = pressed;
    patch.form = patch.form.createCopy();
    patch.form.setProperty (PatchIds::name, name, nullptr);

    // The dialogue asked about the name as typed; the file written is the name with ".xml". A name
    // the patch layer refuses is not asked about: the save says why it writes nothing.
    const auto finish = whileAlive ([this, folder, patch] (int) { finishSaveAs (folder, patch); });
    const auto target = makePatchFileTarget (folder.getFullPathName(), name);
    if (target.result.failed())
    {
        finish (0);
        return;
    }
    writeAskingBeforeReplacing (alerts, target.file, chosen, [finish] { finish (0); });
}

void PatchSaveFlows::finishSaveAs (const juce::File& folder, const PatchToSave& patch)
{
    // A refused or failed save has shown why; the form stays up to put it right.
    if (!saveToFile (folder, patch))
        return;

    if (hooks.showLibraryView)
        hooks.showLibraryView();

    if (hooks.isFolderScanned && hooks.isFolderScanned (folder))
        return;

    alerts.presentAlert (whileAlive (
                             [this, folder] (int answer)
                             {
                                 if (answer != 0)
                                     return;
                                 if (hooks.addScannedFolder)
                                     if (const auto added = hooks.addScannedFolder (folder); added.failed())
                                     {
                                         warn (added.getErrorMessage());
                                         return;
                                     }
                                 if (hooks.startRescan)
                                     hooks.startRescan();
                                 if (hooks.showLibraryView)
                                     hooks.showLibraryView();
                             }),
                         "WARNING", addFolderQuestion, "Yes", "No", {}, false, false);
}

PatchSaveFlows::PatchToSave PatchSaveFlows::patchAsItIsNow (juce::ValueTree form)
{
    const auto exclusive = patchManager.lockLoadsAndCaptures();
    return {std::move (form), patchManager.captureParameterData()};
}

PatchSaveFlows::PatchToSave PatchSaveFlows::patchAsPressed()
{
    const auto form = hooks.formTree ? hooks.formTree() : juce::ValueTree();
    return patchAsItIsNow (form.isValid() ? form.createCopy() : juce::ValueTree (BrowserIds::formTree));
}

bool PatchSaveFlows::saveToFile (const juce::File& folder)
{
    return saveToFile (folder,
                       patchAsItIsNow (hooks.formTree ? hooks.formTree() : juce::ValueTree (BrowserIds::formTree)));
}

bool PatchSaveFlows::saveToFile (const juce::File& folder, const PatchToSave& patch)
{
    // A rescan or a conversion is rebuilding the library behind its progress alert: a record added
    // now would race the rebuilt library, and the lists are about to be rebuilt anyway.
    if (isProgressAlertShowing())
    {
        hooks.reportNotSaved (notSavedWhileBusy);
        return false;
    }

    const auto& form = patch.form;
    const auto target = makePatchFileTarget (folder.getFullPathName(), form[PatchIds::name].toString());
    if (target.result.failed())
    {
        warn ("The patch was not saved.\n" + target.result.getErrorMessage());
        return false;
    }

    const auto stateCopy = browserState != nullptr ? browserState->createCopy() : juce::ValueTree();
    bool fileWritten = false;
    const auto saved = patchManager.savePatchWithSound (form, patch.sound, folder.getFullPathName(), &fileWritten);

    if (hooks.onPatchSaved)
        hooks.onPatchSaved();

    // Loaded again only from a file this library has just written: a library file that could not
    // be written lacks what changed here (the new patch's record among it), and loading it would
    // take the patch out of the lists.
    auto& library = patchManager.getLibrary();
    if (!library.isLibraryFileBehind() && library.saveLibrary())
        library.loadLibrary();

    if (hooks.rebuildLists)
        hooks.rebuildLists (stateCopy);

    if (!fileWritten)
    {
        warn ("The patch was not saved.\n" + saved.getErrorMessage());
        return false;
    }

    if (saved.failed())
        warn (saved.getErrorMessage() + (library.isLibraryFileBehind() ? "\n" + RescanMarker::describeCatchUp (
                                                                                    library, {target.file}, "the patch")
                                                                       : juce::String()));
    return true;
}

void PatchSaveFlows::showImportSummary (int imported, int invalid, int duplicates)
{
    CollectionImport outcome;
    outcome.imported = imported;
    outcome.invalid = invalid;
    outcome.duplicates = duplicates;
    showImportSummary (outcome);
}

void PatchSaveFlows::showImportSummary (const CollectionImport& outcome)
{
    // The imported patches are listed at once, and the summary says whether the library file took
    // them: the rescan after it only rebuilds the lists.
    auto& library = patchManager.getLibrary();
    if (!outcome.records.isEmpty())
        library.addRecords (outcome.records);
    const bool libraryFileTookThem = outcome.written.isEmpty() || !library.isLibraryFileBehind();

    auto text = describeImportSummary (outcome);
    if (!libraryFileTookThem)
    {
        // No rescan follows to rebuild the lists: they are rebuilt now.
        if (hooks.rebuildLists)
            hooks.rebuildLists (browserState != nullptr ? browserState->createCopy() : juce::ValueTree());
        text.title = "WARNING";
        text.message << (text.message.endsWithChar ('\n') ? "" : "\n")
                     << RescanMarker::describeLibraryFileBehind (
                            library,
                            "The imported patches were written to " +
                                MessageNames::quotedPath (outcome.written.getFirst().getParentDirectory()),
                            outcome.written, "the imported patches");
    }

    // A rescan would only fail to write the library file again: the patches are listed already.
    alerts.presentAlert (whileAlive (
                             [this, libraryFileTookThem] (int)
                             {
                                 if (libraryFileTookThem && hooks.startRescan)
                                     hooks.startRescan();
                             }),
                         text.title, text.message, "OK", {}, {}, false, false);
}
