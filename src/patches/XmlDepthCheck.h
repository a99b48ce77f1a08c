// Keeps XML from outside (host state chunks, patch and preset files, the data files, the standalone
// program's settings) from nesting deeper than the instrument's own files ever do. The framework's
// parser, the trees made from its elements and their destructors all recurse once per level, so a
// document nested tens of thousands deep ends the process on its stack. The same walk bounds the
// work the parser and the trees made from it would do: the parser grows an attribute's value anew
// for every reference in it (four megabytes of "&lt;" take seconds to minutes), and a tree looks
// up every property it is given among those it has (a hundred thousand attributes take seconds,
// at every save again). It bounds how many children an element holds, too: readers look settings up
// among an element's children, and every such look-up walks them all. Every reader hands its text
// through parseXmlWithinDepth, and a document that is too deep or too costly reads as one that
// does not parse. Pure functions: any thread.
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

// The bytes the framework's parser may measure and copy while it builds attribute values: each
// run of plain characters and each reference it appends costs all the value holds so far. A patch's
// notes of 40 KB over a thousand lines cost some 70 million, our settings file nothing (its state
// is base64); a value of a megabyte of references costs a million million.
constexpr juce::int64 mostXmlAttributeValueWork = juce::int64 (1) << 28;

// Whether the framework's parser may be given the text: it then opens no element deeper than
// `deepestNesting` levels, the root being level 1. The check walks the text as that parser does; a
// text it cannot follow exactly (a document type, an unquoted attribute, an unterminated comment or
// reference, a reference whose name the parser would read across markup) is refused, as the
// parser would fail or misread it anyway; so is an instruction ("<?...?>") followed by text inside
// an element, which the parser reads again and again for ever. A text that does not start with markup is no document
// and safe: the parser gives nothing for it. Refused too: an element of more than
// mostXmlAttributes attributes or more than mostXmlChildElements children, and attribute values
// that would cost the parser more than mostXmlAttributeValueWork in all. Linear in the text's
// length; it never recurses.
bool isWithinXmlDepth (const juce::String& text, int deepestNesting = deepestXmlNesting);

// The document element, when the text passes isWithinXmlDepth and parses; else nullptr.
std::unique_ptr<juce::XmlElement> parseXmlWithinDepth (const juce::String& text);

// The document element with its attributes but nothing it holds (the framework's outer-element
// read, for a quick look at a document's kind), when the text up to the end of that element's tag
// passes the check as above; else nullptr. What the element holds is neither walked nor parsed.
std::unique_ptr<juce::XmlElement> parseOuterXmlElementWithinDepth (const juce::String& text);
