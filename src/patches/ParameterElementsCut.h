// Cuts the hundreds of parameter elements out of a patch file's text before the library's scan
// parses it: the scan needs the metadata only, and the framework's parser spends most of a scan
// turning attribute names into pooled identifiers under one lock shared by every thread. Pure
// function of its argument: any thread, several at once.
//
// The cut is made only where the framework's parser would read the text exactly as this function
// walks it: the plain shape the instrument writes (optional header, elements with quoted attributes
// and nothing but blanks between them, "<parameter_data>" a child of the root holding elements with
// plain ASCII attributes and no children). Parsing the result then gives the same document, but for
// the children of that "parameter_data", as parsing the text itself; in particular a text that does
// not parse gives a text that does not parse. Anything else comes back unchanged.
#pragma once

#include <juce_core/juce_core.h>

juce::String withoutParameterElements (const juce::String& patchText);
