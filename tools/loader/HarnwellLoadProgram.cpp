// The kit's loader program, the head of a self-extracting "setup.exe" (and
// the "setup.exe" of a set of disks). It takes the install program, the
// first entry of "setup.1", out into a temporary folder of its own and
// starts it there:
//   -s<folder>  the folder of the distributables (the loader's own folder)
//   -e<name>    the loader's own file name, when the loader is the head of a
//               self-extracting setup ("setup.1" then lies inside it)
//   -c          the install program is a temporary copy, to be removed at
//               the end of the install
//   -f          when the loader was started with *TODISK: the transfer of the
//               self-extracting setup onto floppies
// The self-extract record stands 96 bytes before the end of the loader's
// file; without a "SELFEXTRACTING" record "setup.1" is read from beside it.
#include <windows.h>
#include <cstring>
#include "Classes.h"
#include "Forms.h"
#include "SysUtils.h"
#include "cmp_THnwlCompress.h"

namespace {

#pragma pack(push, 1)
struct TLoaderRecord {
    char Signature[16];
    int32_t SetupStart, SetupEnd, FilesStart, FilesEnd;
    uint8_t Reserved[24];
};
#pragma pack(pop)

bool ReadRecord(const String& File, TLoaderRecord& Info) {
    std::memset(&Info, 0, sizeof Info);
    HANDLE H = CreateFileA(File.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (H == INVALID_HANDLE_VALUE) return false;
    DWORD High = 0;
    const DWORD Size = GetFileSize(H, &High);
    DWORD Read = 0;
    const bool Ok = Size >= 96 && SetFilePointer(H, LONG(Size - 96), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                    ReadFile(H, &Info, sizeof Info, &Read, nullptr) && Read == sizeof Info;
    CloseHandle(H);
    return Ok;
}

String NewTempFolder() {
    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    for (DWORD N = GetTickCount();; ++N) {
        const String Dir = String(Temp) + Format("hsetup%x", {int32_t(N & 0xFFFFFFF)});
        if (CreateDirectoryA(Dir.c_str(), nullptr)) return Dir;
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw Exception("Cannot create a temporary folder in " + String(Temp));
    }
}

int Run() {
    char Path[MAX_PATH];
    const DWORD N = GetModuleFileNameA(nullptr, Path, MAX_PATH);
    const String Self(Path, N);
    String Dir = ExtractFilePath(Self);
    if (Dir.size() > 1 && Dir.back() == '\\') Dir.pop_back();
    const String Name = ExtractFileName(Self);

    TLoaderRecord Info;
    const bool SelfExtracting = ReadRecord(Self, Info) && std::memcmp(Info.Signature, "\x0eSELFEXTRACTING", 15) == 0;

    TObjectPtr<THnwlCompress> Archive(New<THnwlCompress>(nullptr));
    if (SelfExtracting) {
        Archive->SetCompressedFile(Self);
        Archive->SetOffset(Info.SetupStart);
    } else {
        Archive->SetCompressedFile(Dir + "\\setup.1");
    }
    if (Archive->GetFileCount() < 1) throw Exception("The setup archive holds no install program");
    TlzhFileStats Stats;
    Archive->GetFileStats(0, Stats);
    const String Entry = Stats.FileName;
    const String Temp = NewTempFolder();
    Archive->SetExtractDirectory(Temp);
    Archive->GetFilesToProcess()->Clear();
    Archive->GetFilesToProcess()->Add(Entry);
    Archive->Extract();
    const String Program = Temp + "\\" + ExtractFileName(Entry);
    if (!FileExists(Program)) throw Exception("Cannot take the install program out of the setup archive");

    String Command = "\"" + Program + "\" \"-s" + Dir + "\"";
    if (SelfExtracting) Command += " \"-e" + Name + "\"";
    Command += " -c";
    for (int I = 1; I < __argc; ++I)
        if (SameText(__argv[I], "*TODISK")) Command += " -f";

    STARTUPINFOA Si = {};
    Si.cb = sizeof Si;
    PROCESS_INFORMATION Pi;
    std::string Line = Command;
    if (!CreateProcessA(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, Temp.c_str(), &Si, &Pi))
        throw Exception("Cannot start the install program " + Program);
    CloseHandle(Pi.hThread);
    CloseHandle(Pi.hProcess);
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        return Run();
    } catch (Exception& E) {
        MessageBoxA(nullptr, E.Message.c_str(), "Setup", MB_OK | MB_ICONERROR);
    } catch (...) {
        MessageBoxA(nullptr, "The setup could not start", "Setup", MB_OK | MB_ICONERROR);
    }
    return 1;
}
