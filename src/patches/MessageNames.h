// Names and paths as the program's messages quote them. A patch's name, a collection, a file name
// or a path may come from another program or system and hold line breaks, tabs or thousands of
// characters; quoted as it is, it could push everything after it out of the alert that shows it, or
// leave nothing but blank lines in sight. So a message shows each on one line (control characters
// as spaces), cut short before the reason that follows it. A count is given with its noun in the
// number it calls for. Any thread.
#pragma once

#include <juce_core/juce_core.h>

namespace MessageNames
{
// The most characters of a name, and of a path, a message quotes.
constexpr int longestName = 60;
constexpr int longestPath = 120;
// The fewest characters a name is cut to so that a long reason after it shows whole.
constexpr int shortestCutName = 10;

// The text on one line: every control character (line breaks, tabs, the line and paragraph
// separators among them) as a space.
juce::String asOneLine (const juce::String& text);

// The text on one line, cut to at most `longest` characters, an ellipsis ending one that was longer.
juce::String cutShort (const juce::String& text, int longest);

// A name in double quotes, on one line and cut to `longest` characters.
juce::String quoted (const juce::String& name, int longest = longestName);

// A name in double quotes, on one line; a name of more than longestName characters keeps its start
// and its end around an ellipsis, so a number given it to tell it from another (" (1)") shows.
juce::String quotedWithItsEnd (const juce::String& name);

// The quoted name, ": " and the reason, within `longest` characters: the name is cut further first
// (to no fewer than shortestCutName characters), so a long reason shows whole; only a reason too
// long even then is cut at its end.
juce::String nameWithReason (const juce::String& name, const juce::String& reason, int longest);

// A path in double quotes, on one line; a path of more than longestPath characters keeps its start
// and its end (the file's name) around an ellipsis.
juce::String quotedPath (const juce::String& path);
juce::String quotedPath (const juce::File& file);

// A count and its noun, the noun agreeing with it: "1 patch", "0 patches", "3 patches".
juce::String counted (int count, const juce::String& singular, const juce::String& plural);

// The words said of one thing or of several, as the count is: a sentence that names its things in a
// list after it ("This patch is ...:" or "These patches are ...:").
juce::String agreeing (int count, const juce::String& ofOne, const juce::String& ofSeveral);
} // namespace MessageNames
