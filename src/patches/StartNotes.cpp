#include "patches/StartNotes.h"

#include "patches/CompressedTreeStream.h"
#include "patches/FolderScheme.h"
#include "patches/InterProcessFileLock.h"
#include "patches/MessageNames.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
const juce::Identifier notesType{"START_NOTES"};
const juce::Identifier noteType{"note"};
const juce::Identifier idProperty{"id"};
const juce::Identifier madeAtProperty{"madeAt"};
const juce::Identifier textProperty{"text"};
const juce::Identifier droppedProperty{"dropped"};

// The file as it is, an empty list when it is missing, or an invalid tree when it is there but
// cannot be read (damaged, past the bounds, no regular file).
juce::ValueTree readTree (const juce::File& file)
{
    if (!file.exists())
        return juce::ValueTree (notesType);

    CompressedTreeBounds bounds;
    bounds.mostFileBytes = StartNotes::mostFileBytes;
    bounds.mostChildBytes = 8 * StartNotes::mostNoteBytes; // a character takes up to four bytes, and its name
    bounds.mostChildren = StartNotes::mostNotes;
    auto tree = loadCompressedTreeByChildren (file, bounds);
    return tree.hasType (notesType) ? tree : juce::ValueTree();
}

juce::ValueTree makeNote (const juce::String& text, juce::Time madeAt)
{
    juce::ValueTree note (noteType);
    note.setProperty (idProperty, juce::Uuid().toString(), nullptr);
    note.setProperty (madeAtProperty, madeAt.toMilliseconds(), nullptr);
    note.setProperty (textProperty, text, nullptr);
    return note;
}

juce::String describeUnreadable (const juce::File& file, const juce::File& keptAs)
{
    if (keptAs == juce::File())
        return "The notes that earlier starts left in " + MessageNames::quotedPath (file) + " could not be read.";
    return "The notes that earlier starts left could not be read; their file is kept as " +
           MessageNames::quotedPath (keptAs) + ".";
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

// The notes in the file, for a change or a reading (under the file's lock). A file that is there but
// cannot be read is never written over: it is kept aside as ".start-notes.bad" (numbered when that
// is taken), and a note written in its place says where, until the musician has taken it in. False,
// with no notes, when it could not be moved aside (nothing may then be written) or the note could
// not be written.
bool takeNotes (const juce::File& file, juce::ValueTree& notes)
{
    notes = readTree (file);
    if (notes.isValid())
        return true;

    const auto keptAs = keepFileAside (file);
    if (keptAs == juce::File())
        return false;
    notes = juce::ValueTree (notesType);
    notes.appendChild (makeNote (describeUnreadable (file, keptAs), juce::Time::getCurrentTime()), nullptr);
    if (writeTree (file, notes))
        return true;
    notes = {};
    return false;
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
    juce::ValueTree notes;
    if (!takeNotes (file, notes))
        return false;
    notes.appendChild (makeNote (cutToBytes (text, mostNoteBytes), madeAt), nullptr);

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
    if (file == juce::File() || !file.exists())
        return kept;

    const InterProcessFileLock exclusive (file);
    juce::ValueTree notes;
    if (!takeNotes (file, notes))
    {
        // Said, though nothing can be written: the file stays as it is for a later look.
        kept.notes.push_back ({{}, juce::Time::getCurrentTime(), describeUnreadable (file, {})});
        return kept;
    }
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
    if (file == juce::File() || !file.exists())
        return true;

    const InterProcessFileLock exclusive (file);
    juce::ValueTree notes;
    if (!takeNotes (file, notes))
        return false;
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
        paragraphs.add ((kept.dropped == 1 ? juce::String ("1 older note of an earlier start")
                                           : juce::String (kept.dropped) + " older notes of earlier starts") +
                        " could not be kept, as there "
                        "were more than the data folder keeps.");
    return paragraphs.joinIntoString ("\n\n");
}
} // namespace StartNotes
