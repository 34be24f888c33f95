// Shared pieces of the tests of the file install, registrations and build:
// a working folder of the test program's own, an install that records what
// it is asked to remember, a directory that records the codes reaching it,
// and archives written by the archive component.
#pragma once
#include <windows.h>

#include <fstream>
#include <sstream>

#include "model_support.h"
#include "routines_Registry.h"
#include "routines_Strings.h"
#include "../tree_support.h"

namespace fileops {

inline const char* const UninstallBase = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

inline String Fixture(const char* Name) {
    return String(MODEL_FIXTURE_DIR) + "\\" + Name;
}

inline void WriteText(const String& Path, const std::string& Text) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Text;
}

inline std::string ReadText(const String& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

// Deletes a folder and everything in it (read-only files too).
using testtree::RemoveTree;

// A DOS date-time of the fixtures: 14 March 2003, 10:20:30.
inline int32_t FixtureAge(int Day = 14) {
    return static_cast<int32_t>(((2003 - 1980) << 25) | (3 << 21) | (Day << 16) | (10 << 11) | (20 << 5) | 15);
}

// The install component's stand-in, recording restarts and unfinished business.
class TRecInstall : public TTestInstall {
    KIT_CLASS(TRecInstall, TTestInstall)
public:
    using TTestInstall::TTestInstall;
    void AddUnfinished(const String& Name, int Kind) override { Unfinished.push_back(Name + "|" + std::to_string(Kind)); }
    void SetReboot(bool Value) override { Reboot = Value; }
    void WriteUninstallInfo(const String& Key) override {}
    // Records the current folder, the program and its arguments.
    void LaunchProgram(const String& FileName, const String& Parameters) override {
        Launched.push_back(GetCurrentDir() + "|" + FileName + "|" + Parameters);
    }
    std::vector<std::string> Unfinished;
    std::vector<std::string> Launched;
    bool Reboot = false;
};

// A directory that logs every upward code as "up <code>".
class TLogDir : public TInstallDirectory {
    KIT_CLASS(TLogDir, TInstallDirectory)
public:
    using TInstallDirectory::TInstallDirectory;
    void DoInformationEventControl(TObject* Sender, int Code, TObject* PO) override {
        Log().push_back("up " + std::to_string(Code));
        inherited::DoInformationEventControl(Sender, Code, PO);
    }
};

// Writes one archive entry for Source with the id.
inline void AddToArchive(const String& Archive, const String& Source, int ID, TlzhCommand Command = lzcOverwrite) {
    TObjectPtr<THnwlCompress> K(New<THnwlCompress>(nullptr));
    K->SetCompressedFile(Archive);
    K->GetFilesToProcess()->Add(Source);
    K->Compress(Command, ID);
}

// Base of the tests: a working folder, a project with the standard
// specifiers, the recording install and a logging directory below it.
class FileOpsTest : public ::testing::Test {
protected:
    virtual const char* WorkName() const = 0;
    void SetUp() override {
        Log().clear();
        UniqueIDTable.Clear();
        UniqueIDTable.Rebuilt = true;
        char Temp[MAX_PATH];
        GetTempPathA(MAX_PATH, Temp);
        Work = RemoveBackslash(Temp) + "\\" + WorkName();
        RemoveTree(Work);
        ForceDirectories(Work + "\\src");
        ForceDirectories(Work + "\\dest");
        Root = LoadProject("");
        Install = New<TRecInstall>(Root);
        Install->SetName("Install");
        Install->ProductName = String("Kit test ") + WorkName();
        Dir = New<TLogDir>(Root);
        Dir->SetName("Dir");
        Dir->SetContainer(Install);
        if (SharedCompressor) SharedCompressor->SetAbort(false);
    }
    void TearDown() override {
        if (Root) Root->Free();
        Root = nullptr;
        UniqueIDTable.Clear();
        RemoveTree(Work);
        if (SharedCompressor) SharedCompressor->SetAbort(false);
    }
    // A file object of Dir for the source file src\Name (written with
    // Text when given), installed into Dest from Archive.
    TInstallFile* NewFile(const char* ObjName, const String& Name, const String& Archive, const String& Dest = "") {
        TInstallFile* F = New<TInstallFile>(Root);
        F->SetName(ObjName);
        F->SetContainer(Dir);
        F->SetIncludeFromDir(Work + "\\src");
        F->SetFileName(Name);
        F->SetFileType(iftNormal);
        F->SetDestDirType(nullptr);
        F->SetDestDir(Dest.empty() ? Work + "\\dest" : Dest);
        F->SetArchiveFileType(nullptr);
        F->SetArchiveFile(Archive);
        F->SetUninstall(false);
        return F;
    }
    String Src(const String& Name) const { return Work + "\\src\\" + Name; }
    String Dst(const String& Name) const { return Work + "\\dest\\" + Name; }

    String Work;
    TTestRoot* Root = nullptr;
    TRecInstall* Install = nullptr;
    TLogDir* Dir = nullptr;
};

// Each test program includes this header once.
KIT_REGISTER_CLASS(TRecInstall) {}
KIT_REGISTER_CLASS(TLogDir) {}

}  // namespace fileops
