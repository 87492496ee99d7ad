#include "platform/SaveMetadata.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <tuple>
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

constexpr char kAccessAcl[] = "system.posix_acl_access";

// A POSIX ACL as the kernel keeps it in its attribute: a version word (2),
// then per entry its tag, permissions and id, all little-endian.
struct TAclEntry {
    uint16_t Tag, Perm;
    uint32_t Id;
};
constexpr uint16_t kUserObj = 1, kUser = 2, kGroupObj = 4, kGroup = 8, kMask = 0x10, kOther = 0x20;
constexpr uint32_t kNoId = 0xFFFFFFFF;

uint32_t LittleEndian(const std::string& bytes, size_t at, size_t size) {
    uint32_t v = 0;
    for (size_t i = size; i-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

void PutLittleEndian(std::string& out, uint32_t v, size_t size) {
    for (size_t i = 0; i < size; ++i, v >>= 8) out += static_cast<char>(v & 0xFF);
}

// The ACL of the file under fd (lstat st): its attribute's, or the one its
// mode stands for. False when it cannot be read.
bool AclOf(int fd, const struct stat& st, std::vector<TAclEntry>& acl) {
    std::string bytes;
    if (!ReadAttribute([&](char* b, size_t n) { return ::fgetxattr(fd, kAccessAcl, b, n); }, bytes)) {
        if (errno != ENODATA && errno != ENOTSUP) return false;
        const auto bits = [&](int shift) { return static_cast<uint16_t>((st.st_mode >> shift) & 7); };
        acl = {{kUserObj, bits(6), kNoId}, {kGroupObj, bits(3), kNoId}, {kOther, bits(0), kNoId}};
        return true;
    }
    if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0 || LittleEndian(bytes, 0, 4) != 2) return false;
    for (size_t at = 4; at < bytes.size(); at += 8)
        acl.push_back({static_cast<uint16_t>(LittleEndian(bytes, at, 2)),
                       static_cast<uint16_t>(LittleEndian(bytes, at + 2, 2)), LittleEndian(bytes, at + 4, 4)});
    return true;
}

// Lets the backup copy under copy (the saver's own file) be read by whoever
// may read the old file under fd (lstat old) and by nobody else: it takes
// the old group where the saver may give it, and the old ACL, in which the
// old owner keeps the owner's rights by name and, where the group could not
// be given, the old group its rights by name while the copy's group gets no
// more than others. Where the system keeps no ACLs the mode says what it
// can: the group's bits then no wider than the others'. Set-id bits never
// come along. Best effort: what cannot be given leaves the copy private.
void GiveBackupAccess(int copy, int fd, const struct stat& old) {
    const bool groupGiven = ::fchown(copy, static_cast<uid_t>(-1), old.st_gid) == 0;
    std::vector<TAclEntry> acl, given;
    if (!AclOf(fd, old, acl)) return;
    uint16_t mask = 7, others = 0;
    for (const TAclEntry& e : acl) {
        if (e.Tag == kMask) mask = e.Perm;
        if (e.Tag == kOther) others = e.Perm;
    }
    for (const TAclEntry& e : acl) {
        const bool masked = e.Tag == kUser || e.Tag == kGroup || e.Tag == kGroupObj;
        const auto perm = static_cast<uint16_t>(masked ? e.Perm & mask : e.Perm);
        if (e.Tag == kUserObj && ::geteuid() != old.st_uid) given.push_back({kUser, perm, old.st_uid});
        if (e.Tag == kGroupObj && !groupGiven) {
            given.push_back({kGroup, perm, old.st_gid});
            given.push_back({kGroupObj, static_cast<uint16_t>(perm & others), kNoId});
        } else if (e.Tag != kMask && !(e.Tag == kUser && e.Id == old.st_uid)) {
            given.push_back({e.Tag, perm, e.Id});
        }
    }
    // The kernel takes the entries in order, each once, with a mask where
    // any is named; the mask then lets through what each entry says.
    std::sort(given.begin(), given.end(),
              [](const TAclEntry& a, const TAclEntry& b) { return std::tie(a.Tag, a.Id) < std::tie(b.Tag, b.Id); });
    std::vector<TAclEntry> entries;
    bool named = false;
    uint16_t maskBits = 0, groupBits = 0;
    for (const TAclEntry& e : given) {
        if (!entries.empty() && entries.back().Tag == e.Tag && entries.back().Id == e.Id) entries.back().Perm |= e.Perm;
        else entries.push_back(e);
        named = named || e.Tag == kUser || e.Tag == kGroup;
        if (e.Tag == kUser || e.Tag == kGroup || e.Tag == kGroupObj) maskBits |= e.Perm;
        if (e.Tag == kGroupObj) groupBits = e.Perm;
    }
    if (named) entries.insert(entries.end() - 1, {kMask, maskBits, kNoId});  // before the others' entry
    std::string bytes;
    PutLittleEndian(bytes, 2, 4);
    for (const TAclEntry& e : entries) {
        PutLittleEndian(bytes, e.Tag, 2);
        PutLittleEndian(bytes, e.Perm, 2);
        PutLittleEndian(bytes, e.Id, 4);
    }
    if (::fsetxattr(copy, kAccessAcl, bytes.data(), bytes.size(), 0) == 0 || errno != ENOTSUP) return;
    (void)::fchmod(copy, static_cast<mode_t>(entries.front().Perm << 6 | groupBits << 3 | others));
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

bool CopyAccess(int fd, int from) {
    struct stat want, now;
    std::string acl;
    if (::fstat(from, &want) != 0) return false;
    if (ReadAttribute([&](char* b, size_t n) { return ::fgetxattr(from, kAccessAcl, b, n); }, acl)) {
        // Sets the mode's bits too.
        if (::fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0) != 0) return false;
    } else if ((errno != ENODATA && errno != ENOTSUP) ||
               (::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)) {
        return false;
    }
    // Set only where it differs: some file systems keep one mode for all.
    return ::fstat(fd, &now) == 0 &&
           ((now.st_mode & 07777) == (want.st_mode & 07777) || ::fchmod(fd, want.st_mode & 07777) == 0);
}

void WriteInPlace(int content, const std::string& path, const struct stat& old,
                  const std::function<int(std::string&)>& makeScratch, const std::function<std::string()>& backupName) {
    // Not blocking: whatever took the name meanwhile fails the copy below.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw EFCreateError("Cannot create file \"" + path + "\"");
    // Loads share this lock while they read: none sees the file cut or half
    // written.
    if (!LockContent(fd, false)) {
        ::close(fd);
        throw EFileRefused(TRefusal::InUse, path);
    }
    std::string backup;  // the scratch file's name until the copy is whole
    int copy = -1;
    const auto fail = [&](bool removeBackup) {
        const int err = errno;
        // Removed before the owner's lock goes with the descriptor.
        if (removeBackup) ::unlink(backup.c_str());
        if (copy >= 0) ::close(copy);
        ::close(fd);
        errno = err;
        throw EWriteError("Stream write error");
    };
    copy = makeScratch(backup);
    if (copy < 0) fail(false);
    if (!CopyWhole(fd, copy)) fail(true);
    GiveBackupAccess(copy, fd, old);
    if (::fsync(copy) != 0) fail(true);
    // Named a backup only now that it is whole: a kill before leaves a
    // scratch file that the next save cleans away.
    const std::string scratch = backup;
    for (int attempt = 0;; ++attempt) {
        backup = backupName();
        if (RenameNoReplace(scratch.c_str(), backup.c_str()) == 0) break;
        if (errno != EEXIST || attempt == 99) {
            backup = scratch;
            fail(true);
        }
    }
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
    // Whoever read the old content tells a change by the file's time, its
    // identity being the same: the write leaves another time, also where the
    // clock moves in steps coarser than the write took (2 seconds on the
    // coarsest file systems). Setting the time to now needs only the write
    // access this save has.
    struct stat now;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (::fstat(fd, &now) == 0 && now.st_mtim.tv_sec == old.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == old.st_mtim.tv_nsec && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (::futimens(fd, nullptr) != 0) break;
    }
    // A write takes the set-id bits (but the superuser's), as the kernel
    // rules for content from anyone; the owner's own save keeps them.
    if (old.st_uid == ::geteuid() && ::fstat(fd, &now) == 0 && (now.st_mode & 07777) != (old.st_mode & 07777) &&
        ::fchmod(fd, old.st_mode & 07777) != 0)
        fail(false);
    ::close(copy);
    if (::close(fd) != 0) throw EWriteError("Stream write error");
    ::unlink(backup.c_str());
    SyncParentFolder(path);
}
