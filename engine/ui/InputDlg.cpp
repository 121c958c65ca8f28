/*
 * Asks for a line of text in a modal dialog. Init creates the window, OnInitModal fills it with
 * the edit field and the buttons, and OnNotify turns a button click into the modal answer. The
 * text travels through m_text, which seeds the field when the dialog opens and receives its
 * content on OK, so SetInputText has to come before OnInitModal.
 */
#include "ui/InputDlg.h"

#include "ui/EditWnd.h"
#include "ui/GfxServer.h"
#include "ui/GlyphButton.h"
#include "ui/MakeWindow.h"
#include "ui/MsgBoxDlg.h"
#include "ui/WndStation.h"

namespace {

const uint32_t kInputStyle = 0x4E08;

// The dialog's edit field. A field with the focus takes every key, so
// Escape would never reach the dialog to cancel it; this one lets Escape
// travel on and is otherwise the plain field (it reports its class).
class InputEditWnd : public EditWnd
{
public:
    int OnKey(int keyWord, int scanCode, bool down) override
    {
        if ((keyWord & 0xFF) == 1)
            return 0;
        return EditWnd::OnKey(keyWord, scanCode, down);
    }
};

}  // namespace

void CreateOkCancelPair(Wnd* dialog, float y, GlyphButton* out[2])
{
    const int kinds[2] = {GlyphButton::KIND_OK, GlyphButton::KIND_CANCEL};
    float b = static_cast<float>(StandardButtonWidth(kinds, 2));
    float bh = g_GfxServer ? static_cast<float>(g_GfxServer->m_btnHeight) : 0.0f;
    // Each button is b + 20 wide with a gap of 20, so the pair takes 2b + 60. In a dialog 400 wide
    // with b = 80, x is 90 and the buttons span 90 to 190 and 210 to 310.
    float x = (dialog->GetRect().width - (2 * b + 60)) * 0.5f;
    for (int i = 0; i < 2; ++i)
    {
        out[i] = nullptr;
        GlyphButton* button = MakeWindow<GlyphButton>("GlyphButton");
        if (!button)
            continue;
        button->CreateStandard(WndRect(x + i * (b + 40), y, b + 20, bh), kinds[i]);
        button->SetOrder(i + 1);
        dialog->AddChild(button);
        out[i] = button;
    }
}

InputDlg::InputDlg() {}

InputDlg::~InputDlg() {}

int InputDlg::Init(const CStr& title, const WndRect& rect)
{
    return Wnd::Create(title, kInputStyle, rect, 3);
}

bool InputDlg::OnInitModal()
{
    if (g_WndStation)
        SetText(g_WndStation->GetString(m_caption));
    float W = m_org.width, H = m_org.height;
    float bh = g_GfxServer ? static_cast<float>(g_GfxServer->m_btnHeight) : 0.0f;
    CreateOkCancelPair(this, H - 20 - bh, m_buttons);
    m_edit = new InputEditWnd;
    if (m_edit)
    {
        m_edit->Create(m_text, 0, WndRect(16, 30, W - 32, 30), 0);
        m_edit->SetOrder(0);
        AddChild(m_edit);
    }
    return true;
}

int InputDlg::OnNotify(Wnd* sender, int senderId, int code, const AIParam& param)
{
    // Passing the notification on may destroy this dialog; self then turns null and the method
    // returns before touching a member.
    WndRef self(this);
    if (m_style & WS_PASS_NOTIFY)
        PassNotifyToParent(sender, senderId, code, param);
    // The edit field was created with id 0, so its own notifications stop here.
    if (!self.Get() || code != WN_CLICK || senderId == 0)
        return 1;
    if (senderId == 1)
    {
        if (m_edit)
            m_text = m_edit->GetText();
        EndModal(1);
    }
    else
        EndModal(senderId);
    return 1;
}
