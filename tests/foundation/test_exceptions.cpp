/*
 * Checks the kit's exception classes in two respects: which base class handlers catch them, and
 * what text their Message holds once built. A table of factories builds objects behind Exception
 * pointers and tests each against five base classes. The text tests run the constructors without a
 * translator, then under a fixture that installs one with German as its target, and last with a
 * network decorator set. GlobalTranslator and NetErrorDecorator are process-wide state, so a test
 * that sets one has to clear it again before the next test starts.
 */
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include "Classes.h"
#include "cmp_TTranslator.h"
#include "exceptions_Harnwell.h"

namespace {

// The pointer form of dynamic_cast yields null on a mismatch instead of throwing, so the answer
// matches what a catch clause for T would do with a publicly derived class.
template <class T>
bool Is(const Exception& E) { return dynamic_cast<const T*>(&E) != nullptr; }

// One row of the table below. The rows are filled by position, so the order of the flags matters.
struct TreeCase {
    const char* Name;
    std::function<std::unique_ptr<Exception>()> Make;
    // In order, whether a handler for EAI, EHarnwellAbnormal, ECustomHarnwellAbnormal, IException
    // and ENIL catches the object. EhcDiskFull has false, true, true, false, false: it is caught
    // by the second and the third. The IException rows set the third flag without the second, so
    // ECustomHarnwellAbnormal is the wider of those two bases.
    bool AI, Abnormal, CustomAbnormal, Translated, Net;
};

template <class T>
std::function<std::unique_ptr<Exception>()> Maker() {
    // The class is fixed by the template argument, so nothing is captured and each call builds a
    // new object. EAIUserAbort is built without a text and therefore has its own lambda in the
    // table.
    return [] { return std::unique_ptr<Exception>(new T(String("text"))); };
}

// Which base class handlers catch each kit class.
const TreeCase Tree[] = {
    {"EAIUserAbort", [] { return std::unique_ptr<Exception>(new EAIUserAbort()); }, true, false, false, false, false},
    {"EAICannotExpandContainerDirMV", Maker<EAICannotExpandContainerDirMV>(), true, false, false, false, false},
    {"EAICannotExpandInstallDirMV", Maker<EAICannotExpandInstallDirMV>(), true, false, false, false, false},
    {"EUserAbortInstall", Maker<EUserAbortInstall>(), false, false, false, false, false},
    {"EHnwlCompress", Maker<EHnwlCompress>(), false, true, true, false, false},
    {"EhcDiskFull", Maker<EhcDiskFull>(), false, true, true, false, false},
    {"EhcAborted", Maker<EhcAborted>(), false, true, true, false, false},
    {"EAPIRoutines", Maker<EAPIRoutines>(), false, true, true, false, false},
    {"EProgramLauncherFailed", Maker<EProgramLauncherFailed>(), false, true, true, false, false},
    {"IException", Maker<IException>(), false, false, true, true, false},
    {"IEInstallNetLocNil", Maker<IEInstallNetLocNil>(), false, false, true, true, false},
    {"IEfcSetAttributes", Maker<IEfcSetAttributes>(), false, false, true, true, false},
    {"IEFileRel_NoNetLocation", Maker<IEFileRel_NoNetLocation>(), false, false, true, true, false},
    {"IEInstallShellLinkList", Maker<IEInstallShellLinkList>(), false, false, true, true, false},
    {"EIRCannotWriteValue", Maker<EIRCannotWriteValue>(), false, false, false, false, false},
    {"ENIL_FTPCloseFile", Maker<ENIL_FTPCloseFile>(), false, false, false, false, true},
    {"ENIL_HTTPSendRequest", Maker<ENIL_HTTPSendRequest>(), false, false, false, false, true},
    {"IENetList", Maker<IENetList>(), false, false, false, false, true},
    {"ENIL_FailLoadWININET", Maker<ENIL_FailLoadWININET>(), false, false, false, false, false},
};

TEST(KitExceptions, HandlersCatchByBase) {
    for (const auto& C : Tree) {
        SCOPED_TRACE(C.Name);
        // The object is held as a plain Exception, so the checks below depend on its dynamic type
        // alone.
        const auto E = C.Make();
        EXPECT_EQ(Is<EAI>(*E), C.AI);
        EXPECT_EQ(Is<EHarnwellAbnormal>(*E), C.Abnormal);
        EXPECT_EQ(Is<ECustomHarnwellAbnormal>(*E), C.CustomAbnormal);
        EXPECT_EQ(Is<IException>(*E), C.Translated);
        EXPECT_EQ(Is<ENIL>(*E), C.Net);
    }
    // Nested families of the archive, launcher and network errors.
    EXPECT_TRUE(Is<EHnwlCompress>(EhcDiskFull("x")));
    EXPECT_TRUE(Is<EProgramLauncher>(EProgramLauncherFailed("x")));
    EXPECT_TRUE(Is<ENIL_FTP>(ENIL_FTPSetDir("x")));
    EXPECT_TRUE(Is<ENIL_HTTP>(ENIL_HTTPOpenFile("x")));
    EXPECT_TRUE(Is<IEFileContainer>(IEfcDuplicateFile("x")));
    EXPECT_TRUE(Is<IEInstall>(IEInstallNetLocNil("x")));
}

TEST(KitExceptions, ThrownUserAbortIsCaughtAsInstallerAbortWithFixedText) {
    try {
        throw EAIUserAbort();
    } catch (EAI& E) {
        EXPECT_EQ(E.Message, "Installation aborted by the user");
        EXPECT_STREQ(E.what(), "Installation aborted by the user");
    }
    // An archive error passes a handler of the translated family by.
    EXPECT_THROW(
        {
            try {
                // The inner handler must not match, so the exception travels on to EXPECT_THROW,
                // which accepts it as an EHarnwellAbnormal.
                throw EhcAborted("Operation aborted by user");
            } catch (IException&) {
                FAIL() << "archive error caught as a translated error";
            }
        },
        EHarnwellAbnormal);
}

TEST(KitExceptions, TranslatedErrorsCarryEnglishWithoutTranslator) {
    // Needs a state without a translator: the lookup then hands back the text it was given, and
    // the constructor must agree with it.
    EXPECT_EQ(IEInstall("Installation failed").Message, TranslateKitText("Installation failed"));
    EXPECT_EQ(IEInstall("Installation failed").Message, "Installation failed");
    EXPECT_EQ(IEfcDuplicateFile("There is already a file with the name :%s", {"Readme.wri"}).Message,
              "There is already a file with the name :Readme.wri");
    // Untranslated classes keep and format their text as given.
    EXPECT_EQ(EAPIRoutines("Cannot create a temporary file").Message, "Cannot create a temporary file");
    EXPECT_EQ(EIRCannotWriteValue("Key %s Ident %s", {"\\K", "V"}).Message, "Key \\K Ident V");
}

TEST(KitExceptions, LauncherFailureCarriesErrorCode) {
    try {
        EProgramLauncherFailed E("Cannot start %s", {"x.exe"});
        // The code is set after construction and has to survive the copy that throw makes.
        E.ErrorCode = 2;
        throw E;
    } catch (EProgramLauncher& Caught) {
        // The handler takes a reference, so the thrown object keeps its full type and this cast
        // can reach ErrorCode. Catching by value would slice it to EProgramLauncher and the cast
        // would give null.
        auto* F = dynamic_cast<EProgramLauncherFailed*>(&Caught);
        ASSERT_NE(F, nullptr);
        EXPECT_EQ(F->ErrorCode, 2);
        EXPECT_EQ(F->Message, "Cannot start x.exe");
    }
}

// A translator whose English and German tables hold the same GLIDs.
class TranslatedTest : public testing::Test {
protected:
    void SetUp() override {
        // A translator left over from an earlier test would stop the set-up here. The constructor
        // is expected to enter the new object in GlobalTranslator by itself, since nothing here
        // assigns it.
        ASSERT_EQ(GlobalTranslator, nullptr);
        Translator = New<TTranslator>(nullptr);
        ASSERT_EQ(GlobalTranslator, Translator);
        // The number before the semicolon ties the two lists together. "Installation failed" is
        // found in the English list under 3, and entry 3 of the German list supplies "Installation
        // fehlgeschlagen".
        Translator->lgEnglish()->GetStrings()->Add("1;There is already a file with the name :%s");
        Translator->lgEnglish()->GetStrings()->Add("2;Installation aborted by the user");
        Translator->lgEnglish()->GetStrings()->Add("3;Installation failed");
        Translator->lgGerman()->GetStrings()->Add("1;Eine Datei namens :%s gibt es schon");
        Translator->lgGerman()->GetStrings()->Add("2;Installation vom Benutzer abgebrochen");
        Translator->lgGerman()->GetStrings()->Add("3;Installation fehlgeschlagen");
        Translator->SetTranslateIntoLanguage(hlGerman);
    }
    // GlobalTranslator has to be null again after this, because the next SetUp asserts it.
    void TearDown() override { Translator->Free(); }
    TTranslator* Translator = nullptr;
};

TEST_F(TranslatedTest, ComponentErrorsCarryTheTargetLanguage) {
    EXPECT_EQ(IEInstall("Installation failed").Message, "Installation fehlgeschlagen");
    EXPECT_EQ(IEInstall("INSTALLATION FAILED").Message, "Installation fehlgeschlagen");   // looked up ignoring case
    // The format string is translated first, then filled.
    EXPECT_EQ(IEfcDuplicateFile("There is already a file with the name :%s", {"Readme.wri"}).Message,
              "Eine Datei namens :Readme.wri gibt es schon");
    // Texts without an entry keep their English wording.
    EXPECT_EQ(IEInstall("Unknown text %d", {5}).Message, "Unknown text 5");
}

TEST_F(TranslatedTest, UntranslatedClassesKeepTheirText) {
    // Both texts used in this test do have German entries, 2 and 3. An unchanged Message therefore
    // shows that these classes do not translate, not that an entry was lacking.
    EXPECT_EQ(EAIUserAbort().Message, "Installation aborted by the user");
    EXPECT_EQ(EAPIRoutines("Installation failed").Message, "Installation failed");
    EXPECT_EQ(EhcAborted("Installation failed").Message, "Installation failed");
    EXPECT_EQ(IENetList("Installation failed").Message, "Installation failed");
    EXPECT_EQ(EIRCannotWriteValue("Installation failed").Message, "Installation failed");
    EXPECT_EQ(EAICannotExpandInstallDirMV("Installation failed").Message, "Installation failed");
}

TEST_F(TranslatedTest, TranslationWhosePlaceholdersDoNotFitFailsInFormatting) {
    // The pair is added under a new number, 4, after the target language was chosen, and must
    // still be found.
    Translator->lgGerman()->GetStrings()->Add("4;Datei %d fehlt");
    Translator->lgEnglish()->GetStrings()->Add("4;File %s is missing");
    // The German format wants a number but the argument is the string "a.txt", so the constructor
    // itself throws EConvertError and no IECustomInstallFile comes into being. A translation must
    // keep the placeholder types of its English text.
    EXPECT_THROW(IECustomInstallFile("File %s is missing", {"a.txt"}), EConvertError);
}

String Decorate(const String& Msg) { return Msg + ". Server srv"; }

TEST(KitExceptions, NetworkFamilyIsDecoratedOnlyWhenTheNetModuleSaysHow) {
    // The hook is still unset here. The same class and text are built again after the assignment,
    // so the difference comes from the hook alone, which is consulted during construction.
    EXPECT_EQ(ENIL_ReadFile("Could not read").Message, "Could not read");
    NetErrorDecorator = &Decorate;
    EXPECT_EQ(ENIL_ReadFile("Could not read").Message, "Could not read. Server srv");
    EXPECT_EQ(ENIL_FileNotFound("Could not find the file %s on the server", {"a.1"}).Message,
              "Could not find the file a.1 on the server. Server srv");
    EXPECT_EQ(IENetList("Cannot add").Message, "Cannot add. Server srv");
    // The three plain members keep their text.
    EXPECT_EQ(ENIL_FailLoadDLLProc("Failed to load the procedure %s from WININET.DLL", {"InternetOpenA"}).Message,
              "Failed to load the procedure InternetOpenA from WININET.DLL");
    // Later network errors in this process would carry the suffix if the hook stayed set. The
    // checks above use EXPECT, which goes on after a failed comparison, so this line is still
    // reached then.
    NetErrorDecorator = nullptr;
}

}  // namespace
