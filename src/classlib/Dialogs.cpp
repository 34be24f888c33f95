/*
 * Maps requested button sets and message types onto the flags of the application's system message
 * box, and builds a small modal form when a line of text has to be typed. MessageDlg picks a title
 * and leaves the rest to MessageDlgCaption, while InputQuery uses no system box.
 */
#include <windows.h>

#include "Dialogs.h"

#include "StdCtrls.h"

#ifdef MessageBox
#undef MessageBox
#endif

int MessageDlgCaption(const String& Caption, const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons B) {
    // Indexed by DlgType, so the entries must keep the order of TMsgDlgType; 0 shows no icon for
    // mtCustom.
    static const UINT Icons[] = {MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION, MB_ICONQUESTION, 0};
    UINT Flags;
    // The first match wins, so the order matters: {mbYes, mbNo, mbCancel} fails this test and
    // becomes MB_YESNOCANCEL before the plain mbCancel test is reached.
    if (B.Contains(mbAbort) || B.Contains(mbIgnore)) Flags = MB_ABORTRETRYIGNORE;
    else if (B.Contains(mbYes) || B.Contains(mbYesToAll) || B.Contains(mbNo) || B.Contains(mbNoToAll))
        Flags = B.Contains(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
    else if (B.Contains(mbRetry)) Flags = MB_RETRYCANCEL;
    else if (B.Contains(mbCancel)) Flags = MB_OKCANCEL;
    else Flags = MB_OK;
    return Application->MessageBox(Msg, Caption, Flags | Icons[DlgType]);
}

int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
    static const char* const Captions[] = {"Warning", "Error", "Information", "Confirm", nullptr};
    String Caption = Captions[DlgType] ? String(Captions[DlgType]) : Application->GetTitle();
    return MessageDlgCaption(Caption, Msg, DlgType, Buttons);
}

void ShowMessage(const String& Msg) { Application->MessageBox(Msg, Application->GetTitle(), MB_OK); }

bool InputQuery(const String& Caption, const String& Prompt, String& Value) {
    TObjectPtr<TForm> Form(New<TForm>(nullptr));
    Form->SetBorderStyle(bsDialog);
    Form->SetCaption(Caption);
    Form->SetPosition(poScreenCenter);
    // Margins are 8 pixels: the 264 wide fields end at 272 of 280, as does Cancel (197 + 75).
    Form->SetClientWidth(280);
    Form->SetClientHeight(104);
    auto* Label = New<TLabel>(Form.get());
    Label->SetParent(Form.get());
    Label->SetBounds(8, 8, 264, 13);
    Label->SetCaption(Prompt);
    auto* Edit = New<TEdit>(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(8, 28, 264, 21);
    Edit->SetText(Value);
    auto* Ok = New<TButton>(Form.get());
    Ok->SetParent(Form.get());
    Ok->SetBounds(116, 68, 75, 25);
    Ok->SetCaption("OK");
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    auto* Cancel = New<TButton>(Form.get());
    Cancel->SetParent(Form.get());
    Cancel->SetBounds(197, 68, 75, 25);
    Cancel->SetCaption("Cancel");
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    Form->SetActiveControl(Edit);
    // Value is written after mrOk alone, so any other answer leaves the caller's text as it was.
    if (Form->ShowModal() != mrOk) return false;
    Value = Edit->GetText();
    return true;
}
