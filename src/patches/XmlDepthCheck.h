// Keeps XML from outside (host state chunks, patch and preset files, the data files, the standalone
// program's settings) from nesting deeper than the instrument's own files ever do. The framework's
// parser, the trees made from its elements and their destructors all recurse once per level, so a
// document nested tens of thousands deep ends the process on its stack. The same walk bounds the
// work the parser and the trees made from it would do: the parser grows an attribute's value anew
// for every reference in it (four megabytes of "&lt;" take seconds to minutes), so the checked parse
// decodes such values itself and hands the parser the text without them; a tree looks up every
// property it is given among those it has (a hundred thousand attributes take seconds, at every save
// again). It bounds how many children an element holds, too: readers look settings up among an
// element's children, and every such look-up walks them all. Every reader hands its text through
// parseXmlWithinDepth, and a document that is too deep or too costly reads as one that does not
// parse. It bounds the distinct tag and attribute names too: the parser pools every one in the
// process's sorted name pool, which the parse here lets go of unused names now and then. Any
// thread.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The instrument's own documents nest four levels at most ("STATE", "patch", "parameter_data",
// "PARAM"; a settings file's "PROPERTIES", "VALUE", "DEVICESETUP", ...).
constexpr int deepestXmlNesting = 32;

// The instrument's own elements hold twenty attributes at most (a patch's metadata, an audio
// device setup); a tree made of an element looks each one up among those before it.
constexpr int mostXmlAttributes = 256;

// The instrument's own elements hold some 750 children at most (a patch's "parameter_data" some
// 660 PARAMs, "midicc.xml" a mapping per host parameter, an older "savedParams" file some 750);
// text and character data between them count as children as the parser makes them so.
constexpr int mostXmlChildElements = 4096;

// The bytes the framework's parser may measure and copy while it builds attribute values of a text
// it is given as it is (isWithinXmlDepth: the standalone program's settings, which the framework
// reads itself): each run of plain characters and each reference it appends costs all the value
// holds so far. Our settings file costs nothing (its sound is base64); a value of a megabyte of
// references costs a million million. parseXmlWithinDepth decodes such values itself, once each.
constexpr juce::int64 mostXmlAttributeValueWork = juce::int64 (1) << 28;

// The instrument's own documents use a few dozen distinct tag and attribute names at most (a patch
// twenty, and the 32 of another program's metadata it may keep; a module preset of the element form
// 64; a host's state chunk and the settings file fewer). The parser pools every tag and attribute
// name in the process's name pool, a sorted array where each new name moves every name sorting
// after it: n new names cost up to n * n / 2 moves, and a document of 4 MB of distinct names
// takes minutes.
constexpr int mostXmlNames = 1024;

// What the walk did with the names of a document: how many it read, how many distinct ones it held
// (it stops at the first past mostXmlNames) and how many comparisons of names that cost.
struct XmlNameCount
{
    juce::int64 namesRead = 0;
    juce::int64 distinctNames = 0;
    juce::int64 comparisons = 0;
};

// Whether the framework's parser may be given the text as it is: it then opens no element deeper
// than `deepestNesting` levels, the root being level 1. The check walks the text as that parser does;
// a text it cannot follow exactly (a document type, an unquoted attribute, an unterminated comment
// or reference, a reference whose name the parser would read across markup) is refused, as the
// parser would fail or misread it anyway; so is an instruction ("<?...?>") followed by text inside
// an element, which the parser reads again and again for ever. A text that does not start with
// markup is no document and safe: the parser gives nothing for it. Refused too: an element of more
// than mostXmlAttributes attributes, of an attribute named twice, or of more than
// mostXmlChildElements children, attribute values that would cost the parser more than
// mostXmlAttributeValueWork in all, and a document of more than mostXmlNames distinct tag and
// attribute names. Linear in the text's length (the names are kept in order: each costs a couple of
// dozen comparisons at most); it never recurses. `names`, when given, learns what the names cost.
bool isWithinXmlDepth (const juce::String& text, int deepestNesting = deepestXmlNesting, XmlNameCount* names = nullptr);

// The document element, when the text passes the check above (but for the attribute values' cost)
// and parses; else nullptr. It is exactly what juce::parseXML gives for the text, at a cost linear
// in the text: the walk decodes every attribute value that holds a reference as the parser would,
// each character once, the parser reads the text with those values empty, and the decoded values
// are then put in, element by element. Now and then, once the documents parsed since hold a few
// thousand names, the framework's name pool is first rid of the names nothing holds any more, so
// names of documents read earlier cost nothing.
std::unique_ptr<juce::XmlElement> parseXmlWithinDepth (const juce::String& text);

// Whether parseXmlWithinDepth takes the text: the walk above, but for the attribute values' cost,
// without parsing anything. For a writer that checks what it would write reads back whole.
bool isReadableWithinDepth (const juce::String& text);

// The document element with its attributes but nothing it holds (the framework's outer-element
// read, for a quick look at a document's kind), when the text up to the end of that element's tag
// passes the check as above; else nullptr. What the element holds is neither walked nor parsed.
std::unique_ptr<juce::XmlElement> parseOuterXmlElementWithinDepth (const juce::String& text);

// The name pool is let go of unused names once the documents parsed since brought this many.
constexpr juce::int64 namesBetweenXmlNamePoolCollections = 4 * mostXmlNames;

// How often the checked parses have had the name pool let go of unused names in this process.
juce::int64 countXmlNamePoolCollections();
