#pragma once
// CNotifyingEdit: a short field of a page whose text is also shown, and can
// be edited, in one large shared editor (its partner, a CKeyUpEdit).
//
// While the field has the focus its partner is attached to it and every key
// release in either control copies the text into the other. Several fields
// may share one partner. The partner is not owned; it must live as long as
// the field (both are members of the same page).
#include "mfc/mfc.h"

class CKeyUpEdit;

class CNotifyingEdit : public CEdit
{
public:
    void SetPartner(CKeyUpEdit* partner) { m_partner = partner; }
    CKeyUpEdit* GetPartner() const { return m_partner; }

    // Sets the text; while this field has the focus the partner shows it too.
    void SetText(const char* text);
    // Enables or disables this field, and the partner with it while the
    // partner is attached to this very field.
    void EnableWithPartner(bool enable);

    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;

private:
    CKeyUpEdit* m_partner = nullptr;
};
