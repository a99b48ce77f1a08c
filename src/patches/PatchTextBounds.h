// The longest texts a patch's metadata may hold. Every file that carries a patch (the patch file, a
// host's state chunk, the standalone program's settings, a collection file, the library's record)
// must read back whole whatever the save form, a scan, an import or a restore let in, and the
// framework's writer spells every non-ASCII character and each of & < > " ' and line ends of an
// attribute as a reference of up to ten bytes: these bounds keep the largest patch written that way
// far inside every reader's size limit. They hold where a text enters (the save form's fields, a
// patch file scanned or loaded, an import, a restore), with a message, never at the next read.
// Any thread.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Characters of a patch's notes.
constexpr int longestPatchNotes = 32768;

// Characters of every other text of a patch's metadata but its name: the author, the collection,
// the category, one type or timbre tag, a macro label, and a property another program wrote. The
// name is a file name and bounded as one (checkPatchName, 251 bytes of UTF-8).
constexpr int longestPatchText = 256;

// What a patch's collection may hold wherever a patch enters: a scan, a load, a save, a restore, an
// export and an import all take the same texts, so a collection the library lists always comes back
// from its own export. It is metadata (no path is ever made from it without making that path legal
// first), so any text within longestPatchText characters; that it is not empty is the structure's
// rule (isInvalidPatchTree). A name the user gives a new collection meets more (checkCollectionName).
juce::Result checkPatchCollection (const juce::String& collection);

// Whether the patch's metadata keeps within these bounds: the name within checkPatchName's bytes, the
// notes within longestPatchNotes characters, every other text (and the name of a property another
// program wrote) within longestPatchText, and the "types" and "timbres" lists within mostNumberedTags
// tags of at most longestPatchText characters each, counted as the library numbers them. The message
// names the field and the bound ("The patch's notes hold more than 32,768 characters."). A tree
// without metadata holds no text and passes.
juce::Result checkPatchTexts (const juce::ValueTree& patch);
