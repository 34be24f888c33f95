// Test doubles of the object-model tests: a root component for stored forms,
// an install component standing in for the engine's, and probe helpers that
// record what reaches them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoredForm.h"
#include "cmp_TInstallContainer.h"

// What the probes and event handlers saw, in order.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> L;
    return L;
}

// The owner of a test's components; a stored form reads into it.
class TTestRoot : public TComponent {
    KIT_CLASS(TTestRoot, TComponent)
public:
    using TComponent::TComponent;
};

// Stands in for the install component at the root of the tree.
class TTestInstall : public TInstallRoot {
    KIT_CLASS(TTestInstall, TInstallRoot)
public:
    explicit TTestInstall(TComponent* AOwner) : TInstallRoot(AOwner) {
        FFiresAfterInstallObjects = false;
        FInstallTypes = TInstallTypeSet{itFull};
        CurrentInstall = this;
    }
    void BeforeDestruction() override {
        if (CurrentInstall == this) CurrentInstall = nullptr;
        inherited::BeforeDestruction();
    }
    ~TTestInstall() override {
        if (CurrentInstall == this) CurrentInstall = nullptr;
    }
    bool GetRunning() const override { return Running; }
    TDistributeType GetDistributeType() const override { return Distribute; }
    String GetProductName() const override { return ProductName; }
    void WriteUninstallInfo(const String& Key) override { Log().push_back(GetName() + " uninstall " + Key); }
    void StatusNotify(TObject* Sender, int Code, TObject* PO) override {
        Log().push_back(GetName() + " " + std::to_string(Code));
    }

    bool Running = false;
    TDistributeType Distribute = dtTraditional;
    String ProductName = "Product";
};

// A helper with a settable registered type that records the codes it receives.
class TProbe : public TInstallObject {
    KIT_CLASS(TProbe, TInstallObject)
public:
    explicit TProbe(TComponent* AOwner, int AType = 9000) : TInstallObject(AOwner), Type(AType) {}
    int RegisteredType() override { return Type; }
    void StatusNotify(TObject* Sender, int Code, TObject* PO) override {
        Log().push_back(GetName() + " " + std::to_string(Code));
    }
    void InstallObjects() override {
        Log().push_back(GetName() + " install");
        inherited::InstallObjects();
    }
    int GetType() const { return Type; }
    void SetType(int Value) { Type = Value; }
    bool GetWithContainer() const { return FInstallWithContainer; }
    void SetWithContainer(bool Value) { FInstallWithContainer = Value; }
    int Type;
};

// A helper whose class name is the one that always goes first.
class TInstallBde : public TProbe {
    KIT_CLASS(TInstallBde, TProbe)
public:
    explicit TInstallBde(TComponent* AOwner, int AType = 9000) : TProbe(AOwner, AType) {}
};

// Records the install objects' file events. It has no archive: its own
// install step copies nothing (it is only the base step of an install
// object), and its information is what the test sets.
class TRecordingFile : public TInstallFile {
    KIT_CLASS(TRecordingFile, TInstallFile)
public:
    using TInstallFile::TInstallFile;
    void InstallObjects() override { TInstallContainer::InstallObjects(); }
    void ReadInfoFromArchive() override {}
    void StatusNotify(TObject* Sender, int Code, TObject* PO) override {
        Log().push_back(GetName() + " " + std::to_string(Code));
    }
};

// The standard specifiers a project stores before its install objects.
inline const char* StandardSpecifiersText() {
    return "  object psBDEDLL: TpsBDEDLL\n  end\n"
           "  object psCommonFiles: TpsCommonFiles\n  end\n"
           "  object psContainerArchiveFile: TpsContainerArchiveFile\n  end\n"
           "  object psContainerDestDir: TpsContainerDestDir\n  end\n"
           "  object psDesktopMenu: TpsDesktopMenu\n  end\n"
           "  object psInstallSource: TpsInstallSource\n  end\n"
           "  object psMainInstall: TpsMainInstall\n  end\n"
           "  object psProgramFiles: TpsProgramFiles\n  end\n"
           "  object psProgramMenu: TpsProgramMenu\n  end\n"
           "  object psStartMenu: TpsStartMenu\n  end\n"
           "  object psStartupMenu: TpsStartupMenu\n  end\n"
           "  object psSystem: TpsSystem\n  end\n"
           "  object psMainArchiveFile: TpsMainArchiveFile\n  end\n"
           "  object psWindow: TpsWindow\n  end\n";
}

// A root holding the standard specifiers and the objects of Body.
inline TTestRoot* LoadProject(const std::string& Body) {
    TTestRoot* Root = New<TTestRoot>(nullptr);
    try {
        ReadRootComponent(Root, std::string("object Root: TTestRoot\n") + StandardSpecifiersText() + Body + "end\n");
    } catch (...) {
        Root->Free();
        throw;
    }
    return Root;
}

template <class T>
T* Find(TComponent* Root, const char* Name) {
    T* C = dynamic_cast<T*>(Root->FindComponent(Name));
    EXPECT_NE(C, nullptr) << Name;
    return C;
}

// The names of a container's helpers, in helper order.
inline std::vector<std::string> HelperNames(TInstallContainer* C) {
    std::vector<std::string> Names;
    for (int I = 0; I < C->HelperCount(); ++I) Names.push_back(C->Helpers(I)->GetName());
    return Names;
}

// Runs F and returns the message of the exception of type E it raises.
template <class E, class F>
std::string MessageOf(F&& Fn) {
    try {
        Fn();
    } catch (E& Ex) {
        return Ex.Message;
    } catch (std::exception& Ex) {
        return std::string("other exception: ") + Ex.what();
    }
    return "no exception";
}

// Each test program includes this header once.
KIT_REGISTER_CLASS(TTestRoot) {}
KIT_REGISTER_CLASS(TTestInstall) {
    using T = TTestInstall;
    R.Prop("AddToArchive", &T::GetAddToArchive, &T::SetAddToArchive, lzcOverwrite);
    R.Prop("ArchiveFile", &T::GetArchiveFile, &T::SetArchiveFile);
    R.Prop("ArchiveFileType", &T::GetArchiveFileType, &T::SetArchiveFileType);
    R.Prop("Description", &T::GetDescription, &T::SetDescription);
    R.Prop("DestDir", &T::GetDestDir, &T::SetDestDir);
    R.Prop("DestDirType", &T::GetDestDirType, &T::SetDestDirType);
    R.Prop("InstallTypes", &T::GetInstallTypes, &T::SetInstallTypes, TInstallTypeSet{itFull});
}
KIT_REGISTER_CLASS(TProbe) {
    R.Prop("Container", &TProbe::GetContainer, &TProbe::SetContainer);
    R.Prop("Type", &TProbe::GetType, &TProbe::SetType);
    R.Prop("WithContainer", &TProbe::GetWithContainer, &TProbe::SetWithContainer);
}
KIT_REGISTER_CLASS(TInstallBde) {}
KIT_REGISTER_CLASS(TRecordingFile) {}
