// The kit's loader program, the head of a self-extracting "setup.exe" (and
// the "setup.exe" of a set of disks). It takes every entry of "setup.1" -
// the install program first, then the presetup files such as the licence
// text - into a temporary folder of its own and starts the install program
// there:
//   -s<folder>  the folder of the distributables (the loader's own folder)
//   -e<name>    the loader's own file name, when the loader is the head of a
//               self-extracting setup ("setup.1" then lies inside it)
//   -c          the install program is a temporary copy, to be removed at
//               the end of the install
//   -f          when the loader was started with *TODISK: the transfer of the
//               self-extracting setup onto floppies
// A self-extracting setup is checked against its checksum before anything
// is taken out of it; without a self-extract record "setup.1" is read from
// beside the loader.
//
// The program is kept small: bare Win32 here, the reading of the file and
// the archive in SetupReader, and zlib.
#include <windows.h>
#include <cstring>
#include "uSetupReader.h"

namespace {

using SetupReader::TError;

const char* const Caption = "Setup";

// Exit codes of the loader.
enum : int { ExitStarted = 0, ExitDamaged = 2, ExitTempFolder = 3, ExitExtract = 4, ExitStart = 5, ExitOther = 1 };

// A text of bounded length built by appending; what does not fit is left
// out (paths are at most MAX_PATH long, so every text here fits).
class TText {
public:
    TText() { Buf[0] = 0; }
    TText(const char* S) : TText() { Add(S); }
    TText& Add(const char* S) {
        while (*S && Len + 1 < sizeof Buf) Buf[Len++] = *S++;
        Buf[Len] = 0;
        return *this;
    }
    TText& Add(const TText& T) { return Add(T.Buf); }
    TText& AddChar(char C) {
        if (Len + 1 < sizeof Buf) Buf[Len++] = C;
        Buf[Len] = 0;
        return *this;
    }
    TText& AddNumber(unsigned long N) {
        char D[16];
        wsprintfA(D, "%lu", N);
        return Add(D);
    }
    template <class T>
    TText& operator+(const T& S) { return Add(S); }
    const char* c_str() const { return Buf; }
    char* Data() { return Buf; }
    size_t Size() const { return Len; }
    bool Empty() const { return Len == 0; }
    char Last() const { return Len ? Buf[Len - 1] : 0; }
    void Cut(size_t N) {
        if (N < Len) Len = N;
        Buf[Len] = 0;
    }

private:
    char Buf[2048];
    size_t Len = 0;
};

TText SystemReason(DWORD Code) {
    char Text[512];
    DWORD N = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code, 0, Text,
                             sizeof Text, nullptr);
    while (N > 0 && (Text[N - 1] == '\r' || Text[N - 1] == '\n' || Text[N - 1] == ' ' || Text[N - 1] == '.')) --N;
    Text[N] = 0;
    TText Reason(Text);
    if (Reason.Empty()) Reason.Add("system error ").AddNumber(Code);
    return Reason;
}

int Fail(int Code, const TText& Message) {
    MessageBoxA(nullptr, Message.c_str(), Caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return Code;
}

// A file read through its handle.
class TFileSource final : public SetupReader::TSource {
public:
    explicit TFileSource(const char* Path)
        : H(CreateFileA(Path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr)),
          Error(Open() ? 0 : GetLastError()) {}
    ~TFileSource() {
        if (Open()) CloseHandle(H);
    }
    bool Open() const { return H != INVALID_HANDLE_VALUE; }
    DWORD OpenError() const { return Error; }
    int64_t Size() override {
        DWORD High = 0;
        SetLastError(NO_ERROR);
        const DWORD Low = GetFileSize(H, &High);
        if (Low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return -1;
        return int64_t(High) << 32 | Low;
    }
    int32_t ReadAt(int64_t Pos, void* Buffer, int32_t Count) override {
        LONG High = LONG(Pos >> 32);
        SetLastError(NO_ERROR);
        if (SetFilePointer(H, LONG(Pos & 0xFFFFFFFF), &High, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
            GetLastError() != NO_ERROR)
            return -1;
        DWORD Read = 0;
        if (!ReadFile(H, Buffer, DWORD(Count), &Read, nullptr)) return -1;
        return int32_t(Read);
    }

private:
    HANDLE H;
    DWORD Error;   // why the file could not be opened
};

class TFileSink final : public SetupReader::TSink {
public:
    explicit TFileSink(HANDLE File) : H(File) {}
    bool Write(const void* Data, int32_t Count) override {
        DWORD Done = 0;
        if (!WriteFile(H, Data, DWORD(Count), &Done, nullptr)) {
            Error = GetLastError();
            return false;
        }
        if (Done != DWORD(Count)) {
            Error = ERROR_DISK_FULL;
            return false;
        }
        return true;
    }
    DWORD Error = 0;

private:
    HANDLE H;
};

// The temporary folder. Remove takes it away again, with what was written
// into it, when the install program is not started.
struct TTempFolder {
    TText Path;
    void Remove() {
        WIN32_FIND_DATAA F;
        const TText Pattern = TText(Path).Add("\\*");
        HANDLE H = FindFirstFileA(Pattern.c_str(), &F);
        if (H != INVALID_HANDLE_VALUE) {
            do {
                if (!(F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA(TText(Path).Add("\\").Add(F.cFileName).c_str());
            } while (FindNextFileA(H, &F));
            FindClose(H);
        }
        RemoveDirectoryA(Path.c_str());
    }
};

int MakeTempFolder(TTempFolder& Temp) {
    char Base[MAX_PATH + 1];
    const DWORD N = GetTempPathA(sizeof Base, Base);
    if (N == 0 || N > MAX_PATH)
        return Fail(ExitTempFolder,
                    TText("Cannot find the folder for temporary files:\n").Add(SystemReason(GetLastError())));
    TText Dir(Base);
    if (Dir.Last() != '\\') Dir.AddChar('\\');
    DWORD Tick = GetTickCount();
    for (int Attempt = 0; Attempt < 1000; ++Attempt, ++Tick) {
        char Name[32];
        wsprintfA(Name, "hsetup%x", unsigned(Tick & 0xFFFFFFF));
        const TText Folder = TText(Dir).Add(Name);
        if (CreateDirectoryA(Folder.c_str(), nullptr)) {
            Temp.Path = Folder;
            return ExitStarted;
        }
        const DWORD Code = GetLastError();
        if (Code != ERROR_ALREADY_EXISTS)
            return Fail(ExitTempFolder, TText("Cannot create the temporary folder ")
                                            .Add(Folder)
                                            .Add(":\n")
                                            .Add(SystemReason(Code)));
    }
    return Fail(ExitTempFolder,
                TText("Cannot create a temporary folder in ").Add(Dir).Add(":\nevery name tried is taken"));
}

// Writes each entry into the temporary folder.
class TExtractor final : public SetupReader::TEntryVisitor {
public:
    TExtractor(SetupReader::TSource& Archive, int64_t Start, const TText& ArchiveName, const TText& Folder)
        : Archive(Archive), Start(Start), ArchiveName(ArchiveName), Folder(Folder) {}
    bool Visit(const SetupReader::TEntry& E) override {
        const TText Target = TText(Folder).Add("\\").Add(E.FileName);
        HANDLE H =
            CreateFileA(Target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (H == INVALID_HANDLE_VALUE) {
            Code = Fail(ExitExtract,
                        TText("Cannot create the file ").Add(Target).Add(":\n").Add(SystemReason(GetLastError())));
            return false;
        }
        TFileSink Sink(H);
        const TError R = SetupReader::InflateEntry(Archive, Start, E, Sink);
        FILETIME Local, Utc;
        uint16_t Date, Time;
        if (R == TError::None && SetupReader::DosDateTime(E.Header.FileDate, Date, Time) &&
            DosDateTimeToFileTime(Date, Time, &Local) && LocalFileTimeToFileTime(&Local, &Utc))
            SetFileTime(H, nullptr, nullptr, &Utc);
        CloseHandle(H);
        if (R == TError::Write)
            Code = Fail(ExitExtract, TText("Cannot write the file ").Add(Target).Add(":\n").Add(SystemReason(Sink.Error)));
        else if (R != TError::None)
            Code = Fail(ExitExtract, TText("Cannot take the file ")
                                         .Add(E.Name)
                                         .Add(" out of the setup archive ")
                                         .Add(ArchiveName)
                                         .Add(":\n")
                                         .Add(SetupReader::ErrorText(R)));
        if (!First[0]) lstrcpynA(First, E.FileName, sizeof First);
        return Code == ExitStarted;
    }
    int Code = ExitStarted;
    char First[ArchiveLayout::MaxFileNameLength + 1] = {};   // the install program

private:
    SetupReader::TSource& Archive;
    int64_t Start;
    const TText& ArchiveName;
    const TText& Folder;
};

int Run() {
    char Path[MAX_PATH + 1];
    const DWORD PathLength = GetModuleFileNameA(nullptr, Path, sizeof Path);
    if (PathLength == 0 || PathLength > MAX_PATH)
        return Fail(ExitOther, TText("Cannot tell the name of the setup program:\n").Add(SystemReason(GetLastError())));
    Path[PathLength] = 0;
    const TText Self(Path);
    size_t Cut = PathLength;
    while (Cut > 0 && Path[Cut - 1] != '\\' && Path[Cut - 1] != '/' && Path[Cut - 1] != ':') --Cut;
    const TText Name(Path + Cut);
    TText Dir(Self);
    Dir.Cut(Cut);
    if (Dir.Size() > 1 && Dir.Last() == '\\') Dir.Cut(Dir.Size() - 1);

    TFileSource Own(Self.c_str());
    if (!Own.Open())
        return Fail(ExitOther,
                    TText("Cannot open the setup file ").Add(Self).Add(":\n").Add(SystemReason(Own.OpenError())));
    TSelfExtractInfo Info;
    const SetupReader::TSetupKind Kind = SetupReader::InspectSetupFile(Own, Info);
    if (Kind == SetupReader::TSetupKind::Damaged)
        return Fail(ExitDamaged, TText("The setup file ")
                                     .Add(Self)
                                     .Add(" is damaged: it is not the file that was built.\n\n"
                                          "Please fetch the setup file again and start the new copy."));
    const bool SelfExtracting = Kind == SetupReader::TSetupKind::SelfExtracting;

    // The archive: inside the loader's own file, or "setup.1" beside it.
    const TText ArchiveName = SelfExtracting ? Self : TText(Dir).Add("\\setup.1");
    TFileSource Beside(SelfExtracting ? "" : ArchiveName.c_str());
    SetupReader::TSource& Archive = SelfExtracting ? static_cast<SetupReader::TSource&>(Own) : Beside;
    if (!SelfExtracting && !Beside.Open())
        return Fail(ExitExtract, TText("Cannot open the setup archive ")
                                     .Add(ArchiveName)
                                     .Add(":\n")
                                     .Add(SystemReason(Beside.OpenError())));
    const int64_t Start = SelfExtracting ? Info.SetupStart : 0;
    const int64_t End = SelfExtracting ? int64_t(Info.SetupEnd) + 1 : Archive.Size();

    // Every entry is checked before anything is written.
    SetupReader::TEntry Entry;
    int32_t Count = 0;
    TError R = SetupReader::ReadEntries(Archive, Start, End, nullptr, Entry, Count);
    if (R != TError::None) {
        TText Message = TText("Cannot read the setup archive ").Add(ArchiveName).Add(":\n");
        if (Entry.Name[0]) Message.Add("the entry ").Add(Entry.Name).Add(": ");
        return Fail(ExitExtract, Message.Add(SetupReader::ErrorText(R)));
    }
    if (Count == 0)
        return Fail(ExitExtract, TText("The setup archive ").Add(ArchiveName).Add(" holds no install program"));

    TTempFolder Temp;
    if (int Code = MakeTempFolder(Temp)) return Code;
    TExtractor Extractor(Archive, Start, ArchiveName, Temp.Path);
    R = SetupReader::ReadEntries(Archive, Start, End, &Extractor, Entry, Count);
    if (R != TError::None) {
        Temp.Remove();
        return Extractor.Code != ExitStarted ? Extractor.Code
                                             : Fail(ExitExtract, TText("Cannot read the setup archive ")
                                                                     .Add(ArchiveName)
                                                                     .Add(":\n")
                                                                     .Add(SetupReader::ErrorText(R)));
    }

    const TText Program = TText(Temp.Path).Add("\\").Add(Extractor.First);
    TText Command = TText("\"").Add(Program).Add("\" \"-s").Add(Dir).Add("\"");
    if (SelfExtracting) Command.Add(" \"-e").Add(Name).Add("\"");
    Command.Add(" -c");
    for (int I = 1; I < __argc; ++I)
        if (lstrcmpiA(__argv[I], "*TODISK") == 0) Command.Add(" -f");

    STARTUPINFOA Si;
    std::memset(&Si, 0, sizeof Si);
    Si.cb = sizeof Si;
    PROCESS_INFORMATION Pi;
    if (!CreateProcessA(nullptr, Command.Data(), nullptr, nullptr, FALSE, 0, nullptr, Temp.Path.c_str(), &Si, &Pi)) {
        const DWORD Code = GetLastError();
        Temp.Remove();
        return Fail(ExitStart,
                    TText("Cannot start the install program ").Add(Program).Add(":\n").Add(SystemReason(Code)));
    }
    CloseHandle(Pi.hThread);
    CloseHandle(Pi.hProcess);
    return ExitStarted;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return Run(); }
