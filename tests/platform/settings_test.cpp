// The settings file: names survive every character, replace without case,
// and a file that cannot be written, or is no file, is reported.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "platform/Exception.h"
#include "platform/Settings.h"
#include "tests/support/TempSettings.h"

using SettingsTest = TempSettingsTest;

TEST_F(SettingsTest, NamesKeepEveryCharacterAndReplaceWithoutCase) {
    const std::vector<std::string> names = {"a/b", "a\\b", "A&B", " x ", "Grüße", "Dark && Muddy", "50%2F", "gold"};
    for (const auto& n : names) SettingsWriteString("Gradients", n, "text of " + n);
    EXPECT_EQ(SettingsFileName(), Dir.filePath("Glimworks.conf").toStdString());
    auto listed = SettingsValueNames("Gradients");
    std::sort(listed.begin(), listed.end());
    auto expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    for (const auto& n : names) EXPECT_EQ(SettingsReadString("Gradients", n), "text of " + n);

    SettingsWriteString("Gradients", "Gold", "new");
    listed = SettingsValueNames("Gradients");
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Gold"), 1);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "gold"), 0);
    EXPECT_EQ(SettingsReadString("Gradients", "GOLD"), "new");
    EXPECT_EQ(SettingsReadString("Gradients", "missing", "dflt"), "dflt");
    EXPECT_EQ(SettingsReadString("Other", "a/b"), "");

    SettingsDeleteValue("Gradients", "a/B");
    EXPECT_EQ(SettingsReadString("Gradients", "a/b", "gone"), "gone");
    EXPECT_EQ(SettingsValueNames("Gradients").size(), names.size() - 1);
}

// What may lie where the settings file or its lock should be: none of it is
// opened, so nothing blocks; reads give the defaults, writes the message.
TEST_F(SettingsTest, APathThatIsNoFileReadsEmptyAndRefusesWrites) {
    const std::string path = Dir.filePath("Glimworks.conf").toStdString();
    const std::string fifo = Dir.filePath("fifo").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        std::function<bool()> make;
    } rows[] = {
        {"folder", [&] { return QDir().mkdir(QString::fromStdString(path)); }},
        {"FIFO", [&] { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"link to a FIFO", [&] { return ::symlink(fifo.c_str(), path.c_str()) == 0; }},
        {"FIFO as the lock file", [&] { return ::mkfifo((path + ".lock").c_str(), 0600) == 0; }},
    };
    auto outcome = [] {
        std::string out =
            SettingsReadString("Gradients", "x", "dflt") + "|" + std::to_string(SettingsValueNames("Gradients").size());
        for (auto write :
             {+[] { SettingsWriteString("Gradients", "x", "y"); }, +[] { SettingsDeleteValue("Gradients", "x"); }}) {
            try {
                write();
                out += "|done";
            } catch (const EWriteError& e) {
                out += "|" + e.Message();
            }
        }
        return out;
    };
    const std::string refused = "|Cannot write the settings file " + path;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        (void)::rmdir(path.c_str());
        (void)::unlink(path.c_str());
        (void)::unlink((path + ".lock").c_str());
        ASSERT_TRUE(row.make());
        // First in a child that an alarm ends if an open blocks, so that a
        // stall fails the test rather than hanging it.
        ASSERT_EXIT(
            {
                ::alarm(10);
                (void)outcome();
                ::_exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(outcome(), "dflt|0" + refused + refused);
    }
}
