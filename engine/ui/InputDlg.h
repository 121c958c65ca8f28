#pragma once
// InputDlg: a modal dialog that asks for one line of text, an edit field
// with OK and Cancel under the dialog's title (a UI string id). OK answers
// 1 and keeps the edited text; Cancel and Escape answer 3 and keep the
// initial text. It reports the "ModalWnd" class record and is constructed
// directly, usually on the caller's stack (InputBox).

#include "ui/ModalWnd.h"

class EditWnd;
class GlyphButton;

class InputDlg : public ModalWnd
{
public:
    InputDlg();
    ~InputDlg() override;
    int OnNotify(Wnd* sender, int senderId, int code, const AIParam& param) override;
    bool OnInitModal() override;

    // The window (the title as text, style 0x4E08, id 3); its answer.
    int Init(const CStr& title, const WndRect& rect);
    // The edit field's text when the dialog is shown; after OK the edited
    // text.
    void SetInputText(const CStr& text) { m_text = text; }
    const CStr& GetInputText() const { return m_text; }
    EditWnd* GetEdit() const { return m_edit; }
    GlyphButton* GetButton(int i) const { return i >= 0 && i < 2 ? m_buttons[i] : nullptr; }

private:
    CStr m_text;
    EditWnd* m_edit = nullptr;
    GlyphButton* m_buttons[2] = {nullptr, nullptr};
};

// The OK and Cancel pair of the input and list dialogs at y, centred in the
// dialog's width; the buttons go to out.
void CreateOkCancelPair(Wnd* dialog, float y, GlyphButton* out[2]);
