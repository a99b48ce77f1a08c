// Keeps XML from outside (host state chunks, patch and preset files, the data files, the standalone
// program's settings) from nesting deeper than the instrument's own files ever do. The framework's
// parser, the trees made from its elements and their destructors all recurse once per level, so a
// document nested tens of thousands deep ends the process on its stack. Every reader hands its text
// through parseXmlWithinDepth, and a document that is too deep reads as one that does not parse.
// Pure functions: any thread.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The instrument's own documents nest four levels at most ("STATE", "patch", "parameter_data",
// "PARAM"; a settings file's "PROPERTIES", "VALUE", "DEVICESETUP", ...).
constexpr int deepestXmlNesting = 32;

// Whether the framework's parser may be given the text: it then opens no element deeper than
// `deepestNesting` levels, the root being level 1. The check walks the text as that parser does; a
// text it cannot follow exactly (a document type, an unquoted attribute, an unterminated comment or
// reference, a reference whose name the parser would read across markup) is refused, as the
// parser would fail or misread it anyway; so is an instruction ("<?...?>") followed by text inside
// an element, which the parser reads again and again for ever. A text that does not start with markup is no document
// and safe: the parser gives nothing for it. Linear in the text's length; it never recurses.
bool isWithinXmlDepth (const juce::String& text, int deepestNesting = deepestXmlNesting);

// The document element, when the text passes isWithinXmlDepth and parses; else nullptr.
std::unique_ptr<juce::XmlElement> parseXmlWithinDepth (const juce::String& text);
