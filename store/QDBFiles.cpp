/*
 * Makes and removes the store's per-process work folders and their files, and wraps platform
 * streams so that their failures surface as the store's exceptions. A work folder gets an owner
 * lock file whose descriptor is kept in the Held map until RemovePrivateFolder empties and deletes
 * the folder. TWorkFile and TContainerWriter clear errno before each read or write and pass the
 * result through Checked. Their constructors, and the writer's lock and commit, convert
 * EStreamError through RaiseQDBStreamError. CopySection moves a section's bytes, optionally
 * enciphering chunk by chunk, and FileAge records the modification time together with the device
 * and inode.
 */
#include "store/QDBFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/FileLock.h"
#include "platform/Leftovers.h"
#include "store/QDBError.h"

namespace qdb {

namespace {
// A function-local static, made on first use. It holds the configured folder, already stripped of
// trailing slashes.
std::string& Setting() {
    static std::string folder;
    return folder;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
}  // namespace

void SetWorkFolderSetting(const std::string& folder) { Setting() = WithoutTrailingSlash(folder); }
const std::string& WorkFolderSetting() { return Setting(); }

std::string WorkFolderBase() {
    // The setting is checked again on every call, so a configured folder that vanishes falls back
    // to TMPDIR and then to /tmp.
    if (IsFolder(Setting())) return Setting();
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && IsFolder(tmp)) return WithoutTrailingSlash(tmp);
    return "/tmp";
}

namespace {
// A work folder is "qdb-" + the owner tag + "-" + six random characters.
std::string WorkFolderOwner(const std::string& name) {
    // The shortest accepted name is 4 ("qdb-") + 3 owner characters + 7 ("-" and six random ones)
    // = 14. For example, "qdb-abc-Xy12Zq" gives the owner "abc", and any other shape gives an
    // empty owner.
    if (name.size() < 4 + 3 + 7 || name.compare(0, 4, "qdb-") != 0 || name[name.size() - 7] != '-') return "";
    return name.substr(4, name.size() - 4 - 7);
}
}  // namespace

// Hands the cleaner the base folder, the name parser and RemovePrivateFolder as the remover.
void RemoveDeadWorkFolders() { RemoveDeadLeftovers(WorkFolderBase(), WorkFolderOwner, RemovePrivateFolder); }

namespace {
// The lock files of this process's work folders, held open until the folder
// is removed.
std::mutex& HeldLock() {
    static std::mutex lock;
    return lock;
}
std::map<std::string, int>& Held() {
    // Maps each folder path to the descriptor of its lock file, and is only touched under
    // HeldLock.
    static std::map<std::string, int> held;
    return held;
}

// A folder that is not in the map, such as one removed twice, is ignored.
void ReleaseHeld(const std::string& folder) {
    std::lock_guard<std::mutex> guard(HeldLock());
    auto it = Held().find(folder);
    if (it == Held().end()) return;
    ::close(it->second);
    Held().erase(it);
}
}  // namespace

std::string MakePrivateFolder() {
    // For example, "/tmp/qdb-<tag>-XXXXXX". mkdtemp replaces the six X's and creates the folder
    // with mode 0700.
    const std::string pattern = WorkFolderBase() + "/qdb-" + ProcessOwnerTag() + "-XXXXXX";
    // Up to 100 tries. A failing mkdtemp ends the loop at once and leads to qmNoTempFile.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // mkdtemp rewrites its argument in place, so every try starts from a fresh copy of the
        // pattern.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data())) break;
        std::string folder(name.data());
        const int fd =
            ::open((folder + "/" + kOwnerLockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // The descriptor is recorded, under the mutex, before the folder is returned, and only
        // when the lock was taken.
        if (fd >= 0 && LockAsOwner(fd)) {
            std::lock_guard<std::mutex> guard(HeldLock());
            Held()[folder] = fd;
            return folder;
        }
        // A cleaner took the fresh folder for a dead owner's.
        if (fd >= 0) ::close(fd);
        ::rmdir(folder.c_str());
    }
    // Reached after 100 failed tries or an mkdtemp error.
    throw EQDBIndexError(qmNoTempFile);
}

std::string MakeTempFile(const std::string& folder, const std::string& prefix) {
    std::string pattern = folder + "/" + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp creates the file with mode 0600 and opens it exclusively. The descriptor is closed
    // at once and only the name is returned, so the caller reopens the file.
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw EQDBIndexError(qmNoTempFile);
    ::close(fd);
    return std::string(name.data());
}

void RemovePrivateFolder(const std::string& folder) {
    // An empty name means no folder was made, so there is nothing to do.
    if (folder.empty()) return;
    // Never followed: a link (or anything else) of that name goes as itself.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A name that cannot be opened as a folder without following links is unlinked as itself when
    // it is not a folder. The hold is released in either case.
    if (dir < 0) {
        struct stat st;
        if (::lstat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(folder.c_str());
        ReleaseHeld(folder);
        return;
    }
    std::vector<std::string> names;
    // closedir closes the descriptor that fdopendir was given, so a duplicate is listed and dir
    // stays open for the fstatat, openat and unlinkat calls below.
    const int listed = ::dup(dir);
    if (DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            // All names are gathered before anything is removed, so the listing is not read while
            // its entries vanish.
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    } else if (listed >= 0) {
        ::close(listed);
    }
    // The work files hold the plain bytes of protected containers: emptied
    // first, so that nothing of them outlives a failed unlink or a second
    // link to the file.
    for (const std::string& n : names) {
        struct stat st;
        // Only regular files, checked without following links, are truncated. O_NONBLOCK keeps the
        // open from blocking if something like a FIFO has been swapped in under that name.
        if (::fstatat(dir, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            const int fd = ::openat(dir, n.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                (void)::ftruncate(fd, 0);
                ::close(fd);
            }
        }
        ::unlinkat(dir, n.c_str(), 0);
    }
    ::close(dir);
    ::rmdir(folder.c_str());
    // Our own lock goes last, once nothing of the folder is left.
    ReleaseHeld(folder);
}

// A function-try-block: an EStreamError from the TFileStream constructor is replaced by the
// store's file error. RaiseQDBStreamError never returns, so the original exception is never
// rethrown.
TWorkFile::TWorkFile(const std::string& path, int mode) try : TFileStream(path, mode, 0600) {
} catch (const EStreamError& e) {
    RaiseQDBStreamError(e, path);
}

namespace {
// The platform stream stops short on an error and leaves errno set; an end of
// file leaves it clear. A short write with errno clear is a full device.
int64_t Checked(int64_t done, int64_t count, bool writing, const std::string& name) {
    // For example, a read of 100 bytes that returns 40 with errno clear is an end of file and
    // returns 40. The same short write raises ENOSPC, which becomes qmDiskFull, and any errno that
    // is set raises its own mapped error.
    if (done < count && (errno != 0 || writing)) RaiseQDBFileError(errno != 0 ? errno : ENOSPC, name);
    return done;
}
}  // namespace

int64_t TWorkFile::Read(void* buffer, int64_t count) {
    // errno is cleared first so that a value left by an earlier call is not taken for a failure of
    // this one.
    errno = 0;
    return Checked(TFileStream::Read(buffer, count), count, false, FPath);
}

int64_t TWorkFile::Write(const void* buffer, int64_t count) {
    errno = 0;
    return Checked(TFileStream::Write(buffer, count), count, true, FPath);
}

namespace {
TFileAge AgeOf(const struct stat& st) {
    TFileAge age;
    age.Valid = true;
    age.Seconds = st.st_mtim.tv_sec;
    age.Nanoseconds = st.st_mtim.tv_nsec;
    age.Device = static_cast<uint64_t>(st.st_dev);
    age.Inode = static_cast<uint64_t>(st.st_ino);
    return age;
}
}  // namespace

std::string CheckedTarget(const std::string& target) {
    try {
        // On success the try block returns, and RaiseQDBStreamError never returns, so no path
        // falls off the end.
        return CheckedSaveTarget(target);
    } catch (const EStreamError& e) {
        RaiseQDBStreamError(e, target);
    }
}

TContainerWriter::TContainerWriter(const std::string& target) try : TSafeFileStream(target) {
} catch (const EStreamError& e) {
    RaiseQDBStreamError(e, target);
}

int64_t TContainerWriter::Write(const void* buffer, int64_t count) {
    errno = 0;
    return Checked(TFileStream::Write(buffer, count), count, true, Target());
}

TFileAge TContainerWriter::LockChecked() {
    try {
        const TSaveLock& lock = LockTarget();
        // No existing target gives an invalid TFileAge, which compares unequal to any valid age.
        return lock.Exists() ? AgeOf(lock.File()) : TFileAge();
    } catch (const EStreamError& e) {
        RaiseQDBStreamError(e, Target());
    }
}

// Commits onto the target itself, replacing it. The result is ignored.
void TContainerWriter::CommitChecked() { CommitCheckedAs(Target(), true); }

bool TContainerWriter::CommitCheckedAs(const std::string& name, bool replace) {
    errno = 0;
    try {
        // EFileRefused is caught before EStreamError so that a refusal keeps its reason. Any other
        // stream error maps errno, or EIO when errno is clear, which RaiseQDBFileError reports as
        // unidentified with its number.
        return CommitAs(name, replace);
    } catch (const EFileRefused& e) {
        RaiseQDBStreamError(e, name);
    } catch (const EStreamError&) {
        RaiseQDBFileError(errno ? errno : EIO, name);
    }
}

// For example, n=100 gives 1024, n=200000 gives 200000 and n=10000000 gives 524288.
int64_t ChunkLength(int64_t n) { return std::clamp<int64_t>(n, 1024, 524288); }

void CopySection(TStream& source, TStream& target, int64_t n, const TDigest* key, const std::string& fileName) {
    int64_t chunk = ChunkLength(n);
    // For a memory target the stream is grown once and the source is read straight into its
    // buffer, with no intermediate copy.
    if (auto* memory = dynamic_cast<TMemoryStream*>(&target)) {
        // Straight into the memory stream (n is already checked against
        // what the source holds).
        int64_t at = memory->GetPosition();
        try {
            // A failed growth becomes EQDBNoCompress qmNoMemory instead of a bare bad_alloc.
            memory->SetSize(at + n);
        } catch (const std::bad_alloc&) {
            throw EQDBNoCompress(qmNoMemory);
        }
        // The pointer is taken after SetSize, because growing may move the buffer.
        uint8_t* p = memory->Memory() + at;
        if (source.Read(p, n) != n) throw EQDBIndexError(qmNotValid, fileName);
        // Uses the same chunk boundaries as the buffered path below. For example, n=600000 gives
        // chunks of 524288 and then 75712 bytes, each with its own Encipher call.
        if (key)
            for (int64_t done = 0; done < n; done += chunk)
                Encipher(p + done, static_cast<size_t>(std::min(chunk, n - done)), *key);
        memory->SetPosition(at + n);
        return;
    }
    std::vector<uint8_t> buf;
    try {
        // The buffer holds at most one chunk. n=10 uses a 10-byte buffer, and n=0 makes an empty
        // buffer and runs no loop.
        buf.resize(static_cast<size_t>(std::min(chunk, n)));
    } catch (const std::bad_alloc&) {
        throw EQDBNoCompress(qmNoMemory);
    }
    for (int64_t done = 0; done < n;) {
        int64_t len = std::min(chunk, n - done);
        // A source that ends early means the container is truncated or malformed, so qmNotValid
        // names fileName.
        if (source.Read(buf.data(), len) != len) throw EQDBIndexError(qmNotValid, fileName);
        if (key) Encipher(buf.data(), static_cast<size_t>(len), *key);
        target.WriteBuffer(buf.data(), len);
        done += len;
    }
}

TFileAge FileAge(const std::string& path) {
    struct stat st;
    // A missing or inaccessible path gives an invalid age.
    if (::stat(path.c_str(), &st) != 0) return TFileAge();
    return AgeOf(st);
}

TFileAge FileAge(const TWorkFile& file) {
    struct stat st;
    // fstat on the open handle gives the age of the file actually being read, even if its path has
    // since been replaced.
    if (::fstat(file.Handle(), &st) != 0) return TFileAge();
    return AgeOf(st);
}

}  // namespace qdb
