/*
 * Gives modal windows their common keyboard handling and ways to end. Keys and child clicks lead
 * to EndModal, which posts a message instead of ending the run on the spot. The OnInitModal,
 * OnEndModal and CanEndModal hooks do nothing here and exist for derived classes to override.
 */
#include "ui/ModalWnd.h"

#include "ui/WndStation.h"

IMPLEMENT_RTCLASS(ModalWnd, Wnd, nullptr)

ModalWnd::ModalWnd()
{
    // OnKey handles Tab only while this bit is set.
    m_style |= WS_ACTIVATE_CHILD;
}

ModalWnd::ModalWnd(const ModalWnd& other) : Wnd(other) {}

ModalWnd::~ModalWnd()
{
    // Goes to the station directly, since a posted end would be dispatched only after this window
    // is gone.
    if (g_WndStation && g_WndStation->IsInModalStack(this))
        g_WndStation->EndModal(this, 0);
    // Leaves the tree while it is still a modal window: from the base's
    // destructor the station would no longer see one and would not tell
    // the game (message 41).
    if (Wnd* parent = GetParentWnd())
        parent->RemoveChildNow(this);
}

Object* ModalWnd::Clone()
{
    return new ModalWnd(*this);
}

int ModalWnd::Create(const CStr& text, uint32_t style, const WndRect& rect, int id)
{
    return Wnd::Create(text, style, rect, id);
}

int ModalWnd::Draw(const WndDrawContext& ctx)
{
    return Wnd::Draw(ctx);
}

int ModalWnd::OnKey(int keyWord, int scanCode, bool down)
{
    (void)scanCode;
    WndStation* station = g_WndStation;
    // The mask drops the modifier bits, so 0x3 and 0x1003 both match; those same bits then set the
    // second argument of FocusNext. The key is used up even when no child is active.
    if ((m_style & WS_ACTIVATE_CHILD) && down && (keyWord & ~0x3000) == 3)
    {
        Wnd* active = station ? station->GetActive() : nullptr;
        if (active && active->IsDescendantOf(this))
        {
            Wnd* next = FocusNext(active, (keyWord & 0x3000) != 0);
            if (next && next != active)
                station->SetActiveWindow(next);
        }
        return 1;
    }
    if (down && keyWord == 4)
    {
        for (Object* c = m_firstChild; c; c = c->GetNextSibling())
        {
            // Children may be objects other than windows, so the class test must come before the
            // cast.
            if (!c->IsKindOf(Wnd::GetStaticClass()) || !(static_cast<Wnd*>(c)->GetStyle() & WS_DEFAULT_BUTTON))
                continue;
            if (station)
                station->PressKey(static_cast<Wnd*>(c), 32, 0x39);
            return 1;
        }
    }
    if (station && station->IsInModalStack(this) && down && keyWord == 1)
    {
        EndModal(3);
        return 1;
    }
    return 0;
}

int ModalWnd::OnNotify(Wnd* sender, int senderId, int code, const AIParam& param)
{
    if ((m_style & WS_PASS_NOTIFY) && GetParentWnd())
        PassNotifyToParent(sender, senderId, code, param);
    if (code == WN_CLICK && senderId >= 1 && senderId <= 3)
    {
        // Outside a modal run the click still counts as handled but ends nothing.
        if (g_WndStation && g_WndStation->IsInModalStack(this))
            EndModal(senderId);
        return 1;
    }
    return 0;
}

bool ModalWnd::ModalHook(int, int)
{
    return true;
}

bool ModalWnd::OnInitModal()
{
    return true;
}

int ModalWnd::EndModal(int result)
{
    // Posting lets the handler that called this finish before the nested loop acts on the result.
    if (g_WndStation)
        g_WndStation->Post(WM_END_MODAL, GetStationHandle(), result);
    return 1;
}

void ModalWnd::OnEndModal(int) {}

bool ModalWnd::CanEndModal()
{
    return true;
}
