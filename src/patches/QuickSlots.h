// The four quick patch slots of the key and patch strip ("m1" to "m4"): the tree "PresetBrowser" in
// the host parameter state, one "Button" child {"name", "path"} per slot, kept from one run to the
// next in the data folder's "presets.xml". The patch manager reads the file when it starts and
// writes it when it ends; the slot keys change the tree and write the file on the message thread.
#pragma once

#include "patches/DataFileTexts.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace QuickSlots
{
inline const juce::Identifier tree{"PresetBrowser"};
inline const juce::Identifier slot{"Button"};
inline const juce::Identifier name{"name"};
inline const juce::Identifier path{"path"};
inline const juce::Identifier patch{"Patch"};
inline const juce::Identifier init{"init"};
constexpr int numSlots = 4;

// The factory patches a first start puts into the slots, in slot order.
juce::StringArray getDefaultPatchPaths();

// A new "PresetBrowser" tree with the four slots pointing at the default patches.
juce::ValueTree createDefaultTree();

// What "presets.xml" holds: the slot tree, or an invalid tree when the file is missing (or a
// folder), is no regular file or too large, does not parse, holds another tree than
// "PresetBrowser", or more than mostTrees elements in all (ours hold the four slots and a "Patch";
// the tree joins the parameter state, which every state request writes out whole), or when what it
// holds could not be written back and read again (fileTextBounds).
constexpr int mostTrees = 64;

// No text of a slot file is longer than a path. Written back with the longest paths an instance
// may yet give its slots and its current patch, a file takes at most 1 MB (a quarter of the data
// files' cap; ours take 130 KB at most, every character of their paths spelled as a reference)
// and passes the checked parse.
inline constexpr DataFileTexts::XmlBounds fileTextBounds{DataFileTexts::longestPathBytes, 1024 * 1024};

// A copy of the slot tree with the most an instance writes into it while it runs: the first slot
// of each name and the "Patch" (made when missing) holding the costliest texts of a path's length,
// and the patch the costliest name a file may have.
juce::ValueTree withTheMostAnInstanceWrites (const juce::ValueTree& quickSlots);

struct FileContent
{
    juce::ValueTree slots;
    bool unreadable = false; // the file is there but is no slot file
    juce::String whyUnreadable;
};
FileContent readFile (const juce::File& file);

// Moves an unreadable slot file aside ("presets.xml.bad", or the next free name) so the slots
// written at the end of this run are kept again; says in the log what became of it, and why.
void keepUnreadableFileAside (const juce::File& file, const juce::String& why = {});

// The slot tree as the file holds it: the framework's XML text of the tree with the standard
// header, lines of 60 and CR LF line ends.
juce::XmlElement::TextFormat fileFormat();
juce::String createFileText (const juce::ValueTree& quickSlots);

// Writes that text through a temporary file renamed over the target, so a failed write leaves the
// old file whole. A failure is logged and answered false.
bool writeFile (const juce::ValueTree& quickSlots, const juce::File& file);

// A copy of the tree without the "Patch" child's "init" mark, which only lives for one run.
juce::ValueTree withoutInitMark (const juce::ValueTree& quickSlots);
} // namespace QuickSlots
