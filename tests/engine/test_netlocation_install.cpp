// The install component's net location is the program's default location:
// file-related objects without one of their own are served by it, and it is
// forgotten when the location goes.
#include <gtest/gtest.h>
#include <windows.h>
#include "Forms.h"
#include "StoredForm.h"
#include "cmp_TInstall.h"
#include "cmp_TNetInstallLocation.h"

namespace {

// Each registered specifier class is instantiated once without an owner, just to read its default
// name and class name, and is freed again. The text returned gives the form one object per class,
// which is how a name like psWindow can be found on it below.
String SpecifierObjects() {
    String S;
    for (int I = 0; I < PathSpecifierClassList->GetCount(); ++I) {
        TCustomPathSpecifier* P = PathSpecifierClassList->Items(I)->Create(nullptr);
        S += "  object " + P->DefaultName + ": " + P->ClassName() + "\n  end\n";
        P->Free();
    }
    return S;
}

}  // namespace

TEST(InstallNetLocation, IsTheInstallsLocationUntilItGoes) {
    // With a bare program name the load sees no switches, whatever the test runner itself was
    // started with.
    InstallCommandLineSource = [] { return String("setup.exe"); };
    TForm* Form = New<TForm>(Application);
    Form->SetName("NetLocationTestForm");
    ReadRootComponent(Form, "object NetLocationTestForm: TForm\n" + SpecifierObjects() +
                                "  object Web: TNetInstallLocation\n"
                                "    LoginInformation.Hostname = 'www.example.test'\n  end\n"
                                "  object Install1: TInstall\n    DistributeType = dtWeb\n    NetLocation = Web\n  end\n"
                                "  object Dir1: TInstallDirectory\n    Container = Install1\n  end\n"
                                "end\n");
    auto* Web = dynamic_cast<TNetInstallLocation*>(Form->FindComponent("Web"));
    auto* Install = dynamic_cast<TInstall*>(Form->FindComponent("Install1"));
    auto* Dir = dynamic_cast<TInstallDirectory*>(Form->FindComponent("Dir1"));
    ASSERT_TRUE(Web && Install && Dir);
    EXPECT_EQ(InstallNetLocation, Web);
    EXPECT_EQ(FindNetLocation(Dir), Web);
    // The object has no net location of its own, so the host name here can only come from Web,
    // reached through the install.
    EXPECT_EQ(Dir->NetRootFolder(), "www.example.test\\HTTP Root directory");
    // A component that is no net location serves nobody.
    Install->SetNetLocation(Form->FindComponent("psWindow"));
    // The setter accepts any component, but a path specifier is no TNetInstallLocation, so the
    // global becomes null instead of keeping Web.
    EXPECT_EQ(InstallNetLocation, nullptr);
    Install->SetNetLocation(Web);
    EXPECT_EQ(InstallNetLocation, Web);
    Web->Free();
    // Freeing the location has to clear both the global and the install's own reference, or both
    // would dangle. The install also falls back from dtWeb to dtTraditional, and asking for a net
    // folder now raises.
    EXPECT_EQ(InstallNetLocation, nullptr);
    EXPECT_EQ(Install->GetNetLocation(), nullptr);
    EXPECT_EQ(Install->GetDistributeType(), dtTraditional);
    EXPECT_THROW(Dir->NetRootFolder(), IEFileRel_NoNetLocation);
    Form->Free();
    InstallCommandLineSource = [] { return String(GetCommandLineA()); };
    // A WM_QUIT left in this thread's queue would be seen by a later test, so it is drained here.
    // The filter leaves other messages alone.
    MSG Msg;
    while (PeekMessageA(&Msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}
