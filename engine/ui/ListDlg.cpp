/*
 * Runs a modal pick-one-string dialog in three steps. Init creates the window and keeps a copy of
 * the entries and the box style. OnInitModal builds the title, list and buttons from that stored
 * data, so Init has to come first. OnNotify then stores the chosen index and text and posts the
 * end of the run.
 */
#include "ui/ListDlg.h"

#include "ui/GlyphButton.h"
#include "ui/InputDlg.h"
#include "ui/MakeWindow.h"
#include "ui/MsgBoxDlg.h"
#include "ui/StringsListBoxWnd.h"
#include "ui/WndStation.h"

namespace {

const uint32_t kListDlgStyle = 0xCE08;
const uint32_t kTitleStyle = 0xF40;
const int kListId = 4;

}  // namespace

ListDlg::ListDlg() {}

ListDlg::~ListDlg() {}

int ListDlg::Init(const CStr& title, const WndRect& rect, int boxStyle, const Items& items)
{
    if (!Wnd::Create(title, kListDlgStyle, rect, 3))
        return 0;
    m_items = items;
    m_boxStyle = boxStyle;
    return 1;
}

bool ListDlg::OnInitModal()
{
    // Taken before FitToChildren can change m_org, so the title and list follow the size the
    // caller asked for.
    float W = m_org.width, H = m_org.height;
    if (Wnd* title = MakeWindow<Wnd>("Wnd"))
    {
        title->Create(m_caption, kTitleStyle, WndRect(20, 0, W - 40, 30), 0);
        title->FitToText(0, 500.0f);
        AddChild(title);
    }
    if (StringsListBoxWnd* list = MakeWindow<StringsListBoxWnd>("StringsListBoxWnd"))
    {
        m_list = list;
        m_list->CreateWithScrollBar(WndRect(20, 50, W - 40, H - 100), 0, kListId);
        m_list->SetOrder(0);
        AddChild(m_list);
        for (const CStr& item : m_items)
            m_list->AddItem(item);
    }
    FitToChildren();
    // The buttons go 20 below the list. With H = 300 the list is asked to span y 50 to 250, which
    // puts them at 270.
    float y = 20.0f;
    if (m_list)
        y += m_list->GetRect().y + m_list->GetRect().height;
    CreateOkCancelPair(this, y, m_buttons);
    FitToChildren();
    SetText(CStr());
    // Centring comes after the last fit because it needs the final size: a parent 800 wide and a
    // dialog 300 wide give x = 250.
    if ((m_boxStyle & MBS_CENTRE) && GetParentWnd())
    {
        WndRect p = GetParentWnd()->GetRect();
        m_org.x = (p.width - m_org.width) * 0.5f;
        m_org.y = (p.height - m_org.height) * 0.5f;
        m_baseOrigin = WndPoint(m_org.x, m_org.y);
    }
    return true;
}

int ListDlg::OnNotify(Wnd* sender, int senderId, int code, const AIParam& param)
{
    // The parent may destroy this dialog while it handles the passed notification, so the
    // reference is tested before a member is touched again.
    WndRef self(this);
    if (m_style & WS_PASS_NOTIFY)
        PassNotifyToParent(sender, senderId, code, param);
    if (!self.Get())
        return -1;
    bool ok = code == WN_CLICK && senderId == 1;
    bool activated = code == WN_DOUBLE_CLICK && senderId == kListId;
    if (ok || activated)
    {
        // OK with nothing selected ends with no entry: nothing is read.
        int selection = m_list ? m_list->GetSelection() : -1;
        m_selected = m_list && m_list->IsValidIndex(selection) ? selection : -1;
        m_text = m_selected >= 0 ? m_list->GetItemText(m_selected) : CStr();
        // This only posts the end, so the members can still be read for the return value.
        EndModal(1);
        return m_selected;
    }
    if (code == WN_CLICK && senderId == 3)
    {
        m_selected = -1;
        m_text = CStr();
        EndModal(3);
    }
    return -1;
}
