#pragma once
// ListDlg: a modal dialog that lets the user choose one entry of a list of
// strings, with OK and Cancel. OK or a double click on an entry answers 1
// with the chosen index and text (-1 and empty when nothing is selected);
// Cancel and Escape answer 3 with -1. A selection alone does not end it.
// It reports the "ModalWnd" class record and is constructed directly.

#include "ui/ModalWnd.h"

#include <vector>

class GlyphButton;
class StringsListBoxWnd;

class ListDlg : public ModalWnd
{
public:
    typedef Vector<CStr> Items;

    ListDlg();
    ~ListDlg() override;
    // The index chosen, -1 when the notification ends nothing or cancels.
    int OnNotify(Wnd* sender, int senderId, int code, const AIParam& param) override;
    bool OnInitModal() override;

    // The window (the title as text, style 0xCE08, id 3), the entries
    // copied and the box style (only 0x8, centre on the parent, is used);
    // 0 when the window cannot be created.
    int Init(const CStr& title, const WndRect& rect, int boxStyle, const Items& items);

    int GetSelected() const { return m_selected; }
    const CStr& GetSelectedText() const { return m_text; }
    StringsListBoxWnd* GetList() const { return m_list; }
    GlyphButton* GetButton(int i) const { return i >= 0 && i < 2 ? m_buttons[i] : nullptr; }

private:
    CStr m_text;
    int m_boxStyle = 0;
    int m_selected = -1;
    StringsListBoxWnd* m_list = nullptr;
    GlyphButton* m_buttons[2] = {nullptr, nullptr};
    Items m_items;
};
