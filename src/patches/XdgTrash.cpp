/*
 * Moves a file into the trash folder in two steps: it first claims a free name by creating a
 * restore record in "info", then moves the file to the same name in "files". The exclusive
 * creation of the record settles which caller owns a name, so a name that is taken sends the loop
 * on to the next numbered one. A move that fails takes its record away again, and errors come back
 * as a result with a message to show.
 */
#include "patches/XdgTrash.h"
#include "patches/MessageNames.h"

#include "patches/FolderScheme.h"
#include "patches/OwnFolderWrites.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Owner-only folders, as the trash rules ask.
bool makePrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
        return true;

    // The folder may have appeared between the check and mkdir; EEXIST also comes for a plain file
    // of that name, so the second check decides.
    return errno == EEXIST && folder.isDirectory();
}

// The path as the restore record holds it: UTF-8, every byte outside the unreserved URI characters
// and "/" percent-escaped.
juce::String escapedPath (const juce::String& path)
{
    juce::String escaped;
    const auto* bytes = path.toRawUTF8();
    // Unsigned bytes keep the hex value within two digits: a space becomes %20, and "é" (bytes C3
    // A9) becomes %C3%A9.
    for (auto* p = reinterpret_cast<const unsigned char*> (bytes); *p != 0; ++p)
    {
        const auto c = static_cast<char> (*p);
        if (juce::CharacterFunctions::isLetterOrDigit (c) && *p < 0x80)
            escaped << c;
        else if (c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            escaped << c;
        else
            escaped << '%' << juce::String::toHexString (static_cast<int> (*p)).paddedLeft ('0', 2).toUpperCase();
    }
    return escaped;
}

juce::String restoreRecord (const juce::File& file)
{
    return "[Trash Info]\nPath=" + escapedPath (file.getFullPathName()) +
           "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

// A taken name is worth another attempt under the next one; a failure ends the whole move.
enum class RecordClaim
{
    created,
    nameTaken,
    failed
};

// Claims a restore-record name by creating it exclusively; another program trashing a file of the
// same name at the same moment then takes the next name.
RecordClaim createRecordExclusively (const juce::File& recordFile, const juce::String& content)
{
    const int descriptor = ::open (recordFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (descriptor < 0)
        return errno == EEXIST ? RecordClaim::nameTaken : RecordClaim::failed;

    const auto* text = content.toRawUTF8();
    const auto length = content.getNumBytesAsUTF8();
    // A short write counts as a failure, and the record is then unlinked so that half a record
    // does not hold the name.
    const bool written = ::write (descriptor, text, length) == static_cast<ssize_t> (length);
    ::close (descriptor);

    if (!written)
    {
        ::unlink (recordFile.getFullPathName().toRawUTF8());
        return RecordClaim::failed;
    }

    return RecordClaim::created;
}

juce::String candidateName (const juce::File& file, int attempt)
{
    // For "notes.txt", attempt 1 gives "notes.txt" and attempt 2 "notes.2.txt": the number goes
    // before the extension, which stays last.
    if (attempt == 1)
        return file.getFileName();

    return file.getFileNameWithoutExtension() + "." + juce::String (attempt) + file.getFileExtension();
}
} // namespace

namespace XdgTrash
{
juce::File getTrashFolder()
{
    const auto dataHome = getXdgDataHomeDirectory();
    return dataHome.isEmpty() ? juce::File() : juce::File (dataHome).getChildFile ("Trash");
}

juce::Result moveToTrash (const juce::File& file)
{
    if (file == juce::File() || !file.existsAsFile())
        return juce::Result::fail (MessageNames::quotedPath (file) + " is not a file.");

    const auto trash = getTrashFolder();
    if (trash == juce::File())
        return juce::Result::fail ("There is no trash folder.");

    // The order matters: mkdir makes one level only, so the data folder comes first, then the
    // trash, then its two subfolders.
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");
    if (!trash.getParentDirectory().createDirectory().wasOk() || !makePrivateFolder (trash) ||
        !makePrivateFolder (filesFolder) || !makePrivateFolder (infoFolder))
        return juce::Result::fail ("The trash folder " + MessageNames::quotedPath (trash) + " cannot be made.");

    // Built once for all attempts, as it holds the original path and not the name taken in the
    // trash.
    const auto record = restoreRecord (file);
    constexpr int maximumAttempts = 10000;

    for (int attempt = 1; attempt <= maximumAttempts; ++attempt)
    {
        const auto name = candidateName (file, attempt);
        const auto recordFile = infoFolder.getChildFile (name + ".trashinfo");
        const auto trashedFile = filesFolder.getChildFile (name);

        // A trashed file can stand here without a record, and moveFileTo would replace it, so the
        // name is passed over before a record is claimed.
        if (trashedFile.exists())
            continue;

        const auto claim = createRecordExclusively (recordFile, record);
        if (claim == RecordClaim::nameTaken)
            continue;
        if (claim == RecordClaim::failed)
            return juce::Result::fail ("The trash folder " + MessageNames::quotedPath (trash) + " cannot be written.");

        bool moved = false;
        {
            OwnFolderWrites::Scope ownRemoval (file.getParentDirectory());
            // Taken before the move, while the file is still at its old path.
            const auto removed = OwnFolderWrites::entryIdentityOf (file);
            moved = file.moveFileTo (trashedFile);
            if (moved)
                ownRemoval.noteRemoved (file, removed);
        }
        if (moved)
            return juce::Result::ok();

        // The file stays; a record without its file would offer to restore nothing.
        recordFile.deleteFile();
        return juce::Result::fail (MessageNames::quotedPath (file) + " cannot be moved to the trash.");
    }

    return juce::Result::fail ("The trash holds too many files named " + MessageNames::quoted (file.getFileName()) +
                               ".");
}
} // namespace XdgTrash
