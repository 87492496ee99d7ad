#include "platform/FileLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/Streams.h"

namespace {

using Clock = std::chrono::steady_clock;

int& LockWait() {
    static int milliseconds = 5000;
    return milliseconds;
}

// The bytes the two locks take.
constexpr off_t kSaveByte = 0, kContentByte = 1;

enum class TGrant { Granted, Refused, NoLocks };

// Tries the lock of type on byte at of fd until deadline.
TGrant LockByte(int fd, short type, off_t at, Clock::time_point deadline) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return TGrant::Granted;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return TGrant::NoLocks;
        if (Clock::now() >= deadline) return TGrant::Refused;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Clock::time_point Deadline() { return Clock::now() + std::chrono::milliseconds(LockWait()); }

}  // namespace

void SetLockWaitSetting(int milliseconds) { LockWait() = std::max(0, milliseconds); }
int LockWaitSetting() { return LockWait(); }

TSaveLock::TSaveLock(const std::string& path) : FPath(path) {
    const Clock::time_point deadline = Deadline();
    for (;;) {
        // For writing, which a write lock needs. Not blocking: a pipe put in
        // the file's place waits for no reader.
        FFd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (FFd < 0) {
            const int err = errno;
            if (err == ENOENT) return;  // no file: nothing to guard
            // A lease on the file (a file server's) is being broken for us.
            if (err == EWOULDBLOCK && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (err == EWOULDBLOCK) throw EFileRefused(TRefusal::InUse, path);
            struct stat st;
            if (::stat(path.c_str(), &st) == 0) RefuseNonFile(st, path);
            throw EFCreateError("Cannot create file \"" + path + "\"", err);
        }
        if (::fstat(FFd, &FFile) == 0 && !S_ISREG(FFile.st_mode)) {
            ::close(FFd);
            FFd = -1;
            RefuseNonFile(FFile, path);
        }
        const TGrant grant = LockByte(FFd, F_WRLCK, kSaveByte, deadline);
        // A file system without locks: saved unguarded, as the checks alone
        // did before.
        if (grant == TGrant::NoLocks) return;
        if (grant == TGrant::Refused) {
            ::close(FFd);
            FFd = -1;
            throw EFileRefused(TRefusal::InUse, path);
        }
        // The lock holds the file that was opened; a saver that renamed
        // another file in its place meanwhile has left that one behind.
        struct stat named;
        if (::fstat(FFd, &FFile) == 0 && ::stat(path.c_str(), &named) == 0 && named.st_dev == FFile.st_dev &&
            named.st_ino == FFile.st_ino)
            return;
        ::close(FFd);
        FFd = -1;
    }
}

TSaveLock::~TSaveLock() {
    if (FFd >= 0) ::close(FFd);  // and the lock goes with it
}

bool LockContent(int fd, bool shared) {
    return LockByte(fd, shared ? F_RDLCK : F_WRLCK, kContentByte, Deadline()) != TGrant::Refused;
}
