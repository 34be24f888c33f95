// A stored project shaped like the product's own loads into the right tree
// with the right destinations and archives.
#include <gtest/gtest.h>
#include <windows.h>
#include "Forms.h"
#include "StoredForm.h"
#include "cmp_TInstall.h"
#include "routines_ExpandPaths.h"

namespace {

// Writes one object block for each registered specifier class, so that the install objects in the
// project text can refer to a specifier by its default name, as DestDirType = psProgramFiles does.
// The blocks follow the class list, so a newly registered class turns up here without an edit.
String Specifiers() {
    String S;
    for (int I = 0; I < PathSpecifierClassList->GetCount(); ++I) {
        // The instance has no owner and lives just long enough to give its default name and class
        // name. It is freed in the same pass, before the project is read.
        TCustomPathSpecifier* P = PathSpecifierClassList->Items(I)->Create(nullptr);
        S += "  object " + P->DefaultName + ": " + P->ClassName() + "\n  end\n";
        P->Free();
    }
    return S;
}

// File becomes both FileName and DestName, and the container is fixed to the object named
// Directory, so the block needs such an object in the project. Extra is pasted in before the
// UniqueID line as it stands: it must consist of whole lines, each indented and ended with a
// newline.
String FileObject(const char* Name, const char* File, const char* Dir, int ID, const char* Extra = "") {
    // The first literal is wrapped in String because two character pointers cannot be joined with
    // a plus sign; from there on each part is appended to a String.
    return String("  object ") + Name + ": TInstallFile\n    Container = Directory\n    DestDirType = psContainerDestDir\n"
           "    ArchiveFileType = psContainerArchiveFile\n    InstallTypes = [itFull, itDefault, itCompact]\n"
           "    OS = [oswin95, oswinNT, oswin2K, oswin98, oswinME, oswinXP]\n    FileName = '" + File +
           "'\n    DestName = '" + File + "'\n    IncludeFromDir = '" + Dir + "'\n" + Extra +
           "    UniqueID = " + std::to_string(ID) + "\n  end\n";
}

// The group keeps its archive on its container's (as a group placed in the
// designer stores it), so that the files below it reach the main archive.
String Project() {
    const char* Bin = "Z:\\ADMIN\\quillon\\bin";
    const char* Data = "Z:\\ADMIN\\quillon\\install\\data";
    // The text holds references in both directions. The specifiers come before Install1, which
    // names one as its DestDirType, while DisplayIcon and ReadMe name file objects that follow
    // much later. The directory idMiscellaneous stands before Group, the reverse of the helper
    // order that the test expects, so the two orders can be told apart.
    return "object mainForm: TForm\n" + Specifiers() +
           "  object Install1: TInstall\n"
           "    DestDir = '\\Tovak\\Quillon 5\\'\n    DestDirType = psProgramFiles\n"
           "    HideMainForm = False\n    Reboot = False\n    UseLoadingProgram = True\n"
           "    BuildInfo.BuildDirectory = 'z:\\admin\\quillon\\build'\n    BuildInfo.OCXName = 'hwsetup'\n"
           "    BuildInfo.SignCode = False\n"
           "    Information.CompanyName = 'Tovak Software'\n"
           "    Information.ProductName = 'Tovak Quillon for NetWare 5.0'\n    Information.Version = '5.00'\n"
           "    win2KExtendedInformation.Contact = 'Tovak Software'\n"
           "    win2KExtendedInformation.DisplayIcon = InstallFile3\n"
           "    win2KExtendedInformation.ProductID = 'Tovak Quillon  5'\n"
           "    win2KExtendedInformation.ReadMe = InstallFile5\n"
           "    PresetupFiles.Strings = (\n      'Z:\\ADMIN\\quillon\\install\\data\\LICENSE.rtf')\n"
           "  end\n"
           "  object idMiscellaneous: TInstallDirectory\n    Tag = 1\n    Container = Install1\n"
           "    Description = 'Uninstall'\n    DestDir = '\\Uninstall'\n    DestDirType = psContainerDestDir\n"
           "    ArchiveFileType = psContainerArchiveFile\n    InstallTypes = [itFull, itDefault, itCompact]\n"
           "    OS = [oswin95, oswinNT, oswin2K, oswin98, oswinME, oswinXP]\n  end\n"
           "  object psFileContainer: TpsFileContainer\n    FileContainer = idMiscellaneous\n  end\n"
           "  object ifUninstallEXE: TInstallFile\n    Container = idMiscellaneous\n"
           "    DestDirType = psContainerDestDir\n    ArchiveFileType = psContainerArchiveFile\n"
           "    FileName = 'uninstall.exe'\n    DestName = 'uninstall.exe'\n    IncludeFromDir = '" +
           Data + "'\n    Net = False\n    UniqueID = 0\n  end\n"
           "  object Group: TInstallGroup\n    Tag = 1\n    Container = Install1\n    Description = 'Program files'\n"
           "    DestDirType = psContainerDestDir\n    ArchiveFileType = psContainerArchiveFile\n    InstallTypes = [itFull, itDefault, itCompact]\n"
           "    OS = [oswin95, oswinNT, oswin2K, oswin98, oswinME, oswinXP]\n  end\n"
           "  object psFileContainer1: TpsFileContainer\n    FileContainer = Group\n  end\n"
           "  object Directory: TInstallDirectory\n    Tag = 1\n    Container = Group\n    Description = 'bin'\n"
           "    DestDirType = psContainerDestDir\n    ArchiveFileType = psContainerArchiveFile\n"
           "    InstallTypes = [itFull, itDefault, itCompact]\n"
           "    OS = [oswin95, oswinNT, oswin2K, oswin98, oswinME, oswinXP]\n  end\n"
           "  object psFileContainer2: TpsFileContainer\n    FileContainer = Directory\n  end\n" +
           FileObject("InstallFile2", "VQUILLON.NLM", Bin, 1) + FileObject("InstallFile3", "vquillon.exe", Bin, 2) +
           FileObject("InstallFile4", "Vquillon.312", Bin, 3) + FileObject("InstallFile5", "Readme.wri", Data, 4) +
           FileObject("InstallFile6", "VQUILLON.HLP", Bin, 5, "    RegisterAsHelp = True\n") +
           FileObject("InstallFile7", "vquillon.GID", Bin, 6) +
           FileObject("InstallFile8", "vquillon.cnt", Bin, 7, "    RegisterAsHelp = True\n") +
           FileObject("IFShFolder_Exe", "ShFolder.Exe", Data, 8,
                      "    Include = False\n    RunAfterInstall = True\n    RunParameters = '/Q:A'\n") +
           "end\n";
}

TEST(Project, LoadsIntoTheTreeWithItsDestinations) {
    // The line must be in place before the project is read, because the install looks at its
    // switches while it loads. The folder after -s shows up again in the archive path expected
    // below: C:\Dist gives C:\Dist\files.1.
    InstallCommandLineSource = [] { return String("setup.exe -sC:\\Dist -d"); };
    TForm* Form = New<TForm>(Application);
    Form->SetName("mainForm");
    ReadRootComponent(Form, Project());
    // The result is a plain component pointer. The casts below turn a missing name and an object
    // of the wrong class alike into a null pointer, so one check covers both.
    auto Find = [&](const char* Name) { return Form->FindComponent(Name); };
    auto* Install = dynamic_cast<TInstall*>(Find("Install1"));
    ASSERT_NE(Install, nullptr);
    EXPECT_EQ(CurrentInstall, Install);
    // The three are psFileContainer, psFileContainer1 and psFileContainer2, which makes 17. The 14
    // has to change when a specifier class is registered or dropped, since Specifiers() writes a
    // block for each.
    EXPECT_EQ(PathSpecifierList->GetCount(), 14 + 3);   // the standard ones and one per container

    // the tree, helpers in registered-type order (the group before the directory)
    auto* Group = dynamic_cast<TInstallGroup*>(Find("Group"));
    auto* Misc = dynamic_cast<TInstallDirectory*>(Find("idMiscellaneous"));
    auto* Dir = dynamic_cast<TInstallDirectory*>(Find("Directory"));
    ASSERT_TRUE(Group && Misc && Dir);
    // Directory is not counted, as its container is Group and not the install. The count is
    // asserted first because the next two checks index up to 1.
    ASSERT_EQ(Install->HelperCount(), 2);
    EXPECT_EQ(Install->Helpers(0), Group);
    EXPECT_EQ(Install->Helpers(1), Misc);
    EXPECT_EQ(Group->GetContainer(), Install);
    EXPECT_EQ(Dir->GetContainer(), Group);
    EXPECT_EQ(Misc->FileCount(), 1);
    // Seven files named InstallFile2 to InstallFile8, and IFShFolder_Exe.
    EXPECT_EQ(Dir->FileCount(), 8);

    // destinations under the program-files folder, without trailing backslashes
    const String Base = GetProgramFilesDir() + "\\Tovak\\Quillon 5";
    // The project stores the folder as '\Tovak\Quillon 5\', with a backslash at both ends; the
    // leading one joins it to the program-files folder and the last one is dropped. Group and
    // Directory have no DestDir of their own, so both come out at this same folder.
    EXPECT_EQ(Install->GetDestination(), Base);
    EXPECT_EQ(Misc->GetDestination(), Base + "\\Uninstall");
    EXPECT_EQ(Group->GetDestination(), Base);
    EXPECT_EQ(Dir->GetDestination(), Base);
    auto* Uninstall = dynamic_cast<TCustomInstallFile*>(Find("ifUninstallEXE"));
    ASSERT_NE(Uninstall, nullptr);
    EXPECT_EQ(Uninstall->DestPath(), Base + "\\Uninstall\\uninstall.exe");
    // Zero is an ordinary id here, so code that took it for "no id" would fail this check.
    EXPECT_EQ(Uninstall->GetUniqueID(), 0);
    const char* const Files[] = {"InstallFile2", "InstallFile3", "InstallFile4", "InstallFile5",
                                 "InstallFile6", "InstallFile7", "InstallFile8", "IFShFolder_Exe"};
    // The position in the array fixes the id expected: InstallFile2 at 0 has id 1, IFShFolder_Exe
    // at 7 has id 8. The array must therefore keep the order of the FileObject calls in Project().
    for (int I = 0; I < 8; ++I) {
        auto* F = dynamic_cast<TCustomInstallFile*>(Find(Files[I]));
        ASSERT_NE(F, nullptr) << Files[I];
        EXPECT_EQ(F->GetUniqueID(), I + 1) << Files[I];
        // The name comes from the file itself, so this checks how folder and name are joined and
        // not the name.
        EXPECT_EQ(F->DestPath(), Base + "\\" + F->GetDestName()) << Files[I];
        EXPECT_EQ(F->GetArchivePath(), "C:\\Dist\\files.1") << Files[I];   // the main archive, through the chain
    }
    // A file with Include off still belongs to the tree: it is one of the eight counted above and
    // has its id and paths like the others.
    EXPECT_FALSE(dynamic_cast<TCustomInstallFile*>(Find("IFShFolder_Exe"))->GetInclude());

    // the Add/Remove Programs details refer to the files by name
    EXPECT_EQ(Install->GetWin2KExtendedInformation()->DisplayIcon, Find("InstallFile3"));
    // Both names were read before the objects they stand for existed. Comparing pointers shows
    // that each was tied to the very object on this form.
    EXPECT_EQ(Install->GetWin2KExtendedInformation()->ReadMe, Find("InstallFile5"));
    EXPECT_EQ(Install->GetProductName(), "Tovak Quillon for NetWare 5.0");

    // the container specifiers name the containers' destinations
    auto* Spec = dynamic_cast<TpsFileContainer*>(Find("psFileContainer"));
    ASSERT_NE(Spec, nullptr);
    EXPECT_EQ(Spec->GetFileContainer(), Misc);
    // The project sets this link from one side, as FileContainer of the specifier; the container
    // has to learn of its specifier from that.
    EXPECT_EQ(Misc->GetContainerSpecifier(), Spec);

    // Freeing the form must take its components along and unregister them from the global lists,
    // which the last two checks look at.
    Form->Free();
    // The source is global, so the real command line is put back for the tests that follow.
    InstallCommandLineSource = [] { return String(GetCommandLineA()); };
    EXPECT_EQ(CurrentInstall, nullptr);
    EXPECT_EQ(PathSpecifierList->GetCount(), 0);
}

// The road is taken inside the install's Loaded, before the later objects of
// the project have had theirs. A road that cannot run fails the load, and the
// half-loaded project is taken down whole: no object, id or specifier stays.
TEST(Project, ARoadThatFailsInsideTheLoadLeavesNothingBehind) {
    // (the build and the floppy transfer show their failures and end the
    // program instead; the completion without a record fails the load)
    for (const char* Line : {"setup.exe -r"}) {
        InstallCommandLineSource = [Line] { return String(Line); };
        TForm* Form = New<TForm>(Application);
        Form->SetName("mainForm");
        // Stays empty when nothing is raised, so the comparison below also fails for a load that
        // wrongly succeeds.
        String Message;
        try {
            ReadRootComponent(Form, Project());
        } catch (IEInstall& E) {
            Message = E.Message;
        }
        EXPECT_EQ(Message,
                  "Cannot complete the installation after the restart: no record of this setup program was found in "
                  "the registry")
            << Line;
        // The form was made by the test and not by the reading, so it outlives the failure; what
        // the reading put on it must be gone.
        EXPECT_EQ(Form->GetComponentCount(), 0) << Line;
        EXPECT_EQ(CurrentInstall, nullptr) << Line;
        EXPECT_EQ(InstallContainerList->GetCount(), 0) << Line;
        EXPECT_EQ(InstallFileList->GetCount(), 0) << Line;
        EXPECT_EQ(PathSpecifierList->GetCount(), 0) << Line;
        // These are the ids that Project() hands out: 0 for the uninstall program and 1 to 8 for
        // the files in Directory.
        for (int ID = 0; ID <= 8; ++ID) EXPECT_FALSE(UniqueIDTable.IsUsed(ID)) << Line << " id " << ID;
        Form->Free();
    }
    InstallCommandLineSource = [] { return String(GetCommandLineA()); };
}

}  // namespace
