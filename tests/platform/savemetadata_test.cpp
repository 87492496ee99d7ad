// A save keeps who may use the file it replaces, whoever saves it and
// whatever fails on the way.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Streams.h"
#include "support/SaveTargets.h"
#include "support/TestFiles.h"

namespace {

constexpr uid_t kA = 2001, kB = 2002;
constexpr gid_t kShared = 3000, kUsers = 100;

struct TOwner {
    uid_t Uid;
    gid_t Gid;
    unsigned Mode;
    bool operator==(const TOwner& o) const { return Uid == o.Uid && Gid == o.Gid && Mode == o.Mode; }
};

void PrintTo(const TOwner& o, std::ostream* os) { *os << o.Uid << ":" << o.Gid << " " << std::oct << o.Mode; }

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

// The ACL user::rw, user:B:rw, group::r, mask::rw, other::- as the kernel
// stores it: version 2, then tag, permissions and id of each entry.
std::string AclLettingBWrite() {
    std::string acl;
    const auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) acl += static_cast<char>(v >> (8 * i));
    };
    put(2, 4);
    for (const auto& [tag, perm, id] :
         std::vector<std::array<uint32_t, 3>>{{1, 6, ~0u}, {2, 6, kB}, {4, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}}) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return acl;
}

// A file "old" of owner, with a user attribute, in a fresh folder anyone
// may write in.
std::string OldFile(const TOwner& owner) {
    std::string dir = "/tmp/gw-keep-XXXXXX";
    if (!::mkdtemp(dir.data()) || ::chmod(dir.c_str(), 0777) != 0) return "";
    const std::string path = dir + "/a.png";
    gwtest::WriteFile(path, "old");
    if (::chown(path.c_str(), owner.Uid, owner.Gid) != 0 || ::chmod(path.c_str(), owner.Mode) != 0 ||
        ::setxattr(path.c_str(), "user.note", "kept", 4, 0) != 0)
        return "";
    return path;
}

void Save(const std::string& path, const std::string& bytes) {
    TSafeFileStream s(path);
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    s.Commit();
}

}  // namespace

TEST(SaveKeepsAccess, OwnerGroupModeAttributesAndLinksStayWhoeverSaves) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to act as other users";
    struct TCase {
        const char* What;
        uid_t Saver;
        gid_t Group;
        TOwner Old;
        bool Acl, Link;
        unsigned Mode;  // afterwards
    };
    const TCase cases[] = {
        {"the owner, member of the file's group", kA, kUsers, {kA, kShared, 0640}, false, false, 0640},
        {"the owner of a file with an ACL", kA, kUsers, {kA, kShared, 0660}, true, false, 0660},
        {"a member of the file's group", kB, kB, {kA, kShared, 0660}, false, false, 0660},
        {"the superuser", 0, 0, {gwtest::kNobody, gwtest::kNobody, 0600}, false, false, 0600},
        {"the superuser, set-id", 0, 0, {kA, kShared, 06755}, false, false, 06755},
        {"a group member, set-id", kB, kB, {kA, kShared, 06775}, false, false, 0775},
        {"the owner, through one of two links", kA, kUsers, {kA, kShared, 0640}, false, true, 0640},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = OldFile(c.Old), dir = ExtractFilePath(path), other = dir + "b.png";
        ASSERT_NE(path, "");
        const std::string acl = c.Acl ? AclLettingBWrite() : "";
        ASSERT_TRUE(!c.Acl || ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0);
        ASSERT_TRUE(!c.Link || ::link(path.c_str(), other.c_str()) == 0);
        EXPECT_EQ(gwtest::RunAs(c.Saver, c.Group, {kShared}, [&](std::string&) { return Save(path, "new"), 0; }), 0);
        EXPECT_EQ(gwtest::ReadFile(path), "new");
        EXPECT_EQ(OwnerOf(path), (TOwner{c.Old.Uid, c.Old.Gid, c.Mode}));
        EXPECT_EQ(Attribute(path, "user.note"), "kept");
        EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
        // B may write by the ACL alone.
        const auto mayWrite = [&](std::string&) { return ::access(path.c_str(), W_OK) == 0 ? 0 : 1; };
        EXPECT_TRUE(!c.Acl || gwtest::RunAs(kB, kB, {}, mayWrite) == 0);
        EXPECT_TRUE(!c.Link || gwtest::ReadFile(other) == "new");
        // No temporary file and no backup copy stay.
        EXPECT_EQ(gwtest::ListDir(dir).size(), c.Link ? 2u : 1u);
        gwtest::Run("rm -rf '" + dir + "'");
    }
}

#ifdef __x86_64__
TEST(SaveKeepsAccess, AFailingPermissionCallIsNeverASaveWithOtherPermissions) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to save another user's file";
    const std::vector<std::vector<long>> failing{
        {SYS_fchmod, SYS_fchmodat}, {SYS_fchown, SYS_fchownat}, {SYS_fsetxattr, SYS_setxattr}};
    for (const std::vector<long>& calls : failing) {
        SCOPED_TRACE(calls[0]);
        const TOwner owner{kA, kShared, 0640};
        const std::string path = OldFile(owner);
        ASSERT_NE(path, "");
        // The superuser saves with these calls failing as they would on a
        // file system that refuses them.
        const int saved = gwtest::RunInChild([&](std::string&) {
            std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
            for (const long call : calls) {
                filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1));
                filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
            }
            filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
            const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
            if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program))
                return 124;
            try {
                Save(path, "new");
            } catch (const Exception&) {
                return 1;
            }
            return 0;
        });
        ASSERT_TRUE(saved == 0 || saved == 1) << saved;
        EXPECT_EQ(gwtest::ReadFile(path), saved == 0 ? "new" : "old");
        EXPECT_EQ(OwnerOf(path), owner);
        EXPECT_EQ(Attribute(path, "user.note"), "kept");
        gwtest::Run("rm -rf '" + ExtractFilePath(path) + "'");
    }
}
#endif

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
}
