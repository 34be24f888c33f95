// The kit's exception classes. Handlers catch by base class:
//   EAI                      installer aborts (the user abort, meta-variable errors)
//   ECustomHarnwellAbnormal  every kit condition, in two families:
//     EHarnwellAbnormal      untranslated kit errors (archive, OS routines, launcher)
//     IException             component errors whose English text is translated
//   ENIL                     network errors (untranslated, decorated with the
//                            network details by the net module's decorator)
#pragma once
#include "SysUtils.h"

// --- installer aborts ------------------------------------------------------
KIT_DECLARE_EXCEPTION(EAI, Exception);

// The user cancelled the install. Its text is fixed and never translated.
class EAIUserAbort : public EAI {
public:
    EAIUserAbort();
};
extern const char* const SInstallationAbortedByUser;   // "Installation aborted by the user"

// Raised with a text that the raiser has already translated.
KIT_DECLARE_EXCEPTION(EAICannotExpandContainerDirMV, EAI);
KIT_DECLARE_EXCEPTION(EAICannotExpandInstallDirMV, EAI);

// Abort of the build of the distributables ("Creating Install Aborted!").
KIT_DECLARE_EXCEPTION(EUserAbortInstall, Exception);

// --- abnormal conditions ---------------------------------------------------
KIT_DECLARE_EXCEPTION(ECustomHarnwellAbnormal, Exception);
KIT_DECLARE_EXCEPTION(EHarnwellAbnormal, ECustomHarnwellAbnormal);

KIT_DECLARE_EXCEPTION(EHnwlCompress, EHarnwellAbnormal);
KIT_DECLARE_EXCEPTION(EhcDiskFull, EHnwlCompress);     // "The disk is full"
KIT_DECLARE_EXCEPTION(EhcAborted, EHnwlCompress);      // "Operation aborted by user"

KIT_DECLARE_EXCEPTION(EAPIRoutines, EHarnwellAbnormal);

KIT_DECLARE_EXCEPTION(EProgramLauncher, EHarnwellAbnormal);
// A program could not be started; ErrorCode is the Windows error code.
class EProgramLauncherFailed : public EProgramLauncher {
public:
    explicit EProgramLauncherFailed(String Msg) : EProgramLauncher(std::move(Msg)) {}
    EProgramLauncherFailed(const String& Fmt, TVarRecs Args) : EProgramLauncher(Fmt, Args) {}
    int32_t ErrorCode = 0;
};

// --- translated component errors -------------------------------------------
// The English message (or format string, before formatting) is passed through
// TranslateKitText, so a translation fills its own placeholders.
class IException : public ECustomHarnwellAbnormal {
public:
    explicit IException(const String& Msg);
    IException(const String& Fmt, TVarRecs Args);
};

KIT_DECLARE_EXCEPTION(IEInstallHardLink, IException);
KIT_DECLARE_EXCEPTION(IEInstall, IException);
KIT_DECLARE_EXCEPTION(IEInstallNetLocNil, IEInstall);
KIT_DECLARE_EXCEPTION(IEPathSpecifier, IException);
KIT_DECLARE_EXCEPTION(IEPathSpecifierList, IException);
KIT_DECLARE_EXCEPTION(IEPathSpecifierClassList, IException);
KIT_DECLARE_EXCEPTION(IEInstallContainer, IException);
KIT_DECLARE_EXCEPTION(IEContainerList, IException);
KIT_DECLARE_EXCEPTION(IEInstallGroup, IException);
KIT_DECLARE_EXCEPTION(IEFileRelated, IException);
KIT_DECLARE_EXCEPTION(IEFileRel_NoNetLocation, IEFileRelated);
KIT_DECLARE_EXCEPTION(IEFileContainer, IException);
KIT_DECLARE_EXCEPTION(IEfcDuplicateFile, IEFileContainer);
KIT_DECLARE_EXCEPTION(IEfcSetAttributes, IEFileContainer);
KIT_DECLARE_EXCEPTION(IENoHarnwellPath, IException);
KIT_DECLARE_EXCEPTION(IECustomInstallFile, IException);
KIT_DECLARE_EXCEPTION(IECustomInstallFileList, IException);
KIT_DECLARE_EXCEPTION(IEUninstallEXE, IException);
KIT_DECLARE_EXCEPTION(IEInstallShellLink, IException);
KIT_DECLARE_EXCEPTION(IEShellLinkGroup, IException);
KIT_DECLARE_EXCEPTION(IEInstallShellLinkList, IException);

// --- registry writes -------------------------------------------------------
KIT_DECLARE_EXCEPTION(EIRCannotWriteValue, Exception);

// --- network errors --------------------------------------------------------
// The net module installs a decorator that adds the network error name, the
// server and its last response to every ENIL message; until it does, the
// message stays as given. The decorator runs while the exception is made, so
// it sees the thread's last error of that moment.
using TNetErrorDecorator = String (*)(const String& Message);
extern TNetErrorDecorator NetErrorDecorator;

class ENIL : public Exception {
public:
    explicit ENIL(const String& Msg);
    ENIL(const String& Fmt, TVarRecs Args);
};

#define KIT_DECLARE_NET_EXCEPTION(Name, Base)                                    \
    class Name : public Base {                                                   \
    public:                                                                      \
        explicit Name(const String& Msg) : Base(Msg) {}                          \
        Name(const String& Fmt, TVarRecs Args) : Base(Fmt, Args) {}              \
    }

KIT_DECLARE_NET_EXCEPTION(ENIL_OpenSession, ENIL);
KIT_DECLARE_NET_EXCEPTION(ENIL_OpenService, ENIL);
KIT_DECLARE_NET_EXCEPTION(ENIL_FailDataQuery, ENIL);
KIT_DECLARE_NET_EXCEPTION(ENIL_ReadFile, ENIL);
KIT_DECLARE_NET_EXCEPTION(ENIL_FileNotFound, ENIL);
KIT_DECLARE_NET_EXCEPTION(ENIL_FTP, ENIL);
KIT_DECLARE_NET_EXCEPTION(ENIL_FTPSetDir, ENIL_FTP);
KIT_DECLARE_NET_EXCEPTION(ENIL_FTPOpenFile, ENIL_FTP);
KIT_DECLARE_NET_EXCEPTION(ENIL_FTPCloseFile, ENIL_FTP);
KIT_DECLARE_NET_EXCEPTION(ENIL_HTTP, ENIL);
KIT_DECLARE_NET_EXCEPTION(ENIL_HTTPOpenFile, ENIL_HTTP);
KIT_DECLARE_NET_EXCEPTION(ENIL_HTTPSendRequest, ENIL_HTTP);
// Belongs to the network family despite its prefix: not translated.
KIT_DECLARE_NET_EXCEPTION(IENetList, ENIL);

// Plain texts of the net module, outside the ENIL family.
KIT_DECLARE_EXCEPTION(ENIL_WriteDestFile, Exception);
KIT_DECLARE_EXCEPTION(ENIL_FailLoadWININET, Exception);
KIT_DECLARE_EXCEPTION(ENIL_FailLoadDLLProc, Exception);
