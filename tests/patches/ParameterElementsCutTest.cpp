/*
 * Checks a text-level cut of patch files against a full XML parse. Each test runs a text through
 * withoutParameterElements, then parses both the cut and the whole text with the "parameter_data"
 * children dropped, and expects the same result. The first test lists hand-written shapes, the
 * second compares name counts on a long patch, and the third damages the instrument's own layout
 * at many places. The helpers are shared, so a change to instrumentPatchText reaches all three
 * tests.
 */
#include "patches/ParameterElementsCut.h"

#include "patches/PatchTestHost.h"
#include "patches/XmlDepthCheck.h"

#include <gtest/gtest.h>

namespace
{
// What the library's scan keeps of a parse: the document with every "parameter_data" child of the
// root emptied. Empty text when the text does not parse.
juce::String parsedWithoutParameters (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return {};
    // Only grandchildren of the root are deleted, so the iteration over its children stays valid.
    // The emptying is needed on the cut text too, since the cut may leave some parameter elements
    // in place.
    for (auto* child : xml->getChildIterator())
        if (child->hasTagName ("parameter_data"))
            child->deleteAllChildElements();
    // Both sides are written out again by the same formatter, so quote style in the source cannot
    // make equal documents differ.
    return xml->toString (juce::XmlElement::TextFormat().withoutHeader());
}

// Builds a patch with CRLF line ends and 40 parameters whose ids repeat every eight: i = 0 and i =
// 8 both give "voice1level". All 40 share the names PARAM, id and value.
juce::String instrumentPatchText (const juce::String& metadata = vorda::test::standardMetadata ("Pad"))
{
    juce::String parameters;
    for (int i = 0; i < 40; ++i)
        parameters << "\r\n    <PARAM id=\"voice" << (i % 8 + 1) << "level\" value=\"" << i * 0.025 << "\"/>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<patch>\r\n  <metadata " + metadata +
           "/>\r\n  <parameter_data>" + parameters + "\r\n  </parameter_data>\r\n</patch>\r\n";
}

TEST (ParameterElementsCut, ThePlainShapeLosesItsParametersAndNothingElse)
{
    struct Case
    {
        const char* what;
        juce::String text;
        // True when the cut must shorten or change the text, false when it must hand the text back
        // unchanged.
        bool cut;
    };
    // One element in double and one in single quotes with a blank between, so an accepted case
    // covers both forms.
    const juce::String params = "<PARAM id=\"a\" value=\"1\"/> <PARAM id='b' value='2'/>";
    // Repeats one identical element, so the number of children grows while the number of distinct
    // names does not. That leaves the child limit as what separates the two cases using it.
    const auto manyParams = [] (int count)
    { return juce::String::repeatedString ("<PARAM id=\"a\" value=\"1\"/>", count); };
    // The opposite of manyParams: few elements, but each brings an attribute name of its own, n0
    // to n19 for 20.
    const auto namedParams = [] (int names)
    {
        juce::String elements;
        for (int i = 0; i < names; ++i)
            elements << "<PARAM id=\"a\" n" << i << "=\"1\"/>";
        return elements;
    };
    const Case cases[] = {
        {"as the instrument writes it", instrumentPatchText(), true},
        {"no header, single quotes",
         "<patch><metadata name='A'/><parameter_data>" + params + "</parameter_data></patch>", true},
        {"a name with non-ASCII letters",
         instrumentPatchText (vorda::test::standardMetadata (juce::String::fromUTF8 ("Pad \xc3\xa9t\xc3\xa9"))), true},
        {"\"<parameter_data>\" inside a value before the real one",
         "<patch><metadata notes=\"<parameter_data><x/>\"/><parameter_data>" + params + "</parameter_data></patch>",
         true},
        {"a comment first", "<!-- c --><patch><parameter_data>" + params + "</parameter_data></patch>", false},
        {"CDATA among the parameters", "<patch><parameter_data><![CDATA[x]]>" + params + "</parameter_data></patch>",
         false},
        {"a comment among the parameters", "<patch><parameter_data><!-- c -->" + params + "</parameter_data></patch>",
         false},
        {"an entity in the metadata",
         "<patch><metadata name=\"A &amp; B\"/><parameter_data>" + params + "</parameter_data></patch>", false},
        {"an entity in a parameter", "<patch><parameter_data><PARAM id=\"&lt;\"/></parameter_data></patch>", false},
        {"a parameter with children", "<patch><parameter_data><PARAM><x/></PARAM></parameter_data></patch>", false},
        {"parameter_data deeper than the root's child",
         "<patch><metadata><parameter_data>" + params + "</parameter_data></metadata></patch>", false},
        {"parameter_data with an attribute", "<patch><parameter_data v=\"1\">" + params + "</parameter_data></patch>",
         false},
        {"parameter_data after the root closed", "<patch/><parameter_data>" + params + "</parameter_data>", false},
        {"text in the root", "<patch>text<parameter_data>" + params + "</parameter_data></patch>", false},
        {"a DOCTYPE", "<!DOCTYPE patch><patch><parameter_data>" + params + "</parameter_data></patch>", false},
        {"as many parameters as an element may hold",
         "<patch><parameter_data>" + manyParams (mostXmlChildElements) + "</parameter_data></patch>", true},
        {"one parameter more",
         "<patch><parameter_data>" + manyParams (mostXmlChildElements + 1) + "</parameter_data></patch>", false},
        {"a parameter naming an attribute twice",
         "<patch><parameter_data>" + params + "<PARAM id=\"a\" id=\"b\"/></parameter_data></patch>", false},
        {"parameters of more than a handful of names",
         "<patch><parameter_data>" + namedParams (20) + "</parameter_data></patch>", false},
        {"not XML", "this is not XML", false},
        {"nothing", "", false},
    };

    for (const auto& c : cases)
    {
        const auto cut = withoutParameterElements (c.text);
        // For a false case this demands the very same text, not just an equivalent document.
        EXPECT_EQ (cut != c.text, c.cut) << c.what;
        // Matters for the true cases: a cut that also took metadata or broke the markup would pass
        // the line above and fail here.
        EXPECT_EQ (parsedWithoutParameters (cut), parsedWithoutParameters (c.text)) << c.what;
    }
}

// The cut text holds every tag and attribute name the whole text holds (the elements that bring a
// name first stay), so the checked parse counts the same names in both and refuses both alike.
TEST (ParameterElementsCut, TheCutTextHoldsEveryNameOfTheWholeText)
{
    juce::String parameters;
    for (int i = 0; i < 660; ++i)
        parameters << "<PARAM id=\"p" << i << "\" value=\"" << i << "\"/>";
    // These two bring the names SequencerLockState, State and FXLockState at the very end, so a
    // cut that kept only the first elements would lose them.
    parameters << "<SequencerLockState State=\"0\"/><FXLockState State=\"1\"/>";
    const auto text = instrumentPatchText().replace ("</parameter_data>", parameters + "</parameter_data>");

    const auto cut = withoutParameterElements (text);
    // Without this, a text returned uncut would pass every comparison below.
    ASSERT_LT (cut.length(), text.length() / 4);
    XmlNameCount whole, ofCut;
    ASSERT_TRUE (isWithinXmlDepth (text, deepestXmlNesting, &whole));
    ASSERT_TRUE (isWithinXmlDepth (cut, deepestXmlNesting, &ofCut));
    EXPECT_EQ (ofCut.distinctNames, whole.distinctNames);
    EXPECT_EQ (parsedWithoutParameters (cut), parsedWithoutParameters (text));
}

// Whatever a file holds (cut short anywhere, a character changed anywhere), the scan's parse of the
// cut text is the parse of the whole text: the same document, or no document at all.
TEST (ParameterElementsCut, TruncatedAndDamagedFilesParseAsTheirWholeText)
{
    const auto text = instrumentPatchText();
    // Runs from the empty text up to the text lacking only its last character.
    for (int length = 0; length < text.length(); ++length)
    {
        const auto truncated = text.substring (0, length);
        ASSERT_EQ (parsedWithoutParameters (withoutParameterElements (truncated)), parsedWithoutParameters (truncated))
            << "cut short after " << length << " characters";
    }

    // The fixed seed lets a failing round be met again on the next run.
    juce::Random random (20261214);
    // Mostly characters that carry meaning in XML. Decoding from UTF-8 makes the last two bytes
    // one character, so an index never picks half of it.
    const auto replacements = juce::String::fromUTF8 ("<>/\"'=&!?- a\r\n\xc3\xa9");
    int cutCount = 0;
    for (int round = 0; round < 4000; ++round)
    {
        auto damaged = text;
        // One to three changes: a start value of 3 runs the body with 2, 1 and 0.
        for (int changes = 1 + random.nextInt (3); --changes >= 0;)
        {
            const int at = random.nextInt (damaged.length());
            // The second nextInt gives 0 or 1: with 0 the new character is inserted before the one
            // at this place, with 1 it replaces it. The text therefore never shrinks, and nextInt
            // above always has a range to draw from.
            damaged = damaged.substring (0, at) + replacements[random.nextInt (replacements.length())] +
                      damaged.substring (at + random.nextInt (2));
        }
        const auto cut = withoutParameterElements (damaged);
        cutCount += cut != damaged ? 1 : 0;
        ASSERT_EQ (parsedWithoutParameters (cut), parsedWithoutParameters (damaged)) << damaged;
    }
    // Damage the cut can walk past (inside a value, an extra blank) still gets cut: the comparison
    // above covered both ways.
    EXPECT_GT (cutCount, 500);
}
} // namespace
