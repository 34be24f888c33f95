// The stored form of a benchmark's project, shared by the benchmarks that
// run the kit itself: the path specifiers, the install component, one group,
// a directory per source folder and a file object per file.
#pragma once
#include <map>
#include <string>
#include <vector>
#include "SysUtils.h"
#include "bench_support.h"
#include "cmp_TPathSpecifier.h"

namespace benchsupport {

// A text as a quoted string of the stored form.
inline String Quoted(const String& S) {
    String Q = "'";
    for (char C : S) {
        Q += C;
        if (C == '\'') Q += '\'';
    }
    return Q + "'";
}

// The folder and the name of a path below the source folder.
inline String FolderOf(const std::string& Relative) {
    size_t P = Relative.rfind('\\');
    return P == std::string::npos ? String() : String(Relative.substr(0, P));
}

inline String NameOf(const std::string& Relative) {
    size_t P = Relative.rfind('\\');
    return P == std::string::npos ? String(Relative) : String(Relative.substr(P + 1));
}

struct TProjectForm {
    String FormName;
    String Product;
    // What an install needs besides the build: each file's own name and no
    // attributes, and the during-copy dialog manager.
    bool ForInstall = false;
};

// The objects of the payload's files, in a group Group of the form: a
// directory per source folder ("Dir0", "Dir1", ...) and a file object per
// file ("File0", "File1", ...), the files' ids counting from FirstID.
inline String PayloadObjects(const String& Group, const String& Source, const std::vector<TSourceFile>& Files,
                             bool ForInstall, int FirstID) {
    String S;
    std::map<String, String> Dirs;  // source folder below the root -> object name
    for (const TSourceFile& F : Files) {
        const String Folder = FolderOf(F.Relative);
        if (Dirs.count(Folder)) continue;
        const String Name = "Dir" + std::to_string(Dirs.size());
        Dirs[Folder] = Name;
        S += "  object " + Name + ": TInstallDirectory\n    ArchiveFileType = psContainerArchiveFile\n"
             "    Container = " + Group + "\n    DestDirType = psContainerDestDir\n";
        if (!Folder.empty()) S += "    DestDir = " + Quoted("\\" + Folder) + "\n";
        S += "  end\n";
    }
    for (size_t I = 0; I < Files.size(); ++I) {
        const String Folder = FolderOf(Files[I].Relative);
        const String Include = Folder.empty() ? Source : Source + "\\" + Folder;
        S += "  object File" + std::to_string(I) + ": TInstallFile\n    ArchiveFileType = psContainerArchiveFile\n"
             "    Container = " + Dirs[Folder] + "\n    DestDirType = psContainerDestDir\n";
        if (ForInstall) S += "    InstallAttributes = []\n    DestName = " + Quoted(NameOf(Files[I].Relative)) + "\n";
        S += "    FileName = " + Quoted(NameOf(Files[I].Relative)) + "\n    IncludeFromDir = " + Quoted(Include) +
             "\n    UniqueID = " + std::to_string(static_cast<int>(I) + FirstID) + "\n  end\n";
    }
    return S;
}

inline String ProjectForm(const TProjectForm& P, const String& Source, const std::vector<TSourceFile>& Files) {
    String S = "object " + P.FormName + ": TForm\n";
    for (int I = 0; I < PathSpecifierClassList->GetCount(); ++I) {
        TCustomPathSpecifier* Spec = PathSpecifierClassList->Items(I)->Create(nullptr);
        S += "  object " + Spec->DefaultName + ": " + Spec->ClassName() + "\n  end\n";
        Spec->Free();
    }
    S += "  object Install1: TInstall\n    Information.ProductName = " + Quoted(P.Product) + "\n  end\n";
    S += "  object Group: TInstallGroup\n    ArchiveFileType = psContainerArchiveFile\n    Container = Install1\n"
         "    DestDirType = psContainerDestDir\n    Description = 'Benchmark files'\n  end\n";
    S += PayloadObjects("Group", Source, Files, P.ForInstall, 1);
    if (P.ForInstall)
        S += "  object CopyManager: TDialogManager\n    Container = Install1\n    ManagerType = dmDuringCopyFiles\n"
             "  end\n";
    return S + "end\n";
}

}  // namespace benchsupport
