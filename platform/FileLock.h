#pragma once
// The locks between the saves and the loads of one file. Every save holds
// the save lock on the file it replaces from its look at that file to the
// rename or the end of the write in place. A write in place also holds the
// content lock, which every load shares while it reads: no load sees the file
// cut or half written. A rename leaves the old file's bytes as they were, so
// it waits for no load and no load waits for it. Both are locks of an open
// file description on one byte each (locks on bytes leave the content
// alone): two opens of the file lock against each other, in one process or
// in two, and a lock goes when its holder's descriptor is closed or the
// holder dies.
#include <sys/stat.h>

#include <string>

// How long a save or a load waits for a lock another holds, in
// milliseconds (5000 unless set).
void SetLockWaitSetting(int milliseconds);
int LockWaitSetting();

class TSaveLock {
public:
    // Waits for the save lock on the file path names; when it is not granted
    // in time raises EFileRefused (in use). A name that names no file holds
    // nothing; one that names no file but something else is refused
    // (EFileRefused), a file that cannot be opened for writing raises
    // EFCreateError with the system's error. A file put in place while the
    // lock is awaited is locked anew.
    explicit TSaveLock(const std::string& path);
    ~TSaveLock();
    TSaveLock(const TSaveLock&) = delete;
    TSaveLock& operator=(const TSaveLock&) = delete;

    const std::string& Path() const { return FPath; }
    // False when the name named no file.
    bool Exists() const { return FFd >= 0; }
    // The status of the file locked (when it exists).
    const struct stat& File() const { return FFile; }

private:
    std::string FPath;
    int FFd = -1;
    struct stat FFile {};
};

// Takes the content lock on the file open under fd (for reading when
// shared, for writing when not), held until fd is closed. False when it is
// not granted in time; a file system without locks grants it.
bool LockContent(int fd, bool shared);
