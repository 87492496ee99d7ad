#include "platform/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>

#include "platform/FileLock.h"
#include "platform/Leftovers.h"
#include "platform/SaveMetadata.h"

int64_t TStream::GetSize() {
    int64_t pos = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    int64_t done = 0;
    std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(count, 1 << 16)));
    while (done < count) {
        int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(buf.size()));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        done += n;
    }
    return done;
}

// ---- memory stream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || FPos >= GetSize()) return 0;
    int64_t n = std::min<int64_t>(count, GetSize() - FPos);
    std::memcpy(buffer, FData.data() + FPos, static_cast<size_t>(n));
    FPos += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    if (FPos + count > GetSize()) FData.resize(static_cast<size_t>(FPos + count));
    std::memcpy(FData.data() + FPos, buffer, static_cast<size_t>(count));
    FPos += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPos : GetSize();
    int64_t p = base + offset;
    FPos = p < 0 ? 0 : p;
    return FPos;
}

void TMemoryStream::SetSize(int64_t size) {
    if (size < 0) size = 0;
    FData.resize(static_cast<size_t>(size));
    if (FPos > size) FPos = size;
}

void TMemoryStream::LoadFromStream(TStream& s) {
    s.SetPosition(0);
    int64_t n = s.GetSize();
    FData.resize(static_cast<size_t>(n));
    if (n) s.ReadBuffer(FData.data(), n);
    FPos = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
    TFileStream f(path, fmOpenRead);
    LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const std::string& path) {
    TSafeFileStream f(path);
    SaveToStream(f);
    f.Commit();
}

// ---- read-only view

int64_t TReadOnlyMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || FPos >= FSize) return 0;
    int64_t n = std::min<int64_t>(count, FSize - FPos);
    std::memcpy(buffer, FData + FPos, static_cast<size_t>(n));
    FPos += n;
    return n;
}

int64_t TReadOnlyMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPos : FSize;
    int64_t p = base + offset;
    FPos = p < 0 ? 0 : p;
    return FPos;
}

TStreamSection::TStreamSection(TStream& base, int64_t start, int64_t length)
    : FBase(base), FStart(start), FLength(std::max<int64_t>(0, std::min(length, base.GetSize() - start))) {}

int64_t TStreamSection::Read(void* buffer, int64_t count) {
    if (count <= 0 || FPos >= FLength) return 0;
    FBase.SetPosition(FStart + FPos);
    const int64_t n = FBase.Read(buffer, std::min(count, FLength - FPos));
    FPos += n;
    return n;
}

int64_t TStreamSection::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPos : FLength;
    FPos = std::max<int64_t>(0, base + offset);
    return FPos;
}

// ---- file stream

void TFileStream::OpenFd(const std::string& path, int flags, int perms) {
    FPath = path;
    do {
        FFd = ::open(path.c_str(), flags | O_CLOEXEC, perms);
    } while (FFd < 0 && errno == EINTR);
}

std::string WithName(const std::string& text, const std::string& name) {
    std::string out = text;
    const auto p = out.find("%s");
    if (p != std::string::npos) out.replace(p, 2, name);
    return out;
}

void RefuseNonFile(const struct stat& st, const std::string& name) {
    if (S_ISDIR(st.st_mode)) throw EFileRefused(TRefusal::IsFolder, name);
    if (!S_ISREG(st.st_mode)) throw EFileRefused(TRefusal::NotAFile, name);
}

TFileStream::TFileStream(const std::string& path, int mode, int perms) {
    const int flags = mode == fmCreate                ? O_RDWR | O_CREAT | O_TRUNC
                      : (mode & 3) == fmOpenReadWrite ? O_RDWR
                      : (mode & 3) == fmOpenWrite     ? O_WRONLY
                                                      : O_RDONLY;
    // Not blocking, so that a pipe in a file's place cannot stall the open.
    OpenFd(path, flags | O_NONBLOCK, perms);
    struct stat st;
    if (FFd < 0) {
        const int err = errno;
        if (::stat(path.c_str(), &st) == 0) RefuseNonFile(st, path);
        if (flags == O_RDONLY && (err == EACCES || err == EPERM)) throw EFileRefused(TRefusal::AccessDenied, path);
        if (mode == fmCreate) throw EFCreateError("Cannot create file \"" + path + "\"", err);
        throw EFOpenError("Cannot open file \"" + path + "\"", err);
    }
    if (::fstat(FFd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(FFd);
        FFd = -1;
        RefuseNonFile(st, path);
    }
    (void)::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) & ~O_NONBLOCK);
    if (flags == O_RDONLY && !LockContent(FFd, true)) {
        ::close(FFd);
        FFd = -1;
        throw EFileRefused(TRefusal::InUse, path);
    }
}

TFileStream::~TFileStream() {
    if (FFd >= 0) ::close(FFd);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::read(FFd, p + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::write(FFd, p + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(FFd, static_cast<off_t>(offset), whence);
    if (r < 0) {
        // Seeking before the start lands on the start, as a memory stream does.
        r = ::lseek(FFd, 0, SEEK_SET);
    }
    return static_cast<int64_t>(r);
}

int64_t TFileStream::GetSize() {
    struct stat st;
    if (::fstat(FFd, &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t size) {
    if (::ftruncate(FFd, static_cast<off_t>(size)) != 0) throw EWriteError("Stream write error");
    if (GetPosition() > size) Seek(size, soBeginning);
}

void TFileStream::Sync() {
    if (::fsync(FFd) != 0) throw EWriteError("Stream write error");
}

// ---- replace-on-commit file

static std::string RandomSuffix() {
    static std::random_device rd;
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (int i = 0; i < 12; ++i) s += digits[rd() % 36];
    return s;
}

// The target's name as the temporary file's name carries it: cut (at a
// character's first byte) so that the whole temporary name stays within the
// 255 bytes a folder entry may have, whatever the owner tag's length.
static std::string TempBase(const std::string& base) {
    constexpr size_t kMaxBase = 200;
    if (base.size() <= kMaxBase) return base;
    size_t n = kMaxBase;
    while (n > 0 && (static_cast<unsigned char>(base[n]) & 0xC0) == 0x80) --n;
    return base.substr(0, n);
}

// A save's scratch files: "." + the target's name + "." + the owner tag +
// "." + twelve random characters + ".tmp", beside the target (the temporary
// file, a write in place's backup copy until it is whole, the file made to
// learn what the folder gives a new file). The owner of such a name, or ""
// for other names. A backup's own name (the target's name + "." + twelve
// random characters + ".bak") is no such name and is never cleaned away:
// left behind, it may be the one whole copy of the old content, and whether
// that write finished cannot be told.
static std::string SaveLeftoverOwner(const std::string& base, const std::string& name) {
    const std::string prefix = "." + TempBase(base) + ".", suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return "";
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const size_t dot = middle.rfind('.');
    if (dot == std::string::npos || middle.size() - dot - 1 != 12) return "";
    return middle.substr(0, dot);
}

namespace {
// Anyone may put a link into a sticky folder that all may write (the system's
// temporary folder, a shared drop folder): there a link is followed only
// when the saver or the folder's owner made it, the kernel's rule for the
// links it follows itself, whatever the system's setting.
bool PlantedByOther(const std::string& link, const struct stat& st) {
    if (st.st_uid == ::geteuid()) return false;
    struct stat folder;
    if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
    const mode_t shared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & shared) == shared && st.st_uid != folder.st_uid;
}
}  // namespace

// A link is saved through: the file it names is replaced (a dangling link's
// file is made) and the link stays. Links in the folders above are followed
// by the calls themselves.
std::string ResolveSaveTarget(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        if (PlantedByOther(at, st)) throw EFileRefused(TRefusal::SharedLink, at);
        std::vector<char> buf(static_cast<size_t>(std::max<off_t>(st.st_size, 255)) + 1);
        const ssize_t n = ::readlink(at.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return at;
        const std::string to(buf.data(), static_cast<size_t>(n));
        at = to[0] == '/' ? to : ExtractFilePath(at) + to;
    }
    return path;  // a loop of links: the calls on it report that
}

std::string CheckedSaveTarget(const std::string& path) {
    std::string file = ResolveSaveTarget(path);
    const std::string folder = ExtractFilePath(file);
    if (!NameFits(folder, ExtractFileName(file))) throw EFileRefused(TRefusal::NameTooLong, path);
    const std::string where = folder.empty() ? "." : folder;
    // The temporary file is made beside the file: its folder must be there.
    struct stat st;
    if (::stat(where.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        // A folder's name too long for the system is not a missing folder.
        if (errno == ENAMETOOLONG) throw EFileRefused(TRefusal::NameTooLong, path);
        throw EFCreateError("Cannot create file \"" + file + "\"", ENOENT);
    }
    if (::stat(file.c_str(), &st) == 0) {
        // Nothing but a file is replaced; a pipe would also stall the save.
        RefuseNonFile(st, path);
        // Before the folder: a read-only file is said to be one.
        if (FileIsReadOnly(file)) throw EFileRefused(TRefusal::ReadOnly, path);
    } else if (const int err = errno; err != ENOENT) {
        throw EFCreateError("Cannot create file \"" + path + "\"", err);
    }
    if (::access(where.c_str(), W_OK) != 0) {
        const int err = errno;
        if (err == EACCES || err == EPERM || err == EROFS) throw EFileRefused(TRefusal::FolderReadOnly, FolderOf(file));
        throw EFCreateError("Cannot create file \"" + file + "\"", err);
    }
    return file;
}

bool NameFits(const std::string& folder, const std::string& name) {
    const std::string where = folder.empty() ? "." : folder;
    long maxName = ::pathconf(where.c_str(), _PC_NAME_MAX);
    if (maxName <= 0) maxName = NAME_MAX;
    long maxPath = ::pathconf(where.c_str(), _PC_PATH_MAX);
    if (maxPath <= 0) maxPath = PATH_MAX;
    return static_cast<long>(name.size()) <= maxName && static_cast<long>(folder.size() + name.size()) < maxPath;
}

bool FileIsReadOnly(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// A scratch file beside the target made with mode (less the umask) and
// locked as its owner's; its descriptor and its name in path, or -1 with
// errno.
static int MakeScratch(const std::string& folder, const std::string& base, mode_t mode, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + "." + TempBase(base) + "." + ProcessOwnerTag() + "." + RandomSuffix() + ".tmp";
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST) return -1;
        if (fd >= 0 && LockAsOwner(fd)) return fd;
        if (fd >= 0) ::close(fd);  // removed by a cleaner that took it for a dead saver's
    }
    errno = EEXIST;
    return -1;
}

TSafeFileStream::TSafeFileStream(const std::string& name) : FTarget(CheckedSaveTarget(name)) {
    const std::string& target = FTarget;
    std::string folder = ExtractFilePath(target);
    std::string base = ExtractFileName(target);
    // Temporary files of saves of this target that were killed.
    RemoveDeadLeftovers(
        folder, [&](const std::string& name) { return SaveLeftoverOwner(base, name); },
        [](const std::string& path) { ::unlink(path.c_str()); });
    // Private until the commit gives it its mode: the new content of a
    // private file is never readable by others, not even for a moment.
    FFd = MakeScratch(folder, base, 0600, FPath);
    if (FFd < 0) throw EFCreateError("Cannot create file \"" + target + "\"");
    // Keep the old file's permissions where there is one.
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) FMode = static_cast<int>(st.st_mode & 07777);
}

TSafeFileStream::~TSafeFileStream() {
    if (FLockFd >= 0) ::close(FLockFd);
    if (FCommitted) return;
    // Removed before the lock goes with the descriptor.
    ::unlink(FPath.c_str());
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
}

const TSaveLock& TSafeFileStream::LockTarget() { return LockFor(FTarget); }

const TSaveLock& TSafeFileStream::LockFor(const std::string& path) {
    if (!FLock || FLock->Path() != path) {
        FLock.reset();  // first: two of one stream's locks would shut each other out
        FLock = std::make_unique<TSaveLock>(path);
    }
    return *FLock;
}

void TSafeFileStream::Commit() { CommitAs(FTarget, true); }

// File systems without the kernel's no-replace flag get the same from a
// second link, which also fails on a taken name.
int RenameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
#endif
    if (::link(from, to) != 0) return -1;
    ::unlink(from);
    return 0;
}

// Gives the temporary file under fd what the system gives a file made new
// in the target's folder with mode 0666: the mode the umask leaves, or the
// folder's default ACL. Learnt from an empty file made so beside it, which
// holds nothing: the new content itself stays private until the commit.
static void TakeNewFileAccess(int fd, const std::string& target) {
    std::string probe;
    const int made = MakeScratch(ExtractFilePath(target), ExtractFileName(target), 0666, probe);
    const bool taken = made >= 0 && CopyAccess(fd, made);
    const int err = errno;
    if (made >= 0) {
        ::unlink(probe.c_str());
        ::close(made);
    }
    errno = err;
    if (!taken) throw EWriteError("Stream write error");
}

bool TSafeFileStream::CommitAs(const std::string& target, bool replace) {
    if (FCommitted) return true;
    // Held to the end of the commit, whichever way it ends. A rename that
    // replaces nothing needs none: it fails on a name taken meanwhile.
    std::unique_ptr<TSaveLock> lock;
    if (replace) {
        LockFor(target);
        lock = std::move(FLock);
    }
    if (FFd >= 0) {
        // The file replaced keeps who may use it; a new one gets FMode, or
        // what its folder gives a new file.
        struct stat old;
        const bool replacing = replace && ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
        if (replacing && !CarryFileMetadata(FFd, target, old)) {
            const std::string folder = ExtractFilePath(target), base = ExtractFileName(target);
            WriteInPlace(
                FFd, target, old, [&](std::string& scratch) { return MakeScratch(folder, base, 0600, scratch); },
                [&] { return folder + TempBase(base) + "." + RandomSuffix() + ".bak"; });
            ::unlink(FPath.c_str());
            ::close(FFd);
            FFd = -1;
            FCommitted = true;
            FTarget = target;
            return true;
        }
        if (!replacing && FMode < 0) TakeNewFileAccess(FFd, target);
        if (!replacing && FMode >= 0 && ::fchmod(FFd, static_cast<mode_t>(FMode)) != 0)
            throw EWriteError("Stream write error");
        Sync();
        // Closing reports write errors some file systems keep until then; a
        // second descriptor keeps the owner's lock until the rename.
        FLockFd = ::fcntl(FFd, F_DUPFD_CLOEXEC, 0);
        const int closed = ::close(FFd);
        FFd = -1;
        if (closed != 0) {
            ::unlink(FPath.c_str());
            throw EWriteError("Stream write error");
        }
    }
    const int renamed = replace ? ::rename(FPath.c_str(), target.c_str())
                                : RenameNoReplace(FPath.c_str(), target.c_str());
    if (renamed != 0) {
        if (!replace && errno == EEXIST) return false;
        const int err = errno;
        ::unlink(FPath.c_str());
        errno = err;
        throw EFCreateError("Cannot create file \"" + target + "\"");
    }
    FCommitted = true;
    FTarget = target;
    if (FLockFd >= 0) {
        ::close(FLockFd);
        FLockFd = -1;
    }
    SyncParentFolder(FTarget);
    return true;
}

void SyncParentFolder(const std::string& path) {
    std::string folder = ExtractFilePath(path);
    if (folder.empty()) folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExtractFileName(const std::string& path) {
    auto p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFilePath(const std::string& path) {
    auto p = path.find_last_of('/');
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string FolderOf(const std::string& path) {
    std::string folder = ExtractFilePath(path);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder.empty() ? "." : folder;
}

std::string ExtractFileExt(const std::string& path) {
    std::string name = ExtractFileName(path);
    auto p = name.find_last_of('.');
    return p == std::string::npos ? std::string() : name.substr(p);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    std::string name = ExtractFileName(path);
    auto p = name.find_last_of('.');
    std::string stem = p == std::string::npos ? path : path.substr(0, path.size() - (name.size() - p));
    return stem + ext;
}
