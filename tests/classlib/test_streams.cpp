#include <gtest/gtest.h>
#include <windows.h>
#undef DeleteFile

#include "Streams.h"
#include "SysUtils.h"

#include <cstring>
#include <memory>

namespace {

// A private folder under the temporary folder, removed with its files afterwards.
class TempDir : public ::testing::Test {
protected:
    // The process id in the name keeps two runs at the same time apart. Clean goes first because a
    // run that was killed leaves its folder behind, and Windows may hand out the same id again. If
    // the folder can't be made, the fatal assertion keeps the test body from running.
    void SetUp() override {
        char Buf[MAX_PATH];
        GetTempPathA(sizeof Buf, Buf);
        Dir = IncludeTrailingBackslash(Buf) + "classlib_test_streams_" + IntToStr((int32_t)GetCurrentProcessId());
        Clean(Dir);
        ASSERT_TRUE(ForceDirectories(Dir));
        Dir += "\\";
    }
    void TearDown() override { Clean(ExcludeTrailingBackslash(Dir)); }
    // Works depth first, because Windows removes a folder only once it is empty. D must come
    // without a trailing backslash. A folder that doesn't exist finds nothing, and the result of
    // RemoveDir is ignored, so a first run passes through quietly.
    static void Clean(const String& D) {
        TSearchRec F;
        if (FindFirst(D + "\\*", faAnyFile, F) == 0) {
            do {
                // Without this the recursion would go round in the same folder or climb into its
                // parent and delete there. In a do loop, continue still evaluates the condition,
                // so FindNext moves on.
                if (F.Name == "." || F.Name == "..") continue;
                String P = D + "\\" + F.Name;
                if (F.Attr & faDirectory) Clean(P);
                else {
                    // Windows refuses to delete a read-only file, and FoldersFilesAndNames leaves
                    // one behind.
                    SetFileAttributesA(P.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFile(P);
                }
            } while (FindNext(F) == 0);
            // The search holds a handle on the folder, which would hold up its removal below.
            FindClose(F);
        }
        RemoveDir(D);
    }
    // An existing file of that name is replaced. The stream is destroyed on return, and it has to
    // be, since a file being created can't be opened a second time.
    void MakeFile(const String& Name, const String& Data) {
        TFileStream F(Dir + Name, fmCreate);
        F.WriteBuffer(Data.data(), (int32_t)Data.size());
    }
    // The length is passed explicitly so that NUL bytes in the file survive.
    String ReadAll(const String& Name) {
        TMemoryStream M;
        M.LoadFromFile(Dir + Name);
        return String((const char*)M.GetMemory(), (size_t)M.GetSize());
    }
    String Dir;
};

}  // namespace

// ---------------------------------------------------------------------------
// File streams
using FileStreams = TempDir;

TEST_F(FileStreams, ShareModesBetweenTwoHandles) {
    // An open succeeds only if each side's sharing permits the other side's access. In the row
    // with fmOpenReadWrite first, the first handle denies nothing, yet the second fails because it
    // denies writing while a writer is already there. fmShareCompat is expected to act like
    // fmShareExclusive, and fmCreate to share nothing.
    struct { uint32_t First, Second; bool SecondOpens; } Cases[] = {
        {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
        {fmOpenRead | fmShareCompat, fmOpenRead | fmShareDenyNone, false},
        {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
        {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
        {fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone, false},
        {fmOpenRead | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
        {fmOpenWrite | fmShareDenyRead, fmOpenWrite | fmShareDenyNone, true},
        {fmOpenReadWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},
        {fmCreate, fmOpenRead | fmShareDenyNone, false},
    };
    MakeFile("shared.bin", "data");
    for (const auto& C : Cases) {
        // Declared inside the loop so that the first handle closes before the next row opens the
        // file.
        std::unique_ptr<TFileStream> A;
        if (C.First == fmCreate) A = std::make_unique<TFileStream>(Dir + "shared.bin", fmCreate);
        else A = std::make_unique<TFileStream>(Dir + "shared.bin", C.First);
        if (C.SecondOpens) {
            EXPECT_NO_THROW(TFileStream(Dir + "shared.bin", C.Second)) << std::hex << C.First << " " << C.Second;
        } else {
            try {
                TFileStream B(Dir + "shared.bin", C.Second);
                ADD_FAILURE() << "second open allowed: " << std::hex << C.First << " " << C.Second;
            } catch (EFOpenError& E) {
                EXPECT_EQ(E.Message, "Cannot open file " + Dir + "shared.bin");
            }
        }
    }
}

TEST_F(FileStreams, CreateTruncatesAndOpenFailuresRaise) {
    MakeFile("t.txt", "a long first content");
    // Shorter than the first content on purpose: if the old bytes were kept, the file would read
    // "newong first content".
    MakeFile("t.txt", "new");
    EXPECT_EQ(ReadAll("t.txt"), "new");
    try {
        // The folder "missing" doesn't exist, and creating a file doesn't create the folders on
        // its path.
        TFileStream F(Dir + "missing\\x.txt", fmCreate);
        ADD_FAILURE();
    } catch (EFCreateError& E) {
        EXPECT_EQ(E.Message, "Cannot create file " + Dir + "missing\\x.txt");
    }
    EXPECT_THROW(TFileStream(Dir + "absent.txt", fmOpenRead), EFOpenError);
    EXPECT_FALSE(FileExists(Dir + "absent.txt"));   // opening never creates
    // The file exists and has just been read, so the error comes from the mode alone.
    EXPECT_THROW(TFileStream(Dir + "t.txt", 0x00F0), EFOpenError);   // no such share mode
}

TEST_F(FileStreams, ShortReadsAndWritesReturnTheCountMoved) {
    MakeFile("s.bin", "12345");
    TFileStream F(Dir + "s.bin", fmOpenRead | fmShareDenyWrite);
    char Buf[16] = {};
    EXPECT_EQ(F.Read(Buf, 3), 3);
    // Two of the five bytes are left, so a request for 16 returns 2, and the next one returns 0.
    // Read reports the end of the file by its count and doesn't raise.
    EXPECT_EQ(F.Read(Buf, 16), 2);
    EXPECT_EQ(String(Buf, 2), "45");
    EXPECT_EQ(F.Read(Buf, 16), 0);
    // Leaves four bytes ahead, fewer than the ten that ReadBuffer must deliver in full or raise.
    F.SetPosition(1);
    try {
        F.ReadBuffer(Buf, 10);
        ADD_FAILURE();
    } catch (EReadError& E) {
        EXPECT_EQ(E.Message, "Stream read error");
    }
    // a stream opened for reading moves nothing when written to
    EXPECT_EQ(F.Write("x", 1), 0);
    try {
        // WriteBuffer turns the count of 0 that Write returned into an exception.
        F.WriteBuffer("x", 1);
        ADD_FAILURE();
    } catch (EWriteError& E) {
        EXPECT_EQ(E.Message, "Stream write error");
    }
    EXPECT_EQ(F.GetSize(), 5);
    EXPECT_EQ(F.GetFileName(), Dir + "s.bin");
}

TEST_F(FileStreams, SixtyFourBitPositionsAndSetSize) {
    // This is 4 GB plus 16, so a position cut to 32 bits would land at 16 and the checks below
    // would fail.
    const int64_t Far = 0x100000010LL;   // past 4 GB; the file stays sparse
    {
        TFileStream F(Dir + "big.bin", fmCreate);
        EXPECT_EQ(F.Seek(Far, soBeginning), Far);
        F.WriteBuffer("Z", 1);
        EXPECT_EQ(F.GetSize(), Far + 1);
        EXPECT_EQ(F.GetPosition(), Far + 1);
        // Offsets from the end are negative, and the result is absolute: Far + 1 - 1 is Far, where
        // the Z stands.
        EXPECT_EQ(F.Seek(-1, soEnd), Far);
        char C = 0;
        F.ReadBuffer(&C, 1);
        EXPECT_EQ(C, 'Z');
        // Setting the size also moves the position, here from Far + 1 back to the new end at 10.
        F.SetSize(10);
        EXPECT_EQ(F.GetSize(), 10);
        EXPECT_EQ(F.GetPosition(), 10);
        F.SetSize(20);   // grows
        EXPECT_EQ(F.GetSize(), 20);
    }
    // The stream is closed by now. Windows may bring the size in the folder entry up to date only
    // when the handle closes.
    TSearchRec S;
    ASSERT_EQ(FindFirst(Dir + "big.bin", faAnyFile, S), 0);
    EXPECT_EQ(S.Size, 20);
    FindClose(S);
}

TEST_F(FileStreams, HandleStreamLeavesTheHandleOpen) {
    MakeFile("h.bin", "abc");
    THandle H = FileOpen(Dir + "h.bin", fmOpenReadWrite | fmShareExclusive);
    ASSERT_NE(H, InvalidFileHandle);
    {
        THandleStream S(H);
        // The handle starts at 0, where "de" would overwrite the "ab".
        S.Seek(0, soEnd);
        S.WriteBuffer("de", 2);
    }
    // The stream and the raw calls share the position of one handle. It stands at 5 after the
    // write, so without going back FileRead would return 0.
    EXPECT_EQ(FileSeek(H, 0, 0), 0);
    char Buf[8];
    EXPECT_EQ(FileRead(H, Buf, 8), 5);
    // The handle was opened exclusively, so ReadAll couldn't open the file by name before this.
    FileClose(H);
    EXPECT_EQ(ReadAll("h.bin"), "abcde");
}

// ---------------------------------------------------------------------------
// Memory and string streams
TEST_F(FileStreams, MemoryStream) {
    TMemoryStream M;
    EXPECT_EQ(M.GetSize(), 0);
    M.WriteBuffer("abc", 3);
    // The position becomes 3 + 2 = 5, so the Z lands at offset 5, the size becomes 6, and offsets
    // 3 and 4 hold zeros.
    M.Seek(2, soCurrent);   // past the end: the gap is zero-filled by the next write
    M.WriteBuffer("Z", 1);
    ASSERT_EQ(M.GetSize(), 6);
    EXPECT_EQ(std::memcmp(M.GetMemory(), "abc\0\0Z", 6), 0);
    M.SetPosition(1);
    char Buf[8] = {};
    EXPECT_EQ(M.Read(Buf, 8), 5);
    EXPECT_EQ(M.Read(Buf, 8), 0);
    EXPECT_EQ(M.Seek(-100, soCurrent), 0);   // never before the start
    // A position beyond the new size is pulled back to it, here from 5 to 2.
    M.SetPosition(5);
    M.SetSize(2);
    EXPECT_EQ(M.GetPosition(), 2);
    // Growing again must give zeros, not the 'c' that stood at offset 2 before the cut.
    M.SetSize(4);
    EXPECT_EQ(std::memcmp(M.GetMemory(), "ab\0\0", 4), 0);

    // larger than the growth step, through a file and back
    String Big(100000, 'q');
    // A distinct last byte shows a block that was lost or put in the wrong place, which equal
    // letters would hide.
    Big[99999] = 'E';
    TMemoryStream B;
    B.WriteBuffer(Big.data(), (int32_t)Big.size());
    B.SaveToFile(Dir + "m.bin");
    TMemoryStream C;
    C.LoadFromFile(Dir + "m.bin");
    EXPECT_EQ(C.GetPosition(), 0);
    EXPECT_EQ(String((const char*)C.GetMemory(), (size_t)C.GetSize()), Big);
    TStringStream Out;
    C.SetPosition(500);
    C.SaveToStream(Out);   // the whole contents, whatever the position
    EXPECT_EQ(Out.GetDataString().size(), Big.size());
    C.Clear();
    EXPECT_EQ(C.GetSize(), 0);
    EXPECT_EQ(C.GetPosition(), 0);

    TStringStream Src("from a string");
    // Loading takes the whole source whatever its position: all 13 characters arrive, not the 8
    // after this point.
    Src.SetPosition(5);
    TMemoryStream D;
    D.LoadFromStream(Src);
    EXPECT_EQ(String((const char*)D.GetMemory(), (size_t)D.GetSize()), "from a string");
    TMemoryStream E;
    // A count of 0 stands for the whole source, not for nothing.
    EXPECT_EQ(E.CopyFrom(D, 0), 13);
    EXPECT_EQ(E.GetSize(), 13);
    D.SetPosition(0);
    // D has only 13 bytes, and a request for 20 raises instead of returning a short count.
    EXPECT_THROW(E.CopyFrom(D, 20), EReadError);
}

TEST(StringStream, ReadWriteSeek) {
    TStringStream S("hello world");
    EXPECT_EQ(S.ReadString(5), "hello");
    // Reading moved the position to 5, so this replaces the blank there and doesn't insert.
    S.WriteString("_");
    EXPECT_EQ(S.GetDataString(), "hello_world");
    // Unlike a memory stream, this one can't be placed past its end, so the next write appends
    // without a gap.
    EXPECT_EQ(S.Seek(100, soBeginning), 11);   // clamped to the end
    S.WriteString("!!");
    EXPECT_EQ(S.GetDataString(), "hello_world!!");
    S.SetPosition(6);
    EXPECT_EQ(S.ReadString(100), "world!!");
    EXPECT_EQ(S.ReadString(1), "");
    S.SetSize(5);
    EXPECT_EQ(S.GetDataString(), "hello");
    EXPECT_EQ(S.GetPosition(), 5);
    String Bin("a\0b", 3);
    TStringStream T;
    T.WriteBuffer(Bin.data(), 3);
    EXPECT_EQ(T.GetDataString(), Bin);
}

// ---------------------------------------------------------------------------
// Resource streams over this program's own resources
TEST(ResourceStream, ByNameAndNumber) {
    TResourceStream R(nullptr, "TESTBLOB", MAKEINTRESOURCEA(10));   // RT_RCDATA
    String Text((const char*)R.GetMemory(), (size_t)R.GetSize());
    EXPECT_EQ(Text.substr(0, 16), "stored form text");
    char Buf[6] = {};
    R.ReadBuffer(Buf, 6);
    EXPECT_EQ(String(Buf, 6), "stored");
    try {
        // Write itself raises here, whereas a file stream opened for reading returns 0.
        R.Write("x", 1);
        ADD_FAILURE();
    } catch (EStreamError& E) {
        EXPECT_EQ(E.Message, "Can't write to a read-only resource stream");
    }

    // The program's own handle and a null module both reach its resources, and a number serves as
    // well as a name.
    TResourceStream N(GetModuleHandleA(nullptr), 42, RT_RCDATA);
    EXPECT_EQ(String((const char*)N.GetMemory(), 9), "by number");
    TResourceStream S(nullptr, String("testblob"), RT_RCDATA);   // names ignore case
    EXPECT_EQ(S.GetSize(), R.GetSize());

    try {
        TResourceStream Missing(nullptr, "NOSUCH", RT_RCDATA);
        ADD_FAILURE();
    } catch (EResNotFound& E) {
        EXPECT_EQ(E.Message, "Resource NOSUCH not found");
    }
    try {
        TResourceStream Missing(nullptr, 43, RT_RCDATA);
        ADD_FAILURE();
    } catch (EResNotFound& E) {
        EXPECT_EQ(E.Message, "Resource 43 not found");
    }
}

// ---------------------------------------------------------------------------
// File system routines
using FileSystem = TempDir;

TEST_F(FileSystem, FoldersFilesAndNames) {
    EXPECT_TRUE(ForceDirectories(Dir + "a\\b\\c\\"));
    EXPECT_TRUE(DirectoryExists(Dir + "a\\b\\c"));
    // ForceDirectories reports success for a folder that exists, while CreateDir below reports
    // failure.
    EXPECT_TRUE(ForceDirectories(Dir + "a\\b"));   // already there
    EXPECT_THROW(ForceDirectories(""), EInOutError);
    EXPECT_FALSE(FileExists(Dir + "a"));           // a folder is not a file
    EXPECT_FALSE(CreateDir(Dir + "a"));
    EXPECT_FALSE(RemoveDir(Dir + "a"));            // not empty

    // The current folder belongs to the whole process. It must be restored before TearDown,
    // because Windows won't remove a folder that is current, and other tests would inherit it.
    String Old = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(Dir + "a"));
    EXPECT_EQ(GetCurrentDir(), Dir + "a");
    EXPECT_TRUE(ForceDirectories("rel\\x"));      // relative to the current folder, short first part
    EXPECT_TRUE(DirectoryExists(Dir + "a\\rel\\x"));
    // The path is worked out without the file having to exist.
    EXPECT_EQ(ExpandFileName("rel\\..\\f.txt"), Dir + "a\\f.txt");
    ASSERT_TRUE(SetCurrentDir(Old));
    EXPECT_FALSE(SetCurrentDir(Dir + "none"));

    MakeFile("f.txt", "x");
    EXPECT_TRUE(FileExists(Dir + "f.txt"));
    EXPECT_FALSE(FileExists(Dir + "*.txt"));       // no wildcards
    EXPECT_TRUE(RenameFile(Dir + "f.txt", Dir + "g.txt"));
    EXPECT_FALSE(FileExists(Dir + "f.txt"));
    EXPECT_FALSE(RenameFile(Dir + "f.txt", Dir + "h.txt"));
    EXPECT_TRUE(DeleteFile(Dir + "g.txt"));
    EXPECT_FALSE(DeleteFile(Dir + "g.txt"));

    // The blanks and the four-letter extension don't fit the 8.3 form. The expected name comes
    // from Windows, so the check also holds on a volume that makes no short names.
    MakeFile("Long file name.text", "x");
    char Short[MAX_PATH];
    ASSERT_NE(GetShortPathNameA((Dir + "Long file name.text").c_str(), Short, MAX_PATH), 0u);
    EXPECT_EQ(ExtractShortPathName(Dir + "Long file name.text"), Short);
    EXPECT_EQ(ExtractShortPathName(Dir + "absent.txt"), "");

    EXPECT_EQ(FileSetAttr(Dir + "Long file name.text", faReadOnly), 0);
    EXPECT_TRUE(FileGetAttr(Dir + "Long file name.text") & faReadOnly);
    // As -1 has every bit set, a caller must test for it before testing single attributes such as
    // faReadOnly.
    EXPECT_EQ(FileGetAttr(Dir + "absent.txt"), -1);
    EXPECT_NE(FileSetAttr(Dir + "absent.txt", 0), 0);

    EXPECT_GT(DiskFree(0), 0);
    EXPECT_GE(DiskSize(0), DiskFree(0));
    // Drive letters count from A as 1, which makes Q 17.
    EXPECT_EQ(DiskFree(17), -1);   // Q: is not mapped
}

// A file written beside its target under a name of its own is renamed
// through its open handle to a name that no file has, and to no other.
TEST_F(FileSystem, AFileBesideItsTargetIsRenamedOpenToAFreeName) {
    String Temp;
    THandle H = FileCreateBeside(Dir + "t.txt", Temp);
    ASSERT_NE(H, InvalidFileHandle);
    EXPECT_EQ(FileWrite(H, "new", 3), 3);
    MakeFile("taken.txt", "old");
    EXPECT_FALSE(RenameOpenFileToNew(H, Dir + "taken.txt"));
    EXPECT_FALSE(RenameOpenFileToNew(H, Dir + "no folder\\t.txt"));
    EXPECT_TRUE(FileExists(Temp));
    EXPECT_TRUE(RenameOpenFileToNew(H, Dir + "t.txt"));
    FileClose(H);
    EXPECT_FALSE(FileExists(Temp));
    EXPECT_EQ(ReadAll("t.txt"), "new");
    EXPECT_EQ(ReadAll("taken.txt"), "old");
    EXPECT_FALSE(RenameOpenFileToNew(InvalidFileHandle, Dir + "u.txt"));
}

TEST_F(FileSystem, FileDatesAreLocalDosDateTimes) {
    MakeFile("d.txt", "x");
    EXPECT_EQ(FileAge(Dir + "absent.txt"), -1);
    EXPECT_EQ(FileAge(Dir), -1);
    EXPECT_EQ(FileAge(ExcludeTrailingBackslash(Dir)), -1);   // a folder has no file age

    // Set 31 seconds past the minute in local time: the DOS form keeps 30.
    SYSTEMTIME LocalST = {2004, 7, 0, 9, 10, 20, 31, 0};
    FILETIME Local, Utc;
    SystemTimeToFileTime(&LocalST, &Local);
    // File times are stored in UTC. This call applies the zone offset in force now, not the one of
    // July 2004.
    LocalFileTimeToFileTime(&Local, &Utc);
    HANDLE H = CreateFileA((Dir + "d.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(H, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(H, nullptr, nullptr, &Utc));
    int32_t Age = FileGetDate(H);
    CloseHandle(H);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", FileDateToDateTime(Age)), "2004-07-09 10:20:30");
    EXPECT_EQ(FileAge(Dir + "d.txt"), Age);
    // the same instant in UTC is off by the zone's bias (CTest runs this 5:30 east of UTC)
    WORD UD, UT;
    ASSERT_TRUE(FileTimeToDosDateTime(&Utc, &UD, &UT));
    TIME_ZONE_INFORMATION Zone;
    GetTimeZoneInformation(&Zone);
    // Packs the date into the high word and the time into the low one, the layout of Age. The
    // difference in days times 1440 gives minutes: at 5:30 east Bias is -330 and the result is
    // 330.
    double Minutes = (FileDateToDateTime(Age) - FileDateToDateTime((int32_t)(((uint32_t)UD << 16) | UT))) * 1440;
    EXPECT_NEAR(Minutes, -(double)Zone.Bias, 0.01);

    // The seconds are even, so the 2-second steps of the DOS form lose nothing and the value can
    // be compared exactly.
    int32_t NewAge = DateTimeToFileDate(EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 0));
    EXPECT_EQ(FileSetDate(Dir + "d.txt", NewAge), 0);
    EXPECT_EQ(FileAge(Dir + "d.txt"), NewAge);
    EXPECT_NE(FileSetDate(Dir + "absent.txt", NewAge), 0);
    TFileStream F(Dir + "d.txt", fmOpenReadWrite | fmShareDenyNone);
    EXPECT_EQ(FileGetDate(F.GetHandle()), NewAge);
    EXPECT_EQ(FileSetDate(F.GetHandle(), Age), 0);
    EXPECT_EQ(FileGetDate(F.GetHandle()), Age);
    EXPECT_EQ(FileGetDate(InvalidFileHandle), -1);
}

TEST_F(FileSystem, FindFirstFiltersByAttributes) {
    MakeFile("one.txt", "1");
    MakeFile("two.txt", "22");
    MakeFile("hidden.txt", "333");
    SetFileAttributesA((Dir + "hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    CreateDir(Dir + "sub.txt");
    // Joins the matches as "name=size " with a slash after a folder's size. The order of the
    // search isn't fixed, so the tests look for single entries.
    auto List = [&](int32_t Attr) {
        String Names;
        TSearchRec F;
        if (FindFirst(Dir + "*.txt", Attr, F) == 0) {
            do Names += F.Name + "=" + IntToStr(F.Size) + ((F.Attr & faDirectory) ? "/" : "") + " ";
            while (FindNext(F) == 0);
            FindClose(F);
        }
        return Names;
    };
    // The trailing blank ends the entry, so "two.txt=2" can't match a size of 22.
    auto Has = [](const String& L, const String& N) { return L.find(N + " ") != String::npos; };
    // With no attributes asked for, only ordinary files are listed; hidden files and folders have
    // to be requested.
    String Plain = List(0);
    EXPECT_TRUE(Has(Plain, "one.txt=1"));
    EXPECT_TRUE(Has(Plain, "two.txt=2"));
    EXPECT_FALSE(Has(Plain, "hidden.txt=3"));
    EXPECT_FALSE(Has(Plain, "sub.txt=0/"));
    String All = List(faAnyFile);
    EXPECT_TRUE(Has(All, "hidden.txt=3"));
    EXPECT_TRUE(Has(All, "sub.txt=0/"));
    TSearchRec F;
    EXPECT_NE(FindFirst(Dir + "*.none", faAnyFile, F), 0);
    FindClose(F);   // harmless after a failed search
    ASSERT_EQ(FindFirst(Dir + "one.txt", 0, F), 0);
    // The search record keeps its time in the same DOS form as FileAge.
    EXPECT_EQ(F.Time, FileAge(Dir + "one.txt"));
    EXPECT_NE(FindNext(F), 0);
    FindClose(F);
}
