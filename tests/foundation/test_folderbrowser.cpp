// The folder browser over the shell's real browse dialog: this thread runs
// the dialog, a second thread works it through the window driver as a user
// would (reads the edit, types, clicks), and records what it saw; the checks
// run here once the dialog has answered.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Forms.h"
#include "WinDriver.h"
#include "routines_FileSystem.h"
#include "routines_FolderBrowser.h"
#include "../tree_support.h"

using namespace windriver;

namespace {

std::string Root() {
    char Buf[MAX_PATH];
    GetTempPathA(MAX_PATH, Buf);
    std::string P = Buf;
    if (!P.empty() && P.back() == '\\') P.pop_back();
    return P + "\\foundation_test_folderbrowser";
}

using testtree::RemoveTree;

bool IsDir(const std::string& P) {
    DWORD A = GetFileAttributesA(P.c_str());
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

struct TTopSearch {
    HWND Except;
    HWND Found;
    bool WantTree;
};

BOOL CALLBACK HasTree(HWND W, LPARAM L) {
    char C[32] = "";
    GetClassNameA(W, C, sizeof C);
    if (lstrcmpiA(C, "SysTreeView32") == 0) {
        *reinterpret_cast<bool*>(L) = true;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK TopOfProcess(HWND W, LPARAM L) {
    auto* S = reinterpret_cast<TTopSearch*>(L);
    DWORD P = 0;
    GetWindowThreadProcessId(W, &P);
    if (P != GetCurrentProcessId() || !IsWindowVisible(W) || W == S->Except) return TRUE;
    bool Tree = false;
    EnumChildWindows(W, HasTree, reinterpret_cast<LPARAM>(&Tree));
    if (Tree != S->WantTree) return TRUE;
    S->Found = W;
    return FALSE;
}

// The visible shell browse dialog of this process (other than Except).
// Waits for our edit in it too unless WithoutEdit.
HWND WaitBrowser(HWND Except = nullptr, bool WithoutEdit = false) {
    TTopSearch S{Except, nullptr, true};
    WaitUntil([&] {
        S.Found = nullptr;
        EnumWindows(TopOfProcess, reinterpret_cast<LPARAM>(&S));
        return S.Found != nullptr && IsWindowEnabled(S.Found) &&
               (WithoutEdit || FindControlByClass(S.Found, "Edit") != nullptr);
    }, 10000);
    return S.Found;
}

// The name question (a window of ours with an edit and no tree).
HWND WaitQuestion() {
    TTopSearch S{nullptr, nullptr, false};
    WaitUntil([&] {
        S.Found = nullptr;
        EnumWindows(TopOfProcess, reinterpret_cast<LPARAM>(&S));
        return S.Found != nullptr && FindControlByClass(S.Found, "Edit") != nullptr;
    }, 10000);
    return S.Found;
}

RECT RectIn(HWND Dialog, HWND Control) {
    RECT R;
    GetWindowRect(Control, &R);
    MapWindowPoints(nullptr, Dialog, reinterpret_cast<POINT*>(&R), 2);
    return R;
}

struct TBrowserWindows {
    HWND Dialog = nullptr, Tree = nullptr, Ok = nullptr, Cancel = nullptr, Create = nullptr, Edit = nullptr;
};

TBrowserWindows Windows(HWND Dialog) {
    TBrowserWindows B;
    B.Dialog = Dialog;
    if (!Dialog) return B;
    B.Tree = FindControlByClass(Dialog, "SysTreeView32");
    B.Ok = FindControlByClass(Dialog, "Button", 0);
    B.Cancel = FindControlByClass(Dialog, "Button", 1);
    B.Create = FindControlByClass(Dialog, "Button", 2);
    B.Edit = FindControlByClass(Dialog, "Edit");
    return B;
}

// The edit's text once the tree's selection has reached it.
std::string EditShows(HWND Edit, const std::string& Want) {
    WaitUntil([&] { return GetText(Edit) == Want; }, 15000);
    return GetText(Edit);
}

// The text of the tree's selected item (this process's tree).
std::string SelectedItemText(HWND Tree) {
    HTREEITEM Item = reinterpret_cast<HTREEITEM>(SendMessageA(Tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!Item) return "";
    char Buf[MAX_PATH] = "";
    TVITEMA I{};
    I.mask = TVIF_TEXT;
    I.hItem = Item;
    I.pszText = Buf;
    I.cchTextMax = sizeof Buf;
    SendMessageA(Tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&I));
    return Buf;
}

void TypeInto(HWND Edit, const std::string& Text) {
    SetText(Edit, Text);
    PostMessageA(Edit, WM_KEYUP, VK_END, 0xC0000001);
    Settle(Edit);
}

// Runs the browser here while Driver works it from another thread.
bool RunBrowser(TOpenFolderDialog& D, const std::function<void()>& Driver) {
    std::thread T(Driver);
    bool Answer = false;
    try {
        Answer = D.Execute();
    } catch (...) {
        T.join();
        throw;
    }
    T.join();
    return Answer;
}

class FolderBrowser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Application->Initialize(); }
    void SetUp() override {
        RemoveTree(Root());
        ASSERT_TRUE(CreateDirectoryA(Root().c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((Root() + "\\Existing").c_str(), nullptr));
    }
    void TearDown() override { RemoveTree(Root()); }
};

}  // namespace

// Where the browser opens: the folder itself, its nearest existing parent,
// a drive root as the root.
TEST_F(FolderBrowser, OpensOnTheFolderOrItsNearestExistingParent) {
    const struct Row {
        std::string Folder, Shows;
    } Rows[] = {
        {Root() + "\\Existing", Root() + "\\Existing"},
        {Root() + "\\Existing\\", Root() + "\\Existing"},
        {Root() + "\\Existing\\Missing\\Deeper", Root() + "\\Existing"},
        {"C:", "C:\\"},
        {"C:\\", "C:\\"},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Folder);
        TOpenFolderDialog D(nullptr);
        D.Folder = R.Folder;
        std::string Shown;
        bool Answer = RunBrowser(D, [&] {
            TBrowserWindows B = Windows(WaitBrowser());
            if (!B.Edit) {
                if (B.Cancel) Click(B.Cancel);
                return;
            }
            Shown = EditShows(B.Edit, R.Shows);
            Click(B.Cancel);
        });
        EXPECT_FALSE(Answer);
        EXPECT_EQ(Shown, R.Shows);
        EXPECT_FALSE(IsDir(Root() + "\\Existing\\Missing"));
    }
}

// OK answers the folder selected; a typed folder that does not exist is
// created and answered.
TEST_F(FolderBrowser, OkAnswersTheSelectedOrTypedFolder) {
    TOpenFolderDialog D(nullptr);
    D.Folder = Root() + "\\Existing";
    EXPECT_TRUE(RunBrowser(D, [&] {
        TBrowserWindows B = Windows(WaitBrowser());
        EditShows(B.Edit, D.Folder);
        Click(B.Ok);
    }));
    EXPECT_EQ(D.Folder, Root() + "\\Existing");

    const std::string Typed = Root() + "\\Typed\\Sub";
    EXPECT_TRUE(RunBrowser(D, [&] {
        TBrowserWindows B = Windows(WaitBrowser());
        EditShows(B.Edit, Root() + "\\Existing");
        TypeInto(B.Edit, Typed);
        Click(B.Ok);
    }));
    EXPECT_EQ(D.Folder, Typed);
    EXPECT_TRUE(IsDir(Typed));

    // Without the edit the tree's folder is the answer.
    TOpenFolderDialog Plain(nullptr);
    Plain.ShowPathEdit = false;
    Plain.Folder = Root() + "\\Existing";
    bool HadEdit = true;
    EXPECT_TRUE(RunBrowser(Plain, [&] {
        TBrowserWindows B = Windows(WaitBrowser(nullptr, true));
        WaitUntil([&] { return SelectedItemText(B.Tree) == "Existing"; }, 15000);
        HadEdit = B.Edit != nullptr;
        Click(B.Ok);
    }));
    EXPECT_FALSE(HadEdit);
    EXPECT_EQ(Plain.Folder, Root() + "\\Existing");
}

// Our controls sit in the dialog by its own: the button one spacing left of
// OK on its line, the edit between the shortened tree and the buttons.
TEST_F(FolderBrowser, ControlsArePlacedByTheDialogsOwn) {
    TOpenFolderDialog D(nullptr);
    D.Folder = Root() + "\\Existing";
    RECT Tree{}, Ok{}, Cancel{}, Create{}, Edit{};
    LONG TreeStyle = 0;
    std::string Caption = "unset";
    RunBrowser(D, [&] {
        TBrowserWindows B = Windows(WaitBrowser());
        if (!B.Create || !B.Edit) {
            Click(B.Cancel);
            return;
        }
        Tree = RectIn(B.Dialog, B.Tree);
        Ok = RectIn(B.Dialog, B.Ok);
        Cancel = RectIn(B.Dialog, B.Cancel);
        Create = RectIn(B.Dialog, B.Create);
        Edit = RectIn(B.Dialog, B.Edit);
        TreeStyle = GetWindowLongA(B.Tree, GWL_STYLE);
        Caption = GetText(B.Create);
        Click(B.Cancel);
    });
    ASSERT_NE(Create.right, 0) << "the browser lacks our controls";
    EXPECT_EQ(Create.left, Tree.left);
    EXPECT_EQ(Create.top, Ok.top);
    EXPECT_EQ(Create.bottom, Ok.bottom);
    EXPECT_EQ(Create.right, Ok.right - (Cancel.left - Ok.left));
    EXPECT_EQ(Edit.left, Tree.left);
    EXPECT_EQ(Edit.right, Tree.right);
    EXPECT_EQ(Edit.top - Tree.bottom, Ok.top - Edit.bottom);
    EXPECT_GT(Edit.top, Tree.bottom);
    EXPECT_TRUE(TreeStyle & TVS_SHOWSELALWAYS);
    // Windows' own text for a new folder (none under every system).
    EXPECT_EQ(Caption, TOFDResourceStrings::NewFolderCaption());
}

// With the edit on an existing folder the button asks for a name and makes
// the folder under it; the browser opens again there, and Cancel then
// answers false.
TEST_F(FolderBrowser, CreateButtonAsksForANameUnderAnExistingFolder) {
    TOpenFolderDialog D(nullptr);
    D.Folder = Root() + "\\Existing";
    std::string Reopened;
    bool Asked = false;
    bool Answer = RunBrowser(D, [&] {
        TBrowserWindows B = Windows(WaitBrowser());
        EditShows(B.Edit, D.Folder);
        Click(B.Create);
        HWND Q = WaitQuestion();
        Asked = Q != nullptr;
        if (!Q) return;
        SetText(FindControlByClass(Q, "Edit"), "Made");
        Click(FindControl(Q, "OK", "Button"));
        TBrowserWindows Again = Windows(WaitBrowser(B.Dialog));
        Reopened = EditShows(Again.Edit, Root() + "\\Existing\\Made");
        Click(Again.Cancel);
    });
    EXPECT_TRUE(Asked);
    EXPECT_FALSE(Answer);
    EXPECT_TRUE(IsDir(Root() + "\\Existing\\Made"));
    EXPECT_EQ(Reopened, Root() + "\\Existing\\Made");
}

// With the edit on a path that does not exist the button makes that path
// without asking; the browser opens again on it.
TEST_F(FolderBrowser, CreateButtonMakesATypedPathWithoutAsking) {
    TOpenFolderDialog D(nullptr);
    D.Folder = Root() + "\\Existing";
    bool VetoAsked = false;
    D.OnBeforeCreateFolder = [&](TObject* Sender, bool& Allow) { VetoAsked = Sender == D.GetCreateButton(); };
    const std::string Typed = Root() + "\\New\\Level";
    std::string Reopened;
    bool Answer = RunBrowser(D, [&] {
        TBrowserWindows B = Windows(WaitBrowser());
        EditShows(B.Edit, D.Folder);
        TypeInto(B.Edit, Typed);
        Click(B.Create);
        TBrowserWindows Again = Windows(WaitBrowser(B.Dialog));
        Reopened = EditShows(Again.Edit, Typed);
        Click(Again.Ok);
    });
    EXPECT_TRUE(VetoAsked);
    EXPECT_TRUE(Answer);
    EXPECT_EQ(Reopened, Typed);
    EXPECT_EQ(D.Folder, Typed);
    EXPECT_TRUE(IsDir(Typed));

    // A refusal of the event leaves everything as it is.
    TOpenFolderDialog R(nullptr);
    R.Folder = Root() + "\\Existing";
    R.OnBeforeCreateFolder = [](TObject*, bool& Allow) { Allow = false; };
    bool StillOpen = false;
    EXPECT_FALSE(RunBrowser(R, [&] {
        TBrowserWindows B = Windows(WaitBrowser());
        EditShows(B.Edit, R.Folder);
        TypeInto(B.Edit, Root() + "\\Refused");
        Click(B.Create);
        Settle(B.Dialog);
        StillOpen = IsWindowVisible(B.Dialog) != FALSE;
        Click(B.Cancel);
    }));
    EXPECT_TRUE(StillOpen);
    EXPECT_FALSE(IsDir(Root() + "\\Refused"));
}

// The create button shows exactly while OK is enabled: it hides on a tree
// item without a file-system path.
TEST_F(FolderBrowser, CreateButtonFollowsTheOkButton) {
    TOpenFolderDialog D(nullptr);
    D.Folder = Root() + "\\Existing";
    std::vector<std::pair<bool, bool>> Seen;   // OK enabled, create visible
    RunBrowser(D, [&] {
        TBrowserWindows B = Windows(WaitBrowser());
        EditShows(B.Edit, D.Folder);
        HTREEITEM Item = reinterpret_cast<HTREEITEM>(SendMessageA(B.Tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        for (int I = 0; I < 4 && Item; ++I) {
            SendMessageA(B.Tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Item));
            Settle(B.Dialog);
            Seen.emplace_back(IsWindowEnabled(B.Ok) != FALSE, IsWindowVisible(B.Create) != FALSE);
            HTREEITEM Child = reinterpret_cast<HTREEITEM>(
                SendMessageA(B.Tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(Item)));
            Item = Child ? Child
                         : reinterpret_cast<HTREEITEM>(
                               SendMessageA(B.Tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(Item)));
        }
        Click(B.Cancel);
    });
    ASSERT_FALSE(Seen.empty());
    bool SawDisabled = false;
    for (const auto& [OkEnabled, CreateVisible] : Seen) {
        EXPECT_EQ(CreateVisible, OkEnabled);
        SawDisabled |= !OkEnabled;
    }
    EXPECT_TRUE(SawDisabled) << "no tree item without a file-system path was reached";
}
