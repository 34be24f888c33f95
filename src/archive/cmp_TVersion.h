// Version resources of files and the overwrite decision: whether a new file
// replaces an existing one, by version texts, by file dates or both.
#pragma once
#include <cstdint>

#include "Classes.h"
#include "SysUtils.h"
#include "TypInfo.h"

// Rule for a target that exists already.
KIT_ENUM(TOverwriteType, owAlways, owNever, owVersion, owDate, owVersionDate, owAsk)

// Results of the overwrite decision (an unsigned 8-bit value).
enum : uint8_t {
    ovrError = 0,    // a file to be compared by date failed to open
    ovrSame = 1,     // same: not written
    ovrReplace = 2,  // replace the existing file
    ovrKeep = 3,     // keep the existing file
    ovrAsk = 4,      // ask (the archive component writes without a question)
};

// Languages of version-resource string blocks.
KIT_ENUM(TVersionLanguage, lnArabic, lnBulgarian, lnCatalan, lnTraditionalChinese, lnCzech, lnDanish, lnGerman,
         lnGreek, lnUSEnglish, lnCastilianSpanish, lnFinnish, lnFrench, lnHebrew, lnHungarian, lnIcelandic,
         lnItalian, lnJapanese, lnKorean, lnDutch, lnNorwegianBokmal, lnPolish, lnBrazilianPortuguese,
         lnRhaetoRomanic, lnRomanian, lnRussian, lnCroatoSerbian, lnSlovak, lnAlbanian, lnSwedish, lnThai,
         lnTurkish, lnUrdu, lnBahasa, lnSimplifiedChinese, lnSwissGerman, lnUKEnglish, lnMexicanSpanish,
         lnBelgianFrench, lnSwissItalian, lnBelgianDutch, lnNorwegianNynorsk, lnPortuguese, lnSerboCroatian,
         lnCanadianFrench, lnSwissFrench)

// Character sets (code pages) of version-resource string blocks.
KIT_ENUM(TCharacterSet, csASCII, csJapan, csKorea, csTaiwan, csUnicode, csLatin2, csCyrillic, csMultilingual,
         csGreek, csTurkish, csHebrew, csArabic)

uint16_t LanguageID(TVersionLanguage Language);   // Windows language identifier
uint16_t CodePage(TCharacterSet CharacterSet);
// Texts of the fixed information's operating-system, type and subtype values.
String FileOSText(uint32_t FileOS);
String FileTypeText(uint32_t FileType);
String FileSubTypeText(uint32_t FileType, uint32_t FileSubType);

// The texts read from a version resource; all empty for a file without one.
class TVersionInfo : public TPersistent {
    KIT_CLASS(TVersionInfo, TPersistent)
public:
    TVersionInfo() = default;
    void Clear();

    String Comment;
    String CompanyName;
    String FileDescription;
    String FileVersion;
    String InternalName;
    String LegalCopyright;
    String LegalTradeMarks;
    String OriginalFileName;
    String PrivateBuild;
    String ProductName;
    String ProductVersion;
    String SpecialBuild;
    String FileOS;
    String FileType;
    String FileSubType;
};

// Reads the version resource of FileName (again after every change of a
// setting) into VersionInfo.
class TVersionResource : public TComponent {
    KIT_CLASS(TVersionResource, TComponent)
public:
    explicit TVersionResource(TComponent* AOwner);
    ~TVersionResource() override;

    const String& GetFileName() const { return FFileName; }
    void SetFileName(const String& Value);
    // For a file known to hold no version resource (not an executable
    // image): stores the name and empties the texts, as a read would.
    void SetFileNameWithoutResource(const String& Value);
    TVersionLanguage GetLanguage() const { return FLanguage; }
    void SetLanguage(TVersionLanguage Value);
    TCharacterSet GetCharacterSet() const { return FCharacterSet; }
    void SetCharacterSet(TCharacterSet Value);
    TVersionInfo* GetVersionInfo() const { return FVersionInfo; }

    // 0: equal, 1: First is newer, 2: Second is newer.
    static int CompareVersions(const String& First, const String& Second);
    // The overwrite decision between two files on disk.
    static uint8_t IsFileNewerByName(const String& NewFile, const String& ExistingFile, TOverwriteType Rule);
    // The overwrite decision for an archived file (its version text and date).
    static uint8_t CompareWithExisting(const String& NewVersion, const String& ExistingFile, TDateTime NewDate,
                                       TOverwriteType Rule);

protected:
    virtual void ReadVersionInfo();

private:
    String FFileName;
    TVersionLanguage FLanguage = lnUSEnglish;
    TCharacterSet FCharacterSet = csMultilingual;
    TVersionInfo* FVersionInfo = nullptr;
};

// The one version reader of the program; created when the module starts.
extern TVersionResource* VersionResource;

// The version text of a file through VersionResource (empty without a
// resource); MayHaveResource false says the file is no executable image.
String FileVersionOf(const String& FileName, bool MayHaveResource = true);
