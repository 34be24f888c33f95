/*
 * Drives TRegistry and TIniFile against the real registry and a real file, and looks at some
 * results through plain Win32 calls, so that a mistake made alike in writing and reading still
 * shows. Two fixtures provide the place to work: a key under HKEY_CURRENT_USER and an .ini file in
 * the temporary folder, both named after the process id so that parallel runs stay apart. Both are
 * deleted before a test as well as after it, so the remains of a broken run do no harm. Registry
 * paths with a leading backslash count from the root key, others from the key that is open.
 */
#include <gtest/gtest.h>
#include <windows.h>
#undef DeleteFile

#include "Classes.h"
#include "IniFiles.h"
#include "Registry.h"

#include <cstring>
#include <functional>

namespace {

// The leading backslash makes the path absolute for TRegistry. Win32 wants it without, hence the
// many substr(1) below.
const String TestRoot = "\\Software\\KitTests\\classlib_test_registry_ini";

// Every test works below its own key of HKEY_CURRENT_USER and removes it afterwards.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Base = TestRoot + "_" + IntToStr((int32_t)GetCurrentProcessId());
        TRegistry R;
        R.DeleteKey(Base);
    }
    void TearDown() override {
        TRegistry R;
        R.DeleteKey(Base);
        // The parent is shared with other test programs: plain Win32 removes
        // it only when empty, where the class library's DeleteKey would take
        // their keys along.
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\KitTests");
    }
    // Key must be given with its leading backslash, as substr(1) cuts the first character whatever
    // it is. A key that exists but may not be read counts as missing.
    static bool Exists(const String& Key) {   // straight from Win32, without TRegistry
        HKEY K;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, Key.substr(1).c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS) return false;
        RegCloseKey(K);
        return true;
    }
    // Absolute, for example \Software\KitTests\classlib_test_registry_ini_1234 in process 1234.
    String Base;
};

// Runs Fn and answers the message of the registry error it raised. The text for no error matches
// none of the expected messages, so a missing exception shows up as a plain difference. Exceptions
// of other types pass through and fail the test.
template <typename F>
String ErrorOf(F Fn) {
    try {
        Fn();
    } catch (ERegistryException& E) {
        return E.Message;
    }
    return "(no error)";
}

}  // namespace

TEST_F(RegistryTest, DefaultsAndOpeningKeys) {
    TRegistry R;
    EXPECT_EQ(R.GetRootKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(R.GetCurrentKey(), nullptr);
    EXPECT_EQ(R.GetCurrentPath(), "");
    EXPECT_TRUE(R.GetLazyWrite());
    EXPECT_EQ(R.GetAccess(), (uint32_t)KEY_ALL_ACCESS);

    EXPECT_FALSE(R.OpenKey(Base, false));      // missing: not created
    EXPECT_FALSE(Exists(Base));
    ASSERT_TRUE(R.OpenKey(Base, true));
    EXPECT_TRUE(Exists(Base));
    EXPECT_EQ(R.GetCurrentPath(), Base.substr(1));
    HKEY First = R.GetCurrentKey();
    EXPECT_NE(First, nullptr);

    // relative to the open key; the path grows
    ASSERT_TRUE(R.OpenKey("Child\\Grand", true));
    EXPECT_EQ(R.GetCurrentPath(), Base.substr(1) + "\\Child\\Grand");
    EXPECT_TRUE(Exists(Base + "\\Child\\Grand"));
    // a failed open keeps the current key
    HKEY Grand = R.GetCurrentKey();
    EXPECT_FALSE(R.OpenKey("NoSuch", false));
    EXPECT_EQ(R.GetCurrentKey(), Grand);
    // absolute again
    ASSERT_TRUE(R.OpenKey(Base + "\\Child", false));
    EXPECT_EQ(R.GetCurrentPath(), Base.substr(1) + "\\Child");
    EXPECT_TRUE(R.KeyExists("Grand"));         // relative to the current key
    // The open key is Child itself, and it has no subkey of that name.
    EXPECT_FALSE(R.KeyExists("Child"));
    EXPECT_TRUE(R.KeyExists(Base + "\\Child"));
    EXPECT_TRUE(R.HasSubKeys());

    // an empty text opens the base key itself
    ASSERT_TRUE(R.OpenKey("", true));
    // The empty name is still joined with a separator, so the path ends in a backslash although
    // the key is the same.
    EXPECT_EQ(R.GetCurrentPath(), Base.substr(1) + "\\Child\\");

    R.CloseKey();
    EXPECT_EQ(R.GetCurrentKey(), nullptr);
    EXPECT_EQ(R.GetCurrentPath(), "");
    // relative with no key open: under the root
    ASSERT_TRUE(R.OpenKey(Base.substr(1), false));
    EXPECT_EQ(R.GetCurrentPath(), Base.substr(1));
    R.SetLazyWrite(false);
    R.CloseKey();                               // flushes, then closes
    EXPECT_EQ(R.GetCurrentKey(), nullptr);

    ASSERT_TRUE(R.OpenKey(Base, false));
    R.SetRootKey(HKEY_LOCAL_MACHINE);           // a new root closes the key
    EXPECT_EQ(R.GetCurrentKey(), nullptr);
    EXPECT_EQ(R.GetRootKey(), HKEY_LOCAL_MACHINE);
    // An absolute path counts from the root key now set, so the key made under HKEY_CURRENT_USER
    // is not found here.
    EXPECT_FALSE(R.KeyExists(Base));

    // A new object, because R now points at HKEY_LOCAL_MACHINE.
    TRegistry C;
    EXPECT_TRUE(C.CreateKey(Base + "\\Made"));
    EXPECT_EQ(C.GetCurrentKey(), nullptr);     // created and closed again
    EXPECT_TRUE(Exists(Base + "\\Made"));
}

TEST_F(RegistryTest, ValuesOfEveryType) {
    TRegistry R;
    ASSERT_TRUE(R.OpenKey(Base, true));
    R.WriteString("Str", "text value");
    R.WriteString("Empty", "");
    R.WriteExpandString("Exp", "%TEMP%\\x");
    R.WriteInteger("Int", -123456);
    R.WriteBool("Yes", true);
    R.WriteBool("No", false);
    // Zeros inside and at the end show that the data is kept by its length and not cut like a
    // string.
    const unsigned char Bin[] = {0, 1, 2, 255, 0};
    R.WriteBinaryData("Bin", Bin, sizeof Bin);

    EXPECT_EQ(R.ReadString("Str"), "text value");
    EXPECT_EQ(R.ReadString("Empty"), "");
    EXPECT_EQ(R.ReadString("Exp"), "%TEMP%\\x");   // not expanded
    EXPECT_EQ(R.ReadInteger("Int"), -123456);
    EXPECT_TRUE(R.ReadBool("Yes"));
    EXPECT_FALSE(R.ReadBool("No"));
    unsigned char Back[16] = {};
    // The answer is the number of bytes stored, not the 16 the buffer could take.
    EXPECT_EQ(R.ReadBinaryData("Bin", Back, sizeof Back), 5);
    EXPECT_EQ(std::memcmp(Back, Bin, 5), 0);
    EXPECT_EQ(R.ReadBinaryData("NoSuch", Back, sizeof Back), 0);

    // The size of a string counts its terminating zero: 10 letters give 11, the empty text gives
    // 1. A missing value answers -1, which keeps it apart from one that exists.
    struct { const char* Name; TRegDataType Type; int32_t Size; } Info[] = {
        {"Str", rdString, 11}, {"Empty", rdString, 1}, {"Exp", rdExpandString, 9},
        {"Int", rdInteger, 4}, {"Bin", rdBinary, 5},   {"NoSuch", rdUnknown, -1},
    };
    for (const auto& I : Info) {
        EXPECT_EQ(R.GetDataType(I.Name), I.Type) << I.Name;
        EXPECT_EQ(R.GetDataSize(I.Name), I.Size) << I.Name;
        EXPECT_EQ(R.ValueExists(I.Name), I.Size >= 0) << I.Name;
    }
    TRegKeyInfo K;
    ASSERT_TRUE(R.GetKeyInfo(K));
    // Seven writes above, each under a name of its own; the two Booleans are values like the
    // others.
    EXPECT_EQ(K.NumValues, 7u);
    EXPECT_EQ(K.NumSubKeys, 0u);
    EXPECT_FALSE(R.HasSubKeys());

    EXPECT_TRUE(R.DeleteValue("Str"));
    EXPECT_FALSE(R.DeleteValue("Str"));
    EXPECT_FALSE(R.ValueExists("Str"));
    EXPECT_EQ(R.ReadString("Str"), "");        // a missing string reads as empty

    // a string written by someone else without its terminating zero
    ASSERT_EQ(RegSetValueExA(R.GetCurrentKey(), "Raw", 0, REG_SZ, (const BYTE*)"abc", 3), ERROR_SUCCESS);
    // The three bytes must come back whole: taking the last one for the terminating zero would
    // give "ab".
    EXPECT_EQ(R.ReadString("Raw"), "abc");

    // A short text in one read; anything else is left to ReadString.
    R.WriteString("Long", std::string(64, 'x'));   // 65 bytes with its zero
    // V starts as "kept" and must still hold that after each false answer. Long needs 65 bytes and
    // does not fit by default, Int has the wrong type and NoSuch is missing; none of them raises.
    struct { const char* Name; bool Read; const char* Text; } Short[] = {
        {"Exp", true, "%TEMP%\\x"}, {"Empty", true, ""}, {"Raw", true, "abc"}, {"Long", false, "kept"},
        {"Int", false, "kept"},    {"NoSuch", false, "kept"},
    };
    for (const auto& X : Short) {
        String V = "kept";
        EXPECT_EQ(R.ReadShortString(X.Name, V), X.Read) << X.Name;
        EXPECT_EQ(V, X.Text) << X.Name;
    }
    String V;
    // A limit of 65 is just enough for the 64 letters and the zero.
    EXPECT_TRUE(R.ReadShortString("Long", V, 65));
    EXPECT_EQ(V, std::string(64, 'x'));
}

TEST_F(RegistryTest, WrongTypesAndFailuresRaise) {
    TRegistry R;
    ASSERT_TRUE(R.OpenKey(Base, true));
    R.WriteString("S", "a fairly long text, longer than four bytes");
    R.WriteInteger("I", 5);
    unsigned char Small[2];
    R.WriteBinaryData("B", "12345", 5);
    // Five bytes: a, zero, b, zero and the zero that ends the literal, which closes the list.
    ASSERT_EQ(RegSetValueExA(R.GetCurrentKey(), "M", 0, REG_MULTI_SZ, (const BYTE*)"a\0b\0", 5), ERROR_SUCCESS);
    // Two messages are told apart: a value that is there but has the wrong type, or is too large
    // for the buffer, gives "Invalid data type"; a missing one gives "Failed to get data".
    struct { const char* What; std::function<void()> Fn; const char* Message; } Cases[] = {
        {"integer of a string", [&] { R.ReadInteger("S"); }, "Invalid data type for 'S'"},
        {"bool of a string", [&] { R.ReadBool("S"); }, "Invalid data type for 'S'"},
        {"string of an integer", [&] { R.ReadString("I"); }, "Invalid data type for 'I'"},
        {"string of a list", [&] { R.ReadString("M"); }, "Invalid data type for 'M'"},
        {"binary of a string", [&] { R.ReadBinaryData("S", Small, 100); }, "Invalid data type for 'S'"},
        {"binary too large", [&] { R.ReadBinaryData("B", Small, 2); }, "Invalid data type for 'B'"},
        {"missing integer", [&] { R.ReadInteger("None"); }, "Failed to get data for 'None'"},
    };
    for (const auto& C : Cases) EXPECT_EQ(ErrorOf(C.Fn), C.Message) << C.What;

    // With no key open, writing and reading a number raise, while reading a string answers the
    // empty text, just as for a missing value.
    TRegistry Closed;   // no key open
    EXPECT_EQ(ErrorOf([&] { Closed.WriteString("X", "y"); }), "Failed to set data for 'X'");
    EXPECT_EQ(ErrorOf([&] { Closed.ReadInteger("X"); }), "Failed to get data for 'X'");
    EXPECT_EQ(Closed.ReadString("X"), "");

    // A key opened read-only refuses writes (Wine checks the rights of the handle).
    TRegistry RO;
    ASSERT_TRUE(RO.OpenKeyReadOnly(Base));
    EXPECT_EQ(RO.GetAccess(), (uint32_t)KEY_ALL_ACCESS);   // the setting itself is kept
    EXPECT_EQ(RO.ReadInteger("I"), 5);
    EXPECT_EQ(ErrorOf([&] { RO.WriteInteger("I", 6); }), "Failed to set data for 'I'");
    // A relative name, looked for below Base. The failure leaves Base open.
    EXPECT_FALSE(RO.OpenKeyReadOnly("NoSuch"));
    EXPECT_EQ(RO.GetCurrentPath(), Base.substr(1));

    // Here the rights come from the constructor and apply to the ordinary OpenKey, whereas
    // OpenKeyReadOnly above limits a single opening and leaves the setting alone.
    TRegistry Rd(KEY_READ);
    ASSERT_TRUE(Rd.OpenKey(Base, false));
    EXPECT_EQ(ErrorOf([&] { Rd.WriteString("S", "x"); }), "Failed to set data for 'S'");
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeTree) {
    TRegistry R;
    // Six paths but five direct subkeys, since C1 and C2 share the parent C, which is created on
    // the way.
    const char* Keys[] = {"\\A", "\\B", "\\C\\C1", "\\C\\C2\\Deep", "\\D", "\\E"};
    for (const char* K : Keys) {
        ASSERT_TRUE(R.OpenKey(Base + K, true));
        R.WriteString("v", K);
    }
    ASSERT_TRUE(R.OpenKey(Base, false));
    TRegKeyInfo Info;
    ASSERT_TRUE(R.GetKeyInfo(Info));
    EXPECT_EQ(Info.NumSubKeys, 5u);
    // Plain RegDeleteKey refuses a key that has subkeys, so the class has to work down to Deep and
    // delete upwards from there.
    EXPECT_TRUE(R.DeleteKey("C"));             // relative, with subkeys of its own
    EXPECT_FALSE(Exists(Base + "\\C"));
    EXPECT_TRUE(Exists(Base + "\\D"));
    EXPECT_EQ(R.GetCurrentPath(), Base.substr(1));   // the current key stays
    R.WriteString("still", "open");
    EXPECT_EQ(R.ReadString("still"), "open");
    // Closed first, so that R holds no handle to the key it is about to delete.
    R.CloseKey();
    EXPECT_TRUE(R.DeleteKey(Base));
    EXPECT_FALSE(Exists(Base));
    EXPECT_FALSE(R.DeleteKey(Base));           // nothing left to delete
}

TEST_F(RegistryTest, KeyAndValueNames) {
    TRegistry R;
    for (const char* K : {"\\Beta", "\\alpha", "\\Gamma\\Inner"}) ASSERT_TRUE(R.OpenKey(Base + K, true));
    ASSERT_TRUE(R.OpenKey(Base, false));
    R.WriteString("v2", "x");
    R.WriteInteger("V1", 1);
    R.WriteString("", "default value");
    TObjectPtr<TStringList> Names(New<TStringList>());
    // An entry left from before must disappear: the calls replace the contents of the list and do
    // not add to them.
    Names->Add("stale");
    R.GetKeyNames(Names.get());
    // The order in which the registry lists names is not promised, so the list is sorted before
    // comparing. The sort ignores case, which puts alpha before Beta.
    Names->Sort();
    EXPECT_EQ(Names->GetCommaText(), "alpha,Beta,Gamma");
    R.GetValueNames(Names.get());
    Names->Sort();
    EXPECT_EQ(Names->GetCommaText(), ",V1,v2");   // the default value has the empty name
    ASSERT_TRUE(R.OpenKey("alpha", false));
    R.GetKeyNames(Names.get());
    EXPECT_EQ(Names->GetCount(), 0);
    R.CloseKey();
    Names->Add("x");
    R.GetValueNames(Names.get());   // no key open: an empty list
    EXPECT_EQ(Names->GetCount(), 0);
}

// A registry class that opens existing keys with the writing rights only and
// creates with all rights, built on the protected hooks alone.
namespace {
// Called through this type, OpenKey and GetKey take the place of the inherited ones. OpenKey finds
// the handle to start from, opens or creates the key with Win32, and lets ChangeKey record the new
// handle and path.
class TWritingRegistry : public TRegistry {
public:
    bool OpenKey(const String& Key, bool CanCreate) {
        const uint32_t Writing = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
        bool Relative = IsRelative(Key);
        // Win32 takes no leading backslash, so an absolute path loses it here. KeyExists below
        // still gets the unchanged Key, as it needs the backslash to tell the two kinds apart.
        String S = Relative ? Key : Key.substr(1);
        HKEY Base = GetBaseKey(Relative), K = nullptr;
        bool Ok;
        // Creation is left for a key that is named, missing and allowed to be made. An existing
        // key is opened with the narrower rights even if CanCreate is true.
        if (!CanCreate || S.empty() || KeyExists(Key)) {
            Ok = RegOpenKeyExA(Base, S.c_str(), 0, Writing, &K) == ERROR_SUCCESS;
        } else {
            DWORD D;
            Ok = RegCreateKeyExA(Base, S.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &K, &D) == ERROR_SUCCESS;
        }
        // Reached on success only, so a failed attempt keeps the current key. The path is extended
        // when a key was open and Key is relative: Sub after Base gives Base\Sub. In other cases S
        // is the whole path.
        if (Ok) ChangeKey(K, GetCurrentKey() != nullptr && Relative ? GetCurrentPath() + "\\" + S : S);
        return Ok;
    }
    // The rights are switched for this one call and then put back, so later openings are not
    // affected. The caller has to close the handle it gets.
    HKEY GetKey(const String& Key) {
        uint32_t Old = GetAccess();
        SetAccess(KEY_ALL_ACCESS);
        HKEY K = TRegistry::GetKey(Key);
        SetAccess(Old);
        return K;
    }
    // Makes K the current key as it stands, without going through ChangeKey. The caller must put
    // the earlier handle back before closing K.
    void Borrow(HKEY K) { SetCurrentKey(K); }
};
}  // namespace

TEST_F(RegistryTest, DerivedClassCanRedefineOpening) {
    TWritingRegistry R;
    ASSERT_TRUE(R.OpenKey(Base, true));
    ASSERT_TRUE(R.OpenKey("Sub", true));
    EXPECT_EQ(R.GetCurrentPath(), Base.substr(1) + "\\Sub");
    R.WriteInteger("n", 1);
    ASSERT_TRUE(R.OpenKey(Base + "\\Sub", true));   // exists: opened, not created
    EXPECT_EQ(R.ReadInteger("n"), 1);
    HKEY K = R.GetKey(Base);
    ASSERT_NE(K, nullptr);
    // The object's own handle is kept aside while it works on the borrowed one.
    HKEY Mine = R.GetCurrentKey();
    R.Borrow(K);
    EXPECT_FALSE(R.ValueExists(""));
    EXPECT_TRUE(R.HasSubKeys());
    // Back to the own key before K is closed, or R would go on with a closed handle.
    R.Borrow(Mine);
    RegCloseKey(K);
    EXPECT_EQ(R.ReadInteger("n"), 1);
}

// ---------------------------------------------------------------------------
// INI files
namespace {
class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        char Buf[MAX_PATH];
        GetTempPathA(sizeof Buf, Buf);
        Name = IncludeTrailingBackslash(Buf) + "classlib_test_registry_ini_" +
               IntToStr((int32_t)GetCurrentProcessId()) + ".ini";
        DeleteFile(Name);
    }
    void TearDown() override {
        // Pending changes are written out before the file is deleted.
        TIniFile(Name).UpdateFile();
        DeleteFile(Name);
    }
    // Answers the raw file, up to 4096 bytes, after pending changes are flushed. A file that
    // cannot be opened gives "(none)", in which no section or key is found.
    String Contents() {
        TIniFile(Name).UpdateFile();
        HANDLE H = CreateFileA(Name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr);
        if (H == INVALID_HANDLE_VALUE) return "(none)";
        char Buf[4096];
        DWORD N = 0;
        ReadFile(H, Buf, sizeof Buf, &N, nullptr);
        CloseHandle(H);
        return String(Buf, N);
    }
    String Name;
};
}  // namespace

TEST_F(IniTest, ValuesSectionsAndKeys) {
    TIniFile Ini(Name);
    EXPECT_EQ(Ini.GetFileName(), Name);
    EXPECT_EQ(Ini.ReadString("S", "K", "dflt"), "dflt");   // no file yet
    EXPECT_FALSE(Ini.SectionExists("S"));
    Ini.WriteString("Setup", "Path", "C:\\Program Files\\App");
    Ini.WriteInteger("Setup", "Count", -42);
    Ini.WriteBool("Setup", "Flag", true);
    Ini.WriteString("Other", "Hex", "$1F");
    Ini.WriteString("Other", "CHex", "0x10");
    Ini.WriteString("Other", "Bad", "12abc");
    EXPECT_NE(Contents().find("[Setup]"), String::npos);
    EXPECT_NE(Contents().find("Flag=1"), String::npos);

    EXPECT_EQ(Ini.ReadString("Setup", "Path", ""), "C:\\Program Files\\App");
    EXPECT_EQ(Ini.ReadString("setup", "PATH", ""), "C:\\Program Files\\App");   // names ignore case
    EXPECT_EQ(Ini.ReadInteger("Setup", "Count", 0), -42);
    EXPECT_TRUE(Ini.ReadBool("Setup", "Flag", false));
    EXPECT_TRUE(Ini.ReadBool("Setup", "Missing", true));
    EXPECT_FALSE(Ini.ReadBool("Setup", "Path", false));      // not a number: the default
    // Both ways of writing hex are understood: $1F is 16 + 15 = 31, and 0x10 is 16.
    EXPECT_EQ(Ini.ReadInteger("Other", "Hex", 0), 31);
    EXPECT_EQ(Ini.ReadInteger("Other", "CHex", 0), 16);
    // The whole text has to be a number: the answer is the default 7, not the 12 at its start.
    EXPECT_EQ(Ini.ReadInteger("Other", "Bad", 7), 7);
    EXPECT_EQ(Ini.ReadInteger("Other", "None", 8), 8);

    EXPECT_TRUE(Ini.SectionExists("Setup"));
    EXPECT_TRUE(Ini.ValueExists("Setup", "count"));
    EXPECT_FALSE(Ini.ValueExists("Setup", "Nope"));
    Ini.DeleteKey("Setup", "Count");
    EXPECT_FALSE(Ini.ValueExists("Setup", "Count"));
    Ini.DeleteKey("Setup", "Never");                          // nothing to delete: no error
    Ini.EraseSection("Other");
    EXPECT_FALSE(Ini.SectionExists("Other"));
    // The header line must be gone from the file too, not just the keys below it.
    EXPECT_EQ(Contents().find("[Other]"), String::npos);
    EXPECT_TRUE(Ini.SectionExists("Setup"));
}

TEST_F(IniTest, SectionLists) {
    TIniFile Ini(Name);
    Ini.WriteString("First", "a", "1");
    Ini.WriteString("First", "b", "two words");
    // An empty value still makes a key, so Second exists and is listed as "c=".
    Ini.WriteString("Second", "c", "");
    TObjectPtr<TStringList> L(New<TStringList>());
    L->Add("stale");
    Ini.ReadSections(L.get());
    EXPECT_EQ(L->GetCommaText(), "First,Second");
    Ini.ReadSection("First", L.get());
    EXPECT_EQ(L->GetCommaText(), "a,b");
    Ini.ReadSectionValues("First", L.get());
    ASSERT_EQ(L->GetCount(), 2);
    EXPECT_EQ(L->Get(1), "b=two words");
    EXPECT_EQ(L->GetValue("a"), "1");
    Ini.ReadSectionValues("Second", L.get());
    EXPECT_EQ(L->GetCommaText(), "c=");
    EXPECT_TRUE(Ini.SectionExists("Second"));
    // A missing section empties the list and raises nothing.
    Ini.ReadSection("None", L.get());
    EXPECT_EQ(L->GetCount(), 0);
}

TEST_F(IniTest, LongValuesAreReadWhole) {
    TIniFile Ini(Name);
    // 5003 characters with a mark at the end, so a value that is cut short cannot pass.
    String Long(5000, 'x');
    Long += "end";
    Ini.WriteString("L", "Long", Long);
    EXPECT_EQ(Ini.ReadString("L", "Long", ""), Long);
    // Each name has 21 letters, one to three digits and a terminating zero, close to 9900 bytes
    // for all 400. The last key is found only if the list of names is read to its end.
    for (int I = 0; I < 400; ++I) Ini.WriteInteger("Many", "Key_with_a_long_name_" + IntToStr(I), I);
    EXPECT_TRUE(Ini.ValueExists("Many", "Key_with_a_long_name_399"));   // beyond the first buffer
    TObjectPtr<TStringList> L(New<TStringList>());
    Ini.ReadSection("Many", L.get());
    EXPECT_EQ(L->GetCount(), 400);
}

TEST_F(IniTest, FailedWriteRaises) {
    // The folder does not exist and Windows does not create it for an .ini file, so writing has to
    // fail.
    TIniFile Bad(ExtractFilePath(Name) + "no_such_folder_" + IntToStr((int32_t)GetCurrentProcessId()) + "\\x.ini");
    try {
        Bad.WriteString("S", "K", "V");
        // Reached only if the write raised nothing.
        ADD_FAILURE();
    } catch (EIniFileException& E) {
        EXPECT_EQ(E.Message, "Unable to write to " + Bad.GetFileName());
    }
    EXPECT_THROW(Bad.WriteInteger("S", "K", 1), EIniFileException);
    // Reading from the same impossible path is no error and gives the default.
    EXPECT_EQ(Bad.ReadString("S", "K", "d"), "d");
}
