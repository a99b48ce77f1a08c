// Names and paths as the program's messages quote them. A patch's name, a collection, a file name
// or a path may come from another program or system and hold line breaks, tabs or thousands of
// characters; quoted as it is, it could push everything after it out of the alert that shows it, or
// leave nothing but blank lines in sight. So a message shows each on one line (control characters
// as spaces), cut short before the reason that follows it. Any thread.
#pragma once

#include <juce_core/juce_core.h>

namespace MessageNames
{
// The most characters of a name, and of a path, a message quotes.
constexpr int longestName = 60;
constexpr int longestPath = 120;

// The text on one line: every control character (line breaks, tabs, the line and paragraph
// separators among them) as a space.
juce::String asOneLine (const juce::String& text);

// The text on one line, cut to at most `longest` characters, an ellipsis ending one that was longer.
juce::String cutShort (const juce::String& text, int longest);

// A name in double quotes, on one line and cut to longestName characters.
juce::String quoted (const juce::String& name);

// A path in double quotes, on one line; a path of more than longestPath characters keeps its start
// and its end (the file's name) around an ellipsis.
juce::String quotedPath (const juce::String& path);
juce::String quotedPath (const juce::File& file);
} // namespace MessageNames
