// A save keeps who may use the file it replaces, whoever saves it and
// whatever fails on the way.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Streams.h"
#include "support/SaveTargets.h"
#include "support/TestFiles.h"

namespace {

constexpr uid_t kA = 2001, kB = 2002;
constexpr gid_t kShared = 3000, kUsers = 100;
using TOwner = std::tuple<uid_t, gid_t, unsigned>;  // and mode

TOwner OwnerOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {st.st_uid, st.st_gid, st.st_mode & 07777u};
}

std::string Attribute(const std::string& path, const char* name) {
    std::string v(256, '\0');
    const ssize_t n = ::getxattr(path.c_str(), name, v.data(), v.size());
    return n < 0 ? "" : v.substr(0, static_cast<size_t>(n));
}

void Save(const std::string& path, const std::string& bytes) {
    TSafeFileStream s(path);
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    s.Commit();
}

// Makes the calls fail with EPERM in this process, as a file system that
// refuses them would.
bool FailCalls(const std::vector<long>& calls) {
    std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (const long call : calls) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

TEST(SaveKeepsAccess, OwnerGroupModeAttributesAndLinksStayWhoeverSavesAndWhateverFails) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to act as other users";
    // user::rw, user:B:rw, group::r, mask::rw, other::- as the kernel keeps
    // it: version 2, then each entry's tag, permissions and id.
    const std::string acl(
        "\2\0\0\0\1\0\6\0\377\377\377\377\2\0\6\0\322\7\0\0\4\0\4\0\377\377\377\377"
        "\20\0\6\0\377\377\377\377\40\0\0\0\377\377\377\377",
        44);
    struct TCase {
        const char* What;
        uid_t Saver;
        gid_t Group;  // and kShared
        TOwner Old;
        bool Acl, Link;
        std::vector<long> Failing;
        size_t Room;    // the largest file the saver may write at the commit, 0: any
        unsigned Mode;  // afterwards
        bool Kill = false;  // going past Room kills the saver
    };
    const TCase cases[] = {
        {"the owner, member of the file's group", kA, kUsers, {kA, kShared, 0640}, false, false, {}, 0, 0640},
        {"the owner of a file with an ACL", kA, kUsers, {kA, kShared, 0660}, true, false, {}, 0, 0660},
        {"a member of the file's group", kB, kB, {kA, kShared, 0660}, false, false, {}, 0, 0660},
        {"the superuser", 0, 0, {gwtest::kNobody, gwtest::kNobody, 0600}, false, false, {}, 0, 0600},
        {"the superuser, set-id", 0, 0, {kA, kShared, 06755}, false, false, {}, 0, 06755},
        {"a group member, set-id", kB, kB, {kA, kShared, 06775}, false, false, {}, 0, 0775},
        {"the owner, through one of two links", kA, kUsers, {kA, kShared, 0640}, false, true, {}, 0, 0640},
        {"fchmod failing", 0, 0, {kA, kShared, 0640}, false, false, {SYS_fchmod, SYS_fchmodat}, 0, 0640},
        {"fchown failing", 0, 0, {kA, kShared, 0640}, false, false, {SYS_fchown, SYS_fchownat}, 0, 0640},
        {"fsetxattr failing", 0, 0, {kA, kShared, 0640}, false, false, {SYS_fsetxattr, SYS_setxattr}, 0, 0640},
        // The backup fits, the new content not: a disk that fills up.
        {"the owner, two links, disk full", kA, kUsers, {kA, kShared, 0640}, false, true, {}, 3, 0640},
        // Killed after the truncate: the backup, the one whole copy, is left.
        {"a group member, killed", kB, kB, {kA, kShared, 0660}, false, false, {}, 3, 0660, true},
        {"a user named in the ACL, killed", kB, kB, {kA, kUsers, 0660}, true, false, {}, 3, 0660, true},
    };
    // Those who may read the file may read a backup left beside it, nobody
    // else: its owner, a member of both groups, of the saver's, of none.
    const std::vector<std::tuple<uid_t, gid_t, std::vector<gid_t>>> readers{
        {kA, kA, {}}, {2003, 2003, {kShared, kUsers}}, {2004, kB, {}}, {2005, 2005, {}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // In a folder anyone may write in, with a user attribute.
        std::string dir = "/tmp/gw-keep-XXXXXX";
        ASSERT_TRUE(::mkdtemp(dir.data()) && ::chmod(dir.c_str(), 0777) == 0);
        const std::string path = dir + "/a.png", other = dir + "/b.png";
        gwtest::WriteFile(path, "old");
        ASSERT_EQ(::chown(path.c_str(), std::get<0>(c.Old), std::get<1>(c.Old)), 0);
        ASSERT_EQ(::chmod(path.c_str(), std::get<2>(c.Old)), 0);
        ASSERT_EQ(::setxattr(path.c_str(), "user.note", "kept", 4, 0), 0);
        ASSERT_TRUE(!c.Acl || ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0);
        ASSERT_TRUE(!c.Link || ::link(path.c_str(), other.c_str()) == 0);
        const int saved = gwtest::RunAs(c.Saver, c.Group, {kShared}, [&](std::string&) {
            TSafeFileStream s(path);
            s.WriteBuffer("newer", 5);
            const rlimit room{c.Room, c.Room};
            ::signal(SIGXFSZ, c.Kill ? +[](int) { ::raise(SIGKILL); } : SIG_IGN);
            if ((c.Room && ::setrlimit(RLIMIT_FSIZE, &room) != 0) || (!c.Failing.empty() && !FailCalls(c.Failing)))
                return 124;
            return gwtest::MessageOf([&] { s.Commit(); }).empty() ? 0 : 1;
        });
        // A failure may refuse the save, never change who may use the file
        // nor leave it half written.
        EXPECT_TRUE(c.Kill       ? saved == gwtest::kChildCrashed
                    : saved == 0 ? !c.Room
                                 : saved == 1 && (c.Room || !c.Failing.empty()))
            << saved;
        std::vector<std::string> backups;
        for (const std::string& name : gwtest::ListDir(dir))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bak") == 0) backups.push_back(dir + "/" + name);
        ASSERT_EQ(backups.size(), c.Kill ? 1u : 0u);
        EXPECT_EQ(gwtest::ReadFile(c.Kill ? backups[0] : path), saved == 0 ? "newer" : "old");
        for (const auto& reader : readers) {
            const auto mayRead = [&](const std::string& file) {
                return gwtest::RunAs(std::get<0>(reader), std::get<1>(reader), std::get<2>(reader),
                                     [&](std::string&) { return ::access(file.c_str(), R_OK); });
            };
            EXPECT_TRUE(!c.Kill || mayRead(path) == mayRead(backups[0])) << "user " << std::get<0>(reader);
        }
        EXPECT_EQ(OwnerOf(path), TOwner(std::get<0>(c.Old), std::get<1>(c.Old), c.Mode));
        EXPECT_EQ(Attribute(path, "user.note"), "kept");
        EXPECT_EQ(Attribute(path, "system.posix_acl_access"), c.Acl ? acl : "");
        const auto mayWrite = [&](std::string&) { return ::access(path.c_str(), W_OK) == 0 ? 0 : 1; };
        EXPECT_TRUE(!c.Acl || gwtest::RunAs(kB, kB, {}, mayWrite) == 0);  // by the ACL alone
        EXPECT_TRUE(!c.Link || gwtest::ReadFile(other) == gwtest::ReadFile(path));
        // No temporary file and no backup copy stay but a kill's, whose
        // temporary file the next save cleans away.
        EXPECT_EQ(gwtest::ListDir(dir).size(), (c.Link ? 2u : 1u) + (c.Kill ? 2u : 0u));
        gwtest::Run("rm -rf '" + dir + "'");
    }
}

TEST(SaveKeepsAccess, AKillDuringAWriteInPlaceLeavesTheOldContentWhole) {
    const std::string dir = gwtest::TempDir("inplace"), path = dir + "/a.png", other = dir + "/b.png";
    const std::string old(200000, 'o'), fresh(130000, 'n');
    gwtest::WriteFile(path, old);
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);  // written in place for its two names
    int keptByBackup = 0;
    for (int stopAt = 1;; ++stopAt) {
        gwtest::WriteFile(path, old);
        int stops = 0;
        const int status = gwtest::AtEverySystemCall([&] { Save(path, fresh); },
                                                     [&](pid_t pid) {
                                                         if (++stops == stopAt) ::kill(pid, SIGKILL);
                                                     });
        if (status == 77) GTEST_SKIP() << "the system does not let the test trace its child";
        const std::string now = gwtest::ReadFile(path);
        EXPECT_EQ(gwtest::ReadFile(other), now);
        std::vector<std::string> backups;
        for (const std::string& name : gwtest::ListDir(dir))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bak") == 0) backups.push_back(dir + "/" + name);
        // A backup is whole or not there, whenever the kill came.
        for (const std::string& backup : backups)
            EXPECT_EQ(gwtest::ReadFile(backup), old) << "killed at stop " << stopAt;
        if (now != old && now != fresh) {
            ASSERT_EQ(backups.size(), 1u) << "killed at stop " << stopAt;
            ++keptByBackup;
            // The next save cleans temporary files away, never the backup.
            Save(dir + "/a.png", fresh);
            EXPECT_EQ(gwtest::ReadFile(backups[0]), old);
        }
        for (const std::string& backup : backups) ::unlink(backup.c_str());
        if (status == 0) break;
    }
    EXPECT_GT(keptByBackup, 0);
    EXPECT_EQ(gwtest::ListDir(dir).size(), 2u);  // the killed saves' scratch files went
}
