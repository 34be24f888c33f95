// Message dialogs, over the system message box.
#pragma once
#include "Forms.h"

KIT_ENUM(TMsgDlgType, mtWarning, mtError, mtInformation, mtConfirmation, mtCustom)
KIT_ENUM(TMsgDlgBtn, mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp)
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// Shows Msg with the icon of its type and the buttons, titled "Warning",
// "Error", "Information" or "Confirm" (the application's title for
// mtCustom), and answers the modal result of the button pressed (mrOk,
// mrYes ...). The system box offers the sets OK; OK, Cancel; Yes, No;
// Yes, No, Cancel; Retry, Cancel; Abort, Retry, Ignore: another set gets
// the nearest of these (a set with Cancel keeps a way to cancel). HelpCtx
// is accepted and not used.
int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);
// The same with a caption of the caller's.
int MessageDlgCaption(const String& Caption, const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
// Msg with an OK button, titled with the application's title.
void ShowMessage(const String& Msg);
// Asks for one line of text; true with Value changed when the user
// pressed OK.
bool InputQuery(const String& Caption, const String& Prompt, String& Value);
