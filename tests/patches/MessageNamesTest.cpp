#include "patches/MessageNames.h"

#include <gtest/gtest.h>

namespace
{
const juce::String ellipsis{juce::CharPointer_UTF8 ("\xe2\x80\xa6")};
const juce::String eAcute{juce::CharPointer_UTF8 ("\xc3\xa9")};

// A name from another program is quoted on one line and cut short before whatever follows it.
TEST (MessageNames, ANameIsQuotedOnOneLineAndCutShort)
{
    struct Case
    {
        juce::String name;
        juce::String quoted;
    };
    const Case cases[] = {
        {"Warm Pad", "\"Warm Pad\""},
        {"Two\nLines\r\n", "\"Two Lines  \""},
        {"Tab\tand\x7f"
         "del",
         "\"Tab and del\""},
        {juce::String::fromUTF8 ("Line\xe2\x80\xa8"
                                 "separated"),
         "\"Line separated\""},
        {juce::String::repeatedString ("\n", 40) + "Deep", "\"" + juce::String::repeatedString (" ", 40) + "Deep\""},
        {juce::String::repeatedString ("x", MessageNames::longestName),
         "\"" + juce::String::repeatedString ("x", MessageNames::longestName) + "\""},
        {juce::String::repeatedString ("x", MessageNames::longestName + 1),
         "\"" + juce::String::repeatedString ("x", MessageNames::longestName - 1) + ellipsis + "\""},
        {"a\"" + juce::String::repeatedString ("b", 200),
         "\"a\"" + juce::String::repeatedString ("b", MessageNames::longestName - 3) + ellipsis + "\""},
        // Characters are counted, not the bytes of letters beyond ASCII.
        {juce::String::repeatedString (eAcute, MessageNames::longestName),
         "\"" + juce::String::repeatedString (eAcute, MessageNames::longestName) + "\""},
        {juce::String::repeatedString (eAcute, MessageNames::longestName + 1),
         "\"" + juce::String::repeatedString (eAcute, MessageNames::longestName - 1) + ellipsis + "\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (MessageNames::quoted (c.name), c.quoted);
    }

    // Megabytes of name cost no more than its first characters.
    const auto huge = juce::String::repeatedString ("\n", 4 * 1024 * 1024);
    EXPECT_EQ (MessageNames::quoted (huge).length(), MessageNames::longestName + 2);
}

// A long path keeps where it starts and the file it names.
TEST (MessageNames, ALongPathKeepsItsStartAndItsFile)
{
    EXPECT_EQ (MessageNames::quotedPath (juce::String ("/home/u/Pads\n.xml")), "\"/home/u/Pads .xml\"");

    const auto path = "/home/u/" + juce::String::repeatedString ("folder/", 40) + "Warm Pad.xml";
    const auto quoted = MessageNames::quotedPath (path);
    EXPECT_EQ (quoted.length(), MessageNames::longestPath + 2);
    EXPECT_TRUE (quoted.startsWith ("\"/home/u/folder/")) << quoted;
    EXPECT_TRUE (quoted.endsWith ("/Warm Pad.xml\"")) << quoted;
    EXPECT_TRUE (quoted.contains (ellipsis));
}
} // namespace
