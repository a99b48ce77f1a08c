// How long a text the instrument's data files hold, and the check that what a reader takes from an
// XML data file ("presets.xml", "midicc.xml") can be written back and read again whole. The
// framework's writer spells every non-ASCII character, each of & < > " and every line end of a
// value as a reference of up to ten bytes: a file that reads within the 4 MB cap could be written
// back at six times its size, and the next start would set it aside. So a file is read only when it passes as it will
// be written back, with the most an instance writes into it during its run; the bounds hold where the file is read,
// never at the next read. Any thread.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace DataFileTexts
{
// The longest text a data file of ours holds is a path, and Linux takes paths of at most 4,096
// bytes (PATH_MAX, the terminating zero counted): every file the program names, a folder a chooser
// gives, a slot's patch file. Names are far shorter.
constexpr int longestPathBytes = 4096;

struct XmlBounds
{
    // UTF-8 bytes of any one type name, property name or value.
    int longestText;
    // The document as the framework's writer spells it with the file's format.
    juce::int64 mostWrittenBytes;
};

// A text of that many bytes that the writer spells the longest: every byte a double quote, written
// "&quot;". What the readers put in the place of the texts an
// instance may still write, to check a file with the most it will hold.
juce::String costliestText (int bytes);

// The bytes the framework's writer gives the element with that format, counted as it writes them;
// nothing is kept.
juce::int64 measureWrittenXml (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format);

// Whether a tree read from a file can be written back as XML with that format, with the most an
// instance writes into it (`mostWritten`, made from `asRead`), and read again whole: no text of
// either longer than bounds.longestText, the text written no larger than bounds.mostWrittenBytes,
// and within every bound of the checked parse (patches/XmlDepthCheck). Result::ok, or a phrase
// saying which bound it passes ("it holds a text of 5,000 bytes, more than the 4,096 ...").
juce::Result checkXmlWriteBack (const juce::ValueTree& asRead, const juce::ValueTree& mostWritten,
                                const juce::XmlElement::TextFormat& format, const XmlBounds& bounds);

// "4,096": the figures of the messages, grouped as the README and the manual write them.
juce::String withThousands (juce::int64 number);
} // namespace DataFileTexts
