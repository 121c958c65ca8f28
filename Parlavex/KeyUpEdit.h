#pragma once
// CKeyUpEdit: the large shared editor (a rich edit) that shows the text of
// whichever CNotifyingEdit is attached to it at the moment.
//
// Attached, it is enabled and holds the field's text, and a key release
// copies its own text back into the field (which raises the field's change
// notification on its page). Detached, it is disabled and empty.
#include "mfc/mfc.h"

class CNotifyingEdit;

class CKeyUpEdit : public CRichEditCtrl
{
public:
    // A field, or null to detach.
    void Attach(CNotifyingEdit* source);
    CNotifyingEdit* GetSource() const { return m_source; }
    // Sets the own text and, while attached, the field's.
    void SetText(const char* text);

    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;

private:
    CNotifyingEdit* m_source = nullptr;
};
