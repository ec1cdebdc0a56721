/*
 * Tests the settings store from its text format up to its behaviour between processes. The RegFile
 * tests format and parse trees in memory; the RegistryStore tests point the store at a temporary
 * settings folder and then inspect the files it leaves there. Helper programs, threads and
 * children supply the competing writers, the killed writer and the user without write access. Many
 * checks compare the file's bytes before and after, because a refused write must change nothing.
 * The last test checks how the environment chooses the settings folder.
 */
#include "platform/Registry.h"

#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "tests/support/BlockedStore.h"
#include "tests/support/ChildRun.h"
#include "tests/support/Children.h"
#include "tests/support/SettingsDir.h"

#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The root's file name in the settings folder, and also the stem of its companions: the tests look
// for this name followed by ".lock", ".tmp" or ".damaged".
const std::string Hklm = "HKEY_LOCAL_MACHINE.reg";
const std::string TestKey = "\\Software\\Test";

// Names come in whatever order the system lists them, so callers rely on the count, or on an
// element only when there is exactly one.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

// A round trip in memory: the tree is formatted, parsed back and compared by position, so the
// order of keys and values has to survive as well as names, types and bytes.
TEST(RegFile, FormatsAndParsesEveryValueExactly) {
    QregTree tree;
    QregKey& key = RegTreeAddKey(tree, "Software\\Odd ] key");
    // String data includes its ending NUL. The explicit length keeps it, since a std::string built
    // from a bare literal stops at the first NUL: "default" plus NUL is 8 bytes.
    RegKeySetValue(key, {"", REG_SZ, std::string("default\0", 8)});
    RegKeySetValue(key, {"quote\"and\\slash", REG_SZ, std::string("\"\\ \xff\0", 5)});
    RegKeySetValue(key, {"control", REG_SZ, std::string("a\r\nb\0", 5)});
    // A string stored without its NUL, like the empty one below, must come back without one, so
    // the format has to tell "abc" from "abc" plus NUL.
    RegKeySetValue(key, {"noNul", REG_SZ, "abc"});
    RegKeySetValue(key, {"empty", REG_SZ, ""});
    RegKeySetValue(key, {"expand", REG_EXPAND_SZ, std::string("%X%\0", 4)});
    // The bytes are stored lowest first, so 78 56 34 12 is the number 0x12345678 looked for in the
    // text below.
    RegKeySetValue(key, {"dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)});
    // Two bytes are too few for a number of this type, yet they must come back as two bytes, not
    // padded to four.
    RegKeySetValue(key, {"short", REG_DWORD, std::string("\x01\x02", 2)});
    RegKeySetValue(key, {"binary", REG_BINARY, std::string(300, '\x5a')});
    // An empty path is the root key itself, here with no values; it too must survive.
    RegTreeAddKey(tree, "");
    std::string text = RegFileFormat(tree, "HKEY_CURRENT_USER");
    EXPECT_NE(text.find("\"dword\"=dword:12345678\n"), std::string::npos) << text;

    QregTree back;
    ASSERT_TRUE(RegFileParse(text, "HKEY_CURRENT_USER", back)) << text;
    ASSERT_EQ(back.keys.size(), tree.keys.size());
    for (size_t k = 0; k < tree.keys.size(); ++k) {
        EXPECT_EQ(back.keys[k].path, tree.keys[k].path);
        ASSERT_EQ(back.keys[k].values.size(), tree.keys[k].values.size());
        for (size_t v = 0; v < tree.keys[k].values.size(); ++v) {
            EXPECT_EQ(back.keys[k].values[v].name, tree.keys[k].values[v].name);
            EXPECT_EQ(back.keys[k].values[v].type, tree.keys[k].values[v].type);
            EXPECT_EQ(back.keys[k].values[v].data, tree.keys[k].values[v].data);
        }
    }
}

TEST(RegFile, AcceptsHandWrittenFormsAndRejectsDamage) {
    QregTree tree;
    const std::string good = "REGEDIT4\r\n; a comment\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n"
                             "\"Hex\"=hex:01,02,\\\r\n  03\r\n\"D\"=dword:1F\r\n";
    // As written, and as saved by an editor that puts a UTF-8 byte order mark first.
    for (const std::string& text : {good, "\xEF\xBB\xBF" + good}) {
        ASSERT_TRUE(RegFileParse(text, "HKEY_CURRENT_USER", tree));
        ASSERT_EQ(tree.keys.size(), 1u);
        // A backslash at the end of a line continues the hex list on the next one, leading spaces
        // ignored.
        EXPECT_EQ(tree.keys[0].values[0].data, std::string("\x01\x02\x03"));
        // Fewer than eight digits are allowed: 1F becomes 0x0000001F, stored lowest byte first.
        EXPECT_EQ(tree.keys[0].values[1].data, std::string("\x1f\0\0\0", 4));
    }

    const struct {
        const char* text;
        size_t line; // first line not understood; 0: no header
    } damaged[] = {
        {"", 0},
        {"\n; only a comment\n", 0},
        {"REGEDIT5\n", 1},
        {"\xEF\xBB\xBF\xEF\xBB\xBFREGEDIT4\n", 1}, // one mark only
        {"\x89PNG\r\n\x1a\n\x00\x00", 1},
        {"[HKEY_CURRENT_USER\\A]\n", 1},
        {"REGEDIT4\n\"v\"=\"before any key\"\n", 2},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n", 2},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A\n", 2},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"unterminated\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"bad \\n escape\"\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:123456789\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:1,02\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=-\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\ngarbage\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"torn", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"h\"=hex:01,\\\n 02,\\\n 0\n\"ok\"=\"\"\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"h\"=hex:01,\\\n 02\nbad\n", 5},
    };
    for (const auto& c : damaged) {
        // No case expects 99, so a parse that fails without setting the line is noticed.
        size_t line = 99;
        EXPECT_FALSE(RegFileParse(c.text, "HKEY_CURRENT_USER", tree, &line)) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        // The tree still held the keys of the good text when the first damaged one was parsed; a
        // failed parse must empty it, not leave old or half-read keys behind.
        EXPECT_TRUE(tree.keys.empty());
    }
}

// A file of 100,000 keys, and a key of 100,000 values: every name found, repeated sections
// and names merged without regard to case. (How the time grows is bench_settings' matter.)
TEST(RegFile, LargeFilesRoundTripWithRepeatedNamesMerged) {
    // The generated names are all different, so the keys and values can be appended straight to
    // the vectors without making duplicates.
    const int count = 100000;
    QregTree tree;
    for (int i = 0; i < count; ++i)
        tree.keys.push_back(
            {"Software\\K" + std::to_string(i), {{"V", REG_SZ, std::to_string(i) + '\0'}}});
    tree.keys.push_back({"Software\\Wide", {}});
    for (int i = 0; i < count; ++i)
        tree.keys.back().values.push_back(
            {"N" + std::to_string(i), REG_DWORD, std::string(4, char(i))});
    std::string text = RegFileFormat(tree, "HKEY_LOCAL_MACHINE");
    // Names an existing key in other letter case. Its "v" must replace the data of "V" and "New"
    // must be added, so K7 ends with two values while the number of keys stays the same.
    text += "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\k7]\n\"v\"=\"again\"\n\"New\"=\"x\"\n";

    QregTree back;
    ASSERT_TRUE(RegFileParse(text, "HKEY_LOCAL_MACHINE", back));
    // The numbered keys plus Wide; the section added by hand must not count as another.
    ASSERT_EQ(back.keys.size(), size_t(count) + 1);
    for (int i : {0, 7, 4242, count - 1}) {
        // Indexing by number also checks that merging left the keys in their first order.
        const QregKey& key = back.keys[size_t(i)];
        EXPECT_EQ(key.path, "Software\\K" + std::to_string(i));
        ASSERT_EQ(key.values.size(), i == 7 ? 2u : 1u);
        EXPECT_EQ(key.values[0].data, (i == 7 ? "again" : std::to_string(i)) + '\0');
    }
    const QregKey& wideBack = back.keys[size_t(count)];
    ASSERT_EQ(wideBack.values.size(), size_t(count));
    EXPECT_EQ(wideBack.values[99999].name, "N99999");
    // The spelling met first wins, so formatting the merged tree must not bring back the later
    // one.
    EXPECT_EQ(RegFileFormat(back, "HKEY_LOCAL_MACHINE").find("SOFTWARE\\k7"), std::string::npos);
}

// Runs two reg_writer helpers at once, one with A and one with B after `mode`.
void RunTwoWriters(const std::string& mode, int count) {
    // Both are started before either is waited for, so that their writes can overlap. The
    // assertions leave only this function; the calling test goes on to its own checks.
    pid_t a = StartHelper("reg_writer", {mode, "A", std::to_string(count)});
    pid_t b = StartHelper("reg_writer", {mode, "B", std::to_string(count)});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(ProcWait(a), 0);
    EXPECT_EQ(ProcWait(b), 0);
}

TEST(RegistryStore, ConcurrentWritersBothPersist) {
    SettingsDir dir;
    const int count = 60;
    RunTwoWriters("count", count);
    // Both writers change the same file. One that saved an outdated copy would drop values the
    // other had added, and those would then read as "lost".
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, TestKey, "A" + std::to_string(i), "lost"),
                  std::to_string(i));
        EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, TestKey, "B" + std::to_string(i), "lost"),
                  std::to_string(i));
    }
}

// Programs that each add to one value in locked steps lose none of each other's additions.
TEST(RegistryStore, ConcurrentUpdatesOfOneValueAllPersist) {
    SettingsDir dir;
    const int count = 60;
    RunTwoWriters("append", count);
    const std::string log = RegGetStr(HKEY_LOCAL_MACHINE, TestKey, "Log", "");
    // The letters may be mixed in any order, so only their counts are compared.
    EXPECT_EQ(std::count(log.begin(), log.end(), 'A'), count) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), 'B'), count) << log;
}

// An update that may wait only so long for the lock gives up while another writer holds it,
// without asking for the change or touching the file, and is made once the lock is free.
TEST(RegistryStore, BoundedUpdateGivesUpWhileTheLockIsHeldElsewhere) {
    SettingsDir dir;
    // Makes sure that the file exists with a known value, so the refused update has something it
    // could have harmed.
    ASSERT_TRUE(RegPutStr(HKEY_LOCAL_MACHINE, TestKey, "Log", "before"));
    const std::string before = dir.Get(Hklm);
    int asked = 0;
    // Counts its calls, which shows whether the store asked for the new value before it had the
    // lock.
    const auto append = [&](const std::string& current) {
        ++asked;
        return current + "+";
    };
    {
        // Held for this block only: the lock is released at the closing brace, and the update
        // after it must then succeed.
        HeldLock lock(dir.File(Hklm + ".lock"));
        ASSERT_TRUE(lock.Held());
        std::string why;
        // The last argument is the limit on waiting; zero makes the attempt fail without a delay
        // in the test.
        EXPECT_FALSE(RegUpdateStr(HKEY_LOCAL_MACHINE, TestKey, "Log", append, &why, 0));
        EXPECT_NE(why.find("cannot lock \"" + dir.File(Hklm + ".lock") + "\""), std::string::npos)
            << why;
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(dir.Get(Hklm), before);
    }
    EXPECT_TRUE(RegUpdateStr(HKEY_LOCAL_MACHINE, TestKey, "Log", append, nullptr, 0));
    // Exactly one "+": the refused attempt left no trace and the second was applied once.
    EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, TestKey, "Log", ""), "before+");
}

// Threads of one program (the stop watchdog's last words and the show) write and read at once:
// every thread reads what it wrote, and every change persists.
TEST(RegistryStore, ThreadsOfOneProgramWriteAndReadAtOnce) {
    SettingsDir dir;
    const int threads = 4, count = 20;
    // One counter for each thread, so the threads share no element and need no lock for counting.
    std::vector<int> misread(threads, 0);
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([t, &misread] {
            for (int i = 0; i < count; ++i) {
                const std::string name = "T" + std::to_string(t) + "-" + std::to_string(i);
                std::string why;
                // The NUL is part of the stored data, so the bytes read back can be compared
                // directly.
                QregValue value{name, REG_SZ, std::to_string(i) + '\0'};
                if (!RegStoreWriteValue(HKEY_LOCAL_MACHINE, "Software\\Test", value, why))
                    ++misread[t];
                QregValue read;
                if (!RegStoreReadValue(HKEY_LOCAL_MACHINE, "Software\\Test", name, read) ||
                    read.data != value.data)
                    ++misread[t];
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(misread, std::vector<int>(threads, 0));
    // Asks from another process once the writers have been joined, so that the changes must be
    // visible outside the threads that made them. At most 4 x 20 = 80 values can be counted as
    // lost.
    const int found = RunInChild([] {
        int lost = 0;
        for (int t = 0; t < threads; ++t)
            for (int i = 0; i < count; ++i)
                lost += RegGetStr(HKEY_LOCAL_MACHINE, TestKey,
                                  "T" + std::to_string(t) + "-" + std::to_string(i),
                                  "lost") != std::to_string(i);
        return lost;
    });
    EXPECT_EQ(found, 0) << "changes lost";
}

TEST(RegistryStore, KilledWriterLeavesOldOrNewFile) {
    SettingsDir dir;
    // A fixed seed gives the same series of delays in each run, though where in a write the kill
    // lands still depends on timing.
    std::mt19937 random(12345);
    for (int round = 0; round < 12; ++round) {
        // The number is the payload's length, checked again after the kill.
        pid_t writer = StartHelper("reg_writer", {"forever", "200000"});
        ASSERT_GT(writer, 0);
        // Let it write at least once more, reading all the while: every file a reader
        // meets must be whole. Then kill it somewhere inside a write.
        int torn = 0;
        // Does two jobs at each call: it counts a file that does not parse as torn, and it tells
        // whether the file holds a Counter other than zero. The first job is why it is also called
        // in the loop below, where its result is ignored.
        auto whole = [&] {
            QregTree tree;
            // Asked before the file is read, so that a file not yet written is not taken for a
            // torn one.
            bool exists = dir.Has(Hklm);
            std::string text = dir.Get(Hklm);
            if (exists && !RegFileParse(text, "HKEY_LOCAL_MACHINE", tree)) ++torn;
            return text.find("\"Counter\"=dword:") != std::string::npos &&
                   text.find("\"Counter\"=dword:00000000") == std::string::npos;
        };
        ASSERT_TRUE(WaitFor(whole, 20000));
        // A delay of 0 to just under 30 ms, spent reading, so that the kill falls at varying
        // points of the writer's work.
        auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 30000);
        while (std::chrono::steady_clock::now() < end)
            whole();
        EXPECT_EQ(torn, 0) << "round " << round;
        kill(writer, SIGKILL);
        // Waits for the killed process to be gone before the file is judged, so nothing can still
        // be changing it.
        ProcWait(writer);

        QregTree tree;
        std::string text = dir.Get(Hklm);
        ASSERT_TRUE(RegFileParse(text, "HKEY_LOCAL_MACHINE", tree)) << "round " << round;
        const RegScopedKey key(HKEY_LOCAL_MACHINE, TestKey, false);
        ASSERT_TRUE(key.IsOpen());
        std::string payload = RegReadStr(key, "Payload", "");
        int counter = RegReadInt(key, "Counter", -1);
        EXPECT_EQ(payload.size(), 200000u);
        // The payload is one character repeated; parts of different fills joined together would
        // show a second character.
        EXPECT_EQ(payload.find_first_not_of(payload[0]), std::string::npos);
        EXPECT_GE(counter, 0);
        // A file set aside as damaged would mean that the store itself had met a broken one.
        EXPECT_TRUE(FilesStartingWith(dir.Path(), Hklm + ".damaged").empty());
        // A later writer is not disturbed by the dead one's leftovers.
        RegPutStr(HKEY_LOCAL_MACHINE, TestKey, "After", std::to_string(round));
        EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, TestKey, "After", ""), std::to_string(round));
    }
}

TEST(RegistryStore, DamagedFileGivesDefaultsAndIsKeptAside) {
    SettingsDir dir;
    // The text breaks off inside the last value. FrameDelay before it is well formed and says 0x20
    // = 32, but the file counts as damaged as a whole, so the default 17 is expected below, not
    // 32.
    const std::string damaged = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Vorlatic Effect\\1.0]\n"
                                "\"FrameDelay\"=dword:00000020\n\"InstFolder\"=\"/opt/vor";
    dir.Put(Hklm, damaged);
    EXPECT_EQ(ReadInstFolder(), "");
    EXPECT_EQ(dir.Get(Hklm), damaged); // reading leaves it alone
    EXPECT_EQ(ReadFrameDelay(), 17);   // opens with creating: a write
    WriteFrameDelay(25);
    EXPECT_EQ(ReadFrameDelay(), 25);

    std::vector<std::string> aside = FilesStartingWith(dir.Path(), Hklm + ".damaged-");
    // Several calls have gone by, yet there is one copy: only the first write met the damaged
    // file, and the later ones found a sound one.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(dir.Get(aside[0]), damaged);

    // Damaged again: the first copy set aside is not overwritten by the second.
    dir.Put(Hklm, damaged + "2");
    WriteFrameDelay(26);
    aside = FilesStartingWith(dir.Path(), Hklm + ".damaged-");
    // Two copies now, the first kept beside the new one.
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(ReadFrameDelay(), 26);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A locked-down set-up: the folder, or the file, read-only for the user who runs the programs
// (a child as "nobody", since root may write anywhere). Reads find what is stored; writes fail,
// say why, and leave the file as it was.
TEST(RegistryStore, ReadOnlySettingsAreReadAndRefuseWrites) {
    // The middle case is the subtle one. The folder's mode alone would allow the file to be
    // replaced by renaming another over it, so the store has to respect the file's own read-only
    // mode as well.
    const struct { mode_t folder, file; } cases[] = {{0555, 0644}, {0777, 0444}, {0555, 0444}};
    for (const auto& c : cases) {
        SettingsDir dir;
        ASSERT_TRUE(WriteFrameDelay(30));
        ASSERT_TRUE(WriteFirstRun(false));
        ASSERT_TRUE(RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstFolder", "/opt/vorla"));
        const std::string file = dir.File(Hklm);
        // The bytes before any refusal, compared again at the end.
        const std::string before = dir.Get(Hklm);
        ASSERT_EQ(chmod(file.c_str(), c.file), 0);
        ASSERT_EQ(chmod(dir.Path().c_str(), c.folder), 0);
        const int failures = RunInChild(
            [&] {
                // Each check sets its own bit, so the one number tells which failed: 9 means the
                // first (1) and the one about the message (8).
                int failed = 0;
                if (ReadFrameDelay() != 30) failed |= 1;
                // Stored without a slash at the end and read with one: reading the folder adds it.
                if (ReadInstFolder() != "/opt/vorla/") failed |= 2;
                if (ReadFirstRun()) failed |= 4;
                std::string why;
                // Fails if the write succeeds, and also if the reason does not name the file in
                // quotes.
                if (WriteFrameDelay(5, &why) || !Contains(why, "\"" + file + "\"")) failed |= 8;
                if (RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", "x")) failed |= 16;
                // The refused value 5 must not show in later reads by the same program either.
                if (ReadFrameDelay() != 30) failed |= 32;
                return failed;
            },
            Unprivileged);
        EXPECT_EQ(failures, 0) << std::oct << c.folder << " " << c.file;
        // Gives the owner write access to the folder again, without which the files in it could
        // not be removed.
        chmod(dir.Path().c_str(), 0755);
        EXPECT_EQ(dir.Get(Hklm), before);
        EXPECT_TRUE(FilesStartingWith(dir.Path(), Hklm + ".tmp").empty());
    }
}

// Settings kept elsewhere (a repository of dotfiles) and linked into the settings folder:
// a write goes to the file at the end of the links, in its own folder, and the links stay.
TEST(RegistryStore, LinkedRootFileIsWrittenThroughToItsTarget) {
    const struct {
        const char* name;
        bool chain;      // a link to a link
        bool relative;   // the link holds a relative path
        bool targetMade; // the target exists before the write
    } cases[] = {
        {"absolute", false, false, true},
        {"relative", false, true, true},
        {"chain", true, true, true},
        {"dangling", false, false, false},
    };
    for (const auto& c : cases) {
        SettingsDir dir;
        TempDir dotfiles;
        const std::string target = dotfiles.File("vorla.reg");
        if (c.targetMade) {
            std::ofstream(target) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Test]\n"
                                     "\"Kept\"=\"yes\"\n";
            // An unusual mode, so that a replacement file made with default permissions would be
            // caught below.
            chmod(target.c_str(), 0640);
        }
        // A relative link is resolved from the folder that holds it, not from the current one, so
        // the path is worked out from the settings folder.
        std::string pointsTo =
            c.relative ? std::filesystem::relative(target, dir.Path()).string() : target;
        if (c.chain) {
            // Gives two steps: the root file links to middle.reg, which links to vorla.reg beside
            // it. The write has to reach the last.
            std::filesystem::create_symlink("vorla.reg", dotfiles.File("middle.reg"));
            pointsTo = std::filesystem::relative(dotfiles.File("middle.reg"), dir.Path()).string();
        }
        // The target need not exist for this, which is how the dangling case is made; the write
        // then has to create it.
        std::filesystem::create_symlink(pointsTo, dir.File(Hklm));

        ASSERT_TRUE(RegPutStr(HKEY_LOCAL_MACHINE, TestKey, "New", "1")) << c.name;
        EXPECT_TRUE(std::filesystem::is_symlink(dir.File(Hklm))) << c.name;
        // The link's own text must be unchanged, so a relative link may not come back as an
        // absolute one.
        EXPECT_EQ(std::filesystem::read_symlink(dir.File(Hklm)).string(), pointsTo) << c.name;
        EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, TestKey, "New", ""), "1") << c.name;
        EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, TestKey, "Kept", "no"),
                  c.targetMade ? "yes" : "no");
        EXPECT_TRUE(Contains(ReadFile(target), "\"New\"=\"1\"")) << c.name;
        if (c.targetMade) {
            EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640))
                << c.name;
        }
        // The dot at the end of the prefix leaves out vorla.reg itself and matches only files
        // named after it, such as a temporary one left behind.
        EXPECT_TRUE(FilesStartingWith(dotfiles.Path(), "vorla.reg.").empty()) << c.name;
        EXPECT_TRUE(FilesStartingWith(dir.Path(), Hklm + ".tmp").empty()) << c.name;
    }
}

// A FIFO, a folder or a link where the store expects its file or its lock: nothing blocks,
// nothing is written elsewhere, and the failure says what is in the way.
TEST(RegistryStore, SpecialFilesAreRefusedWithoutBlocking) {
    enum Kind { Fifo, Folder, Link };
    const struct {
        const char* at; // name in the settings folder
        Kind kind;
        bool readable; // the stored values still read
        const char* why;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE.reg", Fifo, false, "is a named pipe (FIFO), not a regular file"},
        {"HKEY_LOCAL_MACHINE.reg.lock", Fifo, true, "is a named pipe (FIFO), not a regular file"},
        {"HKEY_LOCAL_MACHINE.reg", Folder, false, "is a folder, not a regular file"},
        {"HKEY_LOCAL_MACHINE.reg.lock", Link, true, "is a symbolic link, not a regular file"},
    };
    for (const auto& c : cases) {
        SettingsDir dir;
        // Stores a value while all is well, so that a later read shows whether the obstacle hides
        // it.
        ASSERT_TRUE(RegPutStr(HKEY_LOCAL_MACHINE, TestKey, "Old", "1"));
        const std::string path = dir.File(c.at);
        const std::string victim = dir.File("victim");
        // Makes room for the obstacle. Where nothing has that name, remove does nothing.
        std::filesystem::remove(path);
        if (c.kind == Fifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
        }
        if (c.kind == Folder) std::filesystem::create_directory(path);
        // The link's target does not exist, so opening the lock through the link with leave to
        // create would make it; the check after the child looks for that.
        if (c.kind == Link) std::filesystem::create_symlink(victim, path);
        const std::string quoted = "\"" + path + "\" ";
        // Opening a FIFO can wait for its other end, so the attempts are made in a child, not in
        // the test program itself.
        const int failures = RunInChild([&] {
            int failed = 0;
            // Wrong in either direction: a readable value must be found, and one behind an
            // obstacle must not. An obstacle at the lock leaves reading possible, so reads may not
            // depend on the lock.
            if ((RegGetStr(HKEY_LOCAL_MACHINE, TestKey, "Old", "") == "1") != c.readable)
                failed |= 1;
            std::string why;
            if (RegPutStr(HKEY_LOCAL_MACHINE, TestKey, "New", "2", &why)) failed |= 2;
            if (!Contains(why, quoted + c.why)) failed |= 4;
            // Asked only where the root file itself is blocked.
            if (!c.readable && RegRootProblem(HKEY_LOCAL_MACHINE) != "\"" + path + "\" " + c.why)
                failed |= 8;
            return failed;
        });
        EXPECT_EQ(failures, 0) << c.at << " " << c.why;
        EXPECT_FALSE(std::filesystem::exists(victim)) << c.at;
        // What stands in the way is not a damaged file, so it must not be moved aside as one.
        EXPECT_TRUE(FilesStartingWith(dir.Path(), Hklm + ".damaged").empty()) << c.at;
    }
}

// Reads in one program meet every change another program makes, whether the file was just
// written or has been there a while (the store keeps what it parsed while the file stays).
TEST(RegistryStore, ReadsSeeEveryChangeOfTheFile) {
    // Both texts have the same length, so a store that compared only the file's size would miss
    // the change.
    const std::string before = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Test]\n\"V\"=\"old\"\n";
    const std::string after = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Test]\n\"V\"=\"new\"\n";
    enum Change { InPlace, Replaced, Removed };
    const struct {
        Change change;
        const char* read;
    } cases[] = {{InPlace, "new"}, {Replaced, "new"}, {Removed, "none"}};
    for (bool settled : {false, true}) {
        // The folders are all made before the wait, so that one pause of three seconds ages the
        // files of all three cases.
        std::vector<std::unique_ptr<TempDir>> dirs;
        for (size_t i = 0; i < std::size(cases); ++i) {
            dirs.push_back(std::make_unique<TempDir>());
            std::ofstream(dirs.back()->File(Hklm), std::ios::binary) << before;
        }
        if (settled) std::this_thread::sleep_for(std::chrono::seconds(3));
        for (size_t i = 0; i < std::size(cases); ++i) {
            const std::string file = dirs[i]->File(Hklm);
            setenv("VORLA_SETTINGS_DIR", dirs[i]->Path().c_str(), 1);
            // This first read lets the store parse and keep the file. Without it, the read after
            // the change would prove nothing about noticing changes.
            EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, TestKey, "V", "none"), "old");
            if (cases[i].change == InPlace) std::ofstream(file, std::ios::binary) << after;
            // Renaming puts a different file under the name, while the case above rewrites the
            // same one; the store has to notice both.
            if (cases[i].change == Replaced) {
                std::ofstream(file + ".new", std::ios::binary) << after;
                std::filesystem::rename(file + ".new", file);
            }
            if (cases[i].change == Removed) std::filesystem::remove(file);
            EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, TestKey, "V", "none"), cases[i].read)
                << "case " << i << (settled ? ", settled" : "");
        }
        // Done before the temporary folders go at the end of this round, so the variable does not
        // outlive the folder it names.
        unsetenv("VORLA_SETTINGS_DIR");
    }
}

// What the user is told when the settings cannot be read: the file and the fault.
TEST(RegistryStore, RootProblemNamesTheFileAndTheFault) {
    SettingsDir dir;
    const std::string file = "\"" + dir.File(Hklm) + "\"";
    // A missing file is no problem, since nothing has been stored yet, but an empty one is damaged
    // because the header is absent.
    const struct {
        const char* text; // nullptr: no file
        std::string problem;
    } cases[] = {
        {nullptr, ""},
        {"REGEDIT4\n", ""},
        {"\xEF\xBB\xBFREGEDIT4\n", ""},
        {"", file + " is damaged: it has no \"REGEDIT4\" header"},
        {"\x93\x11\xfe random \x01\x02\n\n", file + " is damaged: line 1 cannot be understood"},
        {"REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"torn",
         file + " is damaged: line 4 cannot be understood"},
    };
    for (const auto& c : cases) {
        // Clears the previous case's file, so that the case without a text really has none.
        std::filesystem::remove(dir.File(Hklm));
        if (c.text != nullptr) dir.Put(Hklm, c.text);
        EXPECT_EQ(RegRootProblem(HKEY_LOCAL_MACHINE), c.problem) << (c.text ? c.text : "none");
    }
    // A settings path that names a file: the folder is what is wrong.
    setenv("VORLA_SETTINGS_DIR", dir.File(Hklm).c_str(), 1);
    // The last case left its file in place, so the path set here names a file that exists.
    EXPECT_EQ(RegRootProblem(HKEY_LOCAL_MACHINE),
              "The settings folder " + file + " is a file, not a folder");
    std::string why;
    EXPECT_FALSE(RegPutStr(HKEY_LOCAL_MACHINE, TestKey, "v", "1", &why));
    // The reason given for a failed write starts with the path, without the words that the root's
    // problem puts before it.
    EXPECT_EQ(why, file + " is a file, not a folder");
}

} // namespace

namespace {

// Sets or clears an environment variable for one scope.
class EnvVar {
  public:
    // Copies the old value before changing it, because the pointer from getenv may no longer hold
    // after setenv. A null value removes the variable. Only the pointer to the name is kept, so
    // the name must outlive the object, as a literal does.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old, hadOld_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvVar() { hadOld_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

  private:
    const char* name_;
    std::string old_;
    // Tells a variable that was not set from one that was set but empty, so each is put back as it
    // was.
    bool hadOld_ = false;
};

TEST(RegistryStore, SettingsFolderFollowsTheEnvironment) {
    struct Case {
        const char* settings;
        const char* config;
        const char* home;
        const char* expected;
    };
    // The settings variable wins and loses its trailing slash. An empty one counts as unset, and a
    // relative XDG_CONFIG_HOME is passed over in favour of .config under HOME.
    const Case cases[] = {
        {"/s/dir/", "/c", "/h", "/s/dir"},
        {nullptr, "/c", "/h", "/c/vorlatic-effect"},
        {"", "/c", "/h", "/c/vorlatic-effect"},
        {nullptr, "relative", "/h", "/h/.config/vorlatic-effect"},
        {nullptr, nullptr, "/h", "/h/.config/vorlatic-effect"},
    };
    for (const Case& c : cases) {
        // These last for one case: at the end of each round the earlier values are put back,
        // before the next case sets its own.
        EnvVar settings("VORLA_SETTINGS_DIR", c.settings);
        EnvVar config("XDG_CONFIG_HOME", c.config);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(RegSettingsFolder(), c.expected);
        EXPECT_EQ(RegRootFile(HKEY_CLASSES_ROOT),
                  std::string(c.expected) + "/HKEY_CLASSES_ROOT.reg");
    }
    // With all three unset, the home folder has to come from the user database, as the expected
    // path does.
    EnvVar settings("VORLA_SETTINGS_DIR", nullptr);
    EnvVar config("XDG_CONFIG_HOME", nullptr);
    EnvVar home("HOME", nullptr);
    EXPECT_EQ(RegSettingsFolder(),
              std::string(getpwuid(getuid())->pw_dir) + "/.config/vorlatic-effect");
}

} // namespace
