/*
 * Exercises the file attribute, folder search and DLL string routines against the real Windows
 * API. Attributes are first checked as pure mappings between sets and bit words, then on a scratch
 * file that the fixture creates before each of its tests and deletes afterwards. Expected values
 * mostly come from asking Windows directly, so the routines are compared with the system's own
 * report. The two directions of the mapping are not inverses: some members can be written but are
 * not read back.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include "exceptions_Harnwell.h"
#include "routines_FileSystem.h"

namespace {

String TempDir() {
    char Buf[MAX_PATH];
    // The path comes back with a trailing backslash, which is why SetUp appends the folder name
    // directly.
    GetTempPathA(sizeof(Buf), Buf);
    return Buf;
}

// A scratch folder of this test program, removed with its files afterwards.
class FileSystemTest : public testing::Test {
protected:
    void SetUp() override {
        Dir = TempDir() + "fnd_filesystem";
        // The result is ignored because the folder may remain from an interrupted run. If it is
        // really missing, creating the file below fails and the assertion reports it.
        CreateDirectoryA(Dir.c_str(), nullptr);
        File = Dir + "\\file.txt";
        HANDLE H = CreateFileA(File.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(H, INVALID_HANDLE_VALUE);
        // Closed at once, since the attribute read opens the file without sharing and would fail
        // while this handle lived.
        CloseHandle(H);
    }
    void TearDown() override {
        // Windows refuses to delete a read-only file, so the attributes are reset first. The
        // folder goes last because only an empty one can be removed.
        SetFileAttributesA(File.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(File.c_str());
        RemoveDirectoryA((Dir + "\\Sub").c_str());
        RemoveDirectoryA(Dir.c_str());
    }
    String Dir, File;
};

// The kit set that a Windows attribute word stands for, read-back members only.
THnwlFileAttributesSet Expected(DWORD Attr) {
    // Directory, offline and compressed bits fall away: 0x1020, archive and offline, gives a set
    // of hfaArchive alone.
    THnwlFileAttributesSet S;
    if (Attr & FILE_ATTRIBUTE_ARCHIVE) S.Include(hfaArchive);
    if (Attr & FILE_ATTRIBUTE_HIDDEN) S.Include(hfaHidden);
    if (Attr & FILE_ATTRIBUTE_NORMAL) S.Include(hfaNormal);
    if (Attr & FILE_ATTRIBUTE_READONLY) S.Include(hfaReadOnly);
    if (Attr & FILE_ATTRIBUTE_SYSTEM) S.Include(hfaSystem);
    if (Attr & FILE_ATTRIBUTE_TEMPORARY) S.Include(hfaTemporary);
    return S;
}

TEST(FileAttributes, MappingToWindowsBits) {
    const struct { THnwlFileAttributesSet Set; uint32_t Bits; } Cases[] = {
        {{}, 0},
        {{hfaCompressed}, 0},
        {{hfaReadOnly, hfaHidden}, 0x3},
        {{hfaArchive, hfaDirectory, hfaNormal, hfaOffline, hfaSystem, hfaTemporary}, 0x20 | 0x10 | 0x80 | 0x1000 | 0x4 | 0x100},
    };
    // hfaCompressed contributes no bit, so its set gives 0. The last row adds up to 0x11B4.
    for (const auto& C : Cases) EXPECT_EQ(WindowsAttributesOf(C.Set), C.Bits);
    // The bits 0x10, 0x800 and 0x1000 (directory, compressed, offline) are given but absent from
    // the expected set.
    EXPECT_EQ(AttributesSetOf(0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x80 | 0x100 | 0x800 | 0x1000),
              (THnwlFileAttributesSet{hfaReadOnly, hfaHidden, hfaSystem, hfaArchive, hfaNormal, hfaTemporary}));
}

TEST_F(FileSystemTest, SetAttributesExactlyAndReadThemBack) {
    // Each set replaces the file's attributes; what comes back is what
    // Windows reports, mapped through the read-back members only.
    const THnwlFileAttributesSet Sets[] = {
        {hfaReadOnly, hfaHidden},
        {hfaReadOnly, hfaArchive},
        {hfaHidden, hfaSystem},
        {hfaArchive, hfaOffline},
        {hfaDirectory, hfaReadOnly},
        {hfaNormal},
        {hfaTemporary},
        {hfaCompressed},
    };
    for (const auto& S : Sets) {
        SCOPED_TRACE(testing::Message() << "bits " << S.Bits());
        // All rows work on the same file, so bits of the previous row must be cleared: the second
        // row lacks hfaHidden, which the first one had set.
        SetFileAttributesFromSet(File, S);
        const DWORD Attr = GetFileAttributesA(File.c_str());
        // Only these three bits are compared with the request. Windows does not take over every
        // other one as asked; the directory bit, for instance, cannot be set this way.
        EXPECT_EQ(Attr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
                  WindowsAttributesOf(S) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        // Starts with a member that a read does not return, so its absence below shows that the
        // call replaces the set instead of adding to it.
        THnwlFileAttributesSet Got{hfaDirectory};
        GetFileAttributesAsSet(File, Got, nullptr);
        EXPECT_EQ(Got, Expected(Attr));
        EXPECT_EQ(Got.Contains(hfaReadOnly), S.Contains(hfaReadOnly));
        EXPECT_EQ(Got.Contains(hfaHidden), S.Contains(hfaHidden));
        EXPECT_EQ(Got.Contains(hfaSystem), S.Contains(hfaSystem));
        EXPECT_FALSE(Got.Contains(hfaOffline));
        EXPECT_FALSE(Got.Contains(hfaDirectory));
        EXPECT_FALSE(Got.Contains(hfaCompressed));
    }
}

TEST_F(FileSystemTest, SetAttributesOfMissingFileRaisesWithWindowsText) {
    try {
        SetFileAttributesFromSet(Dir + "\\missing.txt", {hfaReadOnly});
        FAIL() << "no exception";
    } catch (IEfcSetAttributes& E) {
        EXPECT_EQ(E.Message, "Cannot set file attributes. Error : " + SysErrorMessage(ERROR_FILE_NOT_FOUND));
        // Guards against an empty system text, with which the comparison above would hold without
        // any explanation in the message.
        EXPECT_GT(E.Message.size(), String("Cannot set file attributes. Error : ").size());
    }
}

TEST_F(FileSystemTest, UnreadableFileLeavesCallersSet) {
    // Both members are ones a successful read does not return, so an untouched set cannot be
    // mistaken for a fresh result.
    const THnwlFileAttributesSet Callers{hfaOffline, hfaCompressed};
    THnwlFileAttributesSet Got = Callers;
    GetFileAttributesAsSet(Dir + "\\missing.txt", Got, nullptr);
    EXPECT_EQ(Got, Callers);
    GetFileAttributesAsSet(Dir, Got, nullptr);   // a folder
    EXPECT_EQ(Got, Callers);

    // Held open by another program, whether that one shares or not: the
    // attributes are read through an open that shares nothing.
    for (DWORD Share : {DWORD(0), DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)}) {
        SCOPED_TRACE(Share);
        HANDLE Other = CreateFileA(File.c_str(), GENERIC_READ, Share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(Other, INVALID_HANDLE_VALUE);
        GetFileAttributesAsSet(File, Got, nullptr);
        EXPECT_EQ(Got, Callers);
        // Must be closed within the round: the first handle shares nothing and would make the
        // second open fail.
        CloseHandle(Other);
    }
    // With the handles closed the same call succeeds, which shows that the open handle was what
    // stopped the read before.
    GetFileAttributesAsSet(File, Got, nullptr);
    EXPECT_EQ(Got, Expected(GetFileAttributesA(File.c_str())));
}

TEST_F(FileSystemTest, NearestExistingDir) {
    // An existing folder comes back as written, trailing backslash included. Otherwise parts are
    // dropped from the end until a folder exists: for New\Sub under Dir neither part does, so Dir
    // is the answer. A relative name or a missing drive ends in an empty string, not in the
    // current folder.
    const struct { String Path, Expected; } Cases[] = {
        {"", ""},
        {"   ", ""},
        {Dir, Dir},
        {Dir + "\\", Dir + "\\"},
        {Dir + "\\New\\Sub", Dir},
        {Dir + "\\New\\Sub\\", Dir},
        {Dir + "\\file.txt\\x", Dir},   // a file is no folder
        {"NoSuchFolderAnywhere", ""},
        {"Q:\\fnd\\none", ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path);
        EXPECT_EQ(NearestExistingDir(C.Path), C.Expected);
    }
}

// A string resource that the system library does have, found through the API.
bool FindSomeString(const char* Library, UINT& Id, String& Text) {
    HMODULE Lib = LoadLibraryA(Library);
    if (!Lib) return false;
    char Buf[4096];
    // String resource numbers have 16 bits, which bounds the search. The first one that yields
    // text is enough.
    for (UINT i = 1; i < 65536; ++i) {
        const int Len = LoadStringA(Lib, i, Buf, sizeof(Buf));
        if (Len > 0) {
            Id = i;
            Text.assign(Buf, Len);
            FreeLibrary(Lib);
            return true;
        }
    }
    FreeLibrary(Lib);
    return false;
}

TEST(DllStrings, ExistingMissingAndUnloadable) {
    UINT Id = 0;
    String Text;
    // Taking the number and text from the API keeps the test independent of the language of the
    // Windows it runs on. It is an ASSERT because Id has no usable value if nothing was found.
    ASSERT_TRUE(FindSomeString("comdlg32.dll", Id, Text));
    EXPECT_EQ(LoadDllString("comdlg32.dll", Id), Text);
    EXPECT_EQ(LoadDllString("comdlg32.dll", 65000), "");
    EXPECT_EQ(LoadDllString("fnd_no_such_library.dll", Id), "");
    // This Windows lacks the folder browser's three texts.
    EXPECT_EQ(TOFDResourceStrings::NewFolderCaption(), LoadDllString("comdlg32.dll", 703));
    EXPECT_EQ(TOFDResourceStrings::NewFolderCaption(), "");
    EXPECT_EQ(TOFDResourceStrings::NewFolderPrompt(), "");
    EXPECT_EQ(TOFDResourceStrings::BrowseTitle(), "");
}

}  // namespace
