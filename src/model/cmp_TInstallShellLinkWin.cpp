// The shell-link object behind ".LNK" shortcuts. COM is initialised on the
// user-interface thread when the application initialises.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "ComObj.h"
#include "cmp_TInstallShellLink.h"

TShellLinkObject::TShellLinkObject() {
    IShellLinkA* Link = nullptr;
    OleCheck(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&Link)));
    FLink = Link;
}

TShellLinkObject::~TShellLinkObject() {
    if (FLink) static_cast<IShellLinkA*>(FLink)->Release();
}

void TShellLinkObject::Save(const String& Target, uint16_t HotKey, const String& Arguments,
                            const String& WorkingDir, const String& FileName) {
    auto* Link = static_cast<IShellLinkA*>(FLink);
    OleCheck(Link->SetPath(Target.c_str()));
    OleCheck(Link->SetHotkey(HotKey));
    OleCheck(Link->SetArguments(Arguments.c_str()));
    OleCheck(Link->SetWorkingDirectory(WorkingDir.c_str()));
    IPersistFile* File = nullptr;
    OleCheck(Link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&File)));
    try {
        // The name must fit MAX_PATH wide characters with its terminator;
        // a longer one is refused rather than saved cut short.
        WCHAR Wide[MAX_PATH];
        const int N = MultiByteToWideChar(CP_ACP, 0, FileName.c_str(), -1, Wide, MAX_PATH);
        if (N <= 0) throw Exception("The shortcut file name is too long or invalid: %s", {FileName});
        OleCheck(File->Save(Wide, TRUE));
    } catch (...) {
        File->Release();
        throw;
    }
    File->Release();
}
