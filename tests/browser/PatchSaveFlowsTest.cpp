/*
 * Drives PatchSaveFlows over a patch manager and files on disk, with hooks that append what the
 * flows ask of the browser to one list of calls. A test usually loads a patch, changes the level
 * so that a write can be told from the old file, starts a flow and runs the message loop before it
 * looks for an alert. It then answers that alert by button index and compares the files and the
 * calls. The form, the save location and the calls are shared with the hooks, so a test changes
 * them to steer a flow and clears the calls to see only what comes next.
 */
#include "browser/PatchSaveFlows.h"

#include "BrowserTestRig.h"
#include "browser/BrowserIds.h"
#include "browser/ScanReport.h"
#include "browser/ThreadTasks.h"
#include "editor/EditorShellRig.h"
#include "patches/GlobalDataFile.h"
#include "patches/MessageNames.h"
#include "patches/PatchTree.h"
#include "support/CaseNames.h"
#include "support/FileSizeLimit.h"
#include "support/SmallFileSystem.h"
#include "support/UnprivilegedUser.h"
#include "support/WaitLimits.h"

namespace
{
using vorda::test::BrowserTestRig;
using vorda::test::patchText;
using vorda::test::runMessageLoop;
using vorda::test::standardMetadata;
using vorda::test::writeTextFile;

// Compared with the alert's message character for character, line break included, so new wording
// in the flows needs the same change here.
const juce::String overwriteQuestion{
    "This action will overwrite the currently selected patch. Do you want to continue?\nSelect OK & Hide to not "
    "show this message again when this plugin is reopened."};
const juce::String addFolderQuestion{"Could not find the directory for your newly saved patch. Would you like to "
                                     "add this directory now?\n This process will rescan all patches."};

// The "level" value a patch file stores (normalised), or -1 when the file holds none.
double savedLevel (const juce::File& file)
{
    // An invalid tree answers a lookup with another invalid tree, so a file without parameter data
    // and one without a level both end in the single check below. -1 cannot be mistaken for a
    // level, since normalised values run from 0 to 1.
    const auto data = readPatchFile (file).getChildWithName (PatchIds::parameterData);
    const auto level = data.getChildWithProperty (PatchIds::id, "level");
    return level.isValid() ? static_cast<double> (level[PatchIds::value]) : -1.0;
}

// Takes juce::String items, so an expected call can be joined in place from a word and a path or a
// reason.
juce::StringArray texts (std::initializer_list<juce::String> items)
{
    juce::StringArray array;
    for (const auto& item : items)
        array.add (item);
    return array;
}

// Buttons without a text are left out, so an alert with one button gives a list of one. The
// positions match the indices given to rig.answer as long as the unused buttons come last.
juce::StringArray buttonsOf (QVJuce_UPB_Alert& alert)
{
    juce::StringArray texts;
    for (int i = 0; i < 3; ++i)
        if (alert.getButton (i).getButtonText().isNotEmpty())
            texts.add (alert.getButton (i).getButtonText());
    return texts;
}

// The flows over the rig's patch manager, with hooks that record what the browser would be asked to do.
class PatchSaveFlowsTest : public ::testing::Test
{
public:
    PatchSaveFlowsTest()
    {
        // saveLocation starts as this folder, and a save location that does not exist ends a
        // save-as with a warning before any dialogue opens.
        rig.user.createDirectory();
        form.setProperty (PatchIds::name, "Untitled", nullptr);
        form.setProperty (PatchIds::collection, "Init", nullptr);
        flows = makeFlows (*rig.manager);
    }
    ~PatchSaveFlowsTest() override
    {
        flows.reset();
        // An alert may hold a progress bar that refers to shownProgress. That member is destroyed
        // before the rig, so the alerts have to go here, while it still exists.
        rig.owner.alerts.clear();
    }

    // Takes the manager as an argument because one test replaces it and needs new flows over the
    // new one. The folder hook reads rig.manager at the time it is called, so the rig has to hold
    // the same manager as the flows.
    std::unique_ptr<PatchSaveFlows> makeFlows (QVJuce_UniversalPatchManager& manager)
    {
        PatchSaveFlows::Hooks hooks;
        hooks.formTree = [this] { return form; };
        hooks.saveLocation = [this] { return saveLocation; };
        hooks.setSaveLocation = [this] (const juce::File& folder)
        {
            saveLocation = folder;
            calls.add ("setSaveLocation " + folder.getFullPathName());
        };
        // A folder counts as scanned when it is listed itself or lies anywhere below a listed one:
        // a folder inside rig.user does, "Elsewhere" beside it does not.
        hooks.isFolderScanned = [this] (const juce::File& folder)
        {
            for (const auto& listed : rig.manager->getDirectoryList())
                if (folder == listed || folder.isAChildOf (listed))
                    return true;
            return false;
        };
        // Records the request but does not change the manager's folder list, so a folder stays
        // unlisted even after "Yes". The answer comes from addingFolders, which a test can set to
        // a failure.
        hooks.addScannedFolder = [this] (const juce::File& folder)
        {
            calls.add ("addScannedFolder " + folder.getFullPathName());
            return addingFolders;
        };
        hooks.startRescan = [this] { calls.add ("startRescan"); };
        hooks.showLibraryView = [this] { calls.add ("showLibraryView"); };
        hooks.rebuildLists = [this] (const juce::ValueTree& stateCopy)
        {
            // Storing a ValueTree shares its node and copies nothing. If the flows handed over the
            // live state, later changes to it would show in this entry, which is what the save
            // test looks for.
            rebuiltFrom.push_back (stateCopy);
            calls.add ("rebuildLists");
        };
        // Gives a test a place in the middle of a save: duringSave runs after the call has been
        // recorded and before the flow goes on.
        hooks.onPatchSaved = [this]
        {
            calls.add ("onPatchSaved");
            if (duringSave)
                duringSave();
        };
        // The reason is recorded with its text, so the tests can tell a save refused during a task
        // from one refused during a question.
        hooks.reportNotSaved = [this] (const juce::String& reason) { calls.add ("notSaved " + reason); };

        auto made = std::make_unique<PatchSaveFlows> (manager, rig.owner.alerts, rig.guiProperties, std::move (hooks));
        // The fake keeps every dialogue request until the test answers it with a file, so the
        // tests can check the request itself and no real file dialogue has to be operated.
        made->setChooserFactory (&choosers);
        return made;
    }

    // Ends by giving the form the patch's name, because a quick save refuses when the form and the
    // loaded patch differ in name. A test that wants another form name must set it after this
    // call. A failed ASSERT in here leaves this function only, not the test that called it.
    void load (const juce::String& name)
    {
        ASSERT_TRUE (rig.manager->selectPatchByName (name));
        runMessageLoop();
        form.setProperty (PatchIds::name, name, nullptr);
    }

    // Expects a value from 0 to 1, the same scale on which savedLevel reads it back from the file.
    void setLevel (float normalised) { rig.host.state.getParameter ("level")->setValueNotifyingHost (normalised); }

    // With false, a quick save writes at once and needs no answer, so a test can reach the write
    // directly.
    void askBeforeOverwriting (bool ask)
    {
        rig.manager->getQuickSaveConfirmationState().setProperty ("state", ask, nullptr);
    }

    // Every file below the test's folders, hidden ones included, with its text.
    juce::StringPairArray filesOnDisk() const
    {
        // Two snapshots are equal when the same paths hold the same text, so a new, deleted or
        // changed file and a leftover temporary one all show. Only the three folders below are
        // read; a file written directly into the root needs a check of its own.
        juce::StringPairArray files;
        for (const auto& folder : {rig.factory, rig.user, rig.folders.root.getChildFile ("Elsewhere")})
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
                files.set (file.getFullPathName(), file.loadFileAsString());
        return files;
    }

    QVJuce_UPB_Alert& shownAlert()
    {
        auto* alert = rig.openAlert();
        // A fatal gtest assertion can only stand in a function that returns void. The exception
        // ends the test as failed before anything is done through a null pointer.
        if (alert == nullptr)
            throw std::runtime_error ("no alert is showing");
        return *alert;
    }

    // Declared first because saveLocation is initialised from rig.user, and members are built in
    // the order of their declaration.
    BrowserTestRig rig{{{"Bass One"}, {"Lead Two"}}};
    juce::ValueTree form{BrowserIds::formTree};
    juce::File saveLocation = rig.user;
    vorda::test::FakeChoosers choosers;
    juce::StringArray calls;
    // What adding a folder to the list answers.
    juce::Result addingFolders = juce::Result::ok();
    std::vector<juce::ValueTree> rebuiltFrom;
    // Called from the onPatchSaved hook when set. Left empty, a save runs through without
    // interruption.
    std::function<void()> duringSave;
    // juce::ProgressBar keeps a reference to this number and goes on reading it, so it is a member
    // and not a local of the test.
    double shownProgress = 0.5;
    std::unique_ptr<PatchSaveFlows> flows;
};

// --- quick save -------------------------------------------------------------------------------------

struct QuickSaveCase
{
    const char* situation;
    // A plain function pointer, so the lambdas in the table can capture nothing: the table is
    // built before a fixture exists. They receive the fixture instead and work through its public
    // members.
    void (*arrange) (PatchSaveFlowsTest&, juce::ValueTree& form);
    // "%PATH%" stands for the loaded file's path, quoted as messages quote a path.
    juce::String message;
    juce::StringArray buttons;
};

class QuickSaveChain : public PatchSaveFlowsTest, public ::testing::WithParamInterface<QuickSaveCase>
{
};

TEST_P (QuickSaveChain, ShowsItsAlertAndWritesNothingYet)
{
    const auto& situation = GetParam();
    situation.arrange (*this, form);
    // Set after the arrangement, since loading a patch would replace it. The sound now differs
    // from the file, so a write that came too early would change the snapshot.
    setLevel (0.8f);
    // Taken after the arrangement as well, because one situation deletes the patch file itself.
    const auto before = filesOnDisk();

    flows->quickSave();
    runMessageLoop();

    auto& alert = shownAlert();
    EXPECT_EQ (alert.getTitle(), "WARNING");
    // The path is known only once the rig has made its folders, so the table carries a
    // placeholder. Messages without it pass through unchanged.
    EXPECT_EQ (alert.getMessage(), situation.message.replace (
                                       "%PATH%", MessageNames::quotedPath (rig.factory.getChildFile ("Bass One.xml"))));
    EXPECT_EQ (buttonsOf (alert), situation.buttons);
    EXPECT_EQ (filesOnDisk(), before);
    // The lists are rebuilt by a save, so a rebuild here would mean that the flow went on without
    // waiting for its answer.
    EXPECT_TRUE (rebuiltFrom.empty());
}

// The situations cover the ways in which a quick save cannot simply write, plus the ordinary
// question. In the last one nothing is loaded: the form still says "Untitled" from the fixture,
// yet the message names no patch.
INSTANTIATE_TEST_SUITE_P (
    PatchSaveFlows, QuickSaveChain,
    ::testing::Values (
        QuickSaveCase{"untouched form asks first",
                      [] (PatchSaveFlowsTest& test, juce::ValueTree&) { test.load ("Bass One"); },
                      overwriteQuestion,
                      {"OK", "OK & Hide", "Cancel"}},
        QuickSaveCase{"renamed form names both names",
                      [] (PatchSaveFlowsTest& test, juce::ValueTree& form)
                      {
                          test.load ("Bass One");
                          form.setProperty (PatchIds::name, "Bass Two", nullptr);
                      },
                      "Could not find file to overwrite.\nIf you want to create a new patch, press Save without the "
                      "Ctrl key.\nThe current patch \"Bass One.xml\" does not match \"Bass Two\"",
                      {"OK"}},
        QuickSaveCase{"empty form name shows as a space",
                      [] (PatchSaveFlowsTest& test, juce::ValueTree& form)
                      {
                          test.load ("Bass One");
                          form.setProperty (PatchIds::name, "", nullptr);
                      },
                      "Could not find file to overwrite.\nIf you want to create a new patch, press Save without the "
                      "Ctrl key.\nThe current patch \"Bass One.xml\" does not match \" \"",
                      {"OK"}},
        QuickSaveCase{"loaded file deleted",
                      [] (PatchSaveFlowsTest& test, juce::ValueTree&)
                      {
                          test.load ("Bass One");
                          // Deleted after loading, so the manager still names the file as the
                          // current one and the flow has to notice that it is gone.
                          test.rig.factory.getChildFile ("Bass One.xml").deleteFile();
                      },
                      "The patch \"Bass One\" was not saved: its file %PATH% is not there any more.\nTo keep the "
                      "sound, save it as a new patch with Save.",
                      {"OK"}},
        QuickSaveCase{"a patch that came without its file",
                      [] (PatchSaveFlowsTest& test, juce::ValueTree& form)
                      {
                          // The patch is handed over as a tree with a new name and no path, so the
                          // manager has a loaded sound that belongs to no file.
                          auto patch = readPatchFile (test.rig.factory.getChildFile ("Bass One.xml"));
                          patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::name, "Kept", nullptr);
                          ASSERT_TRUE (test.rig.manager->loadPatch (patch));
                          runMessageLoop();
                          // The form takes the same name, so that the lack of a file, and not a
                          // difference in names, is what the message reports.
                          form.setProperty (PatchIds::name, "Kept", nullptr);
                      },
                      "The patch \"Kept\" was not saved: it has no patch file of its own.\nTo keep the sound, save "
                      "it as a new patch with Save.",
                      {"OK"}},
        QuickSaveCase{"nothing loaded yet",
                      [] (PatchSaveFlowsTest&, juce::ValueTree&) {},
                      "The sound was not saved: it has no patch file of its own.\nTo keep the sound, save it as a new "
                      "patch with Save.",
                      {"OK"}}),
    [] (const auto& testInfo) { return vorda::test::caseNameOf (testInfo.param.situation); });

TEST_F (PatchSaveFlowsTest, QuickSaveOverwritesAfterOkAndAsksAgainNextTime)
{
    load ("Bass One");
    const auto file = rig.factory.getChildFile ("Bass One.xml");
    setLevel (0.8f);

    flows->quickSave();
    runMessageLoop();
    // The indices follow the order of the buttons: 0 is OK, 1 is OK & Hide and 2 is Cancel.
    ASSERT_TRUE (rig.answer (0));
    // The level is set as a float, and 0.8f is about 0.800000012. The tolerance takes up that
    // difference of some 1e-8 and still tells apart any two levels used here.
    EXPECT_NEAR (savedLevel (file), 0.8, 1e-6);
    EXPECT_EQ (rig.manager->getCurrentPatchFile(), file.getFullPathName());
    EXPECT_TRUE (calls.contains ("rebuildLists"));
    EXPECT_EQ (rig.openAlert(), nullptr) << "a quick save stays in its view and reports nothing more";

    // Differs from the 0.8 now in the file, so a write despite Cancel would show as 0.2 below.
    setLevel (0.2f);
    flows->quickSave();
    runMessageLoop();
    ASSERT_NE (rig.openAlert(), nullptr);
    EXPECT_EQ (shownAlert().getMessage(), overwriteQuestion);
    ASSERT_TRUE (rig.answer (2));
    EXPECT_NEAR (savedLevel (file), 0.8, 1e-6) << "Cancel writes nothing";
}

// The quick-save question's OK writes what Ctrl+Save was pressed on: that patch with its sound at
// the press, into its own file, whatever is loaded while the question waits (a program change, a
// quick slot, the host). A file deleted meanwhile is not written again, and a message says so.
TEST_F (PatchSaveFlowsTest, TheQuickSaveQuestionsOkWritesThePatchItWasAskedAbout)
{
    const auto bass = rig.factory.getChildFile ("Bass One.xml");
    const auto lead = rig.factory.getChildFile ("Lead Two.xml");
    load ("Bass One");
    setLevel (0.8f);
    flows->quickSave();
    runMessageLoop();
    // Loaded while the question about Bass One is still open. From here on the current patch and
    // its sound are no longer the ones that OK has to write.
    load ("Lead Two");
    setLevel (0.3f);
    // Taken after loading and before the answer, so the comparison shows whether OK wrote to the
    // patch that is current now.
    const auto leadBefore = lead.loadFileAsString();
    ASSERT_TRUE (rig.answer (0));
    EXPECT_NEAR (savedLevel (bass), 0.8, 1e-6);
    EXPECT_EQ (lead.loadFileAsString(), leadBefore) << "the patch loaded while the question waited was written";

    load ("Lead Two");
    flows->quickSave();
    runMessageLoop();
    // Removes the file while the second question waits. OK then finds nothing to overwrite and
    // must report that instead of creating the file again.
    ASSERT_TRUE (rig.library().deletePatches ({"Lead Two"}).wasOk());
    ASSERT_TRUE (rig.answer (0));
    EXPECT_FALSE (lead.exists()) << "the file deleted while the question waited was written again";
    ASSERT_NE (rig.openAlert(), nullptr);
    EXPECT_EQ (shownAlert().getMessage(), "The patch \"Lead Two\" was not saved: its file " +
                                              MessageNames::quotedPath (lead) +
                                              " is not there any more.\nTo keep the sound, save it as a new patch "
                                              "with Save.");
}

TEST_F (PatchSaveFlowsTest, OkAndHideIsRememberedAfterARestart)
{
    load ("Bass One");
    const auto file = rig.factory.getChildFile ("Bass One.xml");
    setLevel (0.7f);
    flows->quickSave();
    runMessageLoop();
    ASSERT_TRUE (rig.answer (1));
    EXPECT_NEAR (savedLevel (file), 0.7, 1e-6);

    setLevel (0.3f);
    flows->quickSave();
    runMessageLoop();
    // The earlier OK & Hide already holds within the running instance: the quick save writes at
    // once. The part below shows that it also outlives the instance.
    EXPECT_EQ (rig.openAlert(), nullptr);
    EXPECT_NEAR (savedLevel (file), 0.3, 1e-6);

    // The instance closes (its data file written) and a new one starts over the same folders.
    ASSERT_TRUE (
        GlobalDataFile::write (juce::ValueTree ("user"), rig.manager->createBrowserStateForSaving(), rig.dataFile));
    // The flows work on the manager, so they go first. The listener is taken off next, before the
    // manager it is registered with is destroyed.
    flows.reset();
    rig.manager->removeListener (&rig.loads);
    rig.manager.reset();
    // Starts from the same data file, into which the browser state was written above. The old
    // manager and what it remembered in memory are gone by now.
    rig.manager = std::make_unique<QVJuce_UniversalPatchManager> (
        rig.host.state, juce::Array<juce::File>{rig.factory, rig.user}, juce::Array<juce::File>{rig.factory, rig.user},
        rig.dataFile, rig.libraryFile);
    rig.manager->addListener (&rig.loads);
    flows = makeFlows (*rig.manager);

    load ("Bass One");
    // A third value, unlike the 0.3 already in the file, so the last check proves a write by the
    // new instance.
    setLevel (0.1f);
    flows->quickSave();
    runMessageLoop();
    EXPECT_EQ (rig.openAlert(), nullptr);
    EXPECT_NEAR (savedLevel (file), 0.1, 1e-6);
}

TEST_F (PatchSaveFlowsTest, WhileAProgressAlertIsUpNothingIsSavedAndTheStripIsTold)
{
    load ("Bass One");
    // The overwrite question is switched off, so nothing but the alert that is up can keep the
    // quick save from writing.
    askBeforeOverwriting (false);
    setLevel (0.6f);
    rig.owner.alerts.presentAlert ([] (int) {}, "REFRESHING...", {}, {}, {}, {}, true, false);
    rig.owner.alerts.getAlerts().back()->setProgressBar (std::make_unique<juce::ProgressBar> (shownProgress));
    runMessageLoop();
    const auto before = filesOnDisk();
    const auto alertsBefore = rig.owner.alerts.getAlerts().size();

    flows->quickSave();
    // This save has a caller waiting for a result, so the refusal shows in the return value as
    // well as in the hook.
    EXPECT_FALSE (flows->saveToFile (rig.user));
    runMessageLoop();

    EXPECT_EQ (filesOnDisk(), before);
    // A refusal adds no alert on top of the one that is up; its reason goes to the reportNotSaved
    // hook instead.
    EXPECT_EQ (rig.owner.alerts.getAlerts().size(), alertsBefore);
    EXPECT_EQ (calls, texts ({"notSaved " + PatchSaveFlows::notSavedWhileBusy,
                              "notSaved " + PatchSaveFlows::notSavedWhileBusy}));

    // A question up blocks the quick save, not a save its own answer starts.
    rig.owner.alerts.getAlerts().back()->dismiss();
    rig.owner.alerts.presentAlert ([] (int) {}, "WARNING", "A question", "OK", {}, {}, false, false);
    runMessageLoop();
    calls.clear();
    flows->quickSave();
    EXPECT_EQ (calls, texts ({"notSaved " + PatchSaveFlows::notSavedWhileAsking}));
    EXPECT_EQ (filesOnDisk(), before);
}

// A real rescan task on its worker: its progress alert keeps every save out until it has finished.
// The suite's name holds "Concurrency": the ThreadSanitizer pass runs it.
using PatchSaveFlowsConcurrency = PatchSaveFlowsTest;

TEST_F (PatchSaveFlowsConcurrency, NothingIsSavedWhileARescanRunsAndSavingWorksOnceItEnds)
{
    load ("Bass One");
    askBeforeOverwriting (false);
    setLevel (0.6f);
    const auto file = rig.factory.getChildFile ("Bass One.xml");
    const auto before = filesOnDisk();

    // The first event tells the test that the worker is inside its job, the second keeps it there
    // while the saves are tried. Both are declared before the task, so they outlive it, and the
    // job can use them by reference.
    juce::WaitableEvent jobStarted, jobMayEnd;
    ThreadTasks::RefreshPatchesClass task (rig.owner.alerts);
    task.job = [&]
    {
        jobStarted.signal();
        // The wait is limited, so that a test that fails before the signal does not leave the
        // worker waiting for ever.
        jobMayEnd.wait (vorda::test::waitLimitMilliseconds);
    };
    task.launchThread();
    // Without this wait the saves below could be tried before the worker has begun its job, and
    // the test would depend on timing.
    ASSERT_TRUE (jobStarted.wait (vorda::test::waitLimitMilliseconds)) << "the job never started";

    flows->quickSave();
    EXPECT_FALSE (flows->saveToFile (rig.user));
    EXPECT_EQ (filesOnDisk(), before);

    jobMayEnd.signal();
    ASSERT_TRUE (
        vorda::test::pumpMessagesUntil ([&task] { return !task.isThreadRunning() && !task.isTimerRunning(); }, 6000));
    runMessageLoop();

    // The same call as before, now that the thread and the task's timer have both stopped. The
    // overwrite question is off, so this one writes directly.
    flows->quickSave();
    EXPECT_NEAR (savedLevel (file), 0.6, 1e-6);
    // The entries are checked by index and not as a whole list, because the save that succeeded
    // has added its own calls after the two refusals.
    EXPECT_EQ (calls[0], "notSaved " + PatchSaveFlows::notSavedWhileBusy);
    EXPECT_EQ (calls[1], "notSaved " + PatchSaveFlows::notSavedWhileBusy);
}

TEST_F (PatchSaveFlowsTest, QuickSaveComparesPatchNamesSoAFileNamedOtherwiseStaysAndTheRescanNamesBoth)
{
    // The file is called "Bright v1.xml", but the patch inside it is called "Bright". The two
    // names differ from the start.
    const auto oddlyNamed =
        writeTextFile (rig.factory.getChildFile ("Bright v1.xml"), patchText (standardMetadata ("Bright")));
    const auto oddText = oddlyNamed.loadFileAsString();
    // The file was written behind the library's back, so only a rescan makes the patch available
    // for loading by name.
    rig.manager->rescanDirectories (nullptr);
    load ("Bright");
    ASSERT_EQ (rig.manager->getCurrentPatchFile(), oddlyNamed.getFullPathName());
    askBeforeOverwriting (false);
    setLevel (0.9f);

    flows->quickSave();
    runMessageLoop();

    // The form and the loaded patch are both called "Bright", so the quick save goes ahead, and it
    // takes the file name from the patch name: the sound lands in "Bright.xml" and "Bright v1.xml"
    // stays as it was.
    const auto besideIt = rig.factory.getChildFile ("Bright.xml");
    EXPECT_NEAR (savedLevel (besideIt), 0.9, 1e-6);
    EXPECT_EQ (oddlyNamed.loadFileAsString(), oddText);

    rig.manager->rescanDirectories (nullptr);
    const auto& library = rig.library();
    // Two files now carry the patch name "Bright". One of them keeps the name in the library, so
    // only the other counts as a duplicate.
    ASSERT_EQ (library.getDuplicateFiles().size(), 1);
    const auto report = buildScanReport (library.getDuplicateFiles(), library.getInvalidFiles(), {},
                                         findFilesThatKeptTheNames (library));
    ASSERT_EQ (report.size(), 1);
    // The single entry names both files because the report is also given the ones that kept their
    // names. The duplicate list alone would show just one side of the conflict.
    EXPECT_EQ (report[0].files.size(), 2);
    EXPECT_TRUE (report[0].files.contains (besideIt));
    EXPECT_TRUE (report[0].files.contains (oddlyNamed));
}

TEST_F (PatchSaveFlowsTest, AnAlertAnsweredAfterTheFlowsAreGoneCallsNobody)
{
    load ("Bass One");
    const auto before = filesOnDisk();
    flows->quickSave();
    runMessageLoop();
    // The question belongs to the rig's alerts and not to the flows, so it stays open. Its OK must
    // then do nothing, since the object that asked no longer exists.
    flows.reset();
    ASSERT_TRUE (rig.answer (0));
    EXPECT_EQ (filesOnDisk(), before);
}

// --- save to a folder --------------------------------------------------------------------------------

TEST_F (PatchSaveFlowsTest, SaveWritesTheFormsMetadataAndTheSoundThenRebuildsFromTheStateBeforeTheSave)
{
    form.setProperty (PatchIds::name, "Glass Pad", nullptr);
    form.setProperty (PatchIds::author, "Kim", nullptr);
    form.setProperty (PatchIds::notes, "airy", nullptr);
    form.setProperty (PatchIds::collection, "User", nullptr);
    form.setProperty (PatchIds::category, "Pads", nullptr);
    form.setProperty ("types0", "Pad", nullptr);
    form.setProperty ("types1", "Wide", nullptr);
    form.setProperty ("timbres0", "Soft", nullptr);
    form.setProperty (BrowserIds::macroLabel1, "Air", nullptr);
    setLevel (0.8f);
    // Stored before the save, so it has to appear in the state that the lists are rebuilt from.
    rig.guiProperties->setProperty (BrowserIds::collectionListState, juce::Array<juce::var> ({2}), nullptr);
    // Changes the live state in the middle of the save. A copy made at the start does not hold
    // this property; one made afterwards, or the live state itself, would.
    duringSave = [this] { rig.guiProperties->setProperty ("changedDuringSave", true, nullptr); };

    ASSERT_TRUE (flows->saveToFile (rig.user));

    const auto file = rig.user.getChildFile ("Glass Pad.xml");
    const auto patch = readPatchFile (file);
    ASSERT_TRUE (hasPatchStructure (patch));
    const auto metadata = patch.getChildWithName (PatchIds::metadata);
    EXPECT_EQ (metadata[PatchIds::name].toString(), "Glass Pad");
    EXPECT_EQ (metadata[PatchIds::author].toString(), "Kim");
    EXPECT_EQ (metadata[PatchIds::notes].toString(), "airy");
    EXPECT_EQ (metadata[PatchIds::collection].toString(), "User");
    EXPECT_EQ (metadata[PatchIds::category].toString(), "Pads");
    // The form keeps its tags in numbered properties, types0 and types1, while the file holds them
    // as one text. Each tag is followed by a comma, the last one too.
    EXPECT_EQ (metadata[PatchIds::types].toString(), "Pad,Wide,");
    EXPECT_EQ (metadata[PatchIds::timbres].toString(), "Soft,");
    EXPECT_EQ (metadata[BrowserIds::macroLabel1].toString(), "Air");
    EXPECT_NEAR (savedLevel (file), 0.8, 1e-6);

    EXPECT_EQ (rig.manager->getCurrentPatchName(), "Glass Pad");
    EXPECT_EQ (rig.library().findRecord ("Glass Pad")[PatchIds::path].toString(), file.getFullPathName());
    EXPECT_EQ (calls, texts ({"onPatchSaved", "rebuildLists"}));
    ASSERT_EQ (rebuiltFrom.size(), 1u);
    // Comparing two ValueTrees asks whether they share the same node, not whether their contents
    // are equal. A copy is therefore unequal to its source even when each property matches, as the
    // next check needs.
    EXPECT_NE (rebuiltFrom[0], *rig.guiProperties) << "a copy, not the live state";
    EXPECT_EQ (rebuiltFrom[0][BrowserIds::collectionListState],
               rig.guiProperties->getProperty (BrowserIds::collectionListState));
    EXPECT_FALSE (rebuiltFrom[0].hasProperty ("changedDuringSave"));
    EXPECT_EQ (rig.openAlert(), nullptr);
}

TEST_F (PatchSaveFlowsTest, ANameThatWouldLeaveTheFolderIsRefusedWithAWarningAndWritesNothing)
{
    const auto before = filesOnDisk();
    // "../Escaped" climbs out of the folder, "Sub/Patch" goes below it, and an absolute path makes
    // juce::File ignore the folder altogether. The last two would give a hidden file and a file
    // with no name before its extension.
    for (const auto* name : {"../Escaped", "Sub/Patch", "/tmp/Absolute", ".hidden", ""})
    {
        SCOPED_TRACE (name);
        form.setProperty (PatchIds::name, name, nullptr);
        EXPECT_FALSE (flows->saveToFile (rig.user));
        runMessageLoop();
        auto* alert = rig.openAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getTitle(), "WARNING");
        EXPECT_TRUE (alert->getMessage().startsWith ("The patch was not saved.\n"));
        // Answered within the loop, so that the alert found for the next name is its own and not
        // the one left over from this name.
        ASSERT_TRUE (rig.answer (0));
    }
    EXPECT_EQ (filesOnDisk(), before);
    // The snapshot does not look into the root itself, which is where "../Escaped" would have put
    // its file.
    EXPECT_FALSE (rig.folders.root.getChildFile ("Escaped.xml").exists());
    EXPECT_TRUE (rebuiltFrom.empty());

    // The save-as dialogue does not start on such a name either.
    form.setProperty (PatchIds::name, "../Escaped", nullptr);
    flows->saveAs();
    ASSERT_EQ (choosers.dialogues.size(), 1u);
    // The dialogue still opens, but on the bare save folder. With a usable name it starts on that
    // name inside the folder.
    EXPECT_EQ (choosers.dialogues.back()->request.startFolder, rig.user);
}

TEST_F (PatchSaveFlowsTest, AFailedWriteWarnsAndLeavesTheOldFileWhole)
{
    load ("Bass One");
    askBeforeOverwriting (false);
    const auto file = rig.factory.getChildFile ("Bass One.xml");
    const auto before = filesOnDisk();
    setLevel (0.9f);

    {
        // The disk takes the first bytes of the new file only; the limit ends with the write.
        vorda::test::FileSizeLimit limit (64);
        ASSERT_TRUE (limit.isActive());
        // Released from the onPatchSaved hook, so that what the flow writes after that point is no
        // longer held to 64 bytes.
        duringSave = [&limit] { limit.release(); };
        flows->quickSave();
    }
    runMessageLoop();

    EXPECT_EQ (filesOnDisk(), before) << "the old file whole, no temporary file left behind";
    // The failed save leaves the patch attached to its file, so another quick save can try the
    // same file again.
    EXPECT_EQ (rig.manager->getCurrentPatchFile(), file.getFullPathName());
    auto& alert = shownAlert();
    EXPECT_EQ (alert.getTitle(), "WARNING");
    EXPECT_TRUE (alert.getMessage().startsWith ("The patch was not saved.\n"));
    EXPECT_TRUE (calls.contains ("rebuildLists")) << "the lists are rebuilt all the same";
}

// A save into a profile whose data folder turned read-only: the patch file is written, the library
// file is not. The save says both and why, the library goes on listing the patch (the stale file is
// never loaded over it), and an export of its collection holds it when its file is in a listed
// folder. What it says of the next start is true for where the patch is: the next start sees the
// folders changed when the library file records them, and rescans an older file that records
// none; a patch outside the listed folders is never listed by a rescan, so its folder must join
// them.
struct ReadOnlyDataCase
{
    const char* situation;
    // False takes the folder times out of the stored library file before the save is tried.
    bool libraryFileRecordsFolders;
    // Decides whether the folder of the scan marker can be written. The test expects no marker
    // file with either value.
    bool markerFolderWritable;
    bool outsideListedFolders;
    const char* afterRestart; // "%FOLDER%" stands for the save folder, quoted as messages quote a path
};

class ReadOnlyDataFolder : public PatchSaveFlowsTest, public ::testing::WithParamInterface<ReadOnlyDataCase>
{
};

TEST_P (ReadOnlyDataFolder, ASaveTheLibraryFileCouldNotTakeSaysSoAndThePatchStaysListedAndExported)
{
    const auto& situation = GetParam();
    form.setProperty (PatchIds::collection, "RoColl", nullptr);
    form.setProperty (PatchIds::name, "First", nullptr);
    // Saved while everything can still be written, so the library file holds "First" and can later
    // be recognised as the old one.
    ASSERT_TRUE (flows->saveToFile (rig.user));
    ASSERT_EQ (rig.openAlert(), nullptr);

    auto& library = rig.library();
    if (!situation.libraryFileRecordsFolders)
    {
        // As an earlier version wrote it.
        auto stored = readLibraryFile (rig.libraryFile);
        // Without this property in the stored file there would be nothing to remove, and the case
        // would only repeat the first one.
        ASSERT_TRUE (stored.hasProperty (LibraryIds::folderTimes));
        stored.removeProperty (LibraryIds::folderTimes, nullptr);
        ASSERT_TRUE (saveCompressedTree (stored, rig.libraryFile));
        // Loads the changed file, so that the library in memory starts from the same state as an
        // instance that found it at its start.
        ASSERT_TRUE (library.loadLibrary());
    }

    const auto dataFolder = rig.libraryFile.getParentDirectory();
    const juce::File markerFolder (getDataDirectory());
    const auto saveFolder = situation.outsideListedFolders ? rig.folders.root.getChildFile ("Elsewhere") : rig.user;
    ASSERT_TRUE (markerFolder.createDirectory().wasOk());
    ASSERT_TRUE (saveFolder.createDirectory().wasOk());
    // The save below runs as another user, who has to be able to enter the root to reach the
    // folders inside it.
    ASSERT_TRUE (vorda::test::setFolderPermissions (rig.folders.root, 0755));
    ASSERT_TRUE (vorda::test::setFolderPermissions (saveFolder, 0777));
    // 0555 allows listing and entering the folder but not creating or replacing a file in it, so
    // the library file stays readable and cannot be renewed.
    ASSERT_TRUE (vorda::test::setFolderPermissions (dataFolder, 0555));
    ASSERT_TRUE (vorda::test::setFolderPermissions (markerFolder, situation.markerFolderWritable ? 0777 : 0555));

    form.setProperty (PatchIds::name, "Second", nullptr);
    {
        // Permission bits do not hold back root, which the tests run as, so the save has to run as
        // an unprivileged user. The block limits that to the save itself.
        vorda::test::UnprivilegedUser user;
        ASSERT_TRUE (user.isActive());
        EXPECT_TRUE (flows->saveToFile (saveFolder)) << "the patch file was written";
    }
    runMessageLoop();
    // Put back before the checks below, because a failed ASSERT or a missing alert would leave the
    // test at once.
    vorda::test::setFolderPermissions (dataFolder, 0755);

    const auto second = saveFolder.getChildFile ("Second.xml");
    EXPECT_TRUE (second.existsAsFile());
    auto& alert = shownAlert();
    EXPECT_EQ (alert.getTitle(), "WARNING");
    EXPECT_EQ (alert.getMessage(),
               "The patch was written to " + MessageNames::quotedPath (second) + ", but the library file " +
                   MessageNames::quotedPath (rig.libraryFile) +
                   " could not be written: this program may not write in its folder. The browser lists the patch "
                   "until the program closes; the library file does not.\n" +
                   juce::String (situation.afterRestart).replace ("%FOLDER%", MessageNames::quotedPath (saveFolder)));
    EXPECT_FALSE (getScanMarkerFile().existsAsFile()) << "the next start rescans by itself";

    // The records in memory and the file now differ: memory holds both patches, the file only
    // "First". The checks that follow read each side separately.
    EXPECT_TRUE (library.isLibraryFileBehind());
    EXPECT_TRUE (library.findRecord ("First").isValid());
    EXPECT_TRUE (library.findRecord ("Second").isValid());
    const auto stored = readLibraryFile (rig.libraryFile);
    EXPECT_TRUE (stored.getChildWithProperty (PatchIds::name, "First").isValid());
    EXPECT_FALSE (stored.getChildWithProperty (PatchIds::name, "Second").isValid()) << "the file is stale";

    const auto exported = rig.folders.root.getChildFile ("Desktop/RoColl.tvrdCol");
    const auto outcome = writeCollectionFile (gatherCollectionExport (library, "RoColl"), exported);
    ASSERT_TRUE (outcome.written);
    // Both patches belong to the collection, but the export takes only those in listed folders.
    // "Second" saved into "Elsewhere" therefore leaves 1, and saved into the user folder it makes
    // 2.
    EXPECT_EQ (outcome.exported, situation.outsideListedFolders ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P (
    PatchSaveFlows, ReadOnlyDataFolder,
    ::testing::Values (
        ReadOnlyDataCase{"next start sees the folders changed", true, false, false,
                         "At the next start the library rescans the patch folders that changed since its file was "
                         "written, so it shows the patch from then on."},
        ReadOnlyDataCase{"an older library file", false, true, false,
                         "At the next start the library rescans the patch folders that changed since its file was "
                         "written, so it shows the patch from then on."},
        ReadOnlyDataCase{"an older library file and no marker folder either", false, false, false,
                         "At the next start the library rescans the patch folders that changed since its file was "
                         "written, so it shows the patch from then on."},
        ReadOnlyDataCase{"a patch outside the listed folders", true, true, true,
                         "A rescan lists only the patches in the library's folders, and %FOLDER% is not one of "
                         "them: once the data folder can be written again, add it to them in the directory menu, so "
                         "that the library shows the patch after a restart."}),
    [] (const auto& testInfo) { return vorda::test::caseNameOf (testInfo.param.situation); });

// --- save as -----------------------------------------------------------------------------------------

TEST_F (PatchSaveFlowsTest, SaveAsIntoAnUnlistedFolderSavesReturnsToTheLibraryAndOffersToAddIt)
{
    const auto elsewhere = rig.folders.root.getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    form.setProperty (PatchIds::name, "Warm Pad", nullptr);
    setLevel (0.4f);

    flows->saveAs();
    ASSERT_EQ (choosers.dialogues.size(), 1u);
    const auto& request = choosers.dialogues.back()->request;
    EXPECT_EQ (request.title, "Save Patch");
    // The dialogue starts on the form's name inside the save folder, without an extension.
    EXPECT_EQ (request.startFolder, rig.user.getChildFile ("Warm Pad"));
    EXPECT_EQ (request.patterns, "*.xml");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                  juce::FileBrowserComponent::warnAboutOverwriting);

    // The name chosen in the dialogue wins over the form's: "Warm Pad" was suggested, and both the
    // file and the form end up as "Glass Pad".
    ASSERT_TRUE (choosers.answer (elsewhere.getChildFile ("Glass Pad.xml")));
    runMessageLoop();

    EXPECT_NEAR (savedLevel (elsewhere.getChildFile ("Glass Pad.xml")), 0.4, 1e-6);
    EXPECT_EQ (form[PatchIds::name].toString(), "Glass Pad");
    EXPECT_EQ (saveLocation, elsewhere);
    // The order matters here: the new location is set before the save, and the library view comes
    // back only after the lists have been rebuilt.
    EXPECT_EQ (calls, texts ({"setSaveLocation " + elsewhere.getFullPathName(), "onPatchSaved", "rebuildLists",
                              "showLibraryView"}));
    auto& question = shownAlert();
    EXPECT_EQ (question.getTitle(), "WARNING");
    EXPECT_EQ (question.getMessage(), addFolderQuestion);
    EXPECT_EQ (buttonsOf (question), texts ({"Yes", "No"}));

    calls.clear();
    ASSERT_TRUE (rig.answer (0));
    // The folder joins the list before the rescan starts, since a rescan begun earlier would not
    // cover it.
    EXPECT_EQ (calls, texts ({"addScannedFolder " + elsewhere.getFullPathName(), "startRescan", "showLibraryView"}));

    // "No" leaves the folder list alone.
    flows->saveAs();
    ASSERT_TRUE (choosers.answer (elsewhere.getChildFile ("Second Pad.xml")));
    runMessageLoop();
    // Cleared after the save and before the answer, so what is left in the list comes from the
    // answer alone.
    calls.clear();
    ASSERT_TRUE (rig.answer (1));
    EXPECT_TRUE (calls.isEmpty());
    EXPECT_TRUE (elsewhere.getChildFile ("Second Pad.xml").existsAsFile());

    // "Yes" with a list that takes no more folders: the reason is shown and nothing is rescanned.
    addingFolders = juce::Result::fail ("No more folders.");
    flows->saveAs();
    ASSERT_TRUE (choosers.answer (elsewhere.getChildFile ("Third Pad.xml")));
    runMessageLoop();
    calls.clear();
    ASSERT_TRUE (rig.answer (0));
    EXPECT_EQ (calls, texts ({"addScannedFolder " + elsewhere.getFullPathName()}));
    EXPECT_EQ (shownAlert().getMessage(), "No more folders.");
    EXPECT_EQ (buttonsOf (shownAlert()), texts ({"OK"}));
}

// A name as typed in the dialogue, and the patch name it must lead to. The file is expected under
// the second one with ".xml" added.
struct TypedNameCase
{
    const char* typed;
    const char* patchName;
};

class SaveAsTypedName : public PatchSaveFlowsTest, public ::testing::WithParamInterface<TypedNameCase>
{
};

TEST_P (SaveAsTypedName, WritesTheBaseNameWithXmlAndNamesThePatchWithoutExtension)
{
    const auto& typed = GetParam();
    flows->saveAs();
    ASSERT_TRUE (choosers.answer (rig.user.getChildFile (typed.typed)));
    runMessageLoop();

    const auto written = rig.user.getChildFile (juce::String (typed.patchName) + ".xml");
    EXPECT_EQ (readPatchFile (written).getChildWithName (PatchIds::metadata)[PatchIds::name].toString(),
               typed.patchName);
    EXPECT_EQ (form[PatchIds::name].toString(), typed.patchName);
    // Counting the files catches a second one under the typed name, such as "Warm Pad.syx" beside
    // "Warm Pad.xml".
    EXPECT_EQ (rig.user.getNumberOfChildFiles (juce::File::findFiles), 1) << "nothing under the typed name";
    EXPECT_EQ (rig.openAlert(), nullptr) << "the user folder is listed: no question";
    EXPECT_TRUE (calls.contains ("showLibraryView"));
    // The file was chosen in the folder that is already the save location, so there is no new
    // location to store.
    EXPECT_FALSE (calls.joinIntoString (",").contains ("setSaveLocation"));
}

// Only the last extension is dropped: "Warm.Pad.v2.txt" loses ".txt" and keeps ".v2" as part of
// the name. A name without an extension is taken whole.
INSTANTIATE_TEST_SUITE_P (PatchSaveFlows, SaveAsTypedName,
                          ::testing::Values (TypedNameCase{"Warm Pad.syx", "Warm Pad"},
                                             TypedNameCase{"Warm Pad", "Warm Pad"},
                                             TypedNameCase{"Warm Pad.xml", "Warm Pad"},
                                             TypedNameCase{"Warm.Pad.v2.txt", "Warm.Pad.v2"}));

TEST_F (PatchSaveFlowsTest, ACancelledDialogueAnEmptyNameOrAMissingLocationWriteNothing)
{
    const auto before = filesOnDisk();
    form.setProperty (PatchIds::name, "Keep Me", nullptr);

    flows->saveAs();
    // An empty juce::File is what a cancelled dialogue gives back, so the form's name must survive
    // it.
    ASSERT_TRUE (choosers.answer (juce::File()));
    EXPECT_EQ (form[PatchIds::name].toString(), "Keep Me");

    flows->saveAs();
    // Without its extension this name is empty. Unlike an empty name in the form, it ends the
    // save-as without a warning.
    ASSERT_TRUE (choosers.answer (rig.user.getChildFile (".xml")));
    runMessageLoop();
    EXPECT_EQ (rig.openAlert(), nullptr);

    saveLocation = rig.folders.root.getChildFile ("Missing");
    flows->saveAs();
    runMessageLoop();
    // The two dialogues are those of the attempts above. The location is checked before a third
    // one would open.
    EXPECT_EQ (choosers.dialogues.size(), 2u) << "no dialogue for a missing location";
    auto& alert = shownAlert();
    EXPECT_EQ (alert.getTitle(), "WARNING");
    EXPECT_EQ (alert.getMessage(), "Invalid save location!");

    EXPECT_EQ (filesOnDisk(), before);
    // None of the three attempts got as far as a hook that records its call, neither for the
    // location nor for the save or the view.
    EXPECT_TRUE (calls.isEmpty());
}

// --- import summary ----------------------------------------------------------------------------------

struct SummaryCase
{
    int imported, invalid, duplicates;
    const char* title;
    const char* message;
};

class ImportSummary : public PatchSaveFlowsTest, public ::testing::WithParamInterface<SummaryCase>
{
};

TEST_P (ImportSummary, ShowsTheCountsAndOkStartsARescan)
{
    const auto& summary = GetParam();
    flows->showImportSummary (summary.imported, summary.invalid, summary.duplicates);
    runMessageLoop();

    auto& alert = shownAlert();
    EXPECT_EQ (alert.getTitle(), summary.title);
    EXPECT_EQ (alert.getMessage(), summary.message);
    EXPECT_EQ (buttonsOf (alert), texts ({"OK"}));
    // The summary alone starts nothing; the rescan waits for the OK.
    EXPECT_TRUE (calls.isEmpty());
    ASSERT_TRUE (rig.answer (0));
    EXPECT_EQ (calls, texts ({"startRescan"}));
}

// The title depends on whether anything was imported, so 3 imported with 4 duplicates is still a
// success. The invalid and duplicate lines come as a pair: one count above zero brings both, hence
// "0 invalid patches found." in that row. A count of 1 is written in the singular, 0 in the
// plural.
INSTANTIATE_TEST_SUITE_P (
    PatchSaveFlows, ImportSummary,
    ::testing::Values (SummaryCase{0, 2, 1, "WARNING",
                                   "No valid patches found.\n2 invalid patches found.\n1 duplicate patch found.\n"
                                   "Invalid and Duplicate patches have not been imported."},
                       SummaryCase{5, 0, 0, "SUCCESS", "Imported 5 patches.\n"},
                       SummaryCase{3, 0, 4, "SUCCESS",
                                   "Imported 3 patches.\n0 invalid patches found.\n4 duplicate patches found.\n"
                                   "Invalid and Duplicate patches have not been imported."},
                       SummaryCase{0, 0, 0, "WARNING", "No valid patches found.\n"}));

TEST_F (PatchSaveFlowsTest, AnImportWithPatchesItCouldNotWriteSaysSo)
{
    CollectionImport outcome;
    outcome.imported = 2;
    // One failed write is enough for the WARNING title, although two patches were imported.
    outcome.failed = 1;
    // Each failure pairs a patch name with its reason, and the message quotes the name before the
    // reason.
    outcome.failures.add ({"Solo", "The patch could not be written to \"/full/Solo.xml\"."});
    flows->showImportSummary (outcome);
    runMessageLoop();
    auto& alert = shownAlert();
    EXPECT_EQ (alert.getTitle(), "WARNING");
    EXPECT_EQ (alert.getMessage(), "Imported 2 patches.\n1 patch was not imported:\n\"Solo\": The patch could not "
                                   "be written to \"/full/Solo.xml\".");
}

// An import whose patches were written but that the library file could not take (its folder on a
// file system turned read-only) lists them at once and says so; its OK starts no rescan, which
// would only fail to write the library file again and say so a second time.
TEST_F (PatchSaveFlowsTest, AnImportTheLibraryFileCouldNotTakeIsListedAndItsOkStartsNoRescan)
{
    const auto written =
        vorda::test::writeTextFile (rig.user.getChildFile ("Brought In.xml"),
                                    vorda::test::patchText (vorda::test::standardMetadata ("Brought In", "Brought")));
    CollectionImport outcome;
    outcome.imported = 1;
    outcome.written.add (written);
    // The record is made from the file that was just written, so the library can list the patch
    // from the outcome itself without scanning the folder.
    outcome.records.add (createLibraryRecord (readPatchFile (written), written.getFullPathName()));

    vorda::test::SmallFileSystem dataFolder (rig.libraryFile.getParentDirectory(), 1024, true);
    ASSERT_TRUE (dataFolder.isMounted()) << "a tmpfs stands for the read-only data folder: the tests run as root";
    // A read-only file system refuses writes even from root, which permission bits would not do.
    ASSERT_TRUE (dataFolder.makeReadOnly());
    flows->showImportSummary (outcome);
    runMessageLoop();

    EXPECT_TRUE (rig.library().findRecord ("Brought In").isValid());
    auto& alert = shownAlert();
    EXPECT_EQ (alert.getTitle(), "WARNING");
    EXPECT_TRUE (alert.getMessage().contains ("could not be written: its file system is read-only"))
        << alert.getMessage();
    // The lists are rebuilt as soon as the summary is shown, before anyone answers it. The same
    // single entry after the OK proves that the answer added nothing.
    EXPECT_EQ (calls, texts ({"rebuildLists"}));
    ASSERT_TRUE (rig.answer (0));
    EXPECT_EQ (calls, texts ({"rebuildLists"})) << "no rescan";
}
} // namespace
