/*
 * Converts between the kit's attribute sets and Windows bits through one table, and supplies the
 * folder browser with a starting folder and borrowed texts. Setting attributes raises on failure,
 * while the reading, searching and loading routines leave their output alone or return an empty
 * string, so callers must allow for that.
 */
#include "routines_FileSystem.h"
#include <windows.h>
#include "exceptions_Harnwell.h"

namespace {
struct TAttributeBit {
    THnwlFileAttributes Kit;
    uint32_t Windows;
    // False for bits that are written but not reported back, so a set holding hfaDirectory or
    // hfaOffline loses it on a round trip.
    bool ReadBack;
};
const TAttributeBit AttributeBits[] = {
    {hfaArchive, FILE_ATTRIBUTE_ARCHIVE, true},
    {hfaDirectory, FILE_ATTRIBUTE_DIRECTORY, false},
    {hfaHidden, FILE_ATTRIBUTE_HIDDEN, true},
    {hfaNormal, FILE_ATTRIBUTE_NORMAL, true},
    {hfaOffline, FILE_ATTRIBUTE_OFFLINE, false},
    {hfaReadOnly, FILE_ATTRIBUTE_READONLY, true},
    {hfaSystem, FILE_ATTRIBUTE_SYSTEM, true},
    {hfaTemporary, FILE_ATTRIBUTE_TEMPORARY, true},
};
}  // namespace

uint32_t WindowsAttributesOf(THnwlFileAttributesSet Attributes) {
    uint32_t Attr = 0;
    for (const auto& B : AttributeBits)
        if (Attributes.Contains(B.Kit)) Attr |= B.Windows;
    return Attr;
}

THnwlFileAttributesSet AttributesSetOf(uint32_t Attr) {
    THnwlFileAttributesSet Set;
    for (const auto& B : AttributeBits)
        if (B.ReadBack && (Attr & B.Windows)) Set.Include(B.Kit);
    return Set;
}

void SetFileAttributesFromSet(const String& FileName, THnwlFileAttributesSet Attributes) {
    if (!SetFileAttributesA(FileName.c_str(), WindowsAttributesOf(Attributes)))
        throw IEfcSetAttributes("Cannot set file attributes. Error : %s", {SysErrorMessage(GetLastError())});
}

void GetFileAttributesAsSet(const String& FileName, THnwlFileAttributesSet& Attributes,
                            _SECURITY_ATTRIBUTES* SecurityAttributes) {
    const HANDLE H = CreateFileA(FileName.c_str(), GENERIC_READ, 0, SecurityAttributes, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION Info;
    if (GetFileInformationByHandle(H, &Info)) Attributes = AttributesSetOf(Info.dwFileAttributes);
    CloseHandle(H);
}

// Each pass shortens P, so the loop ends. If C:\A exists but C:\A\B does not, C:\A\B\C is cut to
// C:\A\B, then to C:\A, which is returned. A cut back to the drive leaves C: without its
// backslash.
String NearestExistingDir(const String& Path) {
    String P = Path;
    for (;;) {
        if (Trim(P).empty()) return String();
        if (DirectoryExists(P)) return P;
        const auto Slash = P.rfind('\\');
        if (Slash == String::npos) return String();
        P.erase(Slash);
    }
}

String LoadDllString(const String& LibraryName, uint32_t Id) {
    const HMODULE Lib = LoadLibraryA(LibraryName.c_str());
    if (!Lib) return String();
    char Buffer[4096];
    const int Len = LoadStringA(Lib, Id, Buffer, sizeof(Buffer));
    // The text is already copied into Buffer, so the library can go before the result is built.
    FreeLibrary(Lib);
    return Len > 0 ? String(Buffer, Len) : String();
}

String TOFDResourceStrings::NewFolderCaption() { return LoadDllString("comdlg32.dll", 703); }

String TOFDResourceStrings::NewFolderPrompt() { return LoadDllString("shell32.dll", 8977); }

// The Windows text serves as a format string here; the empty argument makes a %s in it vanish.
String TOFDResourceStrings::BrowseTitle() { return Format(LoadDllString("shell32.dll", 9248), {""}); }
