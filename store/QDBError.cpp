/*
 * Maps the store's message ids to their text, and turns system errno values and platform stream
 * refusals into the store's exceptions. kMessages is indexed by id. QDBMessageText bounds-checks
 * the id, and QDBFormatMessage fills the "%s" through WithName. RaiseQDBFileError picks a message
 * by errno, and for a missing file or a permission error it looks at the file system to be more
 * exact. RaiseQDBStreamError routes refusals by their reason and hands every other stream error to
 * RaiseQDBFileError, and every path through either function throws.
 */
#include "store/QDBError.h"
#include "platform/Streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {
// Entry i is the text of id i, so the order must follow the qm ids in QDBError.h. Entry 0 only
// pads, since ids start at 1, and qmSharedLink (27) must stay the last entry. Some entries take
// their text from RefusalText for the matching TRefusal.
const char* const kMessages[] = {
    "",
    "Could not find the file %s",
    "The file %s is not a valid QDB file",
    "The drive you are trying to access is not ready",
    RefusalText(TRefusal::ReadOnly),
    "No more file handles are available",
    RefusalText(TRefusal::InUse),
    "The drive is full",
    "Unidentified problem -  %s",
    "Not enough memory to extend the index to %s",
    "Unable to copy %s",
    "Unable to extend the file %s",
    "Duplicate keys are not allowed",
    "Cannot insert into a sorted list",
    "The list index is out of bounds",
    "Could not create a necessary temporary file",
    "Illegal operation - no file assigned",
    "Insufficient memory to compress or expand",
    "The key '%s' does not exist",
    "The password you have provided is invalid",
    "File %s is empty",
    "The file %s was changed by another program, and the name of a copy beside it would be too long",
    RefusalText(TRefusal::IsFolder),
    RefusalText(TRefusal::NotAFile),
    RefusalText(TRefusal::NameTooLong),
    RefusalText(TRefusal::FolderReadOnly),
    RefusalText(TRefusal::AccessDenied),
    RefusalText(TRefusal::SharedLink),
};
}  // namespace

std::string QDBMessageText(int id) {
    // Ids outside 1..qmSharedLink, and 0 itself, give an empty string instead of reading past the
    // table.
    if (id < 1 || id > qmSharedLink) return std::string();
    return kMessages[id];
}

std::string QDBFormatMessage(int id, const std::string& arg) { return WithName(QDBMessageText(id), arg); }

namespace {
// Permission refused: a file nobody may write is read-only whoever asks
// (the superuser too); else the folder, when it cannot be written.
[[noreturn]] void RaiseRefused(const std::string& name) {
    // The file is checked first. A regular file with no write bit for anyone, such as mode 0444,
    // is read-only. If stat fails or the file can be written by someone, the folder decides, and
    // only when both checks pass is the refusal plain access denied.
    struct stat st;
    if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
        throw EQDBFileError(qmReadOnly, name);
    const std::string folder = FolderOf(name);
    // This error names the folder, not the file.
    if (::access(folder.c_str(), W_OK) != 0) throw EQDBFileError(qmFolderReadOnly, folder);
    throw EQDBFileError(qmAccessDenied, name);
}
}  // namespace

void RaiseQDBFileError(int err, const std::string& name) {
    switch (err) {
        // The folder part is checked to tell the two cases apart. A bare file name has no folder
        // part, so the current folder is used.
        case ENOENT: {
            // A missing folder is the "path not found" case, a missing file the
            // "file not found" one.
            std::string folder = ExtractFilePath(name);
            if (folder.empty()) folder = ".";
            struct stat st;
            if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                // A folder's name too long for the system is not a missing one.
                if (errno == ENAMETOOLONG) throw EQDBFileError(qmNameTooLong, name);
                // A folder that is missing, or is not a folder, is reported without any name.
                throw EQDBFileError(qmDriveNotReady);
            }
            throw EQDBFileError(qmFileNotFound, name);
        }
        case ENOTDIR:
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM: throw EQDBFileError(qmDriveNotReady);
        case EMFILE:
        case ENFILE: throw EQDBFileError(qmNoHandles);
        case EACCES:
        case EPERM:
        // RaiseRefused never returns, so control cannot fall into the EBUSY cases.
        case EROFS: RaiseRefused(name);
        case EBUSY:
        case ETXTBSY: throw EQDBFileError(qmInUse, name);
        case EISDIR: throw EQDBFileError(qmIsFolder, name);
        case ENAMETOOLONG: throw EQDBFileError(qmNameTooLong, name);
        case ENOSPC:
        case EDQUOT:
        case EFBIG: throw EQDBFileError(qmDiskFull);
        // Any other errno is shown as its decimal number. For example, err 123 gives "Unidentified
        // problem -  123".
        default: throw EQDBFileError(qmUnidentified, std::to_string(err));
    }
}

void RaiseQDBStreamError(const EStreamError& e, const std::string& name) {
    const auto* refused = dynamic_cast<const EFileRefused*>(&e);
    // A stream error that is not a refusal keeps its own code, or the current errno when that code
    // is 0. RaiseQDBFileError never returns, so refused is non-null below.
    if (!refused) RaiseQDBFileError(e.Error() != 0 ? e.Error() : errno, name);
    const std::string& named = refused->Name();
    switch (refused->Why()) {
        case TRefusal::IsFolder: throw EQDBFileError(qmIsFolder, named);
        case TRefusal::NotAFile: throw EQDBFileError(qmNotAFile, named);
        case TRefusal::NameTooLong: throw EQDBFileError(qmNameTooLong, named);
        // Only a read-only target raises EQDBReadOnly, which is an EQDBIndexError, so a catch can
        // tell it from the other EQDBFileError causes.
        case TRefusal::ReadOnly: throw EQDBReadOnly(qmReadOnly, named);
        case TRefusal::FolderReadOnly: throw EQDBFileError(qmFolderReadOnly, named);
        case TRefusal::AccessDenied: throw EQDBFileError(qmAccessDenied, named);
        case TRefusal::SharedLink: throw EQDBFileError(qmSharedLink, named);
        case TRefusal::InUse: throw EQDBFileError(qmInUse, named);
    }
    // A reason that no case handles leaves the switch and keeps the platform's own message.
    throw EQDBFileError(qmUnidentified, refused->Message());
}
