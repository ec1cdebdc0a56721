/*
 * Runs the registry functions against .reg files on disk: a test makes a SettingsDir, plants or
 * inspects a file named after a root key, and calls the accessor in between. One path is
 * RegCreate, RegOpenKey, reads or writes, then RegFree; RegScopedKey ties the same steps to a
 * scope, and RegGetStr and RegPutStr take root and key in one call. Which folder is used depends
 * on VORLA_SETTINGS_DIR, process-wide state, so a test that stores anything needs its SettingsDir
 * before the first call. The last two tests cover the key texts for file associations and the
 * lookups built on them.
 */
#include "framework/settings/RegistryAccess.h"

#include "framework/runtime/TrackedResources.h"
#include "tests/support/SettingsDir.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The leading backslash starts the path at the root; "Sub" below has none and is therefore opened
// under the current key.
const std::string Key = "\\Software\\Test";

TEST(RegistryAccess, StringReadsFollowTheValueType) {
    SettingsDir dir;
    // Two layers of escapes: C++ turns \\\" into \" in the file, and the .reg reader turns that
    // into a plain quote.
    dir.Put("HKEY_CURRENT_USER.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Test]\n"
                                     "@=\"unnamed\"\n"
                                     "\"Plain\"=\"a \\\"quoted\\\" \\\\ text\"\n"
                                     "\"Expand\"=hex(2):25,48,4f,4d,45,25,00\n"
                                     "\"Cut\"=hex(1):61,62,00,63,00\n"
                                     "\"Empty\"=hex(1):\n"
                                     "\"Binary\"=hex:61,62,00\n"
                                     "\"Number\"=dword:00000005\n");
    // NoValue selects the current user's root here rather than failing, as the unknown root 12345
    // does further down.
    Qregistry* reg = RegCreate(static_cast<uint32_t>(NoValue)); // HKEY_CURRENT_USER
    ASSERT_NE(reg, nullptr);
    ASSERT_TRUE(RegOpenKey(reg, Key, false));
    struct Case {
        const char* name;
        const char* expected;
    };
    // "dflt" marks a refused or missing value, so "Empty" giving "" shows that an empty string
    // counts as present. "Cut" and "Binary" both begin 61,62,00: the string type reads up to the
    // first zero, "ab", while the binary type is refused.
    const Case cases[] = {
        {"", "unnamed"},
        {"Plain", "a \"quoted\" \\ text"},
        {"Expand", "%HOME%"},
        {"Cut", "ab"},
        {"Empty", ""},
        {"Binary", "dflt"},
        {"Number", "dflt"},
        {"Missing", "dflt"},
        {"PLAIN", "a \"quoted\" \\ text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegReadStr(reg, c.name, "dflt"), c.expected) << c.name;
    EXPECT_EQ(RegReadInt(reg, "Number", 9), 5);
    EXPECT_EQ(RegReadInt(reg, "Plain", 9), 9);
    // Any stored integer but zero should count as true; with 5 stored and false as the default,
    // true can only come from the file.
    EXPECT_TRUE(RegReadBool(reg, "Number", false));
    EXPECT_FALSE(RegReadBool(reg, "Missing", false));
    RegFree(reg);
}

TEST(RegistryAccess, WritesRoundTripThroughTheFile) {
    SettingsDir dir;
    Qregistry* reg = RegCreate(HKEY_LOCAL_MACHINE);
    // Must come before the creating open: it shows that the key is absent and that opening with
    // false does not make it.
    ASSERT_FALSE(RegOpenKey(reg, Key, false));
    ASSERT_TRUE(RegOpenKey(reg, Key, true));
    // Characters that a line-based, quoted file cannot hold as they are, plus a byte above ASCII.
    // The space after \xe9 also ends the hex escape, which would otherwise swallow the "e" of
    // "end".
    const std::string odd = "line1\nline2\t\"q\" \\ \xe9 end";
    RegWriteStr(reg, "Odd", odd);
    RegWriteStr(reg, "", "default");
    // As a 32-bit pattern this is fffe1dc0, so the read has to restore the sign.
    RegWriteInt(reg, "Int", -123456);
    RegWriteBool(reg, "Bool", true);
    RegFree(reg);

    // A second accessor does the reading, so nothing can come from the state of the first.
    reg = RegCreate(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(RegOpenKey(reg, "\\software\\TEST", false)); // names ignore case
    EXPECT_EQ(RegReadStr(reg, "Odd", ""), odd);
    EXPECT_EQ(RegReadStr(reg, "", ""), "default");
    EXPECT_EQ(RegReadInt(reg, "Int", 0), -123456);
    // A bool is kept as the integer 1 and can be read as one.
    EXPECT_EQ(RegReadInt(reg, "Bool", 0), 1);
    // A relative path goes on from the current key.
    ASSERT_TRUE(RegOpenKey(reg, "Sub", true));
    RegWriteStr(reg, "Deep", "yes");
    RegFree(reg);
    // The absolute path proves that "Sub" was made below \Software\Test and not at the root.
    EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, "\\Software\\Test\\Sub", "Deep", ""), "yes");
    EXPECT_TRUE(dir.Has("HKEY_LOCAL_MACHINE.reg"));
    EXPECT_FALSE(dir.Has("HKEY_CURRENT_USER.reg"));
}

TEST(RegistryAccess, NoAccessorAndUnknownRootBehaveAsFailures) {
    SettingsDir dir;
    EXPECT_EQ(RegCreate(12345), nullptr);
    EXPECT_FALSE(RegOpenKey(nullptr, Key, true));
    EXPECT_EQ(RegReadStr(nullptr, "x", "d"), "d");
    EXPECT_EQ(RegReadInt(nullptr, "x", 7), 7);
    // The default is true because a plain false for a null accessor would otherwise go unnoticed.
    EXPECT_TRUE(RegReadBool(nullptr, "x", true));
    RegWriteStr(nullptr, "x", "y");
    RegFree(nullptr);
    // The write comes first, so the read after it shows that nothing was kept under the unknown
    // root.
    RegPutStr(12345, Key, "x", "y");
    EXPECT_EQ(RegGetStr(12345, Key, "x", "d"), "d");

    // Without an open key nothing is written.
    Qregistry* reg = RegCreate(HKEY_LOCAL_MACHINE);
    RegWriteStr(reg, "x", "y");
    RegFree(reg);
    EXPECT_FALSE(dir.Has("HKEY_LOCAL_MACHINE.reg"));
}

// A scoped key is open for its scope: created only when asked for; where it did not open, reads
// give their defaults, writes store nothing and it says why.
TEST(RegistryAccess, ScopedKeyOpensForItsScope) {
    SettingsDir dir;
    {
        const RegScopedKey missing(HKEY_LOCAL_MACHINE, Key, false);
        EXPECT_FALSE(missing.IsOpen());
        EXPECT_EQ(RegReadInt(missing, "v", 7), 7);
        EXPECT_FALSE(RegWriteInt(missing, "v", 1));
        // A key that is merely absent also gives a reason, not only a store that fails.
        EXPECT_NE(missing.Failure(), "");
    }
    EXPECT_FALSE(dir.Has("HKEY_LOCAL_MACHINE.reg"));
    {
        const RegScopedKey created(HKEY_LOCAL_MACHINE, Key, true);
        EXPECT_TRUE(created.IsOpen());
        EXPECT_TRUE(RegWriteInt(created, "v", 5));
        EXPECT_EQ(created.Failure(), "");
    }
    // The temporary lives until the end of the full expression, so the key is still open while
    // RegReadInt runs. The 5 was written by the scope that has already closed.
    EXPECT_EQ(RegReadInt(RegScopedKey(HKEY_LOCAL_MACHINE, Key, false), "v", 7), 5);
    // Asking for creation does not help when the root itself is unknown.
    const RegScopedKey unknown(12345, Key, true);
    EXPECT_FALSE(unknown.IsOpen());
    EXPECT_FALSE(RegWriteStr(unknown, "x", "y"));
    EXPECT_NE(unknown.Failure(), "");
}

TEST(RegistryAccess, GetAndPutStr) {
    SettingsDir dir;
    EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, Key, "PicRndState", "none"), "none");
    EXPECT_FALSE(dir.Has("HKEY_LOCAL_MACHINE.reg")); // reading creates nothing
    RegPutStr(HKEY_LOCAL_MACHINE, Key, "PicRndState", "1,2,3");
    RegPutStr(HKEY_LOCAL_MACHINE, Key, "InstDate", "46000");
    // Read only after both writes: had the second one replaced the whole key, this would give
    // "none".
    EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, Key, "PicRndState", "none"), "1,2,3");
    EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, Key, "InstDate", "none"), "46000");
}

// A write that cannot be made says so: false to the caller, the reason from the store kept by
// the accessor that made the change, and a trace line. Here the settings path names a file,
// which no user may write into.
TEST(RegistryAccess, FailedWritesReturnFalseAndAreTraced) {
    SettingsDir dir;
    dir.Put("HKEY_LOCAL_MACHINE.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Test]\n");
    // Opened while the folder is still good, and on a planted key, so the failures below come from
    // storing and not from opening.
    const RegScopedKey key(HKEY_LOCAL_MACHINE, Key, false);
    EXPECT_EQ(key.Failure(), "");
    const std::string blocked = dir.File("HKEY_LOCAL_MACHINE.reg");
    // Changed under an open accessor: the writes must look the folder up again, or they would
    // still reach the old one.
    setenv("VORLA_SETTINGS_DIR", blocked.c_str(), 1);
    const std::string why = "\"" + blocked + "\" is a file, not a folder";
    TraceCapture trace;
    // Opening with true belongs here because making a key is a change to the store too.
    const std::function<bool()> writes[] = {
        [&] { return RegWriteStr(key, "s", "x"); },
        [&] { return RegWriteInt(key, "i", 1); },
        [&] { return RegWriteBool(key, "b", true); },
        [&] { return RegOpenKey(key, "\\Software\\New", true); },
    };
    for (const auto& write : writes) {
        EXPECT_FALSE(write());
        EXPECT_EQ(key.Failure(), why);
    }
    // RegPutStr leaves the caller no accessor to ask, so the reason comes back through the
    // pointer.
    std::string putWhy;
    EXPECT_FALSE(RegPutStr(HKEY_LOCAL_MACHINE, Key, "p", "x", &putWhy));
    EXPECT_EQ(putWhy, why);
    // Once the settings can be written again, the accessor holds no stale reason.
    setenv("VORLA_SETTINGS_DIR", dir.Path().c_str(), 1);
    // Opened without creating, so this success stores nothing and the file comparison below still
    // holds.
    EXPECT_TRUE(RegOpenKey(key, Key, false));
    EXPECT_EQ(key.Failure(), "");
    // Five lines: four from the loop and one from RegPutStr; the successful open adds none.
    EXPECT_EQ(trace.Body(), std::vector<std::string>(5, "Settings not stored: " + why));
    // The failed changes must not linger and be stored by a later call, so the file is still
    // exactly as planted.
    EXPECT_EQ(dir.Get("HKEY_LOCAL_MACHINE.reg"),
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Test]\n");
}

TEST(RegistryAccess, AssociationKeys) {
    // With or without dot and backslash, the four spellings must lead to one key.
    for (const char* ext : {".html", "html", "\\.html", "\\html"})
        EXPECT_EQ(RegExtKey(ext), "\\.html");
    EXPECT_EQ(RegExtKey(""), "");
    EXPECT_EQ(RegClassKey("htmlfile\\\\"), "\\htmlfile");
    EXPECT_EQ(RegClassKey("\\htmlfile"), "\\htmlfile");
    // Backslashes alone name no class; the result is empty, not "\\", which would be the root
    // itself.
    EXPECT_EQ(RegClassKey("\\\\"), "");
    EXPECT_EQ(RegClassKey(""), "");
    EXPECT_EQ(RegVerbKey("\\htmlfile", "open"), "\\htmlfile\\shell\\open");
}

TEST(RegistryAccess, AssociationLookups) {
    SettingsDir dir;
    // No file exists yet, and a missing store reads as no association.
    EXPECT_EQ(RegExtClass(".html"), "");
    EXPECT_EQ(RegVerbCommand("htmlfile", "open"), "");
    dir.Put("HKEY_CLASSES_ROOT.reg", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.html]\n@=\"htmlfile\"\n\n"
                                     "[HKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command]\n"
                                     "@=\"\\\"/usr/bin/web browser\\\" --new \\\"%1\\\"\"\n");
    EXPECT_EQ(RegExtClass("html"), "htmlfile");
    EXPECT_EQ(RegExtClass(""), "");
    // The command comes back with its quotes and %1 untouched; filling in the file name is left to
    // the caller.
    EXPECT_EQ(RegVerbCommand("htmlfile", "open"), "\"/usr/bin/web browser\" --new \"%1\"");
    // An empty verb or class finds nothing, although the planted class does have an "open"
    // command.
    EXPECT_EQ(RegVerbCommand("htmlfile", ""), "");
    EXPECT_EQ(RegVerbCommand("", "open"), "");
    EXPECT_EQ(RegVerbCommand("htmlfile", "edit"), "");
}

} // namespace
