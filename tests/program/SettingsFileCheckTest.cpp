// The standalone program's settings file is looked at before the framework reads it: a pipe in its
// place (which the framework would wait on for ever), a file far too large, one that does not parse
// or is nested tens of thousands deep (which would end the framework's parser on the stack), or
// that holds such XML in a value, is set aside as "Vorda.settings.bad", and the program starts with
// its defaults instead of losing the user's file to the next save.
#include "program/SettingsFileCheck.h"
#include "program/PluginStandalone.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

        EXPECT_EQ (tavrin::checkSettingsFile (file), SettingsFileVerdict::unusable) << c.what;
        EXPECT_EQ (tavrin::setAsideUnusableSettingsFile (file), aside) << c.what;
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
} // namespace
