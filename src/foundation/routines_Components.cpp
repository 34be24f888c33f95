/*
 * Names a component by trial: a stem is built from the base text, then SetName itself judges each
 * candidate, and a caught EComponentError moves the loop on to the next number.
 */
#include "routines_Components.h"
#include "Classes.h"
#include "TypInfo.h"

namespace {

bool IsIdentChar(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_';
}

bool IsValidIdent(const String& S) {
    if (S.empty() || (S[0] >= '0' && S[0] <= '9')) return false;
    for (char C : S)
        if (!IsIdentChar(C)) return false;
    return true;
}

String IdentCharsOf(const String& S) {
    String R;
    for (char C : S)
        if (IsIdentChar(C)) R += C;
    return R;
}

// The class is looked up by its registered name; while it is not registered, every component
// counts as an ordinary one.
bool IsFileComponent(const TComponent* Component) {
    const TClass FileClass = GetClass("TCustomInstallFile");
    return FileClass && Component->InheritsFrom(FileClass);
}

}  // namespace

void SetUniqueComponentName(TComponent* Component, const String& Base) {
    String Stem = Base;
    if (IsFileComponent(Component)) {
        const String Ext = ExtractFileExt(Base);
        const String Name = Base.substr(0, Base.size() - Ext.size());
        // For example, read-me.txt gives IFreadme_txt, and setup without an extension gives
        // IFsetup_. The empty test is needed because substr(1) on an empty string throws.
        Stem = "IF" + IdentCharsOf(Name) + "_" + IdentCharsOf(Ext.empty() ? Ext : Ext.substr(1));
    }
    for (int32_t K = 0;; ++K) {
        const String Candidate = K == 0 ? Stem : Stem + IntToStr(K);
        try {
            Component->SetName(Candidate);
            return;
        } catch (EComponentError&) {
            // Taken by a sibling: try the next number. A name that is no
            // identifier stays one with any number appended.
            if (!IsValidIdent(Candidate)) throw;
        }
    }
}
