// Cuts the hundreds of parameter elements out of a patch file's text before the library's scan
// parses it: the scan needs the metadata only, and the framework's parser spends most of a scan
// turning attribute names into pooled identifiers under one lock shared by every thread. Pure
// function of its argument: any thread, several at once.
//
// The cut is made only where the framework's parser would read the text exactly as this function
// walks it: the plain shape the instrument writes (optional header, elements with quoted attributes
// and nothing but blanks between them, "<parameter_data>" a child of the root holding elements with
// plain ASCII attributes, each named once, and no children, no more of them than an element may hold
// and of a handful of names). Those elements that bring a name first stay, so the checked parse counts
// every distinct name the whole text holds. Parsing the result then gives the same document, but for
// the children of that "parameter_data", as parsing the text itself; in particular a text that does
// not parse, or that the checked parse refuses, gives a text that does not parse or is refused the
// same way. Anything else comes back unchanged.
#pragma once

#include <juce_core/juce_core.h>

juce::String withoutParameterElements (const juce::String& patchText);
