/*
 * Exercises the registry class and the registry routines against the live registry of the machine.
 * Keys and values are mostly prepared and checked through small helpers that call the Windows API
 * directly, so a mistake in the tested code cannot confirm itself. Tests that need keys of their
 * own work below one test key, which the fixture removes under both the current user and the local
 * machine before and after each test; the process therefore needs write access to both roots. The
 * RunOnce tests use the real RunOnce key instead, so each name must be passed to Touch before it
 * is written, which lets TearDown put the old value back.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <map>
#include "cmp_THnwlRegistry.h"
#include "exceptions_Harnwell.h"
#include "routines_Registry.h"

namespace {

const char* const TestKey = "Software\\fnd_test_registry";   // unique to this test program
// The leading backslash makes ThnwlRegistry start at the root whatever key is open. The raw
// helpers take TestKey, as the Windows functions expect no backslash in front.
const String AbsTestKey = String("\\") + TestKey;

// --- raw registry helpers, independent of the code under test ----------------

void RawDeleteTree(HKEY Root, const String& Key) {
    // RegDeleteKey refuses a key that still has subkeys, so the tree is removed from the leaves
    // up. A key that cannot be opened, such as a missing one, ends the call quietly.
    HKEY H;
    if (RegOpenKeyExA(Root, Key.c_str(), 0, KEY_ALL_ACCESS, &H) != ERROR_SUCCESS) return;
    // A key name has at most 255 characters, which leaves room for the terminating zero.
    char Name[256];
    for (;;) {
        // The call overwrites Len with the length of the name it found, so it has to be set to the
        // buffer size again in each round.
        DWORD Len = sizeof(Name);
        // The index stays 0 because each deletion moves the remaining subkeys down; counting up
        // would skip every second one.
        if (RegEnumKeyExA(H, 0, Name, &Len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        RawDeleteTree(H, Name);
    }
    RegCloseKey(H);
    RegDeleteKeyA(Root, Key.c_str());
}

void RawCreate(HKEY Root, const String& Key) {
    HKEY H;
    // Missing parent keys are created along the way. A failing ASSERT only leaves this helper, not
    // the test that called it.
    ASSERT_EQ(RegCreateKeyExA(Root, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &H, nullptr), ERROR_SUCCESS);
    RegCloseKey(H);
}

bool RawKeyExists(HKEY Root, const String& Key) {
    HKEY H;
    // Whatever stops the key from being opened for reading counts as missing, a refused access
    // included.
    if (RegOpenKeyExA(Root, Key.c_str(), 0, KEY_READ, &H) != ERROR_SUCCESS) return false;
    RegCloseKey(H);
    return true;
}

void RawSetString(HKEY Root, const String& Key, const String& Name, const String& Value) {
    HKEY H;
    ASSERT_EQ(RegCreateKeyExA(Root, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &H, nullptr), ERROR_SUCCESS);
    // The size includes the terminating zero, as REG_SZ data should; RawGet takes it off again.
    RegSetValueExA(H, Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()), DWORD(Value.size() + 1));
    RegCloseKey(H);
}

void RawSetDword(HKEY Root, const String& Key, const String& Name, DWORD Value) {
    HKEY H;
    ASSERT_EQ(RegCreateKeyExA(Root, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &H, nullptr), ERROR_SUCCESS);
    RegSetValueExA(H, Name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Value), sizeof(Value));
    RegCloseKey(H);
}

// Type and bytes of a value; type REG_NONE when it is missing.
std::pair<DWORD, String> RawGet(HKEY Root, const String& Key, const String& Name) {
    HKEY H;
    if (RegOpenKeyExA(Root, Key.c_str(), 0, KEY_READ, &H) != ERROR_SUCCESS) return {REG_NONE, ""};
    char Buf[1024];
    // Size goes in as the buffer's capacity and comes back as the number of bytes read. A value
    // over 1024 bytes makes the query fail and is reported like a missing one.
    DWORD Type = REG_NONE, Size = sizeof(Buf);
    if (RegQueryValueExA(H, Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(Buf), &Size) != ERROR_SUCCESS)
        Type = REG_NONE, Size = 0;
    RegCloseKey(H);
    // "C:\Tovak" is stored as 9 bytes and comes back as 8 characters. Other types keep their raw
    // bytes, so a REG_DWORD gives a string of 4 bytes.
    if (Type == REG_SZ && Size > 0) --Size;   // without the terminating zero
    return {Type, String(Buf, Size)};
}

// The rights a handle was opened with, as the kernel granted them.
ACCESS_MASK GrantedAccess(HKEY Key) {
    // The layout and its size of 56 bytes must match what the kernel fills in for this query, or
    // the call is rejected.
    struct {
        ULONG Attributes;
        ACCESS_MASK GrantedAccess;
        ULONG HandleCount, PointerCount, Reserved[10];
    } Info{};
    using TNtQueryObject = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
    static const auto Query = reinterpret_cast<TNtQueryObject>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
    ULONG Len = 0;
    // 0 stands for a failed query. It equals none of the rights the tests expect, so a failure
    // here cannot pass as a match.
    if (!Query || Query(Key, 0 /* ObjectBasicInformation */, &Info, sizeof(Info), &Len) != 0) return 0;
    return Info.GrantedAccess;
}

class RegistryTest : public testing::Test {
protected:
    // Cleaning up beforehand as well removes what an aborted earlier run may have left, since its
    // TearDown never ran.
    void SetUp() override {
        RawDeleteTree(HKEY_CURRENT_USER, TestKey);
        RawDeleteTree(HKEY_LOCAL_MACHINE, TestKey);
    }
    void TearDown() override {
        RawDeleteTree(HKEY_CURRENT_USER, TestKey);
        RawDeleteTree(HKEY_LOCAL_MACHINE, TestKey);
    }
    // Gives a path without a leading backslash, fit for the raw helpers and, in the class, for a
    // path relative to the root.
    static String Sub(const String& Path) { return String(TestKey) + "\\" + Path; }
};

// --- ThnwlRegistry -------------------------------------------------------------

TEST_F(RegistryTest, NewObjectHasClassLibraryDefaults) {
    ThnwlRegistry R;
    EXPECT_EQ(R.GetRootKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(R.GetCurrentKey(), nullptr);
    EXPECT_TRUE(R.GetLazyWrite());
}

TEST_F(RegistryTest, OpenKeyCreatesOnlyWhenAskedAndWithFullRightsOnlyThen) {
    ThnwlRegistry R;
    EXPECT_FALSE(R.OpenKey(AbsTestKey, false));
    // Checked from outside the class: a refused open must not leave a key behind.
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, TestKey));
    EXPECT_EQ(R.GetCurrentKey(), nullptr);

    // Missing and asked to create: created with all access.
    ASSERT_TRUE(R.OpenKey(AbsTestKey, true));
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, TestKey));
    // The current path is kept without the leading backslash that the key was opened with.
    EXPECT_EQ(R.GetCurrentPath(), TestKey);
    EXPECT_EQ(GrantedAccess(R.GetCurrentKey()), ACCESS_MASK(KEY_ALL_ACCESS));

    // Existing: opened with the writing rights whether or not creation was asked.
    for (bool CanCreate : {true, false}) {
        SCOPED_TRACE(CanCreate);
        ThnwlRegistry Again;
        ASSERT_TRUE(Again.OpenKey(AbsTestKey, CanCreate));
        // The rights must be exactly these. Asking for more, such as the right to delete, would
        // fail on keys that grant only reading and writing.
        EXPECT_EQ(GrantedAccess(Again.GetCurrentKey()), ACCESS_MASK(KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY));
        EXPECT_EQ(ThnwlRegistry::WritingRights, uint32_t(KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY));
        // The writing rights suffice to write values and make subkeys.
        Again.WriteString("Probe", "x");
        // This moves Again on to the subkey, which is why the probe value is then read through the
        // raw helper and the full path.
        EXPECT_TRUE(Again.OpenKey("Made", true));
        EXPECT_EQ(RawGet(HKEY_CURRENT_USER, TestKey, "Probe").second, "x");
    }
}

TEST_F(RegistryTest, OpenKeyPathsOfAbsoluteAndRelativeKeys) {
    RawCreate(HKEY_CURRENT_USER, Sub("A\\B"));
    ThnwlRegistry R;
    // Relative without an open key: under the root.
    ASSERT_TRUE(R.OpenKey(TestKey, false));
    EXPECT_EQ(R.GetCurrentPath(), TestKey);
    // Relative under the open key.
    ASSERT_TRUE(R.OpenKey("A", false));
    EXPECT_EQ(R.GetCurrentPath(), Sub("A"));
    ASSERT_TRUE(R.OpenKey("B", false));
    EXPECT_EQ(R.GetCurrentPath(), Sub("A\\B"));
    // A relative key missing under the open key fails and keeps the open one.
    const HKEY Before = R.GetCurrentKey();
    // "A" is looked for below the open key, as A\B\A, and not beside it. Both the handle and the
    // path have to survive the failure.
    EXPECT_FALSE(R.OpenKey("A", false));
    EXPECT_EQ(R.GetCurrentKey(), Before);
    EXPECT_EQ(R.GetCurrentPath(), Sub("A\\B"));
    // Absolute: from the root again, whatever is open.
    ASSERT_TRUE(R.OpenKey(AbsTestKey + "\\A", false));
    EXPECT_EQ(R.GetCurrentPath(), Sub("A"));
    // Created relative under the open key.
    ASSERT_TRUE(R.OpenKey("C", true));
    // The open key was A, so the new key lands in A\C.
    EXPECT_EQ(R.GetCurrentPath(), Sub("A\\C"));
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Sub("A\\C")));
}

TEST_F(RegistryTest, KeyExistsAndGetKey) {
    RawCreate(HKEY_CURRENT_USER, Sub("A"));
    ThnwlRegistry R;
    EXPECT_TRUE(R.KeyExists(AbsTestKey));
    // No key is open yet, so this relative path is taken under the root; after the OpenKey below,
    // the same call looks under the test key.
    EXPECT_TRUE(R.KeyExists(Sub("A")));
    EXPECT_FALSE(R.KeyExists(Sub("Missing")));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Sub("Missing")));
    ASSERT_TRUE(R.OpenKey(AbsTestKey, false));
    EXPECT_TRUE(R.KeyExists("A"));
    EXPECT_FALSE(R.KeyExists("Missing"));

    // The handle belongs to the caller, who must close it. It is opened with all rights, unlike
    // the one OpenKey gets for an existing key.
    const HKEY H = R.GetKey("A");
    ASSERT_NE(H, nullptr);
    EXPECT_EQ(GrantedAccess(H), ACCESS_MASK(KEY_ALL_ACCESS));
    RegCloseKey(H);
    EXPECT_EQ(R.GetKey("Missing"), nullptr);
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeTreeAndKeepsTheCurrentKey) {
    // Several siblings and nested levels are needed here: a deletion that moves its index on after
    // each removed subkey would skip some, and the parent could then not be removed.
    for (const char* K : {"D\\S1", "D\\S2", "D\\S3\\Deep\\Deeper", "D\\S3\\Other", "D\\S4", "D\\S5", "Keep"})
        RawCreate(HKEY_CURRENT_USER, Sub(K));
    RawSetString(HKEY_CURRENT_USER, Sub("D\\S2"), "V", "x");

    ThnwlRegistry R;
    ASSERT_TRUE(R.OpenKey(AbsTestKey, false));
    const HKEY Current = R.GetCurrentKey();
    EXPECT_TRUE(R.DeleteKey("D"));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Sub("D")));
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Sub("Keep")));
    // Deleting a subkey must not reopen or replace the key the object has open, so the very same
    // handle is expected.
    EXPECT_EQ(R.GetCurrentKey(), Current);
    EXPECT_EQ(R.GetCurrentPath(), TestKey);
    EXPECT_TRUE(R.KeyExists("Keep"));

    // The key is already gone, and deleting a missing key answers false.
    EXPECT_FALSE(R.DeleteKey("D"));
    // A text that names no key deletes nothing, not the key it would stand for.
    EXPECT_FALSE(R.DeleteKey(""));
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_USER, Sub("Keep")));
    // Absolute, from an object without an open key.
    ThnwlRegistry Other;
    EXPECT_TRUE(Other.DeleteKey(AbsTestKey));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, TestKey));
}

// --- routines ------------------------------------------------------------------

TEST(RegistryRoots, SelectorTable) {
    const struct { TRegistryRoot Root; HKEY Key; } Table[] = {
        {rrClassesRoot, HKEY_CLASSES_ROOT}, {rrCurrentConfig, HKEY_CURRENT_CONFIG}, {rrCurrentUser, HKEY_CURRENT_USER},
        {rrDynData, HKEY_DYN_DATA},         {rrLocalMachine, HKEY_LOCAL_MACHINE},   {rrUsers, HKEY_USERS},
    };
    for (const auto& T : Table) {
        SCOPED_TRACE(int(T.Root));
        TRegistry R;
        // Starts from a root that is not in the table. A new object already has HKEY_CURRENT_USER,
        // so without this the rrCurrentUser row would pass even if nothing were set.
        R.SetRootKey(HKEY_PERFORMANCE_DATA);
        SetRegistryRoot(R, T.Root);
        EXPECT_EQ(R.GetRootKey(), T.Key);
        // The second argument is the answer for an unknown key. It is chosen to differ from the
        // expected root, so a lookup that falls back to it cannot pass.
        EXPECT_EQ(RegistryRootOf(T.Key, rrUsers == T.Root ? rrClassesRoot : rrUsers), T.Root);
    }
    TRegistry R;
    SetRegistryRoot(R, rrLocalMachine);
    SetRegistryRoot(R, static_cast<TRegistryRoot>(6));
    // A selector outside the table leaves the root as it was.
    EXPECT_EQ(R.GetRootKey(), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RegistryRootOf(HKEY_PERFORMANCE_DATA, rrDynData), rrDynData);
    EXPECT_EQ(RegistryRootOf(nullptr, rrCurrentUser), rrCurrentUser);
}

TEST_F(RegistryTest, WritesCreateTheKeyAndStoreTheirType) {
    WriteRegistryString(rrLocalMachine, AbsTestKey + "\\New\\Deeper", "Path", "C:\\Tovak");
    EXPECT_EQ(RawGet(HKEY_LOCAL_MACHINE, Sub("New\\Deeper"), "Path"), (std::pair<DWORD, String>{REG_SZ, "C:\\Tovak"}));
    WriteRegistryInteger(rrLocalMachine, AbsTestKey + "\\New", "Size", -2);
    const auto Raw = RawGet(HKEY_LOCAL_MACHINE, Sub("New"), "Size");
    EXPECT_EQ(Raw.first, DWORD(REG_DWORD));
    // The value is stored as an unsigned REG_DWORD, 0xFFFFFFFE for -2, and must come back with its
    // sign.
    EXPECT_EQ(ReadRegistryInteger(rrLocalMachine, AbsTestKey + "\\New", "Size", 0), -2);
    // Overwriting changes the value, not the key.
    WriteRegistryString(rrLocalMachine, AbsTestKey + "\\New\\Deeper", "Path", "");
    // An empty string that exists is a value of its own and must not be replaced by the default.
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, AbsTestKey + "\\New\\Deeper", "Path", "default"), "");
}

TEST_F(RegistryTest, WriteFailuresName) {
    // A single key name may have 255 characters at most, so the key cannot be created.
    const String LongKey = AbsTestKey + "\\" + String(300, 'k');   // longer than a key name may be
    // Value names end at 16383 characters, so here the key opens and only the write fails.
    const String LongIdent(20000, 'v');                             // longer than a value name may be
    const struct { String Key, Ident; } Cases[] = {{LongKey, "Ident"}, {AbsTestKey, LongIdent}};
    for (const auto& C : Cases) {
        try {
            WriteRegistryString(rrCurrentUser, C.Key, C.Ident, "Value");
            ADD_FAILURE() << "no exception";
        } catch (EIRCannotWriteValue& E) {
            // The last "Value" is the text being written; the one before it belongs to the
            // message.
            EXPECT_EQ(E.Message, "Cannot install into registry. Key: " + C.Key + " Ident: " + C.Ident + " Value Value");
        }
        try {
            WriteRegistryInteger(rrCurrentUser, C.Key, C.Ident, 7);
            ADD_FAILURE() << "no exception";
        } catch (EIRCannotWriteValue& E) {
            // The integer routine puts only the key into its message, not the name or the number.
            EXPECT_EQ(E.Message, C.Key);
        }
    }
}

TEST_F(RegistryTest, ReadsGiveTheirDefaultForEveryFailure) {
    RawSetString(HKEY_CURRENT_USER, TestKey, "Text", "abc");
    RawSetDword(HKEY_CURRENT_USER, TestKey, "Number", 42);
    // Key is appended to the test key, and String and Integer are the results expected from the
    // two read routines. "dflt" and -1 are the defaults passed in, so a row shows which of the two
    // reads falls back.
    const struct { const char *Key, *Ident, *String; int32_t Integer; } Cases[] = {
        {"", "Text", "abc", -1},       // a string is no integer
        {"", "Number", "dflt", 42},    // a number is no string
        {"", "Missing", "dflt", -1},
        {"\\Missing", "Text", "dflt", -1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Key << " " << C.Ident);
        const String Key = AbsTestKey + C.Key;
        EXPECT_EQ(ReadRegistryString(rrCurrentUser, Key, C.Ident, "dflt"), C.String);
        EXPECT_EQ(ReadRegistryInteger(rrCurrentUser, Key, C.Ident, -1), C.Integer);
    }
    // Reading from a missing key must not create it.
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_USER, Sub("Missing")));
    // Relative key texts are taken under the root.
    EXPECT_EQ(ReadRegistryString(rrCurrentUser, TestKey, "Text", "dflt"), "abc");
    // The same path under the other root holds nothing, because SetUp removed it there.
    EXPECT_EQ(ReadRegistryString(rrLocalMachine, TestKey, "Text", "dflt"), "dflt");
}

TEST_F(RegistryTest, DeleteKeyTree) {
    for (const char* K : {"T\\A", "T\\B\\B1", "T\\B\\B2\\B21", "T\\C", "Keep"}) RawCreate(HKEY_LOCAL_MACHINE, Sub(K));
    RawSetString(HKEY_LOCAL_MACHINE, Sub("T\\B\\B1"), "V", "x");
    DeleteRegistryKeyTree(rrLocalMachine, AbsTestKey + "\\T");
    EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, Sub("T")));
    EXPECT_TRUE(RawKeyExists(HKEY_LOCAL_MACHINE, Sub("Keep")));
    // Missing keys, and key texts that name no key, delete nothing and raise nothing.
    DeleteRegistryKeyTree(rrLocalMachine, AbsTestKey + "\\T");
    DeleteRegistryKeyTree(rrLocalMachine, "");
    DeleteRegistryKeyTree(rrLocalMachine, "\\");
    EXPECT_TRUE(RawKeyExists(HKEY_LOCAL_MACHINE, Sub("Keep")));
    // A relative text is taken under the root.
    DeleteRegistryKeyTree(rrLocalMachine, TestKey);
    EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, TestKey));
}

// --- RunOnce ------------------------------------------------------------------

const char* const RunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// Saves the RunOnce values of the names a test touches and puts them back.
class RunOnceTest : public testing::Test {
protected:
    // Call this before the test writes the name. It saves the present value and then deletes it,
    // so the test starts with the name free. Touching a name twice keeps the first saved value, as
    // emplace does not overwrite.
    void Touch(const String& Name) {
        Saved.emplace(Name, RawGet(HKEY_CURRENT_USER, RunOnceKey, Name));
        DeleteValue(Name);
    }
    void TearDown() override {
        for (const auto& [Name, Value] : Saved) {
            DeleteValue(Name);
            // REG_NONE means there was no value before, so such a name simply stays deleted.
            if (Value.first == REG_SZ) RawSetString(HKEY_CURRENT_USER, RunOnceKey, Name, Value.second);
        }
    }
    static void DeleteValue(const String& Name) {
        HKEY H;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, RunOnceKey, 0, KEY_ALL_ACCESS, &H) != ERROR_SUCCESS) return;
        RegDeleteValueA(H, Name.c_str());
        RegCloseKey(H);
    }
    // Gives "" for a missing value too, so tests for absence check the type REG_NONE through
    // RawGet instead.
    static String Value(const String& Name) { return RawGet(HKEY_CURRENT_USER, RunOnceKey, Name).second; }
    std::map<String, std::pair<DWORD, String>> Saved;
};

TEST_F(RunOnceTest, UniqueNameSkipsTakenNames) {
    for (const char* N : {"HarnwellUnfinished", "HarnwellUnfinished1", "HarnwellUnfinished2", "HarnwellUnfinished3"})
        Touch(N);
    RawSetString(HKEY_CURRENT_USER, RunOnceKey, "HarnwellUnfinished", "old0");
    RawSetString(HKEY_CURRENT_USER, RunOnceKey, "HarnwellUnfinished1", "old1");

    // With true, a free name is searched for: the plain name and the one with 1 are taken, so the
    // command goes to the one with 2 and the search stops there.
    EXPECT_TRUE(AddRunOnceEntry("HarnwellUnfinished", "setup.exe -r", true));
    EXPECT_EQ(Value("HarnwellUnfinished"), "old0");
    EXPECT_EQ(Value("HarnwellUnfinished1"), "old1");
    EXPECT_EQ(Value("HarnwellUnfinished2"), "setup.exe -r");
    EXPECT_EQ(RawGet(HKEY_CURRENT_USER, RunOnceKey, "HarnwellUnfinished3").first, DWORD(REG_NONE));

    // With false, the name is used as it stands and its old value is overwritten.
    EXPECT_TRUE(AddRunOnceEntry("HarnwellUnfinished", "setup.exe -r -c", false));
    EXPECT_EQ(Value("HarnwellUnfinished"), "setup.exe -r -c");
    EXPECT_EQ(RawGet(HKEY_CURRENT_USER, RunOnceKey, "HarnwellUnfinished3").first, DWORD(REG_NONE));
}

TEST_F(RunOnceTest, WritesUnderTheCurrentUserOnTheNTFamily) {
    const String Name = "fnd_test_registry_run";
    Touch(Name);
    EXPECT_TRUE(AddRunOnceEntry(Name, "cmd1", true));
    EXPECT_EQ(Value(Name), "cmd1");
    // The entry must be made for the current user only, not for the whole machine.
    EXPECT_EQ(RawGet(HKEY_LOCAL_MACHINE, RunOnceKey, Name).first, DWORD(REG_NONE));
    Touch(Name + "1");
    // The name is taken by now. With true the command would go to the name with 1 added; with
    // false it replaces "cmd1".
    EXPECT_TRUE(AddRunOnceEntry(Name, "cmd2", false));
    EXPECT_EQ(Value(Name), "cmd2");
    EXPECT_EQ(RawGet(HKEY_CURRENT_USER, RunOnceKey, Name + "1").first, DWORD(REG_NONE));
    // A value that cannot be written answers False.
    EXPECT_FALSE(AddRunOnceEntry(String(20000, 'n'), "cmd", false));
}

}  // namespace
