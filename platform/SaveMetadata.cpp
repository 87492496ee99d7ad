#include "platform/SaveMetadata.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Exception.h"
#include "platform/FileLock.h"
#include "platform/Streams.h"

namespace {

// What a listxattr or getxattr call gives (call(nullptr, 0) asks the size),
// asked again when it grew between the two calls. False with errno set.
bool ReadAttribute(const std::function<ssize_t(char*, size_t)>& call, std::string& out) {
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) return false;
        out.resize(static_cast<size_t>(size));
        const ssize_t n = call(out.data(), out.size());
        if (n >= 0) {
            out.resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

// The names of a listxattr list; a file system without attributes has none.
bool AttributeNames(const std::function<ssize_t(char*, size_t)>& list, std::vector<std::string>& names) {
    std::string all;
    if (!ReadAttribute(list, all)) return errno == ENOTSUP;
    for (size_t at = 0; at < all.size(); at += std::strlen(all.c_str() + at) + 1) names.emplace_back(all.c_str() + at);
    return true;
}

// Copies the file under from into to, both from their starts. False with
// errno set.
bool CopyWhole(int from, int to) {
    std::vector<char> buf(1 << 16);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, buf.data() + done, static_cast<size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                if (w == 0) errno = EIO;
                return false;
            }
            done += w;
        }
        at += n;
    }
}

}  // namespace

bool CarryFileMetadata(int fd, const std::string& oldPath, const struct stat& old) {
    // Only a write into the file keeps its other names on the same content.
    if (old.st_nlink > 1) return false;
    struct stat now;
    if (::fstat(fd, &now) != 0) return false;
    // First: a change of owner takes set-id bits and file capabilities.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    const char* path = oldPath.c_str();
    std::vector<std::string> names, got;
    if (!AttributeNames([&](char* b, size_t n) { return ::llistxattr(path, b, n); }, names) ||
        !AttributeNames([&](char* b, size_t n) { return ::flistxattr(fd, b, n); }, got))
        return false;
    // What the new file took from its folder (a default ACL) and the old one
    // lacks would give other rights.
    for (const std::string& name : got)
        if (std::find(names.begin(), names.end(), name) == names.end() && ::fremovexattr(fd, name.c_str()) != 0)
            return false;
    for (const std::string& name : names) {
        std::string value, have;
        if (!ReadAttribute([&](char* b, size_t n) { return ::lgetxattr(path, name.c_str(), b, n); }, value))
            return false;
        // Not set again when equal (a security label the system gave both),
        // which can need rights the saver lacks.
        if (ReadAttribute([&](char* b, size_t n) { return ::fgetxattr(fd, name.c_str(), b, n); }, have) &&
            have == value)
            continue;
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    // Owner and group are the old ones here: the set-id bits may come along.
    // Last, as it also sets an ACL's mask from the group bits. The kernel
    // drops a set-group-id bit silently for a saver outside the group.
    return ::fchmod(fd, old.st_mode & 07777) == 0 && ::fstat(fd, &now) == 0 &&
           (now.st_mode & 07777) == (old.st_mode & 07777);
}

void WriteInPlace(int content, const std::string& path, const struct stat& old,
                  const std::function<std::string()>& backupName) {
    // Not blocking: whatever took the name meanwhile fails the copy below.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw EFCreateError("Cannot create file \"" + path + "\"");
    // Loads share this lock while they read: none sees the file cut or half
    // written.
    if (!LockContent(fd, false)) {
        ::close(fd);
        throw EFileRefused(TRefusal::InUse, path);
    }
    std::string backup;
    int copy = -1;
    const auto fail = [&](bool removeBackup) {
        const int err = errno;
        if (copy >= 0) ::close(copy);
        ::close(fd);
        if (removeBackup) ::unlink(backup.c_str());
        errno = err;
        throw EWriteError("Stream write error");
    };
    for (int attempt = 0; attempt < 100 && copy < 0; ++attempt) {
        backup = backupName();
        copy = ::open(backup.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (copy < 0 && errno != EEXIST) break;
    }
    if (copy < 0) fail(false);
    if (!CopyWhole(fd, copy) || ::fsync(copy) != 0) fail(true);
    SyncParentFolder(backup);
    // From here until the new content is synced the backup is the one whole
    // copy of the old content.
    if (::ftruncate(fd, 0) != 0 || !CopyWhole(content, fd) || ::fsync(fd) != 0) {
        // A failed save keeps the old file: put the old content back (the
        // room it took is free again); only if that fails too the backup
        // stays, the one whole copy.
        const int err = errno;
        const bool restored = ::ftruncate(fd, 0) == 0 && CopyWhole(copy, fd) && ::fsync(fd) == 0;
        errno = err;
        fail(restored);
    }
    // A write takes the set-id bits (but the superuser's), as the kernel
    // rules for content from anyone; the owner's own save keeps them.
    struct stat now;
    if (old.st_uid == ::geteuid() && ::fstat(fd, &now) == 0 && (now.st_mode & 07777) != (old.st_mode & 07777) &&
        ::fchmod(fd, old.st_mode & 07777) != 0)
        fail(false);
    ::close(copy);
    if (::close(fd) != 0) throw EWriteError("Stream write error");
    ::unlink(backup.c_str());
    SyncParentFolder(path);
}
