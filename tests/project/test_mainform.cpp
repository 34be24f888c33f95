// The main form made from its stored project, in this process: the
// components and their settings, the install tree they form, and the two
// decisions of the form's creation handler.
#include <gtest/gtest.h>
#include <set>
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ColorUtils.h"
#include "StoredForm.h"
#include "TypInfo.h"
#include "routines_ExpandPaths.h"
#include "uInstMain.h"
#include "uInstallUtils.h"

namespace {

// A property of Obj by dotted path ("Font.Name"), as text: numbers in
// decimal, Booleans and enumerations by name, sets as "[a,b]", component
// references by the component's name.
std::string PropText(TObject* Obj, const std::string& Path) {
    const size_t Dot = Path.find('.');
    // The split is at the first dot, and the recursion takes one level at a time: "Font.Name"
    // fetches the object behind Font and then asks that object for "Name".
    if (Dot != std::string::npos)
        return PropText(GetObjectProp(Obj, Path.substr(0, Dot)), Path.substr(Dot + 1));
    const TPropInfo* P = GetPropInfo(Obj, Path);
    // An unknown property gives a marker text, so the caller's comparison fails and shows what was
    // asked for. After a recursion it names just the rest of the path: "Font.Nme" gives "<no
    // property Nme>".
    if (!P) return "<no property " + Path + ">";
    switch (P->Kind) {
        case pkInteger: return std::to_string(GetOrdProp(Obj, Path));
        // Booleans share the enumeration road, which is why the expected values are spelled "True"
        // and "False", not 1 and 0.
        case pkBoolean:
        case pkEnumeration: return GetEnumProp(Obj, Path);
        case pkSet: return GetSetProp(Obj, Path, true);
        case pkString: return GetStrProp(Obj, Path);
        case pkComponent: {
            // The cast gives null both for an empty reference and for an object that is no
            // component, so either one reads as "nil".
            auto* C = dynamic_cast<TComponent*>(GetObjectProp(Obj, Path));
            return C ? C->GetName() : "nil";
        }
        // Any other kind, such as an object property asked for without a further path, ends in a
        // text that no expected value equals.
        default: return "<kind>";
    }
}

// Lets the expected-value table use colour constants such as clBtnFace, since PropText gives
// integers as decimal text.
std::string N(int64_t Value) { return std::to_string(Value); }

// Gives each test its own form, made from the stored project under a fixed command line. That
// command line sits in a global, so it has to be put back after each test.
class MainForm : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before the form is made, so that whatever reads the command line during
        // creation sees this one and not the test runner's. The folder after -s turns up again in
        // the archive path that the tree test expects.
        InstallCommandLineSource = [] { return String("Install.exe -sC:\\Dist"); };
        Form = New<TmainForm>(Application);
    }
    void TearDown() override {
        // Form is still null when its creation threw in SetUp, because googletest calls TearDown
        // in that case too.
        if (Form) Form->Free();
        // Hands the process's real command line back to the tests that run later in the same
        // process.
        InstallCommandLineSource = [] { return String(GetCommandLineA()); };
    }
    TComponent* Find(const char* Name) { return Form->FindComponent(Name); }
    TmainForm* Form = nullptr;
};

// Compares names, classes and order in one go, so a component that is missing, added, renamed or
// moved fails the test. A component added to the project must be entered here at its own position.
TEST_F(MainForm, ComponentsInTheProjectsOrder) {
    const std::vector<std::pair<std::string, std::string>> Expected = {
        {"Backdrop1", "TBackdrop"}, {"Label1", "TLabel"}, {"Backdrop2", "TBackdrop"},
        {"psBDEDLL", "TpsBDEDLL"}, {"psCommonFiles", "TpsCommonFiles"},
        {"psContainerArchiveFile", "TpsContainerArchiveFile"}, {"psContainerDestDir", "TpsContainerDestDir"},
        {"psDesktopMenu", "TpsDesktopMenu"}, {"psInstallSource", "TpsInstallSource"},
        {"psMainInstall", "TpsMainInstall"}, {"psProgramFiles", "TpsProgramFiles"},
        {"psProgramMenu", "TpsProgramMenu"}, {"psStartMenu", "TpsStartMenu"}, {"psStartupMenu", "TpsStartupMenu"},
        {"psSystem", "TpsSystem"}, {"psMainArchiveFile", "TpsMainArchiveFile"}, {"psWindow", "TpsWindow"},
        {"psPrinters", "TpsPrinters"}, {"psRecent", "TpsRecent"}, {"psSendTo", "TpsSendTo"},
        {"psStartup", "TpsStartup"}, {"psControlPanel", "TpsControlPanel"}, {"psFavorites", "TpsFavorites"},
        {"psBitBucket", "TpsBitBucket"}, {"psCookies", "TpsCookies"}, {"psCommonAltStartup", "TpsCommonAltStartup"},
        {"psCommonStartup", "TpsCommonStartup"}, {"psCommonDesktopDirectory", "TpsCommonDesktopDirectory"}, {"psCommonFavorites", "TpsCommonFavorites"},
        {"psCommonPrograms", "TpsCommonPrograms"}, {"psCommonStartMenu", "TpsCommonStartMenu"}, {"psQuickLaunchMenu", "TpsQuickLaunchMenu"},
        {"psOfficeUserTemplates", "TpsOfficeUserTemplates"}, {"psOfficeWorkgroupTemplates", "TpsOfficeWorkgroupTemplates"}, {"psOfficeClipartDirectory", "TpsOfficeClipartDirectory"},
        {"psOfficeStartupDirectory", "TpsOfficeStartupDirectory"}, {"psOfficeToolsDirectory", "TpsOfficeToolsDirectory"}, {"psOfficeFavoritesDirectory", "TpsOfficeFavoritesDirectory"},
        {"Install1", "TInstall"}, {"MainTranslator", "TTranslator"},
        {"idMiscellaneous", "TInstallDirectory"}, {"psFileContainer", "TpsFileContainer"},
        {"ifUninstallEXE", "TUninstallEXE"},
        {"Group", "TInstallGroup"}, {"psFileContainer1", "TpsFileContainer"},
        {"Directory", "TInstallDirectory"}, {"psFileContainer2", "TpsFileContainer"},
        {"InstallFile2", "TInstallFile"}, {"InstallFile3", "TInstallFile"},
        {"MainFolder", "TMainLinkGroup"}, {"psObjectLink", "TpsObjectLink"},
        {"InstallMainLink", "TInstallMainLink"}, {"InstallMainLink1", "TInstallMainLink"},
        {"InstallFile4", "TInstallFile"},
        {"InstallFile5", "TInstallFile"}, {"InstallMainLink2", "TInstallMainLink"}, {"InstallFile6", "TInstallFile"}, {"InstallFile7", "TInstallFile"},
        {"InstallFile8", "TInstallFile"}, {"IFShFolder_Exe", "TInstallFile"},
        {"DialogManager", "TDialogManager"}, {"DialogManager1", "TDialogManager"}, {"DialogManager2", "TDialogManager"},
        {"DialogManager3", "TDialogManager"}, {"DialogManager4", "TDialogManager"}, {"DialogManager5", "TDialogManager"},
    };
    std::vector<std::pair<std::string, std::string>> Actual;
    for (int I = 0; I < Form->GetComponentCount(); ++I)
        Actual.emplace_back(Form->GetComponent(I)->GetName(), Form->GetComponent(I)->ClassName());
    EXPECT_EQ(Actual, Expected);

    // Every published field holds its component.
    for (const auto& [Name, Class] : Expected) {
        // Looks the field up by the component's name and reads the pointer out of this form. A
        // null F has to stop the test, as it is used directly afterwards.
        const TFieldInfo* F = Form->ClassType()->FindField(Name);
        ASSERT_NE(F, nullptr) << Name;
        EXPECT_EQ(F->Get(Form), Find(Name.c_str())) << Name;
    }
    // Ownership and parentage differ here: the label is listed among the form's components, yet it
    // is shown inside the backdrop.
    EXPECT_EQ(Form->Label1->GetParent(), Form->Backdrop1);
    // The form has two backdrops, and the global must point to the first of them. The two globals
    // after it must likewise point to this form's own components, not to those of a form freed by
    // an earlier test.
    EXPECT_EQ(CurrentBackdrop, Form->Backdrop1);
    EXPECT_EQ(CurrentInstall, Form->Install1);
    EXPECT_EQ(GlobalTranslator, Form->MainTranslator);
}

TEST_F(MainForm, SettingsAsStored) {
    const std::string Bin = "Z:\\ADMIN\\quillon\\bin", Data = "Z:\\ADMIN\\quillon\\install\\data";
    // An empty Component stands for the form itself. The geometry rows depend on each other: the
    // client area is 691 x 515, Backdrop1 takes the top 35 rows, and Backdrop2 starts at 35 with
    // 515 - 35 = 480 left. The label measures 691 - 2 = 689 by 35 - 2 = 33. Changing the form's
    // size or the height of Backdrop1 therefore means changing several rows.
    const struct Row {
        const char* Component;
        std::string Path, Want;
    } Rows[] = {
        {"", "BorderStyle", "bsNone"}, {"", "ClientWidth", "691"}, {"", "ClientHeight", "515"},
        {"", "Left", "302"}, {"", "Top", "269"}, {"", "Color", N(clBtnFace)},
        {"", "Font.Name", "MS Sans Serif"}, {"", "Font.Height", "-11"},

        {"Backdrop1", "Tag", "-1"}, {"Backdrop1", "Align", "alTop"}, {"Backdrop1", "Height", "35"},
        {"Backdrop1", "StartColor", N(clWhite)}, {"Backdrop1", "EndColor", "13416629"},
        // the label fills the backdrop inside the panel's 1-pixel bevel
        {"Label1", "Align", "alClient"}, {"Label1", "Left", "1"}, {"Label1", "Top", "1"},
        {"Label1", "Width", "689"}, {"Label1", "Height", "33"}, {"Label1", "Alignment", "taCenter"}, {"Label1", "Layout", "tlCenter"},
        {"Label1", "Transparent", "True"}, {"Label1", "Caption", "Tovak Quillon v5"},
        {"Label1", "Font.Name", "Arial"}, {"Label1", "Font.Height", "-24"}, {"Label1", "Font.Style", "[fsBold]"},
        {"Label1", "Font.Color", "5851462"},
        {"Backdrop2", "Left", "0"}, {"Backdrop2", "Top", "35"}, {"Backdrop2", "Width", "691"},
        {"Backdrop2", "Height", "480"}, {"Backdrop2", "StartColor", N(clBtnFace)},
        {"Backdrop2", "EndColor", N(clWhite)}, {"Backdrop2", "Tag", "0"},

        {"Install1", "DestDir", "\\Tovak\\Quillon 5\\"}, {"Install1", "DestDirType", "psProgramFiles"},
        {"Install1", "HideMainForm", "False"}, {"Install1", "Reboot", "False"},
        {"Install1", "UseLoadingProgram", "True"}, {"Install1", "AutoMaximizeWindow", "True"},
        {"Install1", "RunAutomatic", "True"}, {"Install1", "DistributeType", "dtTraditional"},
        {"Install1", "InstallTypes", "[itFull]"},
        {"Install1", "BuildInfo.BuildDirectory", "z:\\admin\\quillon\\build"},
        {"Install1", "BuildInfo.OCXName", "hwsetup"}, {"Install1", "BuildInfo.SignCode", "False"},
        {"Install1", "Information.CompanyName", "Tovak Software"},
        {"Install1", "Information.ProductName", "Tovak Quillon for NetWare 5.0"},
        {"Install1", "Information.Version", "5.00"},
        {"Install1", "win2KExtendedInformation.Contact", "Tovak Software"},
        {"Install1", "win2KExtendedInformation.ProductID", "Tovak Quillon  5"},
        {"Install1", "win2KExtendedInformation.DisplayIcon", "InstallFile3"},
        {"Install1", "win2KExtendedInformation.ReadMe", "InstallFile5"},
        {"Install1", "win2KExtendedInformation.HelpLink", "http://www.example.com/quillon/support"},
        {"Install1", "win2KExtendedInformation.URLInfoAbout", "http://www.example.com/quillon"},
        {"Install1", "win2KExtendedInformation.URLUpdateInfo", "http://www.example.com/quillon/updates"},

        {"idMiscellaneous", "Tag", "1"}, {"idMiscellaneous", "Container", "Install1"},
        {"idMiscellaneous", "Description", "Uninstall"}, {"idMiscellaneous", "DestDir", "\\Uninstall"},
        {"idMiscellaneous", "DestDirType", "psContainerDestDir"},
        {"idMiscellaneous", "ArchiveFileType", "psContainerArchiveFile"},
        {"idMiscellaneous", "InstallTypes", "[itFull,itDefault,itCompact]"},
        {"idMiscellaneous", "OS", "[oswin95,oswinNT,oswin2K,oswin98,oswinME,oswinXP]"},
        {"psFileContainer", "FileContainer", "idMiscellaneous"},
        {"Group", "Tag", "1"}, {"Group", "Container", "Install1"}, {"Group", "Description", "Program files"},
        {"Group", "DestDir", ""}, {"Group", "DestDirType", "psContainerDestDir"},
        {"Group", "ArchiveFileType", "psContainerArchiveFile"},
        {"Group", "InstallTypes", "[itFull,itDefault,itCompact]"},
        {"Group", "OS", "[oswin95,oswinNT,oswin2K,oswin98,oswinME,oswinXP]"},
        {"psFileContainer1", "FileContainer", "Group"},
        {"Directory", "Tag", "1"}, {"Directory", "Container", "Group"}, {"Directory", "Description", "bin"},
        {"Directory", "DestDir", ""}, {"Directory", "DestDirType", "psContainerDestDir"},
        {"Directory", "ArchiveFileType", "psContainerArchiveFile"},
        {"psFileContainer2", "FileContainer", "Directory"},
    };
    for (const Row& R : Rows) {
        // The cast brings both branches to TObject, the type that PropText takes. An unknown
        // component name ends the test at the next line, while a wrong value is reported and the
        // remaining rows still run.
        TObject* Obj = *R.Component ? static_cast<TObject*>(Find(R.Component)) : Form;
        ASSERT_NE(Obj, nullptr) << R.Component;
        EXPECT_EQ(PropText(Obj, R.Path), R.Want) << R.Component << "." << R.Path;
    }

    // The contents of a list or a picture cannot be had as text from PropText, so they are checked
    // through the objects themselves.
    TInstall* Install = Form->Install1;
    ASSERT_EQ(Install->GetPresetupFiles()->GetCount(), 1);
    EXPECT_EQ(Install->GetPresetupFiles()->Get(0), "Z:\\ADMIN\\quillon\\install\\data\\LICENSE.rtf");
    // the project's own picture: 125 x 300 at 16 bits per pixel
    TPicture* Theme = Install->GetDialogThemeBitmap();
    // Has to be fatal, because the bitmap is dereferenced below to get at its bytes.
    ASSERT_NE(Theme->GetBitmap(), nullptr);
    EXPECT_EQ(Theme->GetWidth(), 125);
    EXPECT_EQ(Theme->GetHeight(), 300);
    const auto& Bmp = Theme->GetBitmap()->Bytes();
    // The bytes are a whole BMP file, a 14-byte file header followed by a 40-byte info header.
    // More than 54 bytes must be there before the next check may read inside them.
    ASSERT_GT(Bmp.size(), sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
    // The info header begins at byte 14 and its bit count lies 14 bytes further in, so this reads
    // the 16-bit value at byte 28.
    EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(Bmp.data() + sizeof(BITMAPFILEHEADER))->biBitCount, 16);

    // the translator: one font for every language, no texts
    TTranslator* T = Form->MainTranslator;
    // Without this count, a translator holding no languages would pass the loop below without a
    // single check.
    ASSERT_EQ(T->GetLanguageCount(), 21);
    for (int I = 0; I < T->GetLanguageCount(); ++I) {
        TLanguage* L = T->GetLanguage(I);
        // Puts the language's index into each failure message, as the checks themselves look the
        // same for every language.
        SCOPED_TRACE(I);
        EXPECT_EQ(L->GetFont()->GetName(), "MS Sans Serif");
        EXPECT_EQ(L->GetFont()->GetHeight(), -11);
        EXPECT_EQ(L->GetFont()->GetCharset(), DEFAULT_CHARSET);
        EXPECT_EQ(L->GetFont()->GetColor(), clWindowText);
        EXPECT_TRUE(L->GetFont()->GetStyle().Empty());
        EXPECT_FALSE(L->GetFontOverride());
        EXPECT_EQ(L->GetStrings()->GetCount(), 0);
    }
    // With no texts stored for any language, translating has to hand back the text it was given,
    // not an empty one.
    EXPECT_EQ(TranslateKitText("Installation aborted by the user"), "Installation aborted by the user");
}

TEST_F(MainForm, TheInstallTreeWithItsFilesAndDestinations) {
    TInstall* Install = Form->Install1;
    // The nine are one group, one directory, one link group and six dialog managers. The group
    // comes first although idMiscellaneous stands before it in the project, so this order is not
    // the project's.
    ASSERT_EQ(Install->HelperCount(), 9);   // by registered type: group, directory, link group, dialog managers
    EXPECT_EQ(Install->Helpers(0), Form->Group);
    EXPECT_EQ(Install->Helpers(1), Form->idMiscellaneous);
    EXPECT_EQ(Install->Helpers(2), Form->MainFolder);
    // A set leaves the order among the dialog managers open. It still catches a repeated one,
    // since slots 3 to 8 must then yield fewer than six different pointers.
    std::set<TComponent*> Managers;
    for (int I = 3; I < 9; ++I) Managers.insert(Install->Helpers(I));
    EXPECT_EQ(Managers, (std::set<TComponent*>{Form->DialogManager, Form->DialogManager1, Form->DialogManager2,
                                               Form->DialogManager3, Form->DialogManager4, Form->DialogManager5}));
    EXPECT_EQ(Form->DialogManager5->ManagerType, dmReboot);
    // Directory has Group as its container, so it is found here and does not count among the
    // install's own nine helpers.
    ASSERT_EQ(Form->Group->HelperCount(), 1);
    EXPECT_EQ(Form->Group->Helpers(0), Form->Directory);
    // Files are counted apart from helpers, so the uninstaller appears in this list and not among
    // the directory's helpers.
    ASSERT_EQ(Form->idMiscellaneous->FileCount(), 1);
    EXPECT_EQ(Form->idMiscellaneous->Files(0), Form->ifUninstallEXE);
    EXPECT_EQ(MainLinkGroup, Form->MainFolder);
    EXPECT_EQ(Form->MainFolder->GetDestination(), GetProgramsMenuDir() + "\\Tovak Quillon 5");
    // The settings test checks the link from each psFileContainer to its container; these three
    // lines check the way back, from the container to its specifier.
    EXPECT_EQ(Form->idMiscellaneous->GetContainerSpecifier(), Form->psFileContainer);
    EXPECT_EQ(Form->Group->GetContainerSpecifier(), Form->psFileContainer1);
    EXPECT_EQ(Form->Directory->GetContainerSpecifier(), Form->psFileContainer2);

    // The install stores its folder as "\Tovak\Quillon 5\" below the program files folder, and the
    // resulting destination has lost the trailing backslash. Group and Directory store an empty
    // folder relative to their container, so they end up in the same place. The folder
    // "\Uninstall" of idMiscellaneous is appended to the install's destination.
    const String Product = GetProgramFilesDir() + "\\Tovak\\Quillon 5";
    EXPECT_EQ(Install->GetDestination(), Product);
    EXPECT_EQ(Form->Group->GetDestination(), Product);
    EXPECT_EQ(Form->Directory->GetDestination(), Product);
    EXPECT_EQ(Form->idMiscellaneous->GetDestination(), Product + "\\Uninstall");

    const std::string Bin = "Z:\\ADMIN\\quillon\\bin", Data = "Z:\\ADMIN\\quillon\\install\\data";
    // The rows stand in the project's order, which the unique IDs 1 to 8 follow. FileName serves
    // as source name, destination name and last part of the installed path, so a file renamed on
    // installation would need a further column.
    const struct Row {
        TInstallFile* File;
        const char* FileName;
        std::string Folder;
        int Id;
        bool Help, RunAfter;
    } Files[] = {
        {Form->InstallFile2, "VQUILLON.NLM", Bin, 1, false, false},
        {Form->InstallFile3, "vquillon.exe", Bin, 2, false, false},
        {Form->InstallFile4, "Vquillon.312", Bin, 3, false, false},
        {Form->InstallFile5, "Readme.wri", Data, 4, false, false},
        {Form->InstallFile6, "VQUILLON.HLP", Bin, 5, true, false},
        {Form->InstallFile7, "vquillon.GID", Bin, 6, false, false},
        {Form->InstallFile8, "vquillon.cnt", Bin, 7, true, false},
        {Form->IFShFolder_Exe, "ShFolder.Exe", Data, 8, false, true},
    };
    // a file joins its container before the helpers of its own type, so
    // the container lists them last made first
    ASSERT_EQ(Form->Directory->FileCount(), 8);
    for (int I = 0; I < 8; ++I) {
        const Row& R = Files[I];
        SCOPED_TRACE(R.FileName);
        // Undoes the reversed listing: row 0, InstallFile2, is found at index 7, and row 7,
        // IFShFolder_Exe, at index 0.
        EXPECT_EQ(Form->Directory->Files(7 - I), R.File);
        EXPECT_EQ(R.File->GetContainer(), Form->Directory);
        EXPECT_EQ(R.File->GetFileName(), R.FileName);
        EXPECT_EQ(R.File->GetDestName(), R.FileName);
        EXPECT_EQ(R.File->GetIncludeFromDir(), R.Folder);
        EXPECT_EQ(R.File->GetUniqueID(), R.Id);
        EXPECT_EQ(R.File->GetRegisterAsHelp(), R.Help);
        EXPECT_EQ(R.File->GetRunAfterInstall(), R.RunAfter);
        // Run parameters are expected just for the one file that is run after the install; the
        // others must have none.
        EXPECT_EQ(R.File->GetRunParameters(), R.RunAfter ? "/Q:A" : "");
        EXPECT_EQ(R.File->GetInstallTypes(), (TInstallTypeSet{itFull, itDefault, itCompact}));
        EXPECT_EQ(PropText(R.File, "OS"), "[oswin95,oswinNT,oswin2K,oswin98,oswinME,oswinXP]");
        EXPECT_TRUE(R.File->GetInstallAttributes().Empty());
        // The directory adds no folder of its own, so each file lands directly in the product
        // folder, for example "\Tovak\Quillon 5\Readme.wri" below program files.
        EXPECT_EQ(R.File->DestPath(), Product + "\\" + R.FileName);
        // the install's main archive, reached through the containers
        EXPECT_EQ(R.File->GetArchivePath(), "C:\\Dist\\files.1");
    }
}

// The colour of the wizard pages follows the display's colour depth.
TEST(MainFormCreate, WizardPageColorByColourDepth) {
    // This test makes its forms itself, because the colour depth has to be set before each
    // creation. It therefore also sets and restores the command line that the fixture would
    // otherwise handle.
    InstallCommandLineSource = [] { return String("Install.exe"); };
    const bool SavedHighColor = HighColorDisplay;
    // clWindow and clBtnFace mixed at 45 percent, halves to even
    auto Mix = [](int From, int To) {
        // The offset is rounded, not the sum, and nearbyint rounds halves to even in the default
        // rounding mode. From 255 to 240 the offset is -6.75, rounded to -7, which gives 248. From
        // 255 to 245 it is -4.5, rounded to -4, which gives 251, where rounding the sum 250.5
        // would give 250.
        return From + static_cast<int>(std::nearbyint(45.0L * (To - From) / 100));
    };
    const COLORREF W = GetSysColor(COLOR_WINDOW), B = GetSysColor(COLOR_BTNFACE);
    // The shifts bind tighter than the ors, so each mixed channel lands in its own byte: red
    // lowest, then green, then blue, as in a COLORREF. The mix is done per channel, since mixing
    // the packed values would carry from one colour into the next.
    const TColor Blend = Mix(GetRValue(W), GetRValue(B)) | Mix(GetGValue(W), GetGValue(B)) << 8 |
                         Mix(GetBValue(W), GetBValue(B)) << 16;
    const struct {
        bool HighColor;
        TColor Want;
    } Cases[] = {{true, Blend}, {false, clBtnFace}};
    for (const auto& C : Cases) {
        // Has to come before the form is made, because the choice of colour falls during creation.
        HighColorDisplay = C.HighColor;
        // Starts both cases from the same colour, so the value checked below comes from this
        // form's creation and is not left over from the case before.
        WizardPageColor = clWindow;
        TmainForm* Form = New<TmainForm>(Application);
        EXPECT_EQ(WizardPageColor, C.Want) << "high colour " << C.HighColor;
        Form->Free();
    }
    // The flag is global and describes the real display, so later tests need its former value
    // back.
    HighColorDisplay = SavedHighColor;
    InstallCommandLineSource = [] { return String(GetCommandLineA()); };
}

// The stored project keeps the redistributable out; only the creation
// handler brings it in.
TEST(StoredProject, ShFolderRedistributableIsStoredExcluded) {
    // The null module means the running program, so the project has to be linked into the test
    // executable as a resource. The type is spelled out in its ANSI form to suit FindResourceA, as
    // the type of RT_RCDATA changes with UNICODE.
    HRSRC Res = FindResourceA(nullptr, "TMAINFORM", MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    ASSERT_NE(Res, nullptr);
    // Resource data carries no terminating zero that could be relied on, so the length comes from
    // SizeofResource.
    const String Text(static_cast<const char*>(LockResource(LoadResource(nullptr, Res))), SizeofResource(nullptr, Res));
    const TStoredObject Root = ParseStoredForm(Text);
    // Points into Root, which must stay alive and unchanged while File and Include are in use. The
    // search covers the form's direct children and does not go deeper.
    const TStoredObject* File = nullptr;
    for (const TStoredObject& C : Root.Children)
        if (C.Name == "IFShFolder_Exe") File = &C;
    ASSERT_NE(File, nullptr);
    const TStoredProp* Include = nullptr;
    for (const TStoredProp& P : File->Props)
        if (P.Name == "Include") Include = &P;
    ASSERT_NE(Include, nullptr);
    // The parsed value is compared as the word written in the stored text, before it is turned
    // into a Boolean of any component.
    EXPECT_EQ(Include->Value.Str, "False");
}

// The stored project as the program holds it, and the same without the
// component Name (its object from "  object Name:" to its own "  end").
String StoredProjectText() {
    HRSRC Res = FindResourceA(nullptr, "TMAINFORM", MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    // An absent resource gives an empty text, which WithoutComponent passes on as empty, so the
    // caller's check for an empty result covers this case too.
    if (!Res) return String();
    return String(static_cast<const char*>(LockResource(LoadResource(nullptr, Res))), SizeofResource(nullptr, Res));
}
String WithoutComponent(const String& Text, const String& Name) {
    // The line break and exactly two spaces limit the match to objects directly below the form.
    // The colon stops a name from matching a longer one that begins with it, as "psFileContainer"
    // does with "psFileContainer1".
    const size_t Start = Text.find("\n  object " + Name + ":");
    if (Start == String::npos) return String();
    // The "end" lines of anything nested in the object are indented further, so the first one with
    // two spaces closes the object itself.
    const size_t End = Text.find("\n  end", Start);
    // The 6 is the length of "\n  end": one line break, two spaces and three letters. The cut
    // takes the line break before the object and leaves the one after its end, so the neighbouring
    // lines stay properly separated.
    return End == String::npos ? String() : Text.substr(0, Start) + Text.substr(End + 6);
}

// A stored project without the redistributable's file object, which the
// creation handler uses, is refused while it is read, with a message that
// names the component, before the install component takes any road; nothing
// of the project stays.
TEST(MainFormCreate, AStoredProjectWithoutTheRedistributableIsRefusedByName) {
    const String Stripped = WithoutComponent(StoredProjectText(), "IFShFolder_Exe");
    ASSERT_FALSE(Stripped.empty());
    // Makes sure that no other component refers to the removed one, which could make the reading
    // fail for a different reason.
    ASSERT_EQ(Stripped.find("IFShFolder_Exe"), String::npos);
    // (the roads that show no box before the project is refused)
    for (const char* Line : {"Install.exe", "Install.exe -r"}) {
        SCOPED_TRACE(Line);
        InstallCommandLineSource = [Line] { return String(Line); };
        // Made with plain new and read by hand, so that the stripped text takes the place of the
        // stored one and the form can still be examined after the reading has thrown.
        TmainForm* Form = new TmainForm(Application);
        // Stays as it is when nothing is thrown, so a project that is wrongly accepted shows up as
        // a plain mismatch.
        String Message = "<none>";
        try {
            ReadRootComponent(Form, Stripped);
        } catch (EComponentError& E) {
            Message = E.Message;
        } catch (Exception& E) {
            // The prefix makes the comparison fail even when an error of another class carries the
            // very same text.
            Message = "another error: " + E.Message;
        }
        EXPECT_EQ(Message,
                  "The project's stored form has no component IFShFolder_Exe of class TInstallFile, which the main "
                  "form uses when it is created");
        EXPECT_EQ(Form->GetComponentCount(), 0);
        // The global must not be left pointing at an install component that went away with the
        // refused project.
        EXPECT_EQ(CurrentInstall, nullptr);
        Form->Free();
    }
    InstallCommandLineSource = [] { return String(GetCommandLineA()); };
}

// The shell-folder redistributable is included only where SHFOLDER.DLL does
// not load. CTest runs this test a second time with the library disabled
// (WINEDLLOVERRIDES=shfolder=d) and PROJECT_TEST_SHFOLDER_DISABLED set.
TEST(MainFormCreate, ShFolderRedistributableOnlyWhereTheLibraryIsMissing) {
    InstallCommandLineSource = [] { return String("Install.exe"); };
    // The variable's presence decides and its value is not looked at, so setting it to "0" also
    // counts as disabled.
    const bool Disabled = std::getenv("PROJECT_TEST_SHFOLDER_DISABLED") != nullptr;
    // Checks the surroundings first: if the library's real state does not match the variable, the
    // expectation about the form below has no basis.
    EXPECT_EQ(IsShFolderLoadable(), !Disabled);
    TmainForm* Form = New<TmainForm>(Application);
    // The file is stored with Include set to False. The normal run thus shows that creation leaves
    // it alone, and the run with the library disabled shows that creation switches it on.
    EXPECT_EQ(Form->IFShFolder_Exe->GetInclude(), Disabled);
    // the rest of its settings stay as stored
    EXPECT_TRUE(Form->IFShFolder_Exe->GetRunAfterInstall());
    EXPECT_EQ(Form->IFShFolder_Exe->GetRunParameters(), "/Q:A");
    Form->Free();
    InstallCommandLineSource = [] { return String(GetCommandLineA()); };
}

}  // namespace
