#pragma once
// What a save keeps of the file it replaces: who may use it. The new file
// takes the old one's owner, group, extended attributes (the POSIX ACL is one)
// and mode before it is renamed into place; where it cannot take them all,
// the new content goes into the old file itself, so that its inode, owner,
// ACL and hard links stay.
#include <sys/stat.h>

#include <functional>
#include <string>

// Gives the file under fd the owner, group, extended attributes and mode of
// the regular file at oldPath (whose lstat is old). False when one of them
// cannot be given: the caller then writes in place. Set-id bits are given
// only together with the old owner and group.
bool CarryFileMetadata(int fd, const std::string& oldPath, const struct stat& old);

// Gives the file under fd the mode and ACL of the file under from (a file
// made beside it to learn what the folder gives a new file). False with
// errno set.
bool CopyAccess(int fd, int from);

// Puts the bytes of the file under content into the file at path (lstat
// old) in place. First a backup copy: written into a scratch file that
// makeScratch makes beside path (private, removed by the leftover cleaning
// once its maker is gone; its descriptor and name, or -1 with errno), given
// the old file's group where the saver may give it and a mode and ACL that
// let read it whoever may read the old file, synced, and only then named as
// backupName says (another name at each call). Then truncate, write and
// sync; the backup goes only when the write is done. The file is left a
// modification time other than old's (after waiting for a coarse clock to
// move on): whoever compares times sees the change, as a rename shows it by
// a new identity. A failed write puts the old content back from the backup;
// the backup stays only where that fails too (or a kill cut it short). Waits
// first for the loads reading the file (its content lock,
// platform/FileLock.h) and raises EFileRefused (in use) when they take
// longer than the lock wait. Raises EFCreateError or EWriteError with errno
// telling the cause.
void WriteInPlace(int content, const std::string& path, const struct stat& old,
                  const std::function<int(std::string&)>& makeScratch, const std::function<std::string()>& backupName);
