// Adding files to archives: the bytes written against the layout tables,
// appending, the header lookups, progress and the ways an operation ends.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <zlib.h>

#include "archive_test_util.h"
#include "cmp_THnwlCompress.h"

using namespace archive_test;

namespace {

// Headers start at byte 5 of an archive, so their fields lie at odd addresses: NextHeader of the
// first one is at 5 + 128 = 133. memcpy reads such a field without needing alignment, where a
// pointer cast would. The caller makes sure that At + 4 is within B.
int32_t I32(const Bytes& B, size_t At) {
    int32_t V;
    std::memcpy(&V, B.data() + At, 4);
    return V;
}
double F64(const Bytes& B, size_t At) {
    double V;
    std::memcpy(&V, B.data() + At, 8);
    return V;
}
// A short string is one length byte followed by its characters. The length is limited to Cap, the
// room the field has, so a wrong length byte cannot make the text run on into the next fields.
std::string Short(const Bytes& B, size_t At, size_t Cap) {
    size_t L = std::min<size_t>(B[At], Cap);
    return std::string(reinterpret_cast<const char*>(B.data() + At + 1), L);
}
// Len goes in as the room available, 4 MiB here, and comes back as the number of bytes written, to
// which Out is then cut. A stream that unpacks to more than 4 MiB fails the Z_OK check, so larger
// samples need a larger buffer.
Bytes Inflate(const Bytes& Z) {
    Bytes Out(1 << 22);
    uLongf Len = static_cast<uLongf>(Out.size());
    EXPECT_EQ(uncompress(Out.data(), &Len, Z.data(), static_cast<uLong>(Z.size())), Z_OK);
    Out.resize(Len);
    return Out;
}

// Gives each test a fresh component C beside the temporary folder of the base class. Several tests
// make more components of their own, to show what is read from the archive rather than remembered
// by C.
class CompressTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        C = New<THnwlCompress>(nullptr);
    }
    // The reverse of SetUp: the component goes first, while what the base class set up is still
    // there.
    void TearDown() override {
        C->Free();
        TempDirTest::TearDown();
    }
    // Runs one whole adding call on the archive named by the last SetCompressedFile. ID goes into
    // the header of each file of the call. Exceptions from Compress pass through, so tests of
    // failures wrap this in MessageOf.
    void Add(const std::vector<std::string>& Files, TlzhCommand Cmd, int ID) {
        TObjectPtr<TStringList> L(New<TStringList>());
        for (const std::string& F : Files) L->Add(F);
        C->SetFilesToProcess(L.get());
        C->Compress(Cmd, ID);
    }
    THnwlCompress* C = nullptr;
};

// Checks one header of a single-file archive against the layout table and
// returns the position of the next one.
size_t CheckHeader(const Bytes& A, size_t At, int Number, const std::string& Name, const Bytes& Data,
                   int32_t DosDate, int ID, const std::string& Version) {
    // The function runs once per entry, so a failed check has to say which entry it was about.
    SCOPED_TRACE(Name);
    EXPECT_EQ(I32(A, At + 0), Number);
    EXPECT_EQ(I32(A, At + 4), 0);
    EXPECT_EQ(F64(A, At + 8), DateOf(DosDate));
    EXPECT_EQ(A[At + 16], 0);                      // EndDisk
    // The or of the three filler bytes is 0 just when each of them is 0.
    EXPECT_EQ(A[At + 17] | A[At + 18] | A[At + 19], 0);
    EXPECT_EQ(Short(A, At + 24, 100), Name);
    // Covers the unused part of the 100 character name field and the three filler bytes before
    // offset 128. A name of 20 characters leaves offsets 45 to 127 to be zero. Name must be at
    // most 100 characters, since a longer one is stored cut.
    for (size_t I = At + 25 + Name.size(); I < At + 128; ++I) EXPECT_EQ(A[I], 0) << "byte " << I - At;
    int32_t DataEnd = I32(A, At + 20), Next = I32(A, At + 128), Size = I32(A, At + 132);
    int32_t DataStart = I32(A, At + 136), Compressed = I32(A, At + 140);
    EXPECT_EQ(Size, static_cast<int32_t>(Data.size()));
    // The data follows its 176 byte header directly, so the first entry's data starts at 5 + 176 =
    // 181.
    EXPECT_EQ(DataStart, static_cast<int32_t>(At + 176));
    // DataEnd is the position of the last data byte, not the one after it. With data at 181 and 13
    // compressed bytes it is 193, and the next header starts at 194.
    EXPECT_EQ(DataEnd, DataStart + Compressed - 1);
    EXPECT_EQ(Next, DataEnd + 1);
    EXPECT_EQ(A[At + 144], 0);                     // StartDisk
    EXPECT_EQ(A[At + 145] | A[At + 146] | A[At + 147], 0);
    EXPECT_EQ(I32(A, At + 148), ID);
    EXPECT_EQ(Short(A, At + 152, 20), Version);
    for (size_t I = At + 153 + Version.size(); I < At + 176; ++I) EXPECT_EQ(A[I], 0) << "byte " << I - At;
    // The end of an iterator range is exclusive, hence the + 1 on the inclusive DataEnd. An empty
    // source still has a zlib stream of a few bytes, so Z[0] exists for it too.
    Bytes Z(A.begin() + DataStart, A.begin() + DataEnd + 1);
    // 0x78 is the first byte of a zlib stream made by deflate with a 32 KB window.
    EXPECT_EQ(Z[0], 0x78);
    EXPECT_EQ(Inflate(Z), Data);
    return static_cast<size_t>(Next);
}

}  // namespace

// Covers four kinds of source in one call: a large one, a tiny one, an empty one and a library
// with a version resource. The position returned by each CheckHeader is fed to the next, so a
// wrong NextHeader also upsets the checks after it.
TEST_F(CompressTest, SingleFileLayoutByteForByte) {
    Bytes D1 = Sample(150000, 1), D2 = Sample(10, 2, 1), D3;
    std::string F1 = Path("one.bin"), F2 = Path("two.txt"), F3 = Path("empty.dat"), Ver = Path("lib.dll");
    WriteBytes(F1, D1);
    WriteBytes(F2, D2);
    WriteBytes(F3, D3);
    CopyFileA(FixturePath("verdll.dll").c_str(), Ver.c_str(), FALSE);
    Bytes DV = ReadBytes(Ver);
    SetLocalTime(F1, 2003, 7, 14, 9, 30, 17);   // odd second: DOS time keeps 16
    C->SetCompressedFile(Path("out\\sub\\files.1"));   // missing folders are created
    // The second item carries further text after a semicolon. Its header is expected to hold just
    // F2, so what follows the first semicolon takes no part in opening or naming the file.
    Add({F1, F2 + ";extra;items", F3, Ver}, lzcOverwrite, 42);

    Bytes A = ReadBytes(Path("out\\sub\\files.1"));
    ASSERT_GE(A.size(), 5u);
    EXPECT_EQ(I32(A, 0), 4);
    EXPECT_EQ(A[4], 0);
    // The archive begins with a five byte prefix, the entry count as 32 bits and one zero byte,
    // and the first header follows it.
    size_t At = 5;
    At = CheckHeader(A, At, 1, F1, D1, DosAge(F1), 42, "");
    At = CheckHeader(A, At, 2, F2, D2, DosAge(F2), 42, "");
    At = CheckHeader(A, At, 3, F3, D3, DosAge(F3), 42, "");
    // Of the four sources this one alone has a version to store; the others are expected to have
    // an empty version field.
    At = CheckHeader(A, At, 4, Ver, DV, DosAge(Ver), 42, "1.2.3.4");
    EXPECT_EQ(At, A.size()) << "the last NextHeader is the archive's end";
    EXPECT_EQ(F64(A, 5 + 8), DateOf(DosAge(F1)));
    uint16_t H, M, S, Ms;
    DecodeTime(F64(A, 5 + 8), H, M, S, Ms);
    // DOS time counts seconds in steps of two: 17 is stored as 8 and comes back as 16.
    EXPECT_EQ(S, 16);
    // A finished call leaves the list of files empty, so the next call has to be given its files
    // again.
    EXPECT_TRUE(C->GetFilesToProcess()->GetCount() == 0);
    EXPECT_EQ(C->GetOffset(), 0);
}

TEST_F(CompressTest, ZeroEntriesGiveFiveBytesAndLevelsAreZlibsOwn) {
    C->SetCompressedFile(Path("empty.1"));
    Add({}, lzcOverwrite, 0);
    Bytes A = ReadBytes(Path("empty.1"));
    // Without entries the archive is just its prefix: a count of 0 in four bytes and the zero
    // byte. Reading it back is no error and gives a count of 0.
    EXPECT_EQ(A, (Bytes{0, 0, 0, 0, 0}));
    EXPECT_EQ(C->GetFileCount(), 0);

    // The FLEVEL bits of the zlib header tell the level used.
    Bytes D = Sample(5000, 3, 1);
    WriteBytes(Path("d.txt"), D);
    // The level sits in the top two bits of the second zlib byte: 0x01 has 0, 0x9C has 2 and 0xDA
    // has 3. zlib writes 0 for its levels 0 and 1 alike, which is why the first two rows expect
    // the same byte. The lower bits make the two bytes together a multiple of 31.
    struct Level { TCompressionLevel L; uint8_t Second; } Levels[] = {
        {colNone, 0x01}, {colFastest, 0x01}, {colDefault, 0x9C}, {colMax, 0xDA}};
    for (const Level& L : Levels) {
        C->SetCompressionLevel(L.L);
        C->SetCompressedFile(Path("lvl.1"));
        Add({Path("d.txt")}, lzcOverwrite, 1);
        A = ReadBytes(Path("lvl.1"));
        EXPECT_EQ(A[5 + 176], 0x78) << GetEnumName(L.L);
        EXPECT_EQ(A[5 + 177], L.Second) << GetEnumName(L.L);
        // With a single entry the data runs from 181 to the end of the file, so DataEnd is not
        // needed to cut it out.
        EXPECT_EQ(Inflate(Bytes(A.begin() + 181, A.end())), D);
    }
}

// Two adding calls on one archive, first three files and then two. Header numbers count within a
// call, while the prefix counts all entries.
TEST_F(CompressTest, AppendingKeepsOldHeadersAndNumbersFromOne) {
    std::vector<std::string> Files;
    for (int I = 0; I < 5; ++I) {
        Files.push_back(Path(std::string("f") + char('0' + I) + ".txt"));
        WriteBytes(Files.back(), Sample(3000 + 1000 * I, I + 10));
    }
    std::string Arc = Path("files.1");
    C->SetCompressedFile(Arc);
    Add({Files[0], Files[1], Files[2]}, lzcOnlyAdd, 7);   // a missing archive is made anew
    Bytes Before = ReadBytes(Arc);
    Add({Files[3], Files[4]}, lzcOnlyAdd, 8);
    Bytes A = ReadBytes(Arc);
    EXPECT_EQ(I32(A, 0), 5);
    // The comparison starts at 5 because the count in the prefix has to change, from 3 to 5.
    // Everything after it, the last old NextHeader included, must stay as it was.
    EXPECT_TRUE(std::equal(Before.begin() + 5, Before.end(), A.begin() + 5)) << "old entries untouched";
    size_t At = 5;
    for (int I = 0; I < 5; ++I) {
        // The entries of the second call start at 1 again: I = 3 gives number 1 and I = 4 gives
        // number 2.
        int Number = I < 3 ? I + 1 : I - 2;
        if (I == 3) {
            EXPECT_EQ(At, Before.size()) << "the third old NextHeader names the first new header";
        }
        At = CheckHeader(A, At, Number, Files[I], ReadBytes(Files[I]), DosAge(Files[I]), I < 3 ? 7 : 8, "");
    }
    EXPECT_EQ(At, A.size());
    // The ids in order are 7, 7, 7, 8, 8. Indexes count from 0, so the last 7 is at 2 and the last
    // 8 at 4.
    EXPECT_EQ(C->GetIndexFromID(7), 2);   // the later entry with an id wins
    EXPECT_EQ(C->GetIndexFromID(8), 4);

    // lzcOverwrite replaces an existing archive.
    Add({Files[4]}, lzcOverwrite, 0);
    A = ReadBytes(Arc);
    EXPECT_EQ(I32(A, 0), 1);
    EXPECT_EQ(CheckHeader(A, 5, 1, Files[4], ReadBytes(Files[4]), DosAge(Files[4]), 0, ""), A.size());
    // Zero is an ordinary id: once an entry carries it, it is found.
    EXPECT_EQ(C->GetIndexFromID(0), 0);
}

// Builds one archive in three calls, with the ids 5, 1999, 1999, 2000, 2000 at the indexes 0 to 4,
// and then asks a second component, R, about it. The entries are chosen for their edge cases: a
// source that grows when packed, an empty one, a name over 100 characters and a version text over
// 20.
TEST_F(CompressTest, LookupsListingAndStatistics) {
    WriteBytes(Path("tiny.txt"), {'a', 'b', 'c', 'd', 'e'});
    WriteBytes(Path("none.txt"), {});
    Bytes Big = Sample(200000, 5, 1);
    WriteBytes(Path("big.txt"), Big);
    std::string LongName = Path(std::string(140, 'n') + ".txt");
    WriteBytes(LongName, {1, 2, 3});
    CopyFileA(FixturePath("verlong.dll").c_str(), Path("long.dll").c_str(), FALSE);
    C->SetCompressedFile(Path("a.1"));
    Add({Path("tiny.txt")}, lzcOverwrite, 5);
    Add({Path("none.txt"), Path("big.txt")}, lzcOnlyAdd, 1999);
    Add({LongName, Path("long.dll")}, lzcOnlyAdd, 2000);

    // A fresh component reads the archive.
    TObjectPtr<THnwlCompress> R(New<THnwlCompress>(nullptr));
    R->SetCompressedFile(Path("a.1"));
    EXPECT_EQ(R->GetFileCount(), 5);
    // Entries 3 and 4 do carry the id 2000, yet looking it up gives -1, while 1999 is still found.
    // The ids -1, 0 and 6 belong to no entry, and asking for them is no error.
    struct IdCase { int ID, Index; } Ids[] = {{5, 0}, {1999, 2}, {2000, -1}, {-1, -1}, {0, -1}, {6, -1}};
    for (const IdCase& I : Ids) EXPECT_EQ(R->GetIndexFromID(I.ID), I.Index) << I.ID;

    TlzhFileStats S;
    R->GetFileStats(0, S);
    EXPECT_EQ(S.FileSize, 5);
    // Five bytes grow to 13: two of zlib header, seven of deflate data and four of checksum.
    EXPECT_EQ(S.CompressedSize, 13);
    // 13 * 100 / 5 is 260, which does not fit in a byte; 260 - 256 leaves 4.
    EXPECT_EQ(S.Ratio, 4) << "260 percent kept in 8 bits";
    EXPECT_EQ(S.FileName, Path("tiny.txt"));
    // TotalSize is the sum of the uncompressed sizes of all five entries, whichever entry is asked
    // about.
    EXPECT_EQ(S.TotalSize, 5 + 0 + 200000 + 3 + static_cast<int32_t>(ReadBytes(Path("long.dll")).size()));
    EXPECT_EQ(S.Header.FileID, 5);
    R->GetFileStats(1, S);
    EXPECT_EQ(S.Ratio, 0) << "size 0: the division fails";
    R->GetFileStats(3, S);
    // The name was cut to 100 characters when it was stored, so the full path cannot be had back
    // from the archive.
    EXPECT_EQ(S.FileName, LongName.substr(0, 100));
    R->GetFileStats(4, S);
    // The text is cut to the 20 characters of its field, in the middle of the last number: 5 + 1 +
    // 5 + 1 + 5 + 1 + 2.
    EXPECT_EQ(ArchiveLayout::HeaderVersion(S.Header), "65535.65535.65535.65");
    // The nearest indexes outside the valid range of 0 to 4, one on each side. The number goes
    // into the message as it was passed.
    for (int Bad : {-1, 5})
        EXPECT_EQ(MessageOf([&] { R->GetFileStats(Bad, S); }),
                  "Tried to access the " + std::to_string(Bad) + "th file. This file is not defined");

    // After adding, the component lists what it wrote; another archive named
    // next is listed from its own headers.
    C->SetCompressedFile(Path("b.1"));
    Add({Path("tiny.txt")}, lzcOverwrite, 7);
    EXPECT_EQ(C->GetFileCount(), 1);
    C->SetCompressedFile(Path("a.1"));
    EXPECT_EQ(C->GetFileCount(), 5);

    std::vector<std::string> Listed;
    // The handler gets one call per entry, in archive order, so the third name listed is that of
    // entry 2.
    R->OnListing = [&](THnwlCompress* Sender, const TlzhFileStats& St) {
        EXPECT_EQ(Sender, R.get());
        Listed.push_back(St.FileName);
    };
    R->List();
    ASSERT_EQ(Listed.size(), 5u);
    EXPECT_EQ(Listed[2], Path("big.txt"));

    // Finding entries: first ";" item, letter case of A to Z aside; a cut
    // name is found only by the cut text.
    TFileHeaders Hs;
    TFileStream F(Path("a.1"), fmOpenRead | fmShareDenyNone);
    Hs.LoadFromStream(F, 0);
    std::string Upper = Path("BIG.TXT");
    EXPECT_EQ(Hs.IndexOf(Upper + ";x;y"), 2);
    // The full name is longer than the 100 characters that are stored, so it matches nothing; the
    // next line finds the entry by the part that was kept.
    EXPECT_EQ(Hs.IndexOf(LongName), -1);
    EXPECT_EQ(Hs.IndexOf(LongName.substr(0, 100) + ";z"), 3);
    EXPECT_EQ(Hs.IndexOf(Path("nothing")), -1);
    EXPECT_EQ(MessageOf([&] { Hs.GetFileHeaders(5); }),
              "5 is an invalid TFileHeader index in TFileHeaders.GetFileHeaders");
}

// A list of many entries finds them as a short one does: by the first ";"
// item, letter case of A to Z aside, the first entry of a name; a name not
// there is not found, one added since is; a name changed in place is found
// under its new name only.
TEST(FileHeaders, ManyEntriesAreFoundAsAFewAre) {
    TFileHeaders Hs;
    // The name is set before Add, because Add refuses a header without one. The header is handed
    // over to the list and is not freed here.
    auto AddNamed = [&](const std::string& Name) {
        TFileHeader* H = New<TFileHeader>();
        ArchiveLayout::SetHeaderFileName(H->Rec, Name);
        Hs.Add(H);
    };
    // The folder number is I % 7, which the lookups below rely on: file 299 is in dir5 because 299
    // = 42 * 7 + 5, and file 8 is in dir1.
    for (int I = 0; I < 300; ++I) AddNamed("C:\\src\\dir" + std::to_string(I % 7) + "\\file" + std::to_string(I) + ".txt");
    // This entry gets index 300, but the lookup of its name must still give 8, the first entry
    // that has it.
    AddNamed("C:\\src\\dir1\\file8.txt");   // a second entry of a name
    EXPECT_EQ(Hs.IndexOf("C:\\src\\dir0\\file0.txt"), 0);
    EXPECT_EQ(Hs.IndexOf("c:\\SRC\\DIR5\\FILE299.TXT;x"), 299);
    EXPECT_EQ(Hs.IndexOf("C:\\src\\dir1\\file8.txt"), 8);
    // Asked before the entry exists and again after it is added at index 301. A search that
    // remembers its misses must forget this one.
    EXPECT_EQ(Hs.IndexOf("C:\\src\\dir1\\file300.txt"), -1);
    AddNamed("C:\\src\\dir1\\file300.txt");
    EXPECT_EQ(Hs.IndexOf("C:\\src\\dir1\\file300.txt"), 301);
    // The name is changed in the record itself and the list is not told. Any index over the names
    // has to notice this by checking its answer against the records.
    ArchiveLayout::SetHeaderFileName(Hs.GetFileHeaders(5)->Rec, "C:\\src\\renamed.txt");
    EXPECT_EQ(Hs.IndexOf("C:\\src\\dir5\\file5.txt"), -1);
    EXPECT_EQ(Hs.IndexOf("C:\\src\\renamed.txt"), 5);
}

// Status points come each time a 65536 byte output buffer is full, and once more at the end of an
// entry. The large source makes several of the first kind, and the empty one just the final point.
TEST_F(CompressTest, ProgressPointsWhileAdding) {
    Bytes Big = Sample(600000, 9, 0);   // incompressible: about nine full output buffers
    WriteBytes(Path("big.bin"), Big);
    WriteBytes(Path("empty.bin"), {});
    std::vector<TlzhFileStats> Seen;
    std::vector<std::string> Order;
    C->OnBeforeAdding = [&](THnwlCompress*, const TlzhFileStats& S) { Order.push_back("before " + S.FileName); };
    C->OnAfterAdding = [&](THnwlCompress*, const TlzhFileStats& S) { Order.push_back("after " + S.FileName); };
    C->OnStatus = [&](THnwlCompress*, const TlzhFileStats& S) { Seen.push_back(S); };
    C->SetCompressedFile(Path("p.1"));
    Add({Path("big.bin"), Path("empty.bin")}, lzcOverwrite, 3);

    EXPECT_EQ(Order, (std::vector<std::string>{"before " + Path("big.bin"), "after " + Path("big.bin"),
                                               "before " + Path("empty.bin"), "after " + Path("empty.bin")}));
    Bytes A = ReadBytes(Path("p.1"));
    int32_t Compressed = I32(A, 5 + 140);
    size_t Points = static_cast<size_t>(Compressed) / 65536;   // full buffers, then the final point
    // One point for each full buffer of the large entry, one for its end and one for the end of
    // the empty entry.
    ASSERT_EQ(Seen.size(), Points + 1 + 1);
    for (size_t I = 0; I < Points; ++I) {
        // Points inside an entry report the compressed bytes written so far: 65536, then 131072
        // and so on.
        EXPECT_EQ(Seen[I].CompressedSize, static_cast<int32_t>((I + 1) * 65536)) << I;
        EXPECT_FALSE(Seen[I].Done);
    }
    const TlzhFileStats& Last = Seen[Points];
    EXPECT_TRUE(Last.Done);
    EXPECT_EQ(Last.CompressedSize, Compressed);
    // FileBytesDone is the position of the last byte done, counted from 0, so it ends one below
    // the size. For the empty source this gives -1.
    EXPECT_EQ(Last.FileBytesDone, 600000 - 1);
    EXPECT_EQ(Last.FilePercent, 100);
    // The ratio counts the full buffers and leaves out the rest written at the end. With nine
    // buffers that is 589824 of 600000 bytes, about 98 percent, although the whole stream is
    // slightly larger.
    EXPECT_EQ(Last.Ratio, ArchiveLayout::Percent(Points * 65536, 600000)) << "taken before the final point";
    const TlzhFileStats& Empty = Seen.back();
    EXPECT_TRUE(Empty.Done);
    EXPECT_EQ(Empty.FileBytesDone, -1);
    EXPECT_EQ(Empty.FilePercent, 0);
    EXPECT_EQ(Empty.Ratio, 0);

    // A small entry never fills the buffer: Ratio 0 while adding.
    WriteBytes(Path("small.txt"), Sample(1000, 4, 1));
    // The status handler is still attached and keeps adding to Seen, so the points of the earlier
    // call must go first.
    Seen.clear();
    Add({Path("small.txt")}, lzcOverwrite, 3);
    ASSERT_EQ(Seen.size(), 1u);
    // No buffer was full before the final point, so the ratio was taken from 0 compressed bytes,
    // while CompressedSize already has the real number.
    EXPECT_EQ(Seen[0].Ratio, 0);
    EXPECT_GT(Seen[0].CompressedSize, 0);
}

// Goes through the ways a call can end early on one archive, in sequence: an abort by flag, the
// silent exception, another exception, a missing source and an archive that cannot be created. The
// counters and the archive carry over from step to step, so the order matters.
TEST_F(CompressTest, AbortMissingSourcesAndHandlerErrors) {
    Bytes Big = Sample(400000, 11, 0);
    WriteBytes(Path("big.bin"), Big);
    WriteBytes(Path("small.bin"), Sample(100, 1));
    std::string Arc = Path("x.1");
    C->SetCompressedFile(Arc);

    // Abort from a handler: OnAborted, no error; the prefix counts the entry
    // and the unfinished entry keeps its first header.
    int Aborted = 0, Points = 0;
    C->OnAborted = [&](TObject* S) { EXPECT_EQ(S, C); ++Aborted; };
    C->OnStatus = [&](THnwlCompress* S, const TlzhFileStats&) {
        // The first point is the end of small.bin and the second is the first full buffer of
        // big.bin, so the abort falls in the middle of the second entry.
        if (++Points == 2) S->SetAbort(true);
    };
    EXPECT_NO_THROW(Add({Path("small.bin"), Path("big.bin")}, lzcOverwrite, 1));
    EXPECT_EQ(Aborted, 1);
    EXPECT_EQ(Points, 2) << "the small entry's point, then the big one's first; the next one stops";
    Bytes A = ReadBytes(Arc);
    EXPECT_EQ(I32(A, 0), 2);
    size_t Second = static_cast<size_t>(I32(A, 5 + 128));
    // A finished entry has its data position, Second + 176, in this field. The 0 shows that a
    // header is written ahead of its data and filled in when the data is complete.
    EXPECT_EQ(I32(A, Second + 136), 0) << "first header of the entry in progress";
    // The flag set at the first full buffer takes effect at the next one, which has already been
    // written by then. That leaves two buffers, 131072 bytes, after the header.
    EXPECT_EQ(A.size(), Second + 176 + 2 * 65536);
    EXPECT_EQ(C->GetFilesToProcess()->GetCount(), 0);

    // The silent abort ends it without an error and without OnAborted.
    C->OnStatus = [&](THnwlCompress*, const TlzhFileStats&) { Abort(); };
    EXPECT_NO_THROW(Add({Path("small.bin")}, lzcOverwrite, 1));
    EXPECT_EQ(Aborted, 1);
    // The flag set by the handler of the earlier call has not carried over into this result.
    EXPECT_FALSE(C->GetAbort());

    // Any other error sets Abort and goes on to the caller.
    C->OnStatus = [&](THnwlCompress*, const TlzhFileStats&) { throw Exception("handler failed"); };
    EXPECT_EQ(MessageOf([&] { Add({Path("small.bin")}, lzcOverwrite, 1); }), "handler failed");
    EXPECT_TRUE(C->GetAbort());
    C->OnStatus = nullptr;

    // A missing source stops before any data: a new archive stays empty,
    // an existing one opened for adding stays unchanged.
    Add({Path("small.bin")}, lzcOverwrite, 1);
    Bytes Good = ReadBytes(Arc);
    std::string Missing = Path("missing.bin");
    // The missing file comes second in the list, yet nothing of small.bin is written either: a
    // call fails on a missing source before it changes the archive.
    EXPECT_EQ(MessageOf([&] { Add({Path("small.bin"), Missing}, lzcOnlyAdd, 1); }), "Cannot open the file " + Missing);
    EXPECT_EQ(ReadBytes(Arc), Good);
    EXPECT_TRUE(C->GetAbort());
    EXPECT_EQ(C->GetFilesToProcess()->GetCount(), 0);
    EXPECT_EQ(MessageOf([&] { Add({Missing}, lzcOverwrite, 1); }), "Cannot open the file " + Missing);
    // With lzcOverwrite the old contents are gone by the time the source is found missing. The
    // file is left with no bytes at all, not even the five of an empty archive.
    EXPECT_TRUE(ReadBytes(Arc).empty());

    // An archive that cannot be created.
    std::string Bad = Path("big.bin\\x.1");   // a file stands where the folder should be
    C->SetCompressedFile(Bad);
    EXPECT_EQ(MessageOf([&] { Add({Path("small.bin")}, lzcOverwrite, 1); }), "Cannot create the file " + Bad);
}

TEST_F(CompressTest, SettersFullDiskHookAndPublishedProperties) {
    // Blank entries leave both lists.
    TObjectPtr<TStringList> L(New<TStringList>());
    L->Add("C:\\one.txt");
    L->Add("   ");
    L->Add("");
    C->SetFilesToProcess(L.get());
    // The setter also changes the list it is given: the blank items are gone from the caller's
    // list, not just from the component's.
    EXPECT_EQ(L->GetCount(), 1);
    ASSERT_EQ(C->GetFilesToProcess()->GetCount(), 1);
    EXPECT_EQ(C->GetFilesToProcess()->Get(0), "C:\\one.txt");

    // Moving between volumes of one set keeps the loaded headers; another
    // set drops them (seen through a file that vanished).
    WriteBytes(Path("a.txt"), {1});
    C->SetCompressedFile(Path("files.1"));
    TObjectPtr<TStringList> One(New<TStringList>());
    One->Add(Path("a.txt"));
    C->SetFilesToProcess(One.get());
    C->Compress(lzcOverwrite, 4);
    EXPECT_EQ(C->GetIndexFromID(4), 0);   // loads the headers
    // With the file gone, any attempt to read the headers again must fail. An answer after this
    // point can come just from the list in memory.
    ASSERT_TRUE(DeleteFileA(Path("files.1").c_str()));
    std::string Third = Path("FILES.3");
    // The name differs from files.1 in letter case and in the number at its end, and still counts
    // as the same set of volumes.
    C->SetCompressedFile(Third);
    EXPECT_EQ(C->GetCompressedFile(), Third);
    EXPECT_EQ(C->GetIndexFromID(4), 0) << "still loaded";
    C->SetCompressedFile(Path("other\\files.1"));
    EXPECT_EQ(MessageOf([&] { C->GetIndexFromID(4); }), "Cannot open the compressed file " + Path("other\\files.1"));

    EXPECT_EQ(MessageOf([&] { C->DoFullDisk(); }), "The disk is full");
    // MessageOf has checked the text; this checks the type. An exception of another type would
    // leave the test body and fail the test.
    try {
        C->DoFullDisk();
    } catch (EhcDiskFull&) {
        SUCCEED();
    }
    int Full = 0;
    // With a handler attached the event takes the place of the exception, and the caller goes on.
    C->OnFullDisk = [&](TObject* S) { EXPECT_EQ(S, C); ++Full; };
    EXPECT_NO_THROW(C->DoFullDisk());
    EXPECT_EQ(Full, 1);

    // Reads a new component by property name, as code that works from published properties does.
    // These names and enum texts are therefore part of the interface, and the defaults checked are
    // those of a component nobody has set up.
    TObjectPtr<THnwlCompress> D(New<THnwlCompress>(nullptr));
    EXPECT_EQ(GetEnumProp(D.get(), "CompressionLevel"), "colMax");
    EXPECT_EQ(GetEnumProp(D.get(), "Overwrite"), "owAlways");
    EXPECT_EQ(GetOrdProp(D.get(), "Offset"), 0);
    EXPECT_EQ(GetOrdProp(D.get(), "Abort"), 0);
    SetStrProp(D.get(), "ExtractDirectory", "C:\\x");
    EXPECT_EQ(D->GetExtractDirectory(), "C:\\x");
    for (const char* E : {"OnAborted", "OnAfterAdding", "OnBeforeAdding", "OnAfterExtracting", "OnBeforeExtracting",
                          "OnFullDisk", "OnListing", "OnNewDisk", "OnReplace", "OnStatus"})
        EXPECT_TRUE(IsPublishedProp(D.get(), E)) << E;
    EXPECT_TRUE(IsPublishedProp(D.get(), "FilesToProcess"));
    EXPECT_TRUE(IsPublishedProp(D.get(), "CompressedFile"));
}

TEST_F(CompressTest, CorruptAndMissingArchives) {
    C->SetCompressedFile(Path("none.1"));
    EXPECT_EQ(MessageOf([&] { C->GetFileCount(); }), "Cannot open the compressed file " + Path("none.1"));
    const std::string Corrupt =
        "Could not read the file headers for the compressed file. The Archive file could possible be corrupt";
    Bytes Good;
    {
        WriteBytes(Path("a.txt"), Sample(500, 1));
        TObjectPtr<THnwlCompress> W(New<THnwlCompress>(nullptr));
        W->SetCompressedFile(Path("good.1"));
        TObjectPtr<TStringList> L(New<TStringList>());
        L->Add(Path("a.txt"));
        // The same source may be given twice and makes two entries, so Good has a second header
        // for the damaged copies to lead to.
        L->Add(Path("a.txt"));
        W->SetFilesToProcess(L.get());
        W->Compress(lzcOverwrite, 1);
        Good = ReadBytes(Path("good.1"));
    }
    // The last two rows start as copies of Good and are damaged below through their positions 4
    // and 5. A row put in before them shifts those numbers.
    struct Case { const char* Name; Bytes Data; } Cases[] = {
        {"short prefix", {1, 0, 0}},
        {"count past the end", {1, 0, 0, 0, 0}},
        {"huge count", Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0}},
        {"truncated second header", Bytes(Good.begin(), Good.end() - 200)},
        {"blank name", Good},
        {"header chain out of the file", Good},
    };
    // A name of length 2 made of two spaces. It has a length but is still blank, and that makes
    // the header invalid.
    Cases[4].Data[5 + 24] = 2;
    Cases[4].Data[5 + 25] = ' ';
    Cases[4].Data[5 + 26] = ' ';
    // Sets NextHeader of the first entry to 0x7F7F7F7F, far past the end of the file.
    std::memset(Cases[5].Data.data() + 5 + 128, 0x7F, 4);
    for (Case& K : Cases) {
        WriteBytes(Path("bad.1"), K.Data);
        // A new component for each row, because the path stays the same and headers kept from an
        // earlier row could hide a failure.
        TObjectPtr<THnwlCompress> R(New<THnwlCompress>(nullptr));
        R->SetCompressedFile(Path("bad.1"));
        EXPECT_EQ(MessageOf([&] { R->ReadHeaders(); }), Corrupt) << K.Name;
    }
    // A next header before the archive's start lies outside the archive,
    // also when the archive sits in a larger file whose bytes stand there.
    Bytes Before = Good;
    const int32_t Back = -201;
    std::memcpy(Before.data() + 5 + 128, &Back, 4);
    // With Lead 0 the position -201 lies before the file itself. With Lead 1000 it is byte 799 of
    // the file, which can be read but belongs to the 'M' bytes in front of the archive. The check
    // must therefore be against the archive's start and not the file's.
    for (size_t Lead : {0, 1000}) {
        Bytes Inside(Lead, 'M');
        Inside.insert(Inside.end(), Before.begin(), Before.end());
        WriteBytes(Path("before.1"), Inside);
        TObjectPtr<THnwlCompress> R(New<THnwlCompress>(nullptr));
        R->SetCompressedFile(Path("before.1"));
        R->SetOffset(static_cast<int32_t>(Lead));
        EXPECT_EQ(MessageOf([&] { R->ReadHeaders(); }), Corrupt) << Lead;
    }
    // Directly, the header list names its own failures.
    TFileHeaders Hs;
    TMemoryStream M;
    // Two bytes are fewer than the four of the entry count. Called directly, the list gives this
    // more exact message; ReadHeaders reports its single message for every damaged archive above.
    M.Write("\x01\x00", 2);
    EXPECT_EQ(MessageOf([&] { Hs.LoadFromStream(M, 0); }), "Could not read the file header count for the compressed file");
    EXPECT_EQ(MessageOf([&] { Hs.Add(New<TFileHeader>()); }), "Tried to add an invalid file header");
}

// Between two calls that add to one archive, the component keeps the header
// list it wrote. Whatever happened to the archive meanwhile, adding must come
// out as it does for a component that reads the archive afresh: the same
// bytes, the same statistics, the same lookups afterwards.
TEST_F(CompressTest, AddingAfterTheArchiveChangedBetweenCalls) {
    const std::string Arc = Path("files.1");
    std::vector<std::string> F;
    for (int I = 0; I < 4; ++I) {
        F.push_back(Path("f" + std::to_string(I) + ".dat"));
        // File 2 is the one added last in every run. It is large and does not compress, so its
        // 300000 bytes give several status points to compare and not just the final one.
        WriteBytes(F.back(), Sample(I == 2 ? 300000 : 20000 + 7000 * I, 40 + I, I == 2 ? 0 : 2));
        // The times go into the headers. The sources are made once and shared by all runs, so
        // equal steps must give equal bytes.
        SetLocalTime(F.back(), 2004, 3, 1 + I, 12, 0, 0);
    }
    WriteBytes(Path("other.dat"), Sample(90000, 99, 0));
    auto AddWith = [&](THnwlCompress* K, const std::vector<std::string>& Files, TlzhCommand Cmd, int ID) {
        TObjectPtr<TStringList> L(New<TStringList>());
        for (const std::string& S : Files) L->Add(S);
        K->SetCompressedFile(Arc);
        K->SetFilesToProcess(L.get());
        K->Compress(Cmd, ID);
    };
    // Reads the archive's last write time into T, or with Set writes T back to it.
    auto LastWrite = [&](FILETIME& T, bool Set) {
        HANDLE H = CreateFileA(Arc.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(H, INVALID_HANDLE_VALUE);
        if (Set)
            SetFileTime(H, nullptr, nullptr, &T);
        else
            GetFileTime(H, nullptr, nullptr, &T);
        CloseHandle(H);
    };
    using TBetween = std::function<void(THnwlCompress*)>;
    // Replaces: the step deletes or replaces the file, which a caller does
    // only after closing what a hold keeps open.
    struct Case { const char* Name; TBetween Between; bool Replaces = false; } Cases[] = {
        {"nothing", [](THnwlCompress*) {}},
        {"another component adds to it", [&](THnwlCompress*) {
             TObjectPtr<THnwlCompress> W(New<THnwlCompress>(nullptr));
             AddWith(W.get(), {F[3]}, lzcOnlyAdd, 30);
         }},
        {"another component rewrites it to the same size and last write", [&](THnwlCompress*) {
             // The time is taken before the rewrite and put back after it. The same two sources in
             // the other order give the same total size, so neither size nor time shows that the
             // headers are now different ones.
             FILETIME T;
             LastWrite(T, false);
             Bytes Before = ReadBytes(Arc);
             TObjectPtr<THnwlCompress> W(New<THnwlCompress>(nullptr));
             AddWith(W.get(), {F[1], F[0]}, lzcOverwrite, 31);
             ASSERT_EQ(ReadBytes(Arc).size(), Before.size());
             LastWrite(T, true);
         }, true},
        {"another program changes a header in place", [&](THnwlCompress*) {
             Bytes A = ReadBytes(Arc);
             int32_t Size = 12345;
             // 5 + 132 is the Size field of the first header. The length of the archive stays the
             // same, and the addition that follows must keep the changed value instead of writing
             // back the one it remembers.
             std::memcpy(A.data() + 5 + 132, &Size, 4);
             WriteBytes(Arc, A);
             SetLocalTime(Arc, 2001, 1, 1, 0, 0, 0);
         }, true},
        {"another program replaces it", [&](THnwlCompress*) {
             TObjectPtr<THnwlCompress> W(New<THnwlCompress>(nullptr));
             W->SetCompressedFile(Path("elsewhere.1"));
             TObjectPtr<TStringList> L(New<TStringList>());
             L->Add(F[3]);
             W->SetFilesToProcess(L.get());
             W->Compress(lzcOverwrite, 32);
             ASSERT_TRUE(CopyFileA(Path("elsewhere.1").c_str(), Arc.c_str(), FALSE));
         }, true},
        {"it is deleted", [&](THnwlCompress*) { ASSERT_TRUE(DeleteFileA(Arc.c_str())); }, true},
        {"it is listed, read by id and extracted from", [&](THnwlCompress* K) {
             K->SetCompressedFile(Arc);
             K->List();
             // f1 was added with id 20 in the second call, so it is entry 1.
             EXPECT_EQ(K->GetIndexFromID(20), 1);
             K->SetExtractDirectory(Path("out"));
             TObjectPtr<TStringList> L(New<TStringList>());
             L->Add(F[0]);
             K->SetFilesToProcess(L.get());
             K->Extract();
             EXPECT_EQ(ReadBytes(Path("out\\f0.dat")), ReadBytes(F[0]));
         }},
        {"another archive is written and read", [&](THnwlCompress* K) {
             AddWith(K, {}, lzcOnlyAdd, 0);   // nothing added: the archive as it stands
             K->SetCompressedFile(Path("elsewhere.1"));
             TObjectPtr<TStringList> L(New<TStringList>());
             L->Add(F[3]);
             K->SetFilesToProcess(L.get());
             K->Compress(lzcOverwrite, 32);
             EXPECT_EQ(K->GetIndexFromID(32), 0);
             K->SetCompressedFile(Arc);
         }},
        {"it is split onto volumes", [&](THnwlCompress* K) {
             K->SetCompressedFile(Arc);
             CreateDirectoryA(Path("vol").c_str(), nullptr);
             K->SplitToDisks(Path("vol\\"), "files.1");
             EXPECT_TRUE(Exists(Path("vol\\files.1")));
         }},
        {"another archive is written at another level, with an abort", [&](THnwlCompress* K) {
             K->SetCompressionLevel(colFastest);
             K->SetCompressedFile(Path("aborted.1"));
             // other.dat has 90000 bytes that do not compress, more than one output buffer, so the
             // flag is set in the middle of its data. The compressor is left with an unfinished
             // stream, which must not leak into the next one.
             K->OnStatus = [](THnwlCompress* S, const TlzhFileStats&) { S->SetAbort(true); };
             TObjectPtr<TStringList> L(New<TStringList>());
             L->Add(Path("other.dat"));
             K->SetFilesToProcess(L.get());
             K->Compress(lzcOverwrite, 33);
             K->OnStatus = nullptr;
             // colMax is what a new component starts with. The reference run adds f2 with a new
             // component, so the level has to be back here for the bytes to agree.
             K->SetCompressionLevel(colMax);
             K->SetCompressedFile(Path("aborted.1"));
             L->Add(F[1]);
             K->SetFilesToProcess(L.get());
             K->Compress(lzcOverwrite, 34);
         }},
    };
    struct TRun {
        Bytes Archive;
        std::vector<std::string> Trace;
    };
    // Adds f0 and f1 one per call, lets Between act, then adds f2: with one
    // component for everything (also holding the archive, as a build stage
    // does), or with a fresh component at every step.
    auto Run = [&](bool OneComponent, const Case& Step, bool Hold = false) {
        const TBetween& Between = Step.Between;
        // Removes what the run before left behind. A file that is not there makes the call fail,
        // which does not matter here.
        for (const char* N : {"files.1", "elsewhere.1", "aborted.1"}) DeleteFileA(Path(N).c_str());
        RemoveTree(Path("out"));
        RemoveTree(Path("vol"));
        TObjectPtr<THnwlCompress> Kept(New<THnwlCompress>(nullptr));
        Kept->HoldArchive(Hold);
        // Gives an empty pointer when one component does everything, and the steps then fall back
        // to Kept. Otherwise each step has its own component, which is gone at the end of its
        // block and takes its remembered headers with it.
        auto Next = [&]() -> TObjectPtr<THnwlCompress> {
            return TObjectPtr<THnwlCompress>(OneComponent ? nullptr : New<THnwlCompress>(nullptr));
        };
        TRun R;
        {
            auto K = Next();
            AddWith(K ? K.get() : Kept.get(), {F[0]}, lzcOverwrite, 10);
        }
        {
            auto K = Next();
            AddWith(K ? K.get() : Kept.get(), {F[1]}, lzcOnlyAdd, 20);
        }
        {
            auto K = Next();
            if (Step.Replaces) Kept->CloseHeldArchive();
            Between(K ? K.get() : Kept.get());
        }
        // Not in a block of its own like the earlier steps: K points into it and is used until the
        // trace is complete.
        auto Last = Next();
        THnwlCompress* K = Last ? Last.get() : Kept.get();
        // Turns the statistics of an event into one line of text, so that a difference between
        // runs shows which event and which number it was.
        auto Note = [&](const char* What, const TlzhFileStats& S) {
            R.Trace.push_back(std::string(What) + " " + S.FileName + " " + std::to_string(S.FileBytesDone) + " " +
                              std::to_string(S.CompressedSize) + " " + std::to_string(S.TotalBytesDone) + " " +
                              std::to_string(S.TotalPercent) + " " + std::to_string(S.TotalSize) + " " +
                              std::to_string(S.TotalCompressed) + " " + std::to_string(S.Done));
        };
        K->OnStatus = [&](THnwlCompress*, const TlzhFileStats& S) { Note("status", S); };
        K->OnAfterAdding = [&](THnwlCompress*, const TlzhFileStats& S) { Note("after", S); };
        AddWith(K, {F[2]}, lzcOnlyAdd, 40);
        K->OnStatus = nullptr;
        K->OnAfterAdding = nullptr;
        // The archive is let go before it is read and compared. In the runs that hold nothing
        // there is nothing to close.
        Kept->CloseHeldArchive();
        R.Archive = ReadBytes(Arc);
        // The list in memory after adding, then as the lookups read it.
        for (int Round = 0; Round < 2; ++Round) {
            int N = K->GetFileCount();
            R.Trace.push_back("count " + std::to_string(N));
            for (int I = 0; I < N; ++I) {
                TlzhFileStats S;
                K->GetFileStats(I, S);
                // The raw header goes into the trace with its full length, zero bytes included, so
                // filler bytes and cut names are compared too.
                R.Trace.push_back(std::string(reinterpret_cast<const char*>(&S.Header), sizeof S.Header));
            }
            // Not every case has all of these ids. One that is missing adds -1 to the trace, which
            // must then be the same in all three runs.
            for (int ID : {10, 20, 30, 31, 32, 40}) R.Trace.push_back("id " + std::to_string(K->GetIndexFromID(ID)));
        }
        return R;
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TRun Fresh = Run(false, K);
        TRun Kept = Run(true, K);
        TRun Held = Run(true, K, true);
        EXPECT_EQ(Kept.Archive, Fresh.Archive);
        EXPECT_EQ(Kept.Trace, Fresh.Trace);
        EXPECT_EQ(Held.Archive, Fresh.Archive);
        EXPECT_EQ(Held.Trace, Fresh.Trace);
        EXPECT_GT(Fresh.Trace.size(), 5u);
    }
}

// A source that another program rewrites while it is added: the header was
// made from the file as it was, so data of another length would fail every
// install of the archive. The addition fails instead; the same length
// rewritten is the file as it is read.
TEST_F(CompressTest, ASourceThatChangesWhileItIsAddedFailsTheAddition) {
    std::string Src = Path("growing.log");
    C->SetCompressedFile(Path("files.1"));
    struct Case { const char* Name; size_t NewSize; bool Fails; } Cases[] = {
        {"shrunk", 1000, true},
        {"emptied", 0, true},
        {"grown", 300000, true},
        {"same length, other bytes", 200000, false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        WriteBytes(Src, Sample(200000, 3, 0));
        const Bytes Now = Sample(K.NewSize, 4, 0);
        C->OnBeforeAdding = [&](THnwlCompress*, const TlzhFileStats& S) {
            EXPECT_EQ(S.FileSize, 200000);
            // as another program writes it, beside the archive's open handle
            HANDLE H = CreateFileA(Src.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(H, INVALID_HANDLE_VALUE) << GetLastError();
            DWORD N = 0;
            if (!Now.empty()) WriteFile(H, Now.data(), static_cast<DWORD>(Now.size()), &N, nullptr);
            EXPECT_TRUE(SetEndOfFile(H));
            CloseHandle(H);
            EXPECT_EQ(N, Now.size());
        };
        const std::string Message = MessageOf([&] { Add({Src}, lzcOverwrite, 1); });
        if (K.Fails) {
            EXPECT_EQ(Message, "The file " + Src + " changed or could not be read while it was being compressed");
            EXPECT_TRUE(C->GetAbort());
        } else {
            // The call before this one failed and left Abort set. That this one still runs to its
            // end shows that the flag does not block a new call.
            EXPECT_EQ(Message, "");
            Bytes A = ReadBytes(Path("files.1"));
            ASSERT_GT(A.size(), 5u + 176u);
            EXPECT_EQ(Inflate(Bytes(A.begin() + 5 + 176, A.end())), Now);
        }
    }
    // The handler refers to variables of the loop, which are gone now, while the component lives
    // on until TearDown.
    C->OnBeforeAdding = nullptr;
}

// Adding closes every source it opened, however the call ends: another
// program may delete it at once.
TEST_F(CompressTest, SourcesAreClosedHoweverAddingEnds) {
    std::string Src = Path("src.bin");
    C->SetCompressedFile(Path("files.1"));
    using THandler = std::function<void(THnwlCompress*)>;
    // Each row names what the three handlers do, in the order they are called, and the message
    // expected to reach the caller. An empty message means that no exception comes out, which
    // holds for both kinds of abort.
    struct Case { const char* Name; THandler Before, Status, After; std::string Error; } Cases[] = {
        {"added", nullptr, nullptr, nullptr, ""},
        {"aborted", nullptr, [](THnwlCompress* S) { S->SetAbort(true); }, nullptr, ""},
        {"silently aborted", [](THnwlCompress*) { Abort(); }, nullptr, nullptr, ""},
        {"handler failed before the data", [](THnwlCompress*) { throw Exception("before"); }, nullptr, nullptr, "before"},
        {"handler failed after it", nullptr, nullptr, [](THnwlCompress*) { throw Exception("after"); }, "after"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        // Every round ends by deleting the source, so it is written anew. At 200000 bytes that do
        // not compress it fills several buffers, which lets the abort fall while the source is
        // still being read.
        WriteBytes(Src, Sample(200000, 7, 0));
        // Most rows leave a handler empty, and calling an empty std::function throws, so each is
        // tested first.
        C->OnBeforeAdding = [&](THnwlCompress* S, const TlzhFileStats&) { if (K.Before) K.Before(S); };
        C->OnStatus = [&](THnwlCompress* S, const TlzhFileStats&) { if (K.Status) K.Status(S); };
        C->OnAfterAdding = [&](THnwlCompress* S, const TlzhFileStats&) { if (K.After) K.After(S); };
        EXPECT_EQ(MessageOf([&] { Add({Src}, lzcOverwrite, 1); }), K.Error);
        // Windows refuses to delete a file that is open without delete sharing. The component is
        // still alive here, so the source must have been closed by the call itself and not by the
        // component's end.
        EXPECT_TRUE(DeleteFileA(Src.c_str())) << GetLastError();
    }
}
