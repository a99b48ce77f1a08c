// The standalone program's settings file is looked at before the framework reads it: a pipe in its
// place (which the framework would wait on for ever), a folder (which would take no save), a file
// far too large, one that does not parse or is nested tens of thousands deep (which would end the
// framework's parser on the stack), or that holds such XML in a value, is set aside as
// "Vorda.settings.bad", and the program starts with its defaults instead of losing the user's file
// to the next save; so is one of far more values than the program writes (the framework's work on
// them grows with the square of their number). One that cannot be set aside is never read: the run
// keeps its own settings. A run whose settings cannot be written says so.
#include "program/SettingsFileCheck.h"
#include "patches/FolderScheme.h"
#include "program/AudioMidiSettingsWindow.h"
#include "program/PluginStandalone.h"
#include "program/StandalonePluginHolder.h"
#include "support/FileSizeLimit.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using tavrin::SettingsFileVerdict;

juce::String deep (int levels)
{
    return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
}

bool isPipe (const juce::File& file)
{
    struct stat status = {};
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISFIFO (status.st_mode);
}

// Lines the program writes to its log meanwhile.
struct CapturedLog : juce::Logger
{
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

class StandaloneSettingsFile : public ::testing::Test
{
protected:
    const juce::PropertiesFile::Options options = tavrin::PluginStandalone::settingsOptions();
    const juce::File file = options.getDefaultFile();
    const juce::File aside = file.getSiblingFile ("Vorda.settings.bad");

    void write (const juce::String& text)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
    }
};

TEST_F (StandaloneSettingsFile, TheProgramsOwnFileIsUsedAsItIs)
{
    EXPECT_EQ (tavrin::checkSettingsFile (file), SettingsFileVerdict::missing);
    {
        juce::PropertiesFile settings (options);
        settings.setValue ("filterState", juce::MemoryBlock ("VC2!", 4).toBase64Encoding());
        settings.setValue ("audioSetup", juce::parseXML ("<DEVICESETUP deviceType=\"JACK\"/>").get());
        settings.setValue ("windowX", 12);
    }
    ASSERT_TRUE (file.existsAsFile());

    EXPECT_EQ (tavrin::checkSettingsFile (file), SettingsFileVerdict::usable);
    EXPECT_EQ (tavrin::setAsideUnusableSettingsFile (file), juce::File());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (aside.exists());
}

TEST_F (StandaloneSettingsFile, AFileTheProgramCannotUseIsSetAsideAndTheDefaultsStand)
{
    struct Case
    {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a pipe",
         [this]
         {
             ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
             ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
         }},
        {"460 MB",
         [this]
         {
             write ("<?xml version=\"1.0\"?>\n<PROPERTIES/>\n");
             ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 460LL * 1024 * 1024), 0);
         }},
        {"a folder", [this] { ASSERT_TRUE (file.createDirectory().wasOk()); }},
        {"garbage", [this] { write ("\x01\x02 not a settings file <"); }},
        {"empty", [this] { write (""); }},
        {"another document", [this] { write ("<ShoppingList><Item name=\"tea\"/></ShoppingList>"); }},
        {"nested 50,000 deep",
         [this] { write ("<PROPERTIES><VALUE name=\"x\">" + deep (50000) + "</VALUE></PROPERTIES>"); }},
        {"a value holding XML nested 50,000 deep",
         [this]
         {
             write ("<PROPERTIES><VALUE name=\"audioSetup\" val=\"" +
                    juce::String::repeatedString ("&lt;a&gt;", 50000) +
                    juce::String::repeatedString ("&lt;/a&gt;", 50000) + "\"/></PROPERTIES>");
         }},
    };

    for (const auto& c : cases)
    {
        c.make();
        const auto sizeBefore = file.getSize();

        {
            // Opened, a pipe would hold the check until a writer came.
            vorda::test::WaitWatchdog opened (std::string ("the settings check to pass ") + c.what + " by",
                                              [paths = std::vector<std::string>{file.getFullPathName().toStdString(),
                                                                                aside.getFullPathName().toStdString()}]
                                              {
                                                  for (const auto& path : paths)
                                                      vorda::test::releasePipeOpeners (path);
                                              });
            EXPECT_EQ (tavrin::checkSettingsFile (file), SettingsFileVerdict::unusable) << c.what;
            EXPECT_EQ (tavrin::setAsideUnusableSettingsFile (file), aside) << c.what;
            EXPECT_FALSE (opened.hasExpired()) << c.what << ": waited on the file";
        }
        EXPECT_FALSE (file.exists()) << c.what;
        EXPECT_TRUE (aside.exists()) << c.what;
        if (!isPipe (aside))
        {
            EXPECT_EQ (aside.getSize(), sizeBefore) << c.what << ": kept as it was";
        }

        // The framework's settings then start empty and are written anew, beside the kept file.
        {
            juce::PropertiesFile settings (options);
            EXPECT_TRUE (settings.getAllProperties().size() == 0) << c.what;
            settings.setValue ("windowX", 12);
        }
        EXPECT_EQ (tavrin::checkSettingsFile (file), SettingsFileVerdict::usable) << c.what;
        EXPECT_TRUE (aside.exists()) << c.what;

        ASSERT_TRUE (aside.deleteFile());
        ASSERT_TRUE (file.deleteFile());
    }
}

// The framework looks up every value it reads among those before it, and appends every element of
// a device setup it writes by walking those before it: a settings file of far more values or
// elements than the program writes is set aside unread, so the framework never searches more than
// mostSettingsElements of them.
TEST_F (StandaloneSettingsFile, AFileOfFarMoreValuesThanTheProgramWritesIsSetAsideUnread)
{
    const auto valuesFile = [] (int count, const juce::String& value = "1")
    {
        juce::MemoryOutputStream text;
        text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
        for (int i = 0; i < count; ++i)
            text << "  <VALUE name=\"v" << i << "\" val=\"" << value << "\"/>\n";
        text << "</PROPERTIES>\n";
        return text.toString();
    };
    const auto setupFile = [] (int midiInputs, bool asText)
    {
        juce::MemoryOutputStream text;
        text << (asText ? "<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP&gt;"
                        : "<PROPERTIES><VALUE name=\"audioSetup\"><DEVICESETUP>");
        for (int i = 0; i < midiInputs; ++i)
            text << (asText ? "&lt;MIDIINPUT name=&quot;m" : "<MIDIINPUT name=\"m") << i
                 << (asText ? "&quot;/&gt;" : "\"/>");
        text << (asText ? "&lt;/DEVICESETUP&gt;\"/></PROPERTIES>" : "</DEVICESETUP></VALUE></PROPERTIES>");
        return text.toString();
    };
    struct Case
    {
        const char* what;
        juce::String text;
        SettingsFileVerdict verdict;
    };
    // The document element counts as one, a value as one, a device setup as one.
    const Case cases[] = {
        {"values up to the bound", valuesFile (tavrin::mostSettingsElements - 1), SettingsFileVerdict::usable},
        {"one value more", valuesFile (tavrin::mostSettingsElements), SettingsFileVerdict::unusable},
        {"120,000 small values", valuesFile (120000), SettingsFileVerdict::unusable},
        {"a device setup of MIDI inputs up to the bound", setupFile (tavrin::mostSettingsElements - 3, false),
         SettingsFileVerdict::usable},
        {"a device setup of one MIDI input more", setupFile (tavrin::mostSettingsElements - 2, false),
         SettingsFileVerdict::unusable},
        {"a device setup of a thousand MIDI inputs kept as text", setupFile (tavrin::mostSettingsElements, true),
         SettingsFileVerdict::unusable},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        write (c.text);
        const auto size = file.getSize();
        ASSERT_LE (size, largestDataFileBytes);
        // Asserted: the framework would spend a minute on the file were it taken.
        ASSERT_EQ (tavrin::checkSettingsFile (file), c.verdict);

        const auto valuesInFile = tavrin::StandaloneSettings (options).getSettings()->getAllProperties().size();
        if (c.verdict == SettingsFileVerdict::usable)
        {
            EXPECT_GE (valuesInFile, 1);
            EXPECT_LE (valuesInFile, tavrin::mostSettingsElements);
            EXPECT_FALSE (aside.exists());
        }
        else
        {
            EXPECT_EQ (valuesInFile, 0) << "the framework read nothing of it";
            EXPECT_EQ (aside.getSize(), size) << "kept as it was";
            ASSERT_TRUE (aside.deleteFile());
        }
        ASSERT_TRUE (file.deleteFile());
    }
}

// A run whose settings cannot be written says so, naming the file: at the start when the settings
// folder refuses writes (made to refuse here: root, who runs the tests, may write anywhere), and
// at the end when the save fails (here on a file size limit of nothing, which binds root too).
// The file is read all the same, and stays as it was.
TEST_F (StandaloneSettingsFile, ARunWhoseSettingsCannotBeSavedSaysSoAndLeavesTheFile)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::String stored =
        "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"windowX\" val=\"321\"/>\n</PROPERTIES>\n";

    struct Case
    {
        const char* what;
        bool folderTakesWrites;
        bool diskTakesWrites;
    };
    const Case cases[] = {
        {"a folder that refuses writes", false, false},
        {"a save that fails at the end", true, false},
        {"a folder that takes the save", true, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const bool kept = c.folderTakesWrites && c.diskTakesWrites;
        write (stored);
        juce::MemoryBlock before;
        ASSERT_TRUE (file.loadFileAsData (before));
        CapturedLog log;
        tavrin::StandaloneSettings settings (options, {}, [&] (const juce::File&) { return c.folderTakesWrites; });

        EXPECT_EQ (settings.getSettings()->getIntValue ("windowX"), 321) << "the file is read";
        if (!c.folderTakesWrites)
        {
            EXPECT_TRUE (settings.getProblem().contains (file.getFullPathName())) << settings.getProblem();
            ASSERT_EQ (log.lines.size(), 1);
            EXPECT_TRUE (log.lines[0].contains (file.getFullPathName())) << log.lines[0];
        }
        EXPECT_EQ (log.lines.isEmpty(), c.folderTakesWrites);
        {
            tavrin::StandalonePluginHolder holder (settings.getSettings(), false);
            EXPECT_EQ (holder.getSettingsProblem(), settings.getProblem());
            // Said where the settings say what went wrong with the device.
            tavrin::gui::AudioMidiSettingsWindow section (
                holder, holder.deviceManager, holder.getMaximumInputChannels(), holder.getMaximumOutputChannels());
            EXPECT_EQ (section.getSelector().getDeviceProblemLabel().getText().contains (file.getFullPathName()),
                       !c.folderTakesWrites);
        }
        settings.getSettings()->setValue ("windowX", 12);

        const int linesBefore = log.lines.size();
        {
            std::optional<vorda::test::FileSizeLimit> diskFull;
            if (!c.diskTakesWrites)
            {
                ASSERT_TRUE (diskFull.emplace (0).isActive());
            }
            EXPECT_EQ (settings.saveIfNeeded(), kept);
        }
        if (!kept)
        {
            ASSERT_EQ (log.lines.size(), linesBefore + 1);
            EXPECT_TRUE (log.lines[linesBefore].contains (file.getFullPathName())) << log.lines[linesBefore];
            juce::MemoryBlock after;
            ASSERT_TRUE (file.loadFileAsData (after));
            EXPECT_EQ (after, before) << "left as it was";
        }
        else
        {
            EXPECT_EQ (log.lines.size(), linesBefore);
            EXPECT_TRUE (file.loadFileAsString().contains ("val=\"12\""));
        }
    }
}

// A settings folder the user may not write to (root, who runs the tests, may write anywhere: the
// move is made to fail instead): the unusable file stays where it is, unread and unchanged, and the
// holder starts with the defaults, keeps this run's settings and says they will not be kept.
TEST_F (StandaloneSettingsFile, AFileThatCannotBeSetAsideIsNeverRead)
{
    juce::ScopedJuceInitialiser_GUI framework;

    // The stored sound of a run with its detune at 0.6.
    juce::String storedSound;
    {
        juce::PropertiesFile earlier (options);
        {
            tavrin::StandalonePluginHolder holder (&earlier, false);
            auto* detune = holder.processor->getParameterState().getParameter ("GlobalDetune");
            detune->setValueNotifyingHost (detune->convertTo0to1 (0.6f));
            holder.savePluginState();
        }
        storedSound = earlier.getValue ("filterState");
        ASSERT_TRUE (storedSound.isNotEmpty());
    }
    ASSERT_TRUE (file.deleteFile());

    const auto settingsWith = [&] (const juce::String& padding, const juce::String& setup)
    {
        return "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"windowX\" val=\"321\"/>\n  <VALUE "
               "name=\"filterState\" val=\"" +
               storedSound + "\"/>\n  <VALUE name=\"audioSetup\" val=\"" + setup + "\"/>\n" + padding +
               "</PROPERTIES>\n";
    };
    struct Case
    {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"over 4 MB", [&] { write (settingsWith (juce::String::repeatedString (" ", 5 * 1024 * 1024), {})); }},
        {"a value holding XML nested 50,000 deep",
         [&]
         {
             write (settingsWith ({}, juce::String::repeatedString ("&lt;a&gt;", 50000) +
                                          juce::String::repeatedString ("&lt;/a&gt;", 50000)));
         }},
        {"a folder", [&] { ASSERT_TRUE (file.createDirectory().wasOk()); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.make();
        const auto sizeBefore = file.getSize();
        const auto modifiedBefore = file.getLastModificationTime();

        int moves = 0;
        CapturedLog log;
        tavrin::StandaloneSettings settings (options,
                                             [&] (const juce::File&)
                                             {
                                                 ++moves;
                                                 return juce::File();
                                             });

        EXPECT_EQ (moves, 1);
        EXPECT_TRUE (settings.getProblem().isNotEmpty());
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_TRUE (log.lines[0].contains (file.getFullPathName())) << log.lines[0];
        EXPECT_FALSE (settings.getSettings()->containsKey ("windowX")) << "nothing was read from the file";
        {
            tavrin::StandalonePluginHolder holder (settings.getSettings(), false);
            auto* detune = holder.processor->getParameterState().getParameter ("GlobalDetune");
            EXPECT_EQ (detune->getValue(), detune->getDefaultValue()) << "the defaults stand";
            EXPECT_EQ (holder.getSettingsProblem(), settings.getProblem());
            // Said where the settings say what went wrong with the device.
            tavrin::gui::AudioMidiSettingsWindow section (
                holder, holder.deviceManager, holder.getMaximumInputChannels(), holder.getMaximumOutputChannels());
            const auto& label = section.getSelector().getDeviceProblemLabel();
            EXPECT_TRUE (label.isVisible());
            EXPECT_TRUE (label.getText().contains (settings.getProblem())) << label.getText();
            // The path makes it several lines long: each shows, above the MIDI inputs.
            section.setSize (600, 700);
            EXPECT_GE (label.getHeight(), label.getHeightFor (label.getWidth()));
            EXPECT_GT (label.getHeight(), 2 * section.getSelector().getItemHeight());
            EXPECT_LE (label.getBottom(), section.getSelector().getMidiInputsList().getY());
            holder.savePluginState();
        }
        settings.getSettings()->setValue ("windowX", 12);
        settings.saveIfNeeded();

        EXPECT_EQ (file.getSize(), sizeBefore) << "left as it was";
        EXPECT_EQ (file.getLastModificationTime(), modifiedBefore);
        EXPECT_FALSE (aside.exists());
        ASSERT_TRUE (file.isDirectory() ? file.deleteRecursively() : file.deleteFile());
    }

    // A usable file, or none, is the settings file itself, and nothing is said.
    tavrin::StandaloneSettings none (options, [] (const juce::File&) { return juce::File(); });
    EXPECT_EQ (none.getProblem(), "");
    EXPECT_NE (dynamic_cast<juce::PropertiesFile*> (none.getSettings()), nullptr);
}
} // namespace
