// Stored forms kept as RCDATA resources of a module.
#include <windows.h>

#include "StoredForm.h"

bool ReadRootComponentFromResource(TComponent* Root, const String& ResourceName, void* Module) {
    HMODULE M = Module ? static_cast<HMODULE>(Module) : GetModuleHandleA(nullptr);
    HRSRC Res = FindResourceA(M, ResourceName.c_str(), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    if (!Res) return false;
    HGLOBAL Data = LoadResource(M, Res);
    const void* P = Data ? LockResource(Data) : nullptr;
    if (!P) throw EResNotFound("Resource " + ResourceName + " cannot be loaded");
    String Text(static_cast<const char*>(P), SizeofResource(M, Res));
    try {
        ReadRootComponent(Root, Text);
    } catch (EReadError& E) {
        // The line alone does not say which form it is in: the resource and
        // its module are named after it, the resource as the module keeps
        // its name (in capitals).
        char Path[MAX_PATH + 1] = {};
        GetModuleFileNameA(M, Path, MAX_PATH);
        E.Message += " (stored form " + UpperCase(ResourceName) + " in " + Path + ")";
        throw;
    }
    return true;
}
