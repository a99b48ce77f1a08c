#include "patches/StartNotes.h"

#include "patches/CompressedTreeStream.h"
#include "patches/FolderScheme.h"
#include "patches/InterProcessFileLock.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
const juce::Identifier notesType{"START_NOTES"};
const juce::Identifier noteType{"note"};
const juce::Identifier idProperty{"id"};
const juce::Identifier madeAtProperty{"madeAt"};
const juce::Identifier textProperty{"text"};
const juce::Identifier droppedProperty{"dropped"};

// The file as it is, or an empty list when it is missing or damaged.
juce::ValueTree readTree (const juce::File& file)
{
    CompressedTreeBounds bounds;
    bounds.mostFileBytes = StartNotes::mostFileBytes;
    bounds.mostChildBytes = 8 * StartNotes::mostNoteBytes; // a character takes up to four bytes, and its name
    bounds.mostChildren = StartNotes::mostNotes;
    auto tree = loadCompressedTreeByChildren (file, bounds);
    if (!tree.hasType (notesType))
        return juce::ValueTree (notesType);
    return tree;
}

bool isWhole (const juce::ValueTree& note)
{
    return note.hasType (noteType) && note[idProperty].isString() && note[textProperty].isString() &&
           (note[madeAtProperty].isInt64() || note[madeAtProperty].isInt());
}

juce::int64 bytesOf (const juce::ValueTree& notes)
{
    juce::int64 bytes = 0;
    for (const auto& note : notes)
        bytes += static_cast<juce::int64> (note[textProperty].toString().getNumBytesAsUTF8());
    return bytes;
}

// The file goes once it holds nothing to say: no note, and no count of dropped ones.
bool writeTree (const juce::File& file, const juce::ValueTree& notes)
{
    if (notes.getNumChildren() == 0 && static_cast<int> (notes[droppedProperty]) <= 0)
        return !file.exists() || file.deleteFile();
    return saveCompressedTree (notes, file);
}

juce::String cutToBytes (const juce::String& text, int bytes)
{
    if (static_cast<int> (text.getNumBytesAsUTF8()) <= bytes)
        return text;
    auto cut = text;
    while (static_cast<int> (cut.getNumBytesAsUTF8()) > bytes - 4)
        cut = cut.dropLastCharacters (juce::jmax (1, (static_cast<int> (cut.getNumBytesAsUTF8()) - bytes) / 4));
    return cut + "...";
}
} // namespace

namespace StartNotes
{
juce::File fileBeside (const juce::File& globalDataFile)
{
    return globalDataFile == juce::File() ? juce::File() : globalDataFile.getSiblingFile (".start-notes");
}

bool add (const juce::File& file, const juce::String& text, juce::Time madeAt)
{
    if (file == juce::File())
        return false;

    const InterProcessFileLock exclusive (file);
    auto notes = readTree (file);
    juce::ValueTree note (noteType);
    note.setProperty (idProperty, juce::Uuid().toString(), nullptr);
    note.setProperty (madeAtProperty, madeAt.toMilliseconds(), nullptr);
    note.setProperty (textProperty, cutToBytes (text, mostNoteBytes), nullptr);
    notes.appendChild (note, nullptr);

    // The oldest make room, counted, so that the file stays within what its reader takes.
    auto dropped = static_cast<int> (notes[droppedProperty]);
    while (notes.getNumChildren() > 1 && (notes.getNumChildren() > mostNotes || bytesOf (notes) > mostFileBytes / 4))
    {
        notes.removeChild (0, nullptr);
        ++dropped;
    }
    notes.setProperty (droppedProperty, dropped, nullptr);
    return writeTree (file, notes);
}

Kept read (const juce::File& file)
{
    Kept kept;
    if (file == juce::File() || !file.existsAsFile())
        return kept;

    const InterProcessFileLock exclusive (file);
    const auto notes = readTree (file);
    kept.dropped = juce::jmax (0, static_cast<int> (notes[droppedProperty]));
    for (const auto& note : notes)
        if (isWhole (note))
            kept.notes.push_back ({note[idProperty].toString(),
                                   juce::Time (static_cast<juce::int64> (note[madeAtProperty])),
                                   note[textProperty].toString()});
    return kept;
}

bool remove (const juce::File& file, const juce::StringArray& ids, int droppedShown)
{
    if (file == juce::File() || !file.existsAsFile())
        return true;

    const InterProcessFileLock exclusive (file);
    auto notes = readTree (file);
    for (int i = notes.getNumChildren(); --i >= 0;)
        if (!isWhole (notes.getChild (i)) || ids.contains (notes.getChild (i)[idProperty].toString()))
            notes.removeChild (i, nullptr);
    const auto dropped = juce::jmax (0, static_cast<int> (notes[droppedProperty]) - droppedShown);
    notes.setProperty (droppedProperty, dropped, nullptr);
    return writeTree (file, notes);
}

juce::String withTimeOfStart (const juce::String& text, juce::Time madeAt)
{
    return "(" + madeAt.formatted ("%d %b %Y, %H:%M") + ") " + text;
}

juce::String describe (const Kept& kept)
{
    juce::StringArray paragraphs;
    for (const auto& note : kept.notes)
        paragraphs.add (withTimeOfStart (note.text, note.madeAt));
    if (kept.dropped > 0)
        paragraphs.add (juce::String (kept.dropped) + " older note(s) of earlier starts could not be kept, as there "
                                                      "were more than the data folder keeps.");
    return paragraphs.joinIntoString ("\n\n");
}
} // namespace StartNotes
