/*
 * Checks the platform layer's small services with gtest: rounding and integer helpers, the seeded
 * random generator, CR LF string lists, colour names, memory and file streams, paths and the
 * message box hook. Most of the weight is on TSafeFileStream. Its writes reach the named file only
 * through Commit or CommitAs. The tests check that an abandoned stream leaves the old content,
 * that a 255-byte name still saves, that a taken name is refused, and what mode and ACL a replaced
 * or new file ends with.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

#include "platform/Colors.h"
#include "platform/MathUtil.h"
#include "platform/MessageBox.h"
#include "platform/Random.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "support/SaveTargets.h"
#include "support/TestFiles.h"

// Halves go to the even neighbour, so 2.5 gives 2 and -1.5 gives -2. Trunc and Div cut toward
// zero, so -7/2 gives -3. PosMod lands in 0..255 here, so -1 gives 255.
TEST(Rounding, HalvesGoToEven) {
    EXPECT_EQ(Round(0.5), 0);
    EXPECT_EQ(Round(1.5), 2);
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(-0.5), 0);
    EXPECT_EQ(Round(-1.5), -2);
    EXPECT_EQ(Trunc(-1.7), -1);
    EXPECT_EQ(Div(-7, 2), -3);
    EXPECT_EQ(PosMod(-1, 256), 255);
}

TEST(RandomGenerator, FollowsTheLinearCongruence) {
    TRandomGenerator g(0);
    // Seed 0 steps to 0*134775813+1 = 1, and the draw is the high 32 bits of 1*100, which is 0.
    EXPECT_EQ(g.NextInt(100), static_cast<int32_t>((uint64_t(1) * 100) >> 32));
    EXPECT_EQ(g.GetSeed(), 1u);
    g.NextReal();
    EXPECT_EQ(g.GetSeed(), 134775813u + 1u);
    g.SetSeed(0xFFFFFFFFu);
    double r = g.NextReal();
    // The seed wraps modulo 2^32 in uint32_t, and NextReal returns the new seed divided by 2^32.
    EXPECT_EQ(g.GetSeed(), 0xFFFFFFFFu * 134775813u + 1u);
    EXPECT_DOUBLE_EQ(r, g.GetSeed() / 4294967296.0);
    // Integer draws stay in range and are the high word of s * n.
    g.SetSeed(12345);
    for (int i = 0; i < 1000; ++i) {
        // The next seed is predicted before each draw, so the draw can be rebuilt as the high word
        // of seed*7, which lies in 0..6 for every 32-bit seed.
        uint32_t before = g.GetSeed() * 134775813u + 1u;
        int32_t v = g.NextInt(7);
        EXPECT_EQ(v, static_cast<int32_t>((uint64_t(before) * 7) >> 32));
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 7);
    }
    SetRandSeed(42);
    EXPECT_EQ(GetRandSeed(), 42u);
}

TEST(StringListText, UsesCrLfAndSplitsAnyBreak) {
    TStringList l{"a", "", "b"};
    // Every line ends with CR LF, the last one included, and an empty string stays as an empty
    // line.
    EXPECT_EQ(l.GetText(), "a\r\n\r\nb\r\n");
    // LF, CR LF and a lone CR each split a line, giving x, y, z and w.
    l.SetText("x\ny\r\nz\rw");
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l[3], "w");
    // A trailing break adds no empty entry, so Get(1) is past the end and throws.
    l.SetText("only\r\n");
    EXPECT_EQ(l.Count(), 1);
    EXPECT_THROW(l.Get(1), EListError);
    TMemoryStream m;
    l.SaveToStream(m);
    // The stream must be rewound before loading, or LoadFromStream starts at its end.
    m.SetPosition(0);
    TStringList back;
    back.LoadFromStream(m);
    EXPECT_EQ(back, l);
}

TEST(ColorText, IdentifiersAndHexRoundTrip) {
    EXPECT_EQ(ColorToString(clBlack), "clBlack");
    EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
    // A colour with no identifier prints as '$' and eight hex digits. StringToColor also takes
    // decimal, and refuses more than eight hex digits.
    EXPECT_EQ(ColorToString(0x123456), "$00123456");
    EXPECT_EQ(StringToColor("clWhite"), clWhite);
    EXPECT_EQ(StringToColor("$00123456"), 0x123456);
    EXPECT_EQ(StringToColor("255"), 255);
    EXPECT_EQ(StringToColor(ColorToString(clInfoBk)), clInfoBk);
    EXPECT_THROW(StringToColor("bogus"), EConvertError);
    EXPECT_THROW(StringToColor("$123456789"), EConvertError);
    // A system colour maps to a fixed RGB value, and a plain RGB value passes through unchanged.
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(192, 192, 192));
    EXPECT_EQ(ColorToRGB(0x00ABCDEF), 0xABCDEFu);
}

TEST(MemoryStreamIO, ReadWriteSeekAndShortRead) {
    TMemoryStream m;
    m.WriteValue<uint32_t>(0x11223344);
    m.WriteBuffer("abc", 3);
    EXPECT_EQ(m.GetSize(), 7);
    m.SetPosition(0);
    EXPECT_EQ(m.ReadValue<uint32_t>(), 0x11223344u);
    char buf[8];
    // After 4 of the 7 bytes only 3 remain; ReadBuffer needs the full count, so it throws. Read
    // below returns what it got: 3 of the 8 asked for.
    EXPECT_THROW(m.ReadBuffer(buf, 4), EReadError);
    m.Seek(-3, soEnd);
    EXPECT_EQ(m.Read(buf, 8), 3);
}

TEST(SafeFileStream, ReplacesOnlyOnCommit) {
    std::string dir = gwtest::TempDir("safefile");
    std::string path = dir + "/f.bin";
    {
        TFileStream f(path, fmCreate);
        f.WriteBuffer("old", 3);
    }
    {
        // The stream is destroyed without Commit, so its content is dropped.
        TSafeFileStream s(path);
        s.WriteBuffer("new content", 11);
        // Not committed: the old file stays.
    }
    EXPECT_EQ(gwtest::ReadFile(path), "old");
    {
        TSafeFileStream s(path);
        s.WriteBuffer("new", 3);
        s.Commit();
    }
    EXPECT_EQ(gwtest::ReadFile(path), "new");
    EXPECT_EQ(gwtest::ListDir(dir).size(), 1u);  // no temporary left behind
    // Opening a missing file for reading throws EFOpenError.
    EXPECT_THROW(TFileStream(dir + "/missing", fmOpenRead), EFOpenError);
}

TEST(SafeFileStream, TheLongestNameSavesAndATakenNameIsLeftAlone) {
    std::string dir = gwtest::TempDir("safefile");
    // 255 bytes, the longest entry a folder takes; its temporary file's name
    // must still fit.
    const std::string longest = dir + "/" + std::string(251, 'n') + ".bin";
    {
        TSafeFileStream s(longest);
        s.WriteBuffer("long", 4);
        s.Commit();
    }
    EXPECT_EQ(gwtest::ReadFile(longest), "long");

    const std::string taken = dir + "/taken.bin", free = dir + "/free.bin";
    gwtest::WriteFile(taken, "theirs");
    {
        TSafeFileStream s(dir + "/mine.bin");
        s.WriteBuffer("mine", 4);
        // CommitAs with false refuses an existing target and leaves it untouched. The stream stays
        // usable, so a later CommitAs to a free name succeeds and Target reports that name.
        EXPECT_FALSE(s.CommitAs(taken, false));
        EXPECT_EQ(gwtest::ReadFile(taken), "theirs");
        EXPECT_TRUE(s.CommitAs(free, false));
        EXPECT_EQ(s.Target(), free);
    }
    EXPECT_EQ(gwtest::ReadFile(free), "mine");
    {
        TSafeFileStream s(dir + "/mine.bin");
        s.WriteBuffer("dropped", 7);
        EXPECT_FALSE(s.CommitAs(taken, false));
    }  // given up: its temporary file goes
    EXPECT_EQ(gwtest::ReadFile(taken), "theirs");
    // The folder holds the long file, taken.bin and free.bin; mine.bin was never created.
    EXPECT_EQ(gwtest::ListDir(dir).size(), 3u);
}

namespace {
unsigned ModeOf(const std::string& path) {
    struct stat st;
    // Keeps only the permission and set-id bits, and gives 0 when stat fails.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Restores the umask the test changed.
struct TUmask {
    mode_t Old;
    // umask returns the previous mask, which the destructor puts back.
    explicit TUmask(mode_t mask) : Old(::umask(mask)) {}
    ~TUmask() { ::umask(Old); }
};
}  // namespace

TEST(SafeFileStream, TheNewContentOfAPrivateFileIsNeverOpenToOthers) {
    const std::string dir = gwtest::TempDir("safefile");
    const std::string path = dir + "/design.glw";
    gwtest::WriteFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    // Between any two system calls of the save, whatever temporary file
    // there is beside the design is private.
    int looks = 0, seen = 0;
    unsigned others = 0;
    // The save runs in a child, and the second function runs at each of the child's system calls;
    // status 77 means tracing was refused.
    const int status = gwtest::AtEverySystemCall(
        [&] {
            TSafeFileStream s(path);
            s.WriteBuffer("new", 3);
            s.Commit();
        },
        [&](pid_t) {
            ++looks;
            for (const std::string& name : gwtest::ListDir(dir)) {
                if (name == "design.glw") continue;
                ++seen;
                // OR-ing the group and other bits of every look catches even a single moment of a
                // wider mode.
                others |= ModeOf(dir + "/" + name) & 0077;
            }
        });
    if (status == 77) GTEST_SKIP() << "the system does not let the test trace its child";
    ASSERT_EQ(status, 0);
    EXPECT_GT(seen, 0) << "no temporary file in " << looks << " looks";
    EXPECT_EQ(others, 0u) << "a temporary file of a 0600 file had group or other bits " << std::oct << others;
    EXPECT_EQ(gwtest::ReadFile(path), "new");
    EXPECT_EQ(ModeOf(path), 0600u);

    // A copy under another name gets the mode too; a new file what one made
    // with mode 0666 gets: the mode its umask leaves, or the ACL its folder
    // gives (u::rwx, u:1:rw-, g::r-x, m::rwx, o::---), its mask and others
    // taken down to rw-. ACLs as the kernel keeps them: version 2, then each
    // entry's tag, permissions and id.
    {
        TSafeFileStream s(path);
        s.WriteBuffer("copy", 4);
        EXPECT_TRUE(s.CommitAs(dir + "/1.design.glw", false));
    }
    // CommitAs to a new name gives the copy the source's 0600, not a mode from the umask.
    EXPECT_EQ(ModeOf(dir + "/1.design.glw"), 0600u);
    const std::string folderAcl(
        "\2\0\0\0\1\0\7\0\377\377\377\377\2\0\6\0\1\0\0\0\4\0\5\0\377\377\377\377"
        "\20\0\7\0\377\377\377\377\40\0\0\0\377\377\377\377",
        44);
    std::string fileAcl = folderAcl;
    // The file's expected access ACL is the folder default with these two bytes changed, as the
    // comment above describes.
    fileAcl[6] = fileAcl[30] = 6;
    const std::string shared = dir + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    // If setxattr fails, the file system has no ACLs: the shared case is skipped and shared stays
    // empty.
    const bool acls = ::setxattr(shared.c_str(), "system.posix_acl_default", folderAcl.data(), 44, 0) == 0;
    struct TNew {
        mode_t Mask;
        std::string Folder, Acl;
        unsigned Mode;
    };
    // Without a default ACL the mode is 0666 minus the umask bits, so 027 gives 0640. In shared,
    // the folder's ACL decides the mode instead, giving 0660.
    for (const TNew& c : {TNew{022, dir, "", 0644}, TNew{027, dir, "", 0640}, TNew{077, dir, "", 0600},
                          TNew{002, dir, "", 0664}, TNew{022, shared, fileAcl, 0660}}) {
        if (c.Folder == shared && !acls) continue;  // a file system without ACLs
        const TUmask umask(c.Mask);
        // The mask is printed in decimal (022 becomes "18"), so each case writes a file of its
        // own.
        const std::string fresh = c.Folder + "/new" + std::to_string(c.Mask) + ".glw";
        TSafeFileStream s(fresh);
        s.WriteBuffer("x", 1);
        s.Commit();
        EXPECT_EQ(ModeOf(fresh), c.Mode) << std::oct << c.Mask;
        std::string acl(64, '\0');
        // getxattr returns -1 when there is no access ACL, and clamping that to 0 leaves the empty
        // string the plain cases expect.
        acl.resize(static_cast<size_t>(
            std::max<ssize_t>(0, ::getxattr(fresh.c_str(), "system.posix_acl_access", acl.data(), acl.size()))));
        EXPECT_EQ(acl, c.Acl);
    }
    EXPECT_EQ(gwtest::ListDir(shared).size(), acls ? 1u : 0u);  // nothing else stays
}

TEST(FilePaths, SplitWithSlashes) {
    // Only a dot in the last component counts, and ExtractFilePath keeps the trailing slash.
    EXPECT_EQ(ExtractFileExt("/a.b/c.BMP"), ".BMP");
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
    EXPECT_EQ(ExtractFilePath("/x/y.z"), "/x/");
    EXPECT_EQ(ChangeFileExt("/x.d/y.z", ".png"), "/x.d/y.png");
}

TEST(MessageBoxService, HandlerSeesTheRequest) {
    std::string seen;
    auto old = SetMessageBoxHandler([&](const TMessageBoxRequest& r) {
        seen = r.Text;
        return mrCancel;
    });
    EXPECT_EQ(ShowMessageBox("hello", "cap", mtWarning, mbOKCancel), mrCancel);
    EXPECT_EQ(seen, "hello");
    // The previous handler is restored, so later tests see the usual one.
    SetMessageBoxHandler(old);
}
