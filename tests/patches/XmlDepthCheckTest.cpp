// The depth check every XML reader goes through: the instrument's own documents pass and parse as
// before, a document nested deeper than the limit is refused before the framework's parser sees
// it, and whatever the check lets through never parses deeper than the limit.
#include "patches/XmlDepthCheck.h"

#include "engine/ParameterIdTables.h"
#include "patches/LegacyFixtures.h"
#include "patches/PatchTree.h"
#include "patches/QuickSlots.h"
#include "support/AllocationGuard.h"
#include "support/WaitLimits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include <malloc.h>

namespace
{
juce::String nested (int depth, const juce::String& inside = {})
{
    return juce::String::repeatedString ("<a>", depth) + inside + juce::String::repeatedString ("</a>", depth);
}

// How deep the parsed elements go (the root is 1; text is no level). Small documents only: it
// recurses.
int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;
    for (const auto* child : element.getChildIterator())
        if (!child->isTextElement())
            deepest = juce::jmax (deepest, depthOf (*child));
    return deepest + 1;
}

TEST (XmlDepthCheck, TheInstrumentsOwnDocumentsPassAndParseAsTheFrameworkParsesThem)
{
    auto patch = createEmptyPatchTree();
    patch.getChildWithName (PatchIds::metadata).setProperty (PatchIds::notes, "Tom & Jerry <live> \"1\" 'a'", nullptr);
    patch.getChildWithName (PatchIds::parameterData)
        .appendChild (
            juce::ValueTree ("PARAM").setProperty ("id", "DelayMix", nullptr).setProperty ("value", 0.5, nullptr),
            nullptr);
    juce::ValueTree state ("STATE");
    state.appendChild (patch, nullptr);
    juce::XmlElement::TextFormat singleLine;
    singleLine = singleLine.singleLine();

    const juce::String documents[] = {
        createPatchFileText (patch),
        state.createXml()->toString (singleLine),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n"
        "    <DEVICESETUP deviceType=\"JACK\"/>\n  </VALUE>\n  <VALUE name=\"filterState\" val=\"VC2!AbC+/=\"/>\n"
        "</PROPERTIES>\n",
        "<!-- a comment <a><a> --><?instruction <b>?>\n<root a='1' b = \"&lt;&#60;&#x3C;&eacute;\">text &amp; "
        "<![CDATA[<c><c><c>]]><!-- <d> --> <e/> &#233; < f />tail</root> trailing <g>",
        "<root>cut short at a closing tag</",
    };

    for (const auto& text : documents)
    {
        EXPECT_TRUE (isWithinXmlDepth (text)) << text;
        const auto checked = parseXmlWithinDepth (text);
        const auto plain = juce::parseXML (text);
        ASSERT_NE (plain, nullptr) << text;
        ASSERT_NE (checked, nullptr) << text;
        EXPECT_TRUE (checked->isEquivalentTo (plain.get(), false)) << text;
    }
}

TEST (XmlDepthCheck, MarkupInsideCommentsCharacterDataAndValuesIsNoNesting)
{
    const auto deep = nested (1000);
    const juce::String texts[] = {
        "<root><!--" + deep + "--></root>",
        "<root><![CDATA[" + deep + "]]></root>",
        "<root a=\"" + deep.replace ("<", "&lt;") + "\" b='" + juce::String::repeatedString ("<a>", 1000) + "'/>",
        "<?pi " + deep + "?><root/>",
    };
    for (const auto& text : texts)
        EXPECT_TRUE (isWithinXmlDepth (text)) << text.substring (0, 60);
}

TEST (XmlDepthCheck, ADocumentDeeperThanTheLimitIsRefusedAndAnyOtherTextIsNoDocument)
{
    struct Case
    {
        const char* what;
        juce::String text;
        bool passes;
    };
    const Case cases[] = {
        {"exactly as deep as the limit", nested (deepestXmlNesting), true},
        {"one level deeper", nested (deepestXmlNesting + 1), false},
        {"one level deeper in empty elements",
         juce::String::repeatedString ("<a>", deepestXmlNesting) + "<b/>" +
             juce::String::repeatedString ("</a>", deepestXmlNesting),
         false},
        {"50,000 levels", nested (50000), false},
        {"50,000 levels never closed", juce::String::repeatedString ("<a x='1'>", 50000), false},
        {"as many levels as siblings", "<r>" + juce::String::repeatedString ("<a/>", mostXmlChildElements) + "</r>",
         true},
        // Without a document type the parser turns an unknown reference into its name; a name it
        // reads across markup would become elements.
        {"markup inside a reference", "<r>&" + juce::String::repeatedString ("<a>", 100) + ";</r>", false},
        {"a reference without its end", "<r>&amp</r>", false},
        {"a character number swallowing markup", "<r>&#1<a>;</r>", false},
        {"a document type", "<!DOCTYPE r [<!ENTITY e \"<a>\">]><r>&e;</r>", false},
        {"an unquoted attribute", "<r a=1><a><a></a></a></r>", false},
        // A tree made of it keeps one of the two.
        {"an attribute named twice", "<r a='1' b='2' a='3'/>", false},
        {"an attribute named twice deeper down", "<r a='1'><s b='&lt;' b=''/></r>", false},
        {"one name on several elements", "<r a='1'><s a='&lt;'/><s a='2' b='3'/></r>", true},
        {"an unterminated comment", "<r><!-- ", false},
        // The framework's parser reads the text after such an instruction again and again.
        {"an instruction before text", "<r><?p?>text</r>", false},
        {"an instruction before markup", "<r><?p?><a/>text</r>", true},
        {"elements left open", "<r><a>", false},
        {"plain text", "VC2!QUJD+/=", true},
        {"nothing", "", true},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (isWithinXmlDepth (c.text), c.passes) << c.what;
        if (!c.passes)
            EXPECT_EQ (parseXmlWithinDepth (c.text), nullptr) << c.what;
    }
}

// A quick look at a document's kind reads its outer element alone, through the same check up to
// the end of that element's tag: what the element holds is not walked, but a document type (whose
// entities the framework may expand into themselves until the stack is gone) is refused there too.
TEST (XmlDepthCheck, TheOuterElementAloneIsReadThroughTheSameCheck)
{
    const auto outer = parseOuterXmlElementWithinDepth ("<savedParams a='1'>" + nested (50000));
    ASSERT_NE (outer, nullptr);
    EXPECT_TRUE (outer->hasTagName ("savedParams"));
    EXPECT_EQ (outer->getNumChildElements(), 0);

    EXPECT_EQ (parseOuterXmlElementWithinDepth (
                   "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"&xa;\">]><savedParams v=\"&a;\"/>"),
               nullptr);

    // Its attributes read as the framework reads them, a megabyte of references too.
    const auto references = parseOuterXmlElementWithinDepth (
        "<r a='&#1046;&AMP;x' v=\"" + juce::String::repeatedString ("&lt;", 1 << 20) + "\" z='1'>" + nested (50000));
    ASSERT_NE (references, nullptr);
    EXPECT_EQ (references->getStringAttribute ("a"), juce::String (juce::CharPointer_UTF8 ("\xd0\x96&x")));
    EXPECT_EQ (references->getStringAttribute ("v"), juce::String::repeatedString ("<", 1 << 20));
    EXPECT_EQ (references->getStringAttribute ("z"), "1");
    const juce::String shortText = "<?xml version='1.0'?><r a='&#1046;&AMP;x' b=\"&unknown;&#x1F600;\" c='plain'><s/>";
    const auto expected = juce::XmlDocument (shortText).getDocumentElement (true);
    ASSERT_NE (expected, nullptr);
    EXPECT_TRUE (parseOuterXmlElementWithinDepth (shortText)->isEquivalentTo (expected.get(), false));
}

// The framework's parser appends every reference of an attribute value to what it holds so far and
// copies it all each time: a value of a megabyte of references would take minutes (a settings file,
// a data file or a chunk in the host's hands). The checked parse decodes such values itself, so they
// read whole (a patch's long notes, which the framework writes as references, read back as they
// were written); given such a text as it is (the framework reads the standalone program's settings
// itself), the framework's own read is refused at once. Long values of text, and text between
// elements (which the parser reads in linear time), read either way. A document of more attributes
// on one element than any of ours holds is refused too: every tree made of it looks each one up
// among those before it.
TEST (XmlDepthCheck, ValuesOfReferencesReadWholeWhileTheFrameworksOwnReadOfThemIsRefused)
{
    constexpr int megabyte = 1024 * 1024;
    const auto repeated = [] (const char* piece, int bytes)
    { return juce::String::repeatedString (piece, bytes / static_cast<int> (std::strlen (piece))); };
    const auto inAttribute = [] (const juce::String& value) { return "<r v=\"" + value + "\"/>"; };

    // Notes of 40 KB over a thousand lines, as the save form writes them.
    const auto noteLine = juce::String::repeatedString ("x", 38) + "&amp;&#10;";
    const auto manyAttributes = [] (int count)
    {
        juce::MemoryOutputStream text;
        text << "<r";
        for (int i = 0; i < count; ++i)
            text << " a" << i << "=\"" << i << "\"";
        text << "/>";
        return text.toString();
    };

    const auto splitAmongAttributes = [] (const juce::String& value, int count)
    {
        juce::MemoryOutputStream text;
        text << "<r";
        for (int i = 0; i < count; ++i)
            text << " v" << i << "=\"" << value << "\"";
        text << "/>";
        return text.toString();
    };

    struct Case
    {
        const char* what;
        juce::String text;
        int expectedLength; // of the first attribute's value (or the text) read, -1 when refused
        bool frameworkMayRead;
    };
    const Case cases[] = {
        {"1 MB of \"&lt;\"", inAttribute (repeated ("&lt;", megabyte)), megabyte / 4, false},
        {"4 MB of \"&lt;\"", inAttribute (repeated ("&lt;", 4 * megabyte)), megabyte, false},
        {"1 MB of \"&amp;\"", inAttribute (repeated ("&amp;", megabyte)), megabyte / 5, false},
        {"4 MB of \"&amp;\"", inAttribute (repeated ("&amp;", 4 * megabyte)), 4 * megabyte / 5, false},
        {"4 MB of \"&#10;\"", inAttribute (repeated ("&#10;", 4 * megabyte)), 4 * megabyte / 5, false},
        {"notes of 12,000 \"Zhe\" as the framework writes them",
         inAttribute (juce::String::repeatedString ("&#1046;", 12000)), 12000, false},
        {"1 MB with a reference every kilobyte",
         inAttribute (repeated ((juce::String::repeatedString ("y", 1020) + "&lt;").toRawUTF8(), megabyte)),
         megabyte - 3 * 1024, false},
        {"4 MB of \"&lt;\" split among 256 attributes", splitAmongAttributes (repeated ("&lt;", megabyte / 64), 256),
         megabyte / 256, false},
        {"1 MB of text", inAttribute (repeated ("x", megabyte)), megabyte, true},
        {"4 MB of text", inAttribute (repeated ("x", 4 * megabyte)), 4 * megabyte, true},
        {"4 MB of text and a reference every 256 KB",
         inAttribute (repeated ((juce::String::repeatedString ("y", 262140) + "&lt;").toRawUTF8(), 4 * megabyte)),
         4 * megabyte - 16 * 3, true},
        {"notes of 40 KB over a thousand lines", inAttribute (juce::String::repeatedString (noteLine, 1000)), 40000,
         true},
        {"4 MB of \"&lt;\" as text", "<r>" + repeated ("&lt;", 4 * megabyte) + "</r>", megabyte, true},
        {"attributes as many as allowed", manyAttributes (mostXmlAttributes), 1, true},
        {"one attribute more", manyAttributes (mostXmlAttributes + 1), -1, false},
        {"100,000 attributes", manyAttributes (100000), -1, false},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (isWithinXmlDepth (c.text), c.frameworkMayRead) << c.what;

        const auto xml = parseXmlWithinDepth (c.text);
        if (c.expectedLength < 0)
        {
            EXPECT_EQ (xml, nullptr) << c.what;
            continue;
        }

        ASSERT_NE (xml, nullptr) << c.what;
        const auto read = xml->getNumAttributes() > 0 ? xml->getAttributeValue (0) : xml->getAllSubText();
        EXPECT_EQ (read.length(), c.expectedLength) << c.what;
    }
}

// Counted in copies made, not timed: the heap blocks the checked parse takes for one value of
// references grow with the logarithm of its length at most (the framework's parser takes one for
// every reference it appends, each a copy of the whole value so far).
TEST (XmlDepthCheck, AValueOfReferencesIsReadWithoutACopyForEachReference)
{
    ASSERT_TRUE (vorda::test::AllocationGuard::isActive());
    const auto allocationsToRead = [] (int references)
    {
        const auto text = "<r v=\"" + juce::String::repeatedString ("&lt;", references) + "\"/>";
        vorda::test::AllocationGuard guard;
        const auto xml = parseXmlWithinDepth (text);
        const auto allocations = guard.allocations();
        guard.dismiss();
        EXPECT_TRUE (xml != nullptr && xml->getStringAttribute ("v") == juce::String::repeatedString ("<", references))
            << references << " references";
        return allocations;
    };

    const auto few = allocationsToRead (1000);
    for (const int references : {10000, 100000, 1000000})
        EXPECT_LE (allocationsToRead (references), few + 64) << references << " references";
}

// The parse through the check gives exactly what the framework's parser gives: our own files (patch
// files with notes in every kind of character, a host's state chunk, the settings, the controller
// mappings, the quick slots, the earlier versions' texts) and crafted shapes of references, quotes,
// line ends, text and character data.
TEST (XmlDepthCheck, TheCheckedParseGivesWhatTheFrameworksParserGives)
{
    juce::String everyCharacter;
    for (juce::juce_wchar c = 1; c < 0x800; ++c)
        everyCharacter += c;
    everyCharacter << juce::String (
        juce::CharPointer_UTF8 ("\xe2\x80\x94\xef\xbf\xbd\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"));
    const juce::String notes[] = {
        "Tom & Jerry <live> \"1\" 'a'",
        juce::String (juce::CharPointer_UTF8 ("\xd0\x96\xd0\xb8\xd0\xb7\xd0\xbd\xd1\x8c \xc3\xbf")),
        "line\r\nends\rof\nevery\tkind",
        everyCharacter,
        juce::String::repeatedString (everyCharacter, 20),
        juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xd0\x96")), 12000),
        juce::String::repeatedString ("&<>\"'\n\r", 3000),
    };

    juce::StringArray documents;
    for (const auto& text : notes)
    {
        auto patch = createEmptyPatchTree();
        auto metadata = patch.getChildWithName (PatchIds::metadata);
        metadata.setProperty (PatchIds::name, "Notes", nullptr);
        metadata.setProperty (PatchIds::notes, text, nullptr);
        metadata.setProperty (PatchIds::author, text.substring (0, 256), nullptr);
        metadata.setProperty (PatchIds::types, "Mono,&,<Lead>,", nullptr);
        patch.getChildWithName (PatchIds::parameterData)
            .appendChild (juce::ValueTree (PatchIds::param)
                              .setProperty (PatchIds::id, "DelayMix", nullptr)
                              .setProperty (PatchIds::value, 0.5, nullptr),
                          nullptr);
        documents.add (createPatchFileText (patch));

        juce::ValueTree state ("STATE");
        state.appendChild (patch, nullptr);
        juce::ValueTree locks ("perInstanceState");
        locks.appendChild (juce::ValueTree ("voice").setProperty ("id", "1", nullptr), nullptr);
        state.appendChild (locks, nullptr);
        documents.add (state.createXml()->toString (juce::XmlElement::TextFormat().singleLine()));
    }

    documents.add ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n"
                   "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system &amp; more\"/>\n  </VALUE>\n"
                   "  <VALUE name=\"filterState\" val=\"123.VC2!AbC+/=\"/>\n  <VALUE name=\"windowX\" val=\"12\"/>\n"
                   "</PROPERTIES>\n");
    documents.add ("<PROPERTIES><VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP deviceType=&quot;ALSA&quot;&gt;"
                   "&lt;MIDIINPUT name=&quot;m&amp;1&quot;/&gt;&lt;/DEVICESETUP&gt;\"/></PROPERTIES>");
    documents.add ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<MidiCCMappings>\n"
                   "  <Mapping ParameterID=\"LowerModuleAmp\" CCNumber=\"20\"/>\n"
                   "  <Mapping ParameterID=\"GlobalTune\" CCNumber=\"-1\"/>\n</MidiCCMappings>\n");
    {
        auto slots = QuickSlots::createDefaultTree();
        slots.getChild (0).setProperty (QuickSlots::name, "Bright & \"Warm\"", nullptr);
        slots.getChild (0).setProperty (QuickSlots::path, juce::String (juce::CharPointer_UTF8 ("/p/\xd0\x96.xml")),
                                        nullptr);
        documents.add (slots.createXml()->toString());
    }
    documents.add (vorda::test::legacy::legacyTail ("Old &amp; &lt;Bright&gt;", {{"GlobalTune", 22}, {"DelayMix", 7}}));
    documents.add (
        vorda::test::legacy::aupresetText (vorda::test::legacy::pairBlock (vorda::test::legacy::numbered (704))));
    documents.add (vorda::test::legacy::savedParamsText ({{"DelayMix", "0.5"}, {"GlobalTune", "&#52;40"}}));

    // Crafted: named references in any case, names the parser keeps as their text, numbers of every
    // size, both quotes, raw markup and line ends inside values, text and character data around them.
    documents.add (juce::String (juce::CharPointer_UTF8 (
        "<r a='&AMP;&Lt;&gT;&QuOt;&aPoS;' b=\"&unknown;&x.y-z:1;&#x44F;&Ab_9;\" "
        "c='&#0;&#x0;&#1114111;&#x110000;&#999999999999;&#xFFFFFFFF;&#00065;' "
        "d='mixed \"quotes\" &amp; <raw> \r\n\t end' e=\"\" f='&lt;'>"
        "text &amp; &lt;more&gt;<![CDATA[&lt;]]><s g=\"&#10;&#13;\"><t h='&gt;x&lt;'/>&#233;</s>"
        "<s i = '&apos;' j='plain'/>tail\r\n<!-- &lt; --></r> trailing <x y='&lt;'/>")));
    documents.add ("<?xml version='1.0'?>\n<!-- a -->\n<?pi x?>\n<r>\n  <a b='&lt;' c='&lt;'>\n    <d e='&amp;'/>\n  "
                   "</a>\n  <f/>\n  <g h='&#1046;'>x<i j='&#1047;'/>y</g>\n</r>");

    for (const auto& text : documents)
    {
        const auto checked = parseXmlWithinDepth (text);
        const auto plain = juce::parseXML (text);
        ASSERT_NE (plain, nullptr) << text.substring (0, 200);
        ASSERT_NE (checked, nullptr) << text.substring (0, 200);
        EXPECT_TRUE (checked->isEquivalentTo (plain.get(), false)) << text.substring (0, 200);
        EXPECT_EQ (checked->toString(), plain->toString()) << text.substring (0, 200);
    }
}

// Texts of markup and reference fragments shuffled at random: whatever the walk lets through, the
// checked parse gives exactly what the framework's parser gives, or nothing where it gives nothing.
TEST (XmlDepthCheck, ShuffledTextsParseThroughTheCheckAsTheFrameworkParsesThem)
{
    const char* fragments[] = {"<a>",
                               "</a>",
                               "<b x='1'>",
                               "<c/>",
                               "</",
                               ">",
                               "<",
                               "/>",
                               "<!--",
                               "-->",
                               "<![CDATA[",
                               "]]>",
                               "<?",
                               "?>",
                               "&amp;",
                               "&",
                               ";",
                               "&#",
                               "&#x3c;",
                               "&#1046;",
                               "&LT;",
                               "&name;",
                               "x",
                               " ",
                               "=",
                               "'",
                               "\"",
                               "y=\"&lt;2\"",
                               "z='&#10;&quot;'",
                               "w=\"a&amp;b\"",
                               "\n",
                               "\r\n",
                               "\xd0\x96"};
    juce::Random random (0x5eed2);
    int compared = 0, withReferences = 0;

    for (int round = 0; round < 40000; ++round)
    {
        juce::String text = round % 2 == 0 ? "<r q='&lt;'>" : "";
        for (int i = random.nextInt (24); --i >= 0;)
            text << juce::String (
                juce::CharPointer_UTF8 (fragments[random.nextInt (juce::numElementsInArray (fragments))]));
        if (!isWithinXmlDepth (text))
            continue;

        const auto checked = parseXmlWithinDepth (text);
        const auto plain = juce::parseXML (text);
        ASSERT_EQ (checked == nullptr, plain == nullptr) << text;
        if (plain == nullptr)
            continue;
        ASSERT_TRUE (checked->isEquivalentTo (plain.get(), false)) << text;
        ASSERT_EQ (checked->toString(), plain->toString()) << text;
        ++compared;
        if (text.contains ("='&") || text.contains ("=\"&") || round % 2 == 0)
            ++withReferences;
    }

    EXPECT_GT (compared, 1000);
    EXPECT_GT (withReferences, 1000);
}

// Readers look settings up among an element's children, each look-up a walk over them all: an
// element of more children than any of ours holds is refused, whatever the children are (text and
// character data become children too), while the bound is each element's own.
TEST (XmlDepthCheck, AnElementOfMoreChildrenThanOursHoldIsRefused)
{
    const auto repeated = [] (const char* piece, int count) { return juce::String::repeatedString (piece, count); };
    const int most = mostXmlChildElements;

    struct Case
    {
        const char* what;
        juce::String text;
        bool passes;
    };
    const Case cases[] = {
        {"as many elements as allowed", "<r>" + repeated ("<a/>", most) + "</r>", true},
        {"one element more", "<r>" + repeated ("<a/>", most + 1) + "</r>", false},
        {"a million elements (4 MB)", "<r>" + repeated ("<a/>", 1000000) + "</r>", false},
        {"as many deeper down", "<r><s>" + repeated ("<a>x</a>", most) + "</s></r>", true},
        {"one more deeper down", "<r><s>" + repeated ("<a>x</a>", most + 1) + "</s></r>", false},
        {"text between the elements", "<r>" + repeated ("<a/>x", most / 2 + 1) + "</r>", false},
        {"character data", "<r>" + repeated ("<![CDATA[x]]>", most + 1) + "</r>", false},
        {"blanks and comments between the elements", "<r>" + repeated (" <a/> <!-- c --> ", most) + "</r>", true},
        {"as many in each of several elements",
         "<r>" + repeated (("<s>" + repeated ("<a/>", most) + "</s>").toRawUTF8(), 3) + "</r>", true},
        {"as many again after a closed element",
         "<r><s>" + repeated ("<a/>", most - 1) + "</s>" + repeated ("<a/>", most - 1) + "</r>", true},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (isWithinXmlDepth (c.text), c.passes) << c.what;
        EXPECT_EQ (parseXmlWithinDepth (c.text) != nullptr, c.passes) << c.what;
    }
}

// Texts of markup fragments shuffled at random: whatever the check lets through with a limit of
// three, the framework's parser reads to a document at most three deep, if to one at all. A text the
// check follows differently from the parser would show here.
TEST (XmlDepthCheck, WhatPassesNeverParsesDeeperThanTheLimit)
{
    const char* fragments[] = {"<a>",     "</a>",      "<b x='1'>", "<c/>", "</", ">",  "<",     "/>",
                               "<!--",    "-->",       "<![CDATA[", "]]>",  "<?", "?>", "&amp;", "&",
                               ";",       "&#",        "&#x3c;",    "x",    " ",  "=",  "'",     "\"",
                               "y=\"2\"", "<!DOCTYPE", "[",         "]",    "\n"};
    constexpr int limit = 3;
    juce::Random random (0x5eed);
    int passed = 0, parsed = 0;

    for (int round = 0; round < 40000; ++round)
    {
        juce::String text = round % 2 == 0 ? "<r>" : "";
        for (int i = random.nextInt (24); --i >= 0;)
            text << fragments[random.nextInt (juce::numElementsInArray (fragments))];
        if (!isWithinXmlDepth (text, limit))
            continue;

        ++passed;
        if (const auto xml = juce::parseXML (text))
        {
            ++parsed;
            ASSERT_LE (depthOf (*xml), limit) << text;
        }
    }

    // The shuffles must reach both sides of the check.
    EXPECT_GT (passed, 1000);
    EXPECT_GT (parsed, 1000);
    EXPECT_LT (passed, 39000);
}
// The framework's parser pools every tag and attribute name in the process's sorted name pool, each
// new name moving every name after it: four megabytes of distinct names would take minutes to
// parse (a patch, a preset, a settings, slot or mapping file, a host's chunk). A document of more
// distinct names than any of ours uses is refused; the walk keeps the names it met in order, so
// counting them costs a couple of dozen comparisons a name however the names are made, and our own
// largest documents, and documents of a few names over and over, still read.
TEST (XmlDepthCheck, ADocumentOfMoreDistinctNamesThanOursUseIsRefused)
{
    constexpr int fourMegabytes = 4 * 1024 * 1024;
    constexpr int everyName = std::numeric_limits<int>::max();
    using NameOf = std::function<juce::String (int)>;
    // Names as attributes of empty elements, at most 256 to an element and 1024 elements to a
    // group: the first `count` names, or as many as fill four megabytes.
    const auto attributes = [] (int count, const NameOf& nameOf)
    {
        juce::MemoryOutputStream text;
        text << "<r><s>";
        for (int i = 0; i < count && text.getDataSize() < fourMegabytes - 8192; ++i)
        {
            if (i % mostXmlAttributes == 0)
                text << (i == 0 ? "" : "/>") << (i > 0 && i % (mostXmlAttributes * 1024) == 0 ? "</s><s>" : "") << "<e";
            text << " " << nameOf (i) << "=\"\"";
        }
        text << "/></s></r>";
        return text.toString();
    };
    // Names as empty elements, 4000 to a group.
    const auto tags = [] (int count, const NameOf& nameOf)
    {
        juce::MemoryOutputStream text;
        text << "<r><s>";
        for (int i = 0; i < count && text.getDataSize() < fourMegabytes - 8192; ++i)
            text << (i > 0 && i % 4000 == 0 ? "</s><s>" : "") << "<" << nameOf (i) << "/>";
        text << "</s></r>";
        return text.toString();
    };
    const auto numbered = [] (int i) { return "n" + juce::String (i); };
    // Each new name first in the pool, as the framework orders them: every name after it moves.
    const auto downwards = [] (int i) { return "n" + juce::String::toHexString (0x7fffffff - i); };
    const auto longName = [] (int i) { return "n" + juce::String::repeatedString ("x", 5000) + juce::String (i); };
    const auto fewNames = [] (int i) { return "a" + juce::String (i % 8); };
    // Tags and attributes both: "r", "x" and 511 of each.
    juce::String tagsAndAttributes ("<r x=''>");
    for (int i = 0; i < (mostXmlNames - 2) / 2; ++i)
        tagsAndAttributes << "<t" << i << " a" << i << "=''/>";
    tagsAndAttributes << "</r>";

    juce::String children;
    for (const char* setting : ParameterIdTables::modulePresetTable)
        children << "<" << setting << ">0.5</" << setting << ">";
    const auto elementFormPreset = "<KVOPreset><metadata><instrument>KVO</instrument></metadata><parameter_data>" +
                                   children + "</parameter_data></KVOPreset>";
    auto patch = createEmptyPatchTree();
    for (int i = 0; i < mostOtherMetadataProperties; ++i)
        patch.getChildWithName (PatchIds::metadata).setProperty ("own" + juce::String (i), i, nullptr);
    patch.getChildWithName (PatchIds::parameterData)
        .appendChild (juce::ValueTree (PatchIds::param).setProperty (PatchIds::id, "DelayMix", nullptr), nullptr);

    struct Case
    {
        const char* what;
        juce::String text;
        bool passes;
    };
    const Case cases[] = {
        {"4 MB of distinct attribute names", attributes (everyName, numbered), false},
        {"4 MB of distinct attribute names sorting downwards", attributes (everyName, downwards), false},
        {"4 MB of distinct tag names", tags (everyName, numbered), false},
        {"4 MB of distinct tag names sorting downwards", tags (everyName, downwards), false},
        {"4 MB of names of 5 KB that differ at their ends", attributes (everyName, longName), true},
        {"4 MB of eight names over and over", tags (everyName, fewNames), true},
        {"as many distinct names as allowed", attributes (mostXmlNames - 3, numbered), true},
        {"one name more", attributes (mostXmlNames - 2, numbered), false},
        {"as many in tags and attributes", tagsAndAttributes, true},
        {"one more there", tagsAndAttributes.replace ("<r x=''>", "<r x='' y=''>"), false},
        {"a module preset of the element form", elementFormPreset, true},
        {"a patch with the most metadata of its own", createPatchFileText (patch), true},
    };

    for (const auto& c : cases)
    {
        EXPECT_LE (c.text.getNumBytesAsUTF8(), static_cast<size_t> (fourMegabytes)) << c.what;
        XmlNameCount names;
        EXPECT_EQ (isWithinXmlDepth (c.text, deepestXmlNesting, &names), c.passes) << c.what;
        EXPECT_LE (names.distinctNames, mostXmlNames + 1) << c.what;
        // A set of a thousand names is some twenty levels deep at most.
        EXPECT_LE (names.comparisons, 2 * (std::log2 (mostXmlNames + 1) + 2) * static_cast<double> (names.namesRead))
            << c.what;
        EXPECT_EQ (parseXmlWithinDepth (c.text) != nullptr, c.passes) << c.what;
    }
}

// Documents of distinct names read one after another (a folder of such patch files scanned): the
// framework's name pool keeps every name it is given until it lets go of unused ones, every half
// minute, and meanwhile each new name moves all those kept. Read through the check, the pool lets
// go of the names of documents gone as the documents come, so it never holds more than a few
// documents' worth. Counted as the heap still in use after 100 documents of 1,000 new names each,
// read and let go: some 5 MB when the pool keeps them.
TEST (XmlDepthCheck, ThePoolLetsGoOfTheNamesOfDocumentsReadEarlier)
{
    const auto documentOfNames = [] (int document)
    {
        juce::MemoryOutputStream text;
        text << "<r>";
        for (int i = 0; i < 1000; i += 250)
        {
            text << "<e";
            for (int k = i; k < i + 250; ++k)
                text << " d" << document << "n" << k << "=''";
            text << "/>";
        }
        text << "</r>";
        return text.toString();
    };
    const auto heapInUse = [] { return static_cast<juce::int64> (mallinfo2().uordblks); };

    for (int document = 0; document < 10; ++document)
        ASSERT_NE (parseXmlWithinDepth (documentOfNames (document)), nullptr);
    const auto before = heapInUse();
    for (int document = 10; document < 110; ++document)
        ASSERT_NE (parseXmlWithinDepth (documentOfNames (document)), nullptr);
    EXPECT_LT (heapInUse() - before, 1 << 20);
}

// The pool lets go once every few thousand names the documents bring, not at every parse once that
// many have come: counted in collections, 20,000 documents of four names each make some twenty (each
// collection walks the whole pool, every name in it).
TEST (XmlDepthCheck, ThePoolLetsGoOnceEveryFewThousandNamesNotAtEveryParse)
{
    constexpr int documents = 20000, namesEach = 4;
    const auto before = countXmlNamePoolCollections();
    for (int document = 0; document < documents; ++document)
        ASSERT_NE (parseXmlWithinDepth ("<r a='1' b='&lt;' c='3'/>"), nullptr);

    const auto expected = documents * namesEach / namesBetweenXmlNamePoolCollections;
    const auto collections = countXmlNamePoolCollections() - before;
    EXPECT_GE (collections, expected - 1);
    EXPECT_LE (collections, expected + 1);
}

// Scan workers parse side by side, and whichever brings the pool past its count lets it go of the
// unused names while the others parse: each document still parses whole, its names intact.
TEST (XmlParseConcurrency, ThreadsParsingDocumentsOfNewNamesWhileThePoolLetsGoReadEveryName)
{
    constexpr int threads = 4, documents = 40, names = 100;
    std::atomic<int> wrong{0};
    std::vector<std::thread> parsers;
    for (int t = 0; t < threads; ++t)
        parsers.emplace_back (
            [t, &wrong]
            {
                for (int document = 0; document < documents; ++document)
                {
                    const auto prefix = "t" + juce::String (t) + "d" + juce::String (document) + "n";
                    juce::String text ("<r");
                    for (int k = 0; k < names; ++k)
                        text << " " << prefix << k << "='" << k << "'";
                    text << "/>";
                    const auto xml = parseXmlWithinDepth (text);
                    if (xml == nullptr || xml->getNumAttributes() != names ||
                        xml->getIntAttribute (prefix + juce::String (names - 1)) != names - 1)
                        ++wrong;
                }
            });
    for (auto& parser : parsers)
        vorda::test::joinWithinLimit (parser, "a parsing thread");
    EXPECT_EQ (wrong.load(), 0);
}
} // namespace
