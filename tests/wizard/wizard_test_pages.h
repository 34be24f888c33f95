// Small wizard pages and a progress form of the tests' own. Each page class
// reads its settings (wizard kind, order, whether it skips itself) from a
// table indexed by the page's number, and logs every PreparePage.
#pragma once
#include <string>
#include <vector>

#include "dlgcmp_TBaseDlg.h"

struct TTestPageSettings {
    TManagerType Kind = dmBeforeInstall;
    int Order = 0;
    bool Skip = false;
    bool CancelOnPrepare = false;   // the page presses Cancel as soon as it shows
    bool FailOnPrepare = false;     // PreparePage raises
};

inline TTestPageSettings TestPages[4];
inline std::vector<std::string> PrepareLog;   // "A", "B", ... per PreparePage

template <int N>
class TTestPageBase : public TBaseInstallForm {
public:
    explicit TTestPageBase(TComponent* AOwner) : TBaseInstallForm(AOwner) {
        SetDM(FindDialogManager(TestPages[N].Kind));
        SetOrder(TestPages[N].Order);
        SetCaption(std::string("Page ") + char('A' + N));
    }
    void PreparePage() override {
        PrepareLog.push_back(std::string(1, char('A' + N)));
        if (TestPages[N].FailOnPrepare) throw Exception("The page cannot be prepared");
        if (TestPages[N].CancelOnPrepare) CancelWizard();
    }
    bool SkipPage() override { return TestPages[N].Skip; }
};

#define TEST_PAGE_CLASS(Name, N)                                                     \
    class Name : public TTestPageBase<N> {                                           \
        KIT_CLASS(Name, TBaseInstallForm)                                            \
    public:                                                                          \
        explicit Name(TComponent* AOwner) : TTestPageBase<N>(AOwner) {}              \
    };
TEST_PAGE_CLASS(TTestPageA, 0)
TEST_PAGE_CLASS(TTestPageB, 1)
TEST_PAGE_CLASS(TTestPageC, 2)
TEST_PAGE_CLASS(TTestPageD, 3)
#undef TEST_PAGE_CLASS

// A progress form that keeps the last status it was given.
class TTestCopyForm : public TBaseDuringCopyForm {
    KIT_CLASS(TTestCopyForm, TBaseDuringCopyForm)
public:
    explicit TTestCopyForm(TComponent* AOwner) : TBaseDuringCopyForm(AOwner) {
        SetDM(FindDialogManager(dmDuringCopyFiles));
        SetCaption("Test progress");
    }
    void UpdateStatus(TFileStatusParameter* F, TDownloadStatusParameter* D) override {
        ++Updates;
        LastText = F ? "file " + F->FileName + " " + std::to_string(F->TotalPercent)
                     : "download " + D->FileName + " " + std::to_string(D->Percent);
    }
    int Updates = 0;
    std::string LastText;
};
