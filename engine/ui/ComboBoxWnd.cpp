/*
 * Builds a drop-down out of three child windows: a text line, a toggle button and a string list.
 * Settings made on the combo box are stored and passed on to the line and the list, and item calls
 * are forwarded to the list. Clicks and selections come back through OnNotify, which toggles the
 * list or copies the chosen text into the line. The height is never set from outside: UpdateLayout
 * sizes the line and toggle, then the list, and adds up the heights. Most operations do nothing
 * useful until CreateWithChildren has succeeded.
 */
#include "ui/ComboBoxWnd.h"

#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "ui/ButtonWnd.h"
#include "ui/FrameStyle.h"
#include "ui/GfxServer.h"
#include "ui/MakeWindow.h"
#include "ui/Pane.h"
#include "ui/StringsListBoxWnd.h"
#include "ui/WndStation.h"

#include <algorithm>

IMPLEMENT_RTCLASS(ComboBoxWnd, Wnd, nullptr)

namespace {

const uint32_t kToggleStyle = 0x440220;
const uint32_t kLineStyle = 0x400A20;
const uint32_t kListStyle = 0x440200;
const uint32_t kDefaultStyle = 0x40240;

// The bar used width of the state-0 frame of the pane, 0 without one.
float FrameBarWidth(const CStr& paneName)
{
    Pane* pane = g_GfxServer ? g_GfxServer->FindPane(paneName) : nullptr;
    FrameStyle* frame = pane ? pane->m_frames[0] : nullptr;
    return frame ? static_cast<float>(frame->m_barUsedWidth) : 0.0f;
}

WndRect Union(const WndRect& a, const WndRect& b)
{
    // (0, 0, 100, 20) and (0, 20, 100, 60) give (0, 0, 100, 80).
    float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    float right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return WndRect(left, top, right - left, bottom - top);
}

}  // namespace

ComboBoxWnd::ComboBoxWnd()
    : m_toggleBtnOpenPane("PaneComboToggleBtnOpenDefault"), m_toggleBtnClosePane("PaneComboToggleBtnCloseDefault")
{
    m_font = 1;
}

ComboBoxWnd::~ComboBoxWnd()
{
    DestroyChildren();
}

void ComboBoxWnd::DestroyChildren()
{
    // The members are cleared before any delete, so code reached while a child goes finds no
    // half-destroyed sibling. It also makes a second call harmless.
    Wnd* children[] = {m_toggleButton, m_list, m_textWnd};
    m_toggleButton = nullptr;
    m_list = nullptr;
    m_textWnd = nullptr;
    for (Wnd* child : children)
        delete child;
}

Object* ComboBoxWnd::Clone()
{
    // The clone is a fresh, uncreated combo box: items, settings and children are not taken over,
    // and the default toggle panes are emptied.
    ComboBoxWnd* copy = new ComboBoxWnd;
    if (copy)
    {
        copy->m_toggleBtnOpenPane = CStr();
        copy->m_toggleBtnClosePane = CStr();
    }
    return copy;
}

// ---- creation and layout

int ComboBoxWnd::Create(const CStr& text, uint32_t style, const WndRect& rect, int id)
{
    if (!CreateWithChildren(style, rect, id, 0, 0.0f, 0.0f))
        return 0;
    // After creation, because the text is kept in the line child.
    SetText(text);
    return 1;
}

int ComboBoxWnd::CreateWithChildren(uint32_t style, const WndRect& rect, int id, int comboStyle, float maxListHeight,
                                    float selTextFixedHeight)
{
    // Creating again starts over with new children.
    DestroyChildren();
    ButtonWnd* toggle = MakeWindow<ButtonWnd>("ButtonWnd");
    Wnd* line = MakeWindow<Wnd>("Wnd");
    StringsListBoxWnd* list = MakeWindow<StringsListBoxWnd>("StringsListBoxWnd");
    // The children start with empty rectangles; UpdateLayout places them. If one step fails, the
    // members are still null and the locals are deleted here, null ones included.
    if (!toggle || !line || !list || !toggle->Create(CStr(), kToggleStyle, WndRect(), TOGGLE_ID) ||
        !line->Create(CStr(), kLineStyle, WndRect(), TEXT_ID) || !list->Create(CStr(), kListStyle, WndRect(), LIST_ID))
    {
        delete toggle;
        delete line;
        delete list;
        return 0;
    }
    list->SetDrawFlags(LDF_HIDE_SCROLLBAR);
    // Made by the combo box: never written with it into a layout.
    toggle->SetSaveFlag(false);
    line->SetSaveFlag(false);
    list->SetSaveFlag(false);
    // Taken over before the base is created, so that DestroyChildren can free them if that fails.
    m_toggleButton = toggle;
    m_textWnd = line;
    m_list = list;
    if (!Wnd::Create(CStr(), style ? style : kDefaultStyle, WndRect(), id))
    {
        DestroyChildren();
        return 0;
    }
    m_comboStyle = comboStyle;
    m_selTextFixedHeight = selTextFixedHeight;
    // Through the operations, so that the children get them.
    SetPaneName(m_paneName);
    SetScrollPaneName(m_scrollPaneName);
    UpdateTogglePane();
    SetFontIndex(m_font);
    SetWndColor(m_wndColor);
    SetTextColorIndex(m_textColor);
    SetDisabledTextColorIndex(m_textColorDisabled);
    // Forced, because the state is normally unchanged at this point and would otherwise be
    // skipped. This also posts the opened or closed message once.
    SetState(m_state, true);
    AddChild(toggle);
    AddChild(list);
    AddChild(line);
    // The height of the rectangle is left out, since the layout works it out.
    m_org.x = rect.x;
    m_org.y = rect.y;
    m_org.width = rect.width;
    m_baseOrigin = WndPoint(rect.x, rect.y);
    // Last, because it runs the layout, which needs the final width and the children's fonts and
    // panes.
    SetMaxListHeight(maxListHeight);
    return 1;
}

void ComboBoxWnd::UpdateLayout()
{
    // Setters may run before creation; their values wait in the members until the layout can use
    // them.
    if (!IsCreated() || !m_textWnd || !m_toggleButton)
        return;
    float W = m_org.width;
    float c = FrameBarWidth(m_paneName);
    float s = m_textSpacing;
    float h = m_selTextFixedHeight;
    if (!(m_comboStyle & CBS_FIXED_HEIGHT))
    {
        float tw = 0, th = 0;
        // A fixed sample is measured, so the line keeps its height whatever text it shows.
        if (g_GfxServer)
            g_GfxServer->MeasureText(CStr("Ap"), m_font, 0, 100.0f, tw, th);
        // With spacing 2, text height 16 and bar width 3 this is 4 + 16 + 6 = 26.
        h = 2 * s + th + 2 * c;
    }
    WndRect toggle;
    // For width 200, height 26 and bar width 3, the tall toggle is 26 square at x 174. The other
    // kind stays inside the frame: 20 square at x 177, y 3.
    if (m_comboStyle & CBS_TALL_TOGGLE)
        toggle = WndRect(W - h, 0, h, h);
    else
        toggle = WndRect(W - (h - 2 * c) - c, c, h - 2 * c, h - 2 * c);
    m_toggleButton->SetRect(toggle, true);
    m_textWnd->SetRect(WndRect(0, 0, W, h), true);
    // The right edge reaches back to the toggle, so the text does not run under it: 200 - 177 = 23
    // in the example above.
    m_textWnd->SetClientEdges(s, s, W - toggle.x, s);
    // The list goes before the height, which is summed from the rectangles of both.
    PlaceList();
    UpdateHeight();
}

WndRect ComboBoxWnd::GetTextRect()
{
    return IsCreated() && m_textWnd ? m_textWnd->GetRect() : WndRect();
}

WndRect ComboBoxWnd::GetListRect()
{
    if (!IsCreated() || !m_list || !m_textWnd)
        return WndRect();
    float sum = 0.0f;
    for (int i = 0; i < m_list->GetItemCount(); ++i)
    {
        float h = m_list->GetItemRect(i).height;
        // Only whole items are shown. With a limit of 50 and items of 20, the third would make 60,
        // so the sum stays at 40.
        if (sum + h > m_maxListHeight)
            break;
        sum += h;
    }
    float e = FrameBarWidth(m_list->GetPaneName());
    WndRect line = m_textWnd->GetRect();
    // The frame comes on top of the limit: a sum of 40 and a bar width of 3 give a height of 46.
    // The list hangs directly below the line.
    return WndRect(line.x, line.y + line.height, line.width, sum + 2 * e);
}

WndRect ComboBoxWnd::GetMaxListRect()
{
    WndRect line = GetTextRect();
    // The limit itself, regardless of how many items there are.
    return WndRect(line.x, line.y + line.height, line.width, m_maxListHeight);
}

WndRect ComboBoxWnd::GetOpenBounds()
{
    // GetListRect does not look at the state, so this is the open size even while the list is
    // closed.
    return Union(GetTextRect(), GetListRect());
}

WndRect ComboBoxWnd::GetMaxBounds()
{
    return Union(GetTextRect(), GetMaxListRect());
}

void ComboBoxWnd::SetMaxListHeight(float height)
{
    m_maxListHeight = height;
    UpdateLayout();
}

void ComboBoxWnd::SetSelTextFixedHeight(float height)
{
    m_selTextFixedHeight = height;
    // Without the flag the value is just kept, for when the style is switched.
    if (m_comboStyle & CBS_FIXED_HEIGHT)
        UpdateLayout();
}

void ComboBoxWnd::SetComboStyle(int flags)
{
    m_comboStyle = flags;
    UpdateLayout();
}

void ComboBoxWnd::PlaceList()
{
    if (!m_list)
        return;
    // A closed list gets an empty rectangle, so UpdateHeight then counts the line alone.
    m_list->SetRect(IsOpen() ? GetListRect() : WndRect(), true);
}

void ComboBoxWnd::UpdateHeight()
{
    float line = m_textWnd ? m_textWnd->GetRect().height : 0.0f;
    float list = m_list ? m_list->GetRect().height : 0.0f;
    // A line of 26 and an open list of 46 make 72; closed, it is 26 again.
    m_org.height = line + list;
}

void ComboBoxWnd::SetState(int state, bool force)
{
    int old = m_state;
    // Stored even before creation; CreateWithChildren applies it later with force.
    m_state = state;
    if (old == state && !force)
        return;
    if (!IsCreated())
        return;
    PlaceList();
    UpdateHeight();
    UpdateTogglePane();
    // Posted with the station handle instead of a pointer to this window.
    if (g_WndStation)
        g_WndStation->Post(IsOpen() ? WM_DROPDOWN_OPENED : WM_DROPDOWN_CLOSED, GetStationHandle(), 0);
}

void ComboBoxWnd::Toggle()
{
    if (IsOpen())
        Close();
    else
        Open();
}

void ComboBoxWnd::OnSelectionChanged()
{
    if (!m_list || !m_textWnd)
        return;
    // The line is updated before the parent is told, so its handler reads the new text. The list
    // closes only after that.
    m_textWnd->SetText(m_list->GetItemText(m_list->GetSelection()));
    NotifyParent(WN_VALUE_CHANGED, AIParam(), false);
    Close();
}

void ComboBoxWnd::SetTogglePanes(const CStr& openPane, const CStr& closePane)
{
    m_toggleBtnOpenPane = openPane;
    m_toggleBtnClosePane = closePane;
    UpdateTogglePane();
}

void ComboBoxWnd::UpdateTogglePane()
{
    // The button shows what a click would do: the close pane while open, the open pane while
    // closed.
    if (m_toggleButton)
        m_toggleButton->SetPaneName(IsOpen() ? m_toggleBtnClosePane : m_toggleBtnOpenPane);
}

// ---- the window's settings, passed on to the line and the list

void ComboBoxWnd::SetPaneName(const CStr& name)
{
    // An empty name keeps the present pane.
    if (!name.empty())
    {
        m_paneName = name;
        if (m_textWnd)
            m_textWnd->SetPaneName(name);
        if (m_list)
            m_list->SetPaneName(name);
    }
    // The frame's bar width is part of the line's height and the toggle's place.
    UpdateLayout();
}

void ComboBoxWnd::SetScrollPaneName(const CStr& name)
{
    Wnd::SetScrollPaneName(name);
    if (m_list)
        m_list->SetScrollPaneName(name);
}

int ComboBoxWnd::SetFont(const CStr& face, float height, int useNameAsIs, unsigned styleOrFallback,
                         unsigned codePage)
{
    int result = Wnd::SetFont(face, height, useNameAsIs, styleOrFallback, codePage);
    if (m_list)
        m_list->SetFont(face, height, useNameAsIs, styleOrFallback, codePage);
    if (m_textWnd)
        m_textWnd->SetFont(face, height, useNameAsIs, styleOrFallback, codePage);
    // The line height is measured with the font, so it has to follow every font change.
    UpdateLayout();
    return result;
}

int ComboBoxWnd::SetFontIndex(int index)
{
    int result = Wnd::SetFontIndex(index);
    if (m_list)
        m_list->SetFontIndex(index);
    if (m_textWnd)
        m_textWnd->SetFontIndex(index);
    UpdateLayout();
    return result;
}

void ComboBoxWnd::SetTextColorIndex(uint32_t colour)
{
    // Colours do not affect sizes, so no layout is needed here or in the two setters below.
    Wnd::SetTextColorIndex(colour);
    if (m_list)
        m_list->SetTextColorIndex(colour);
    if (m_textWnd)
        m_textWnd->SetTextColorIndex(colour);
}

void ComboBoxWnd::SetDisabledTextColorIndex(uint32_t colour)
{
    Wnd::SetDisabledTextColorIndex(colour);
    if (m_list)
        m_list->SetDisabledTextColorIndex(colour);
    if (m_textWnd)
        m_textWnd->SetDisabledTextColorIndex(colour);
}

void ComboBoxWnd::SetWndColor(uint32_t colour)
{
    m_wndColor = colour;
    if (m_list)
        m_list->SetWndColor(colour);
    if (m_textWnd)
        m_textWnd->SetWndColor(colour);
}

int ComboBoxWnd::SetText(const CStr& text)
{
    // The line holds the text; without it the text is dropped, and the answer is still 1.
    if (m_textWnd)
        m_textWnd->SetText(text);
    return 1;
}

CStr ComboBoxWnd::GetText() const
{
    return IsCreated() && m_textWnd ? m_textWnd->GetText() : CStr();
}

void ComboBoxWnd::SetRect(const WndRect& rect, bool setBase)
{
    m_org.x = rect.x;
    m_org.y = rect.y;
    // The given height is ignored and worked out by the layout from the new width and the state.
    m_org.width = rect.width;
    UpdateLayout();
    if (setBase)
        m_baseOrigin = WndPoint(rect.x, rect.y);
}

// ---- input and the tree

int ComboBoxWnd::OnLButton(int down, const WndPoint& point)
{
    // The base handler can lead to this window being destroyed; the reference tells whether
    // members may still be touched.
    WndRef self(this);
    if (!Wnd::OnLButton(down, point))
        return 0;
    // With this flag a press on the window toggles and OnNotify ignores the toggle button's click,
    // so only one of the two ways is active.
    if (self.Get() && down && (m_comboStyle & CBS_PRESS_TOGGLES))
        Toggle();
    return 1;
}

int ComboBoxWnd::OnNotify(Wnd* sender, int senderId, int code, const AIParam& param)
{
    if (!IsCreated())
        return 0;
    // Passing the notification on runs the parent's code, which may destroy this window; nothing
    // below may run in that case.
    WndRef self(this);
    if (m_style & WS_PASS_NOTIFY)
        PassNotifyToParent(sender, senderId, code, param);
    if (!self.Get())
        return 1;
    if (senderId == TOGGLE_ID && code == WN_CLICK && !(m_comboStyle & CBS_PRESS_TOGGLES))
        Toggle();
    else if (senderId == LIST_ID && code == WN_VALUE_CHANGED)
        OnSelectionChanged();
    return 1;
}

int ComboBoxWnd::OnAttached()
{
    int result = Wnd::OnAttached();
    // An open list announces itself again on being attached, since its state has not changed and
    // SetState would not post.
    if (IsOpen() && g_WndStation)
        g_WndStation->Post(WM_DROPDOWN_OPENED, GetStationHandle(), 0);
    return result;
}

int ComboBoxWnd::OnDetached()
{
    int result = Wnd::OnDetached();
    // A detached combo box does not keep its list open.
    Close();
    return result;
}

// ---- items, on the list

int ComboBoxWnd::AddItem(const CStr& text)
{
    // The item calls work on the list alone. Before creation those that answer an index or item
    // data give -1, counts and deletions give 0, and texts are empty.
    return IsCreated() && m_list ? m_list->AddItem(text) : -1;
}

CStr ComboBoxWnd::GetItemText(int index)
{
    return IsCreated() && m_list ? m_list->GetItemText(index) : CStr();
}

void ComboBoxWnd::SetItemText(int index, const CStr& text)
{
    if (IsCreated() && m_list)
        m_list->SetItemText(index, text);
}

int ComboBoxWnd::InsertItem(const CStr& text, int index)
{
    return IsCreated() && m_list ? m_list->InsertItem(text, index) : -1;
}

int ComboBoxWnd::DeleteItem(int index)
{
    return IsCreated() && m_list ? m_list->DeleteItem(index) : 0;
}

int ComboBoxWnd::DeleteAllItems()
{
    return IsCreated() && m_list ? m_list->DeleteAllItems() : 0;
}

int ComboBoxWnd::GetItemCount()
{
    return IsCreated() && m_list ? m_list->GetItemCount() : 0;
}

int ComboBoxWnd::GetItemData(int index)
{
    return IsCreated() && m_list ? m_list->GetItemData(index) : -1;
}

void ComboBoxWnd::SetItemData(int index, int data)
{
    if (IsCreated() && m_list)
        m_list->SetItemData(index, data);
}

int ComboBoxWnd::GetSelection()
{
    return IsCreated() && m_list ? m_list->GetSelection() : -1;
}

void ComboBoxWnd::SetSelection(int index)
{
    if (IsCreated() && m_list)
        m_list->SetSelection(index);
}

int ComboBoxWnd::ItemFromPoint(const WndPoint& point)
{
    if (!IsCreated() || !m_list)
        return -1;
    // The point is relative to the combo box, so it goes through screen coordinates to become
    // relative to the list.
    return m_list->ItemFromPoint(m_list->ScreenToLocal(LocalToScreen(point)));
}

void ComboBoxWnd::SetListDrawFlags(int flags)
{
    if (IsCreated() && m_list)
        m_list->SetDrawFlags(flags);
}

int ComboBoxWnd::GetListDrawFlags()
{
    return IsCreated() && m_list ? m_list->GetDrawFlags() : 0;
}

// ---- layouts

bool ComboBoxWnd::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!Wnd::ReadFromXmlNode(doc, node))
        return false;
    int state = 0;
    // A missing state, or one other than 0 and 1, means closed.
    if (ReadIntAttribute(state, node, "state") && state != 0 && state != 1)
        state = 0;
    SetState(state, true);
    int flags = 0;
    // A negative style is ignored and the present one stays.
    if (ReadIntAttribute(flags, node, "comboStyle") && flags >= 0)
        SetComboStyle(flags);
    float value = 0.0f;
    if (ReadFloatAttribute(value, node, "maxListHeight"))
        SetMaxListHeight(value);
    if (ReadFloatAttribute(value, node, "selTextFixedHeight"))
        SetSelTextFixedHeight(value);
    XmlGetAttributeString(m_toggleBtnOpenPane, node, "toggleBtnOpenPane");
    XmlGetAttributeString(m_toggleBtnClosePane, node, "toggleBtnClosePane");
    // SetState above chose the toggle's pane from the old names, so it is chosen again now.
    UpdateTogglePane();
    return true;
}

bool ComboBoxWnd::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!Wnd::SaveToXmlNode(doc, node))
        return false;
    // The state is saved too, so a combo box saved while open is read back open.
    node->SetAttribute("state", CStr(m_state).c_str());
    node->SetAttribute("maxListHeight", CStrFromFloat(m_maxListHeight).c_str());
    node->SetAttribute("selTextFixedHeight", CStrFromFloat(m_selTextFixedHeight).c_str());
    node->SetAttribute("comboStyle", CStrFromUInt(static_cast<unsigned>(m_comboStyle)).c_str());
    node->SetAttribute("toggleBtnOpenPane", m_toggleBtnOpenPane.c_str());
    node->SetAttribute("toggleBtnClosePane", m_toggleBtnClosePane.c_str());
    return true;
}
