/*
 * Reads the version resource of a file into texts and decides whether a new file replaces an
 * existing one. ReadVersionInfo fills the TVersionInfo of a TVersionResource, turning fixed
 * numbers and string entries into text through the table functions. FileVersionOf points the one
 * shared reader, VersionResource, at a file and hands back its version text, so the reader's other
 * texts last only until its next use. Both public decisions pass through Decide, which takes the
 * new file's version and date as callables and fetches them only when the rule needs them.
 */
#include "cmp_TVersion.h"

#include <windows.h>

#include <vector>

// ---------------------------------------------------------------------------
// Tables of the version-resource definition

uint16_t LanguageID(TVersionLanguage Language) {
    // One entry per enumerator from lnSimplifiedChinese to lnSwissFrench, in enum order; adding or
    // moving a language means changing this table too.
    static const uint16_t Tail[] = {0x0804, 0x0807, 0x0809, 0x080A, 0x080C, 0x0810,
                                    0x0813, 0x0814, 0x0816, 0x081A, 0x0C0C, 0x100C};
    int L = static_cast<int>(Language);
    // Up to lnBahasa the identifiers run without a gap from 0x0401, so the enum position is the
    // offset: lnUSEnglish is 8 and gives 0x0409, lnBahasa is 32 and gives 0x0421.
    if (L <= lnBahasa) return static_cast<uint16_t>(0x0401 + L);
    return Tail[L - lnSimplifiedChinese];
}

uint16_t CodePage(TCharacterSet CharacterSet) {
    // Indexed by the enum position, so the order must match TCharacterSet: csMultilingual is 7 and
    // gives 1252.
    static const uint16_t Pages[] = {0, 932, 949, 950, 1200, 1250, 1251, 1252, 1253, 1254, 1255, 1256};
    return Pages[static_cast<int>(CharacterSet)];
}

// Matches whole values only. The high word names the base system and the low word the windowing
// layer, so 0x10004 is 0x10000 with 0x4 on top; a pair not listed, such as 0x20004, gives
// "Unknown".
String FileOSText(uint32_t FileOS) {
    switch (FileOS) {
        case 0x1: return "Windows 3.0 or later";
        case 0x2: return "16 bit OS/2 Presentation Manager";
        case 0x3: return "32 bit OS/2 Presentation Manager";
        case 0x4: return "32 bit Windows";
        case 0x10000: return "MS-Dos";
        case 0x10001: return "Windows 3.0 or later with MS-Dos";
        case 0x10004: return "32 bit Windows with MS-Dos";
        case 0x20000: return "16 bit OS/2";
        case 0x20002: return "16 bit OS/2 with Presentation Manager";
        case 0x30000: return "32 bit OS/2";
        case 0x30003: return "32 bit OS/2 with Presentation Manager";
        case 0x40000: return "Windows NT";
        case 0x40004: return "Windows NT with 32 bit Windows";
        default: return "Unknown";
    }
}

String FileTypeText(uint32_t FileType) {
    switch (FileType) {
        case 1: return "Application";
        case 2: return "Dynamic-Link Library";
        case 3: return "Device Driver";
        case 4: return "Font";
        case 5: return "Virtual Device Driver";
        case 7: return "Static-Link Library";
        default: return "Unknown";
    }
}

// Only drivers (3) and fonts (4) have subtypes. For these a subtype outside the table gives
// "Unknown", while other file types give an empty text. Subtypes count from 1, so type 3 with
// subtype 4 reads Drivers[3], "Display".
String FileSubTypeText(uint32_t FileType, uint32_t FileSubType) {
    if (FileType == 3) {
        static const char* const Drivers[] = {"Printer", "Keyboard", "Language", "Display", "Mouse",
                                              "Network", "System", "Installable", "Sound", "Communications"};
        return FileSubType >= 1 && FileSubType <= 10 ? Drivers[FileSubType - 1] : "Unknown";
    }
    if (FileType == 4) {
        static const char* const Fonts[] = {"Raster", "Vector", "TrueType"};
        return FileSubType >= 1 && FileSubType <= 3 ? Fonts[FileSubType - 1] : "Unknown";
    }
    return String();
}

// ---------------------------------------------------------------------------
// TVersionInfo

void TVersionInfo::Clear() {
    for (String* S : {&Comment, &CompanyName, &FileDescription, &FileVersion, &InternalName, &LegalCopyright,
                      &LegalTradeMarks, &OriginalFileName, &PrivateBuild, &ProductName, &ProductVersion,
                      &SpecialBuild, &FileOS, &FileType, &FileSubType})
        S->clear();
}

KIT_REGISTER_CLASS(TVersionInfo) {
    R.Prop("Comment", &TVersionInfo::Comment);
    R.Prop("CompanyName", &TVersionInfo::CompanyName);
    R.Prop("FileDescription", &TVersionInfo::FileDescription);
    R.Prop("FileVersion", &TVersionInfo::FileVersion);
    R.Prop("InternalName", &TVersionInfo::InternalName);
    R.Prop("LegalCopyright", &TVersionInfo::LegalCopyright);
    R.Prop("LegalTradeMarks", &TVersionInfo::LegalTradeMarks);
    R.Prop("OriginalFileName", &TVersionInfo::OriginalFileName);
    R.Prop("PrivateBuild", &TVersionInfo::PrivateBuild);
    R.Prop("ProductName", &TVersionInfo::ProductName);
    R.Prop("ProductVersion", &TVersionInfo::ProductVersion);
    R.Prop("SpecialBuild", &TVersionInfo::SpecialBuild);
    R.Prop("FileOS", &TVersionInfo::FileOS);
    R.Prop("FileType", &TVersionInfo::FileType);
    R.Prop("FileSubType", &TVersionInfo::FileSubType);
}

// ---------------------------------------------------------------------------
// TVersionResource

static String RunningProgramPath() {
    char Buf[MAX_PATH + 1] = {};
    // Returns the number of characters copied, 0 on failure, which makes the path empty.
    DWORD N = GetModuleFileNameA(nullptr, Buf, MAX_PATH);
    return String(Buf, N);
}

TVersionResource::TVersionResource(TComponent* AOwner) : TComponent(AOwner) {
    // Must exist before ReadVersionInfo runs, since that starts by clearing it. Called from the
    // constructor, the virtual ReadVersionInfo is this class's own, not an override in a derived
    // class.
    FVersionInfo = New<TVersionInfo>();
    FFileName = RunningProgramPath();
    ReadVersionInfo();
}

TVersionResource::~TVersionResource() { FreeAndNil(FVersionInfo); }

void TVersionResource::SetFileName(const String& Value) {
    FFileName = Value;
    ReadVersionInfo();
}

// The file is not opened here, but the name is kept: a later SetLanguage or SetCharacterSet does
// read it.
void TVersionResource::SetFileNameWithoutResource(const String& Value) {
    FFileName = Value;
    FVersionInfo->Clear();
}

void TVersionResource::SetLanguage(TVersionLanguage Value) {
    FLanguage = Value;
    ReadVersionInfo();
}

void TVersionResource::SetCharacterSet(TCharacterSet Value) {
    FCharacterSet = Value;
    ReadVersionInfo();
}

// Splits each 32-bit half into two 16-bit numbers, high word first: 0x00050001 and 0x0A280000 give
// "5.1.2600.0".
static String DottedVersion(DWORD MS, DWORD LS) {
    return Format("%d.%d.%d.%d", {static_cast<int>(HIWORD(MS)), static_cast<int>(LOWORD(MS)),
                                  static_cast<int>(HIWORD(LS)), static_cast<int>(LOWORD(LS))});
}

void TVersionResource::ReadVersionInfo() {
    // Cleared first, so that the early returns below leave empty texts and not those of the
    // previous file.
    FVersionInfo->Clear();
    DWORD Dummy = 0;
    DWORD Size = GetFileVersionInfoSizeA(FFileName.c_str(), &Dummy);
    if (Size == 0) return;
    std::vector<char> Block(Size);
    if (!GetFileVersionInfoA(FFileName.c_str(), 0, Size, Block.data())) return;

    // Points into Block and is not freed; it is valid only as long as Block lives.
    VS_FIXEDFILEINFO* Fixed = nullptr;
    UINT Len = 0;
    if (!VerQueryValueA(Block.data(), "\\", reinterpret_cast<void**>(&Fixed), &Len) || !Fixed ||
        Len < sizeof(VS_FIXEDFILEINFO))
        return;
    FVersionInfo->FileVersion = DottedVersion(Fixed->dwFileVersionMS, Fixed->dwFileVersionLS);
    // Provisional: a ProductVersion string found in the block below replaces this numeric text.
    FVersionInfo->ProductVersion = DottedVersion(Fixed->dwProductVersionMS, Fixed->dwProductVersionLS);
    FVersionInfo->FileOS = FileOSText(Fixed->dwFileOS);
    FVersionInfo->FileType = FileTypeText(Fixed->dwFileType);
    FVersionInfo->FileSubType = FileSubTypeText(Fixed->dwFileType, Fixed->dwFileSubtype);

    // String blocks are keyed by language and code page, four hex digits each. The default
    // settings give "\StringFileInfo\040904E4\", 04E4 being 1252. A file without a block for this
    // pair keeps the fixed texts above and leaves the others empty.
    String Path = "\\StringFileInfo\\" + IntToHex(static_cast<int32_t>(LanguageID(FLanguage)), 4) +
                  IntToHex(static_cast<int32_t>(CodePage(FCharacterSet)), 4) + "\\";
    struct Item { const char* Name; String TVersionInfo::*Field; };
    // FileVersion is left out, so it stays the four numbers of the fixed information, whatever the
    // language. CompareVersions thus gets plain numeric pieces from files read here.
    static const Item Items[] = {
        {"Comments", &TVersionInfo::Comment},
        {"CompanyName", &TVersionInfo::CompanyName},
        {"FileDescription", &TVersionInfo::FileDescription},
        {"InternalName", &TVersionInfo::InternalName},
        {"LegalCopyright", &TVersionInfo::LegalCopyright},
        {"LegalTradeMarks", &TVersionInfo::LegalTradeMarks},
        {"OriginalFileName", &TVersionInfo::OriginalFileName},
        {"PrivateBuild", &TVersionInfo::PrivateBuild},
        {"ProductName", &TVersionInfo::ProductName},
        {"ProductVersion", &TVersionInfo::ProductVersion},
        {"SpecialBuild", &TVersionInfo::SpecialBuild},
    };
    for (const Item& I : Items) {
        char* Value = nullptr;
        UINT N = 0;
        String Query = Path + I.Name;
        if (VerQueryValueA(Block.data(), Query.c_str(), reinterpret_cast<void**>(&Value), &N) && Value) {
            // The length counts the terminating zero; stop at the first zero anyway.
            size_t L = 0;
            while (L < N && Value[L] != '\0') ++L;
            // Copies the text out, because Value points into Block, which goes away on return.
            FVersionInfo->*(I.Field) = String(Value, L);
        }
    }
}

// ---------------------------------------------------------------------------
// Version texts

// Piece N (from 1) of a dotted text: between the (N-1)-th and the N-th ".";
// empty beyond the last piece.
static String VersionPiece(const String& Text, int N) {
    size_t Start = 0;
    for (int I = 1; I < N; ++I) {
        size_t Dot = Text.find('.', Start);
        if (Dot == String::npos) return String();
        Start = Dot + 1;
    }
    size_t End = Text.find('.', Start);
    return Text.substr(Start, End == String::npos ? String::npos : End - Start);
}

// Compares piece by piece and stops at the first difference. "1.10" is newer than "1.9", since 10
// and 9 compare as numbers.
int TVersionResource::CompareVersions(const String& First, const String& Second) {
    for (int N = 1;; ++N) {
        String A = VersionPiece(First, N), B = VersionPiece(Second, N);
        if (A.empty() || B.empty()) {
            if (A.empty() && B.empty()) return 0;
            // The text that runs out first is the older one, even when the rest is zero: "1.2"
            // against "1.2.0" gives 2. An empty version is older than one with text.
            return A.empty() ? 2 : 1;
        }
        int32_t X = 0, Y = 0;
        if (TryStrToInt(A, X) && TryStrToInt(B, Y)) {
            if (Y > X) return 2;
            if (X > Y) return 1;
        } else {
            // Reached when at least one piece is no number; both are then compared as text.
            int C = CompareStr(A, B);
            if (C < 0) return 2;
            if (C > 0) return 1;
        }
    }
}

// ---------------------------------------------------------------------------
// The overwrite decision

TVersionResource* VersionResource = nullptr;

static TVersionResource* Reader() {
    // Created on demand, so that a call during start-up works even before VersionModule has been
    // constructed.
    if (!VersionResource) VersionResource = New<TVersionResource>(nullptr);
    return VersionResource;
}

String FileVersionOf(const String& FileName, bool MayHaveResource) {
    TVersionResource* V = Reader();
    if (MayHaveResource)
        V->SetFileName(FileName);
    else
        V->SetFileNameWithoutResource(FileName);
    // Returned by value: the next call overwrites the reader's text.
    return V->GetVersionInfo()->FileVersion;
}

// Last-write date of a file as its DOS date-time (local time, 2-second
// steps) in date form; false when the file cannot be opened.
static bool FileDateOf(const String& FileName, TDateTime& Date) {
    // Sharing is not denied, so a file that others have open for writing can still be dated.
    THandle H = FileOpen(FileName, fmOpenRead | fmShareDenyNone);
    if (H == InvalidFileHandle) return false;
    int32_t Age = FileGetDate(H);
    FileClose(H);
    // -1 is the failure value of FileGetDate; the handle is closed by then on either path.
    if (Age == -1) return false;
    try {
        // Rounded to a double here: x87 arithmetic hands back extra precision,
        // and the dates are compared for equality.
        volatile double D = FileDateToDateTime(Age);
        Date = D;
    } catch (Exception&) {
        return false;
    }
    return true;
}

static uint8_t ByVersion(const String& NewVersion, const String& OldVersion) {
    switch (TVersionResource::CompareVersions(NewVersion, OldVersion)) {
        case 0: return ovrSame;
        case 1: return ovrReplace;
        default: return ovrKeep;
    }
}

static uint8_t ByDate(TDateTime NewDate, TDateTime OldDate) {
    if (NewDate > OldDate) return ovrReplace;
    if (NewDate == OldDate) return ovrSame;
    return ovrKeep;
}

// Both decisions share the rules; NewVersion/NewDate come lazily from the
// new file or from the archive header.
template <class FVersion, class FDate>
static uint8_t Decide(const String& ExistingFile, TOverwriteType Rule, FVersion NewVersion, FDate NewDate) {
    try {
        switch (Rule) {
            case owAlways: return ovrReplace;
            // A blank name or a missing file leaves nothing to protect, so the new file may be
            // written.
            case owNever: return (!Trim(ExistingFile).empty() && FileExists(ExistingFile)) ? ovrKeep : ovrReplace;
            case owVersion:
            case owVersionDate: {
                String NewV = NewVersion();
                // Two files without a version resource have equal, empty versions: owVersion then
                // gives ovrSame, and owVersionDate goes on to the dates.
                uint8_t R = ByVersion(NewV, FileVersionOf(ExistingFile));
                if (Rule == owVersion || R != ovrSame) return R;
                [[fallthrough]];
            }
            case owDate: {
                TDateTime New = 0, Old = 0;
                if (!NewDate(New)) return ovrError;
                // A missing existing file ends here too, as ovrError and not as ovrReplace.
                if (!FileDateOf(ExistingFile, Old)) return ovrError;
                return ByDate(New, Old);
            }
            case owAsk: return ovrAsk;
        }
    } catch (Exception&) {
        return ovrError;
    }
    // Reached only with a Rule value outside the enumeration.
    return ovrError;
}

uint8_t TVersionResource::IsFileNewerByName(const String& NewFile, const String& ExistingFile, TOverwriteType Rule) {
    return Decide(
        ExistingFile, Rule, [&] { return FileVersionOf(NewFile); },
        [&](TDateTime& D) { return FileDateOf(NewFile, D); });
}

uint8_t TVersionResource::CompareWithExisting(const String& NewVersion, const String& ExistingFile,
                                              TDateTime NewDate, TOverwriteType Rule) {
    return Decide(
        ExistingFile, Rule, [&] { return NewVersion; },
        [&](TDateTime& D) {
            D = NewDate;
            return true;
        });
}

KIT_REGISTER_CLASS(TVersionResource) {
    R.Prop("FileName", &TVersionResource::GetFileName, &TVersionResource::SetFileName);
    // The defaults given here and on the next property equal the initial values of FLanguage and
    // FCharacterSet in the header; change them together.
    R.Prop("Language", &TVersionResource::GetLanguage, &TVersionResource::SetLanguage, lnUSEnglish);
    R.Prop("CharacterSet", &TVersionResource::GetCharacterSet, &TVersionResource::SetCharacterSet, csMultilingual);
    R.Prop("VersionInfo", &TVersionResource::GetVersionInfo);
}

// Module start and end: the global reader lives for the whole run.
namespace {
struct TVersionModule {
    // The constructor of the reader also reads the running program's own version resource, so
    // VersionResource describes that program until another file is set.
    TVersionModule() { Reader(); }
    ~TVersionModule() { FreeAndNil(VersionResource); }
} VersionModule;
}  // namespace
