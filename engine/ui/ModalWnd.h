#pragma once
// ModalWnd: the base of every window that runs modally (message boxes,
// input and list dialogs, menus).
//
// WndStation::DoModal runs it in a nested main loop; it ends with a result
// code: 1 OK or Yes, 2 No, 3 Cancel, 0 when the window is destroyed while
// still modal. Tab and Shift-Tab move among the focusable children, Enter
// presses the default button (style 0x10000), Escape ends with 3, and a
// click on a child with id 1, 2 or 3 ends with that id. Ending goes through
// engine message 39, so the run ends when the nested loop dispatches it.

#include "ui/Wnd.h"

class ModalWnd : public Wnd
{
public:
    DECLARE_RTCLASS(ModalWnd)

    ModalWnd();
    ModalWnd(const ModalWnd& other);
    ~ModalWnd() override;

    Object* Clone() override;
    int Create(const CStr& text, uint32_t style, const WndRect& rect, int id) override;
    int Draw(const WndDrawContext& ctx) override;
    int OnKey(int keyWord, int scanCode, bool down) override;
    int OnNotify(Wnd* sender, int senderId, int code, const AIParam& param) override;

    virtual bool ModalHook(int a, int b);
    virtual bool OnInitModal();
    // Posts message 39 with this window and the result; answers 1.
    virtual int EndModal(int result);
    virtual void OnEndModal(int result);
    virtual bool CanEndModal();

private:
    Wnd* m_reserved = nullptr;
};
