// Copying an archive onto numbered volumes that fill until a write comes up
// short (small tmpfs disks), reading it back across volumes, full targets,
// and plain copies.
#include <gtest/gtest.h>

#include <cstring>

#include "archive_test_util.h"
#include "cmp_THnwlCompress.h"

using namespace archive_test;

namespace {

// Headers start at odd offsets such as 5, so the four bytes are copied out instead of being read
// through a cast pointer. Nothing checks the range: At + 4 must not exceed the size of B.
int32_t I32(const Bytes& B, size_t At) {
    int32_t V;
    std::memcpy(&V, B.data() + At, 4);
    return V;
}

// Holds just the fields the tests compare and is not a byte image of the 176-byte header. HeaderAt
// fills it by position, so the member order here and the initialiser there must change together.
struct Hdr {
    int32_t Number, DataEnd, NextHeader, FileSize, DataStart, CompressedSize, FileID;
    int StartDisk, EndDisk;
};
Hdr HeaderAt(const Bytes& B, size_t At) {
    // The two disk numbers are single bytes, StartDisk at offset 144 and EndDisk at 16, while the
    // other fields are 32-bit values.
    return {I32(B, At), I32(B, At + 20), I32(B, At + 128), I32(B, At + 132), I32(B, At + 136), I32(B, At + 140),
            I32(B, At + 148), B[At + 144], B[At + 16]};
}

// The small disks: tmpfs mounts of 64 KB made by the test fixture (root only).
std::string SmallDisk(int N) {
    // Without the variable or the "ready" marker the result is an empty text, which HaveDisks and
    // the cleanup loops take to mean that there are no disks.
    const char* Root = std::getenv("ARCHIVE_SMALLDISK");
    if (!Root) return std::string();
    std::string R = WinPath(Root);
    if (!Exists(R + "\\ready")) return std::string();
    return R + "\\d" + std::to_string(N);
}

void EmptyFolder(const std::string& Dir) {
    WIN32_FIND_DATAA F;
    HANDLE H = FindFirstFileA((Dir + "\\*").c_str(), &F);
    if (H == INVALID_HANDLE_VALUE) return;
    do {
        // The search also returns "." and "..", which the directory test skips along with real
        // subfolders. Only files directly in Dir are deleted, and a failed deletion goes
        // unreported.
        if (!(F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((Dir + "\\" + F.cFileName).c_str());
    } while (FindNextFileA(H, &F));
    FindClose(H);
}

class VolumeTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        C = New<THnwlCompress>(nullptr);
        CreateDirectoryA(Path("src").c_str(), nullptr);
        // The mounts lie outside the temporary folder and outlive a test that crashed, so
        // leftovers are removed here as well as in TearDown. The size checks count on a volume
        // starting with the full 64 KB free.
        for (int I = 1; I <= 4; ++I)
            if (!SmallDisk(I).empty()) EmptyFolder(SmallDisk(I));
    }
    void TearDown() override {
        C->Free();
        for (int I = 1; I <= 4; ++I)
            if (!SmallDisk(I).empty()) EmptyFolder(SmallDisk(I));
        TempDirTest::TearDown();
    }
    // Whether SmallDisk gives a path depends on the environment and not on N, so asking for one
    // disk answers for all four.
    bool HaveDisks() { return !SmallDisk(4).empty(); }
    // Writes the files into src and packs them with an object of its own, which leaves the
    // settings of C alone. The returned full paths serve both as entry names for extraction and as
    // originals to compare with, in archive order.
    std::vector<std::string> MakeArchive(const std::string& Arc, const std::vector<std::pair<std::string, Bytes>>& Files,
                                         TCompressionLevel Level = colMax) {
        std::vector<std::string> Names;
        TObjectPtr<THnwlCompress> W(New<THnwlCompress>(nullptr));
        W->SetCompressionLevel(Level);
        W->SetCompressedFile(Arc);
        TObjectPtr<TStringList> L(New<TStringList>());
        for (auto& F : Files) {
            Names.push_back(Path("src\\" + F.first));
            WriteBytes(Names.back(), F.second);
            L->Add(Names.back());
        }
        W->SetFilesToProcess(L.get());
        // The 9 ends up as FileID in the headers, where the single-volume test looks for it.
        W->Compress(lzcOverwrite, 9);
        return Names;
    }
    // Works on C itself, so an offset or handlers set earlier in the test stay in force. Names
    // must hold the paths under which the files were added.
    void ExtractAll(const std::string& First, const std::vector<std::string>& Names, const std::string& To) {
        C->SetCompressedFile(First);
        C->SetExtractDirectory(To);
        TObjectPtr<TStringList> L(New<TStringList>());
        for (auto& N : Names) L->Add(N);
        C->SetFilesToProcess(L.get());
        C->Extract();
    }
    THnwlCompress* C = nullptr;
};

}  // namespace

TEST_F(VolumeTest, ArchiveThatFitsGivesOneSpannedVolume) {
    auto Names = MakeArchive(Path("files.1"), {{"a.txt", Sample(30000, 1, 1)}, {"b.bin", Sample(20000, 2, 0)}});
    Bytes Src = ReadBytes(Path("files.1"));
    // Reserved bytes of a read header travel with it.
    Src[5 + 5] = 0xEE;
    Src[5 + 126] = 0xEE;
    // The source sits at an offset inside a larger file.
    Bytes Big = Sample(777, 3, 0);
    // The archive begins at 777 inside setup.exe, while the positions in its headers still count
    // from the archive's own start. The split has to add the offset to each of them.
    size_t Start = Big.size();
    Big.insert(Big.end(), Src.begin(), Src.end());
    WriteBytes(Path("setup.exe"), Big);

    C->SetCompressedFile(Path("setup.exe"));
    C->SetOffset(static_cast<int32_t>(Start));
    std::string Vol = Path("vol");
    CreateDirectoryA(Vol.c_str(), nullptr);
    int Statuses = 0;
    C->OnStatus = [&](THnwlCompress*, const TlzhFileStats&) { ++Statuses; };
    C->SplitToDisks(Vol + "\\", "files.1");
    EXPECT_FALSE(Exists(Vol + "\\files.2"));
    Bytes V = ReadBytes(Vol + "\\files.1");
    EXPECT_EQ(I32(V, 0), 2);
    EXPECT_EQ(V[4], 1);
    // A volume set keeps all headers together at the front, so the data begins at 5 + 2 * 176 =
    // 357. In the source archive the second header has to be found through NextHeader of the
    // first.
    size_t Data = 5 + 2 * 176;
    for (int I = 0; I < 2; ++I) {
        size_t At = 5 + 176 * I;
        size_t SrcAt = I == 0 ? 5 : static_cast<size_t>(I32(Src, 5 + 128));
        Hdr H = HeaderAt(V, At), S = HeaderAt(Src, SrcAt);
        // The last header follows the same rule: its link is 357, where the data starts, so
        // NextHeader does not mark the end of the headers.
        EXPECT_EQ(H.NextHeader, static_cast<int32_t>(At + 176));
        EXPECT_EQ(H.StartDisk, 1);
        EXPECT_EQ(H.EndDisk, 1);
        EXPECT_EQ(H.DataStart, static_cast<int32_t>(Data));
        // DataEnd is the position of the last byte, not one past it: 100 bytes starting at 357 end
        // at 456.
        EXPECT_EQ(H.DataEnd, H.DataStart + S.CompressedSize - 1);
        EXPECT_EQ(H.CompressedSize, S.CompressedSize);
        EXPECT_EQ(H.FileSize, S.FileSize);
        EXPECT_EQ(H.Number, S.Number);
        EXPECT_EQ(H.FileID, 9);
        EXPECT_EQ(std::memcmp(V.data() + At + 8, Src.data() + SrcAt + 8, 8), 0) << "FileDate";
        EXPECT_EQ(std::memcmp(V.data() + At + 24, Src.data() + SrcAt + 24, 104), 0) << "FileName and reserved";
        EXPECT_EQ(std::memcmp(V.data() + At + 4, Src.data() + SrcAt + 4, 4), 0);
        EXPECT_EQ(std::memcmp(V.data() + At + 152, Src.data() + SrcAt + 152, 24), 0) << "Version and reserved";
        EXPECT_TRUE(std::equal(V.begin() + H.DataStart, V.begin() + H.DataEnd + 1, Src.begin() + S.DataStart));
        Data += static_cast<size_t>(S.CompressedSize);
    }
    EXPECT_EQ(V.size(), Data);
    EXPECT_GT(Statuses, 2);

    C->SetOffset(0);   // the volumes stand alone
    ExtractAll(Vol + "\\files.1", Names, Path("out"));
    EXPECT_EQ(ReadBytes(Path("out\\a.txt")), ReadBytes(Names[0]));
    EXPECT_EQ(ReadBytes(Path("out\\b.bin")), ReadBytes(Names[1]));
}

TEST_F(VolumeTest, SpansSmallDisksAndReadsBackAcrossThem) {
    if (!HaveDisks()) GTEST_SKIP() << "small disks need root (tmpfs)";
    auto Names = MakeArchive(Path("files.1"), {{"a.bin", Sample(90000, 1, 0)},
                                               {"b.bin", Sample(80000, 2, 0)},
                                               {"c.txt", Sample(20000, 3, 1)}});
    C->SetCompressedFile(Path("files.1"));
    std::vector<std::pair<int, std::string>> Asked;
    // P arrives with the folder in use and takes the new one back, so it has to be recorded before
    // it is overwritten.
    C->OnNewDisk = [&](THnwlCompress*, int Disk, String& P) {
        Asked.push_back({Disk, P});
        P = SmallDisk(Disk);   // the disk for volume n is mount n
    };
    C->SplitToDisks(SmallDisk(1) + "\\", "files.1");
    // Two questions are for volumes 2 and 3. The third returns to volume 1, whose headers say
    // where each entry ends, which is known only after the data has been written. ASSERT is needed
    // because the next lines index the list.
    ASSERT_EQ(Asked.size(), 3u);
    EXPECT_EQ(Asked[0].first, 2);
    EXPECT_EQ(Asked[1].first, 3);
    EXPECT_EQ(Asked[2], std::make_pair(1, SmallDisk(3))) << "the last step asks for volume 1 again";

    Bytes V1 = ReadBytes(SmallDisk(1) + "\\files.1"), V2 = ReadBytes(SmallDisk(2) + "\\files.2"),
          V3 = ReadBytes(SmallDisk(3) + "\\files.3");
    EXPECT_EQ(V1.size(), 65536u);
    EXPECT_EQ(V2.size(), 65536u);
    EXPECT_EQ(V1[4], 1);
    // The headers of all three entries stand on volume 1, 176 bytes apart from position 5. Volumes
    // 2 and 3 hold nothing but data.
    Hdr A = HeaderAt(V1, 5), B = HeaderAt(V1, 181), Cc = HeaderAt(V1, 357);
    EXPECT_EQ(A.StartDisk, 1);
    EXPECT_EQ(A.DataStart, 5 + 3 * 176);
    EXPECT_EQ(A.EndDisk, 2);
    EXPECT_EQ(B.StartDisk, 2);
    EXPECT_EQ(B.DataStart, A.DataEnd + 1);
    EXPECT_EQ(B.EndDisk, 3);
    EXPECT_EQ(Cc.StartDisk, 3);
    EXPECT_EQ(Cc.EndDisk, 3);
    EXPECT_EQ(Cc.DataEnd + 1, static_cast<int32_t>(V3.size()));
    // DataEnd counts from the start of the volume the entry ends on. If a.bin took 90000 bytes,
    // 65536 - 533 = 65003 would lie on volume 1 and 24997 on volume 2, giving a DataEnd of 24996.
    EXPECT_EQ(static_cast<int64_t>(65536 - A.DataStart) + A.DataEnd + 1, A.CompressedSize);

    // Entry b alone: volume 2 first, then volume 3 asked for with the folder of volume 2.
    Asked.clear();
    C->OnNewDisk = [&](THnwlCompress*, int Disk, String& P) {
        Asked.push_back({Disk, P});
        P = SmallDisk(Disk);
    };
    ExtractAll(SmallDisk(1) + "\\files.1", {Names[1]}, Path("out"));
    EXPECT_EQ(ReadBytes(Path("out\\b.bin")), ReadBytes(Names[1]));
    ASSERT_EQ(Asked.size(), 2u);
    // Volume 1 supplies only the headers here: b.bin has StartDisk 2, so its data is first looked
    // for there.
    EXPECT_EQ(Asked[0], std::make_pair(2, SmallDisk(1)));
    EXPECT_EQ(Asked[1], std::make_pair(3, SmallDisk(2)));

    // Everything, with the volumes gathered in one folder: no questions.
    CreateDirectoryA(Path("set").c_str(), nullptr);
    CopyFileA((SmallDisk(1) + "\\files.1").c_str(), Path("set\\files.1").c_str(), FALSE);
    CopyFileA((SmallDisk(2) + "\\files.2").c_str(), Path("set\\files.2").c_str(), FALSE);
    CopyFileA((SmallDisk(3) + "\\files.3").c_str(), Path("set\\files.3").c_str(), FALSE);
    Asked.clear();
    // R has no OnNewDisk handler, so it must find files.2 and files.3 by itself in the folder of
    // files.1.
    TObjectPtr<THnwlCompress> R(New<THnwlCompress>(nullptr));
    R->SetCompressedFile(Path("set\\files.3"));   // any volume names the set
    R->SetCompressedFile(Path("set\\files.1"));
    R->SetExtractDirectory(Path("all"));
    TObjectPtr<TStringList> L(New<TStringList>());
    for (auto& N : Names) L->Add(N);
    R->SetFilesToProcess(L.get());
    R->Extract();
    for (size_t I = 0; I < Names.size(); ++I)
        EXPECT_EQ(ReadBytes(Path("all\\" + ExtractFileName(Names[I]))), ReadBytes(Names[I])) << Names[I];
}

TEST_F(VolumeTest, EntryThatFillsAVolumeExactly) {
    if (!HaveDisks()) GTEST_SKIP() << "small disks need root (tmpfs)";
    // Stored data (level 0) so that the first entry's compressed size can be
    // set to fill the first volume behind the two headers.
    const int32_t Want = 65536 - 5 - 2 * 176;
    // Want is 65179, the room left behind 357 bytes of count, volume number and headers. The
    // stored size differs a little from the input length, so this is a first guess that the loop
    // corrects.
    size_t Len = static_cast<size_t>(Want) - 20;
    std::vector<std::string> Names;
    for (int Try = 0; Try < 6; ++Try) {
        Names = MakeArchive(Path("files.1"), {{"a.bin", Sample(Len, 1, 0)}, {"b.bin", Sample(5000, 2, 0)}}, colNone);
        int32_t Got = I32(ReadBytes(Path("files.1")), 5 + 140);
        if (Got == Want) break;
        // Moves the length by the remaining miss in either direction: a stored size of 65184
        // shortens the input by 5. The sum is signed because Want - Got can be negative.
        Len = static_cast<size_t>(static_cast<int64_t>(Len) + (Want - Got));
    }
    // If six tries were not enough, the test stops here instead of checking a volume that was not
    // filled exactly.
    ASSERT_EQ(I32(ReadBytes(Path("files.1")), 5 + 140), Want);

    C->SetCompressedFile(Path("files.1"));
    C->OnNewDisk = [&](THnwlCompress*, int Disk, String& P) { P = SmallDisk(Disk); };
    // The folder is given without a trailing backslash, unlike in the tests above. Both forms have
    // to work.
    C->SplitToDisks(SmallDisk(1), "files.1");
    Bytes V1 = ReadBytes(SmallDisk(1) + "\\files.1");
    ASSERT_EQ(V1.size(), 65536u);
    Hdr A = HeaderAt(V1, 5), B = HeaderAt(V1, 181);
    EXPECT_EQ(A.EndDisk, 1);
    EXPECT_EQ(A.DataEnd, 65535);
    // b.bin has no byte on volume 1, yet its start is recorded there as 65536, one past the last
    // position. Extraction must accept a start equal to the volume's size and go on to volume 2.
    EXPECT_EQ(B.StartDisk, 1) << "names the full volume's end";
    EXPECT_EQ(B.DataStart, 65536);
    EXPECT_EQ(B.EndDisk, 2);
    // DataEnd belongs to volume 2 and DataStart to volume 1, so the two cannot be subtracted to
    // get the size. The entry lies wholly on volume 2 from position 0, which makes its size
    // DataEnd + 1.
    EXPECT_EQ(B.DataEnd + 1, B.CompressedSize);

    C->OnNewDisk = [&](THnwlCompress*, int Disk, String& P) { P = SmallDisk(Disk); };
    ExtractAll(SmallDisk(1) + "\\files.1", Names, Path("out"));
    EXPECT_EQ(ReadBytes(Path("out\\a.bin")), ReadBytes(Names[0]));
    EXPECT_EQ(ReadBytes(Path("out\\b.bin")), ReadBytes(Names[1]));
}

TEST_F(VolumeTest, FullDisksWithoutHandlersAndAborts) {
    if (!HaveDisks()) GTEST_SKIP() << "small disks need root (tmpfs)";
    auto Names = MakeArchive(Path("files.1"), {{"a.bin", Sample(100000, 1, 0)}});

    // No OnNewDisk: fails at the first full disk.
    C->SetCompressedFile(Path("files.1"));
    EXPECT_EQ(MessageOf([&] { C->SplitToDisks(SmallDisk(1), "files.1"); }),
              "There was no event handler for the OnNewDisk event, therefore no new disk could be inserted");
    // The failure leaves the abort flag set. The test never clears it, and the next split still
    // runs, so a new operation does not stop on an old flag.
    EXPECT_TRUE(C->GetAbort());

    // A handler that offers the same full disk.
    EmptyFolder(SmallDisk(1));
    C->OnNewDisk = [&](THnwlCompress*, int, String&) {};
    // Leaving P unchanged hands back the folder that was just filled, so the split has to give up
    // with an error and not ask for ever.
    EXPECT_EQ(MessageOf([&] { C->SplitToDisks(SmallDisk(1), "files.1"); }),
              "There is too little space on this disk to operate");

    // Abort from a status handler: OnAborted, no error.
    EmptyFolder(SmallDisk(1));
    int Aborted = 0;
    C->OnNewDisk = [&](THnwlCompress*, int Disk, String& P) { P = SmallDisk(Disk); };
    C->OnStatus = [&](THnwlCompress* S, const TlzhFileStats& St) {
        if (St.FileBytesDone >= 16384) S->SetAbort(true);
    };
    C->OnAborted = [&](TObject*) { ++Aborted; };
    EXPECT_NO_THROW(C->SplitToDisks(SmallDisk(1), "files.1"));
    EXPECT_EQ(Aborted, 1);
    // 5 + 176 + 16384 = 16565 bytes: the leading fields, one header and the data up to the status
    // event that set the flag. An abort leaves the unfinished volume in place.
    EXPECT_EQ(ReadBytes(SmallDisk(1) + "\\files.1").size(), 5u + 176 + 16384);

    // Extraction onto a full disk: EhcDiskFull, or OnFullDisk and then the size check.
    C->OnStatus = nullptr;
    C->SetCompressedFile(Path("files.1"));
    EmptyFolder(SmallDisk(4));
    C->SetExtractDirectory(SmallDisk(4));
    TObjectPtr<TStringList> L(New<TStringList>());
    L->Add(Names[0]);
    C->SetFilesToProcess(L.get());
    EXPECT_THROW(C->Extract(), EhcDiskFull);
    EmptyFolder(SmallDisk(4));
    int Full = 0;
    // With this handler set a full disk no longer throws EhcDiskFull. The short output is caught
    // by the size check afterwards, so the caller still gets an error.
    C->OnFullDisk = [&](TObject*) { ++Full; };
    C->SetFilesToProcess(L.get());
    EXPECT_EQ(MessageOf([&] { C->Extract(); }),
              "The decompressed file's size does not match with the actual size of the file.  The file is " + Names[0]);
    EXPECT_GE(Full, 1);

    // Adding onto a full disk: the headers cannot be written.
    EmptyFolder(SmallDisk(4));
    // The filler takes up the whole 64 KB mount, which leaves no room even for the headers.
    WriteBytes(SmallDisk(4) + "\\filler.bin", Bytes(65536, 0));
    TObjectPtr<THnwlCompress> W(New<THnwlCompress>(nullptr));
    W->SetCompressedFile(SmallDisk(4) + "\\files.1");
    W->SetFilesToProcess(L.get());
    EXPECT_EQ(MessageOf([&] { W->Compress(lzcOverwrite, 1); }), "Could not write the file headers for the compressed file");
    EXPECT_TRUE(W->GetAbort());
}

class CopyTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        C = New<THnwlCompress>(nullptr);
    }
    void TearDown() override {
        C->Free();
        TempDirTest::TearDown();
    }
    THnwlCompress* C = nullptr;
};

TEST_F(CopyTest, BlocksEventsAndDates) {
    // Each block read sends one event, including the last one that is short or empty, and a
    // closing event has Done set. With blocks of 8192 that is Size / 8192 + 2: 8191 gives 2, 8192
    // gives 3 and 20000 gives 4.
    struct Case { size_t Size; size_t Events; } Cases[] = {
        {0, 2}, {100, 2}, {8191, 2}, {8192, 3}, {16384, 4}, {20000, 4},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Size);
        std::string S = Path("s.bin"), D = Path("d.bin");
        // Removes the copy from the round before, so that the overwrite rule plays no part in the
        // counts.
        DeleteFileA(D.c_str());
        WriteBytes(S, Sample(K.Size, 4, 0));
        SetLocalTime(S, 2001, 2, 3, 4, 5, 6);
        std::vector<TlzhFileStats> Seen;
        C->OnStatus = [&](THnwlCompress*, const TlzhFileStats& St) { Seen.push_back(St); };
        // An offset left over from archive work must not shift a plain copy: the whole file has to
        // match, and the offset reads 0 afterwards.
        C->SetOffset(12);
        C->CopyUncompressed(S, D);
        EXPECT_EQ(ReadBytes(D), ReadBytes(S));
        EXPECT_EQ(DosAge(D), DosAge(S));
        ASSERT_EQ(Seen.size(), K.Events);
        EXPECT_TRUE(Seen.back().Done);
        EXPECT_FALSE(Seen[Seen.size() - 2].Done);
        EXPECT_EQ(Seen.back().FileBytesDone, static_cast<int32_t>(K.Size));
        // An empty file stays at 0 percent even in its closing event, so the end has to be told by
        // Done and not by 100 percent.
        EXPECT_EQ(Seen.back().FilePercent, K.Size ? 100 : 0);
        EXPECT_EQ(Seen.back().TotalPercent, Seen.back().FilePercent);
        EXPECT_EQ(Seen.back().FileName, S);
        EXPECT_EQ(Seen.back().FileSize, static_cast<int32_t>(K.Size));
        EXPECT_EQ(C->GetOffset(), 0);
        // The copy leaves the target's folder and name behind in the object. Code that extracts
        // with it afterwards must set the directory again if it wants another one.
        EXPECT_EQ(C->GetExtractDirectory(), Dir + "\\");
        EXPECT_EQ(C->TargetFileName, "d.bin");
    }
}

TEST_F(CopyTest, OverwriteRulesReplaceHandlerAndFailures) {
    std::string S = Path("s.bin"), D = Path("d.bin");
    WriteBytes(S, Sample(30000, 5, 0));
    WriteBytes(D, {1, 2, 3});
    int Events = 0, Replaced = 0;
    C->OnStatus = [&](THnwlCompress*, const TlzhFileStats&) { ++Events; };

    // owNever on an existing target: nothing, no event.
    C->SetOverwrite(owNever);
    C->CopyUncompressed(S, D);
    EXPECT_EQ(ReadBytes(D), (Bytes{1, 2, 3}));
    EXPECT_EQ(Events, 0);

    // OnReplace sees an empty record and may rename the target.
    C->SetOverwrite(owAsk);
    C->OnReplace = [&](THnwlCompress* Sender, const TlzhFileStats& St) {
        ++Replaced;
        EXPECT_EQ(St.FileName, "");
        EXPECT_EQ(St.FileSize, 0);
        // Only the name part is used: "sub\\" is dropped, and the copy lands beside d.bin as
        // renamed.bin while d.bin keeps its three bytes.
        Sender->TargetFileName = "sub\\renamed.bin";
    };
    C->CopyUncompressed(S, D);
    EXPECT_EQ(Replaced, 1);
    EXPECT_EQ(ReadBytes(D), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadBytes(Path("renamed.bin")), ReadBytes(S));
    C->OnReplace = nullptr;

    // An existing target that cannot be opened for the date comparison.
    C->SetOverwrite(owDate);
    // A share mode of 0 keeps other opens of d.bin out until the handle is closed, so its date
    // cannot be read and the copy must fail rather than overwrite.
    HANDLE Locked = CreateFileA(D.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(MessageOf([&] { C->CopyUncompressed(S, D); }), "Error comparing file versions in THnwlCompress");
    CloseHandle(Locked);
    C->SetOverwrite(owAlways);

    // Missing source, missing target folder.
    EXPECT_EQ(MessageOf([&] { C->CopyUncompressed(Path("none.bin"), Path("x.bin")); }),
              "Cannot open the file " + Path("none.bin"));
    EXPECT_EQ(MessageOf([&] { C->CopyUncompressed(S, Path("no\\such\\x.bin")); }),
              "Cannot create the file " + Path("no\\such\\x.bin"));

    // A source that ends before its size gives an error, not a short copy
    // with the source's date.
    C->OnStatus = [&](THnwlCompress*, const TlzhFileStats& St) {
        // Cuts the source from 30000 to 10000 bytes after the first block. The next read can give
        // only 1808 bytes, which must not pass for the normal end of the file.
        if (St.FileBytesDone == 8192) {
            HANDLE H = CreateFileA(S.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
            SetFilePointer(H, 10000, nullptr, FILE_BEGIN);
            SetEndOfFile(H);
            CloseHandle(H);
        }
    };
    SetLocalTime(S, 2001, 2, 3, 4, 5, 6);
    // Taken before the copy, because cutting the file in the handler changes its write time.
    int32_t SourceAge = DosAge(S);
    EXPECT_EQ(MessageOf([&] { C->CopyUncompressed(S, Path("short.bin")); }), "Cannot read the file " + S);
    EXPECT_NE(DosAge(Path("short.bin")), SourceAge);

    // Abort: a quiet stop, no further event.
    WriteBytes(S, Sample(30000, 5, 0));
    Events = 0;
    C->OnStatus = [&](THnwlCompress* Sender, const TlzhFileStats&) {
        ++Events;
        Sender->SetAbort(true);
    };
    EXPECT_NO_THROW(C->CopyUncompressed(S, Path("part.bin")));
    EXPECT_EQ(Events, 1);
    // A block is written before its event is sent, so aborting in the first event leaves exactly
    // 8192 bytes. The partial target is not deleted.
    EXPECT_EQ(ReadBytes(Path("part.bin")).size(), 8192u);
}
