/*
 * Implements the default behaviour shared by every window: lifetime, place in the tree, geometry,
 * textures, fonts and focus. A window joins the tree through AddChild, which asks OnAttach first
 * and reports OnAttached afterwards, and leaves through RemoveChild, where OnDetach may put the
 * removal off while a hide animation plays; RemoveChildNow skips that question. These calls run
 * down the subtree and do so only when the parent is live, that is, connected to g_WndStation. A
 * set of live serial numbers lets WndRef tell whether a window still exists without touching its
 * memory. Station and graphics server are looked up through globals on each use, and many
 * operations fall back to a default when one is missing.
 */
#include "ui/Wnd.h"

#include "core/Assert.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "plugins/RenderDevice.h"
#include "ui/FrameStyle.h"
#include "ui/GfxServer.h"
#include "ui/Pane.h"
#include "ui/UiHost.h"
#include "ui/WndStation.h"

#include <algorithm>
#include <unordered_set>

IMPLEMENT_RTCLASS(Wnd, Object, nullptr)

namespace {

typedef std::unordered_set<uint64_t, std::hash<uint64_t>, std::equal_to<uint64_t>, KernelAllocator<uint64_t>>
    SerialSet;

// Made on first use and freed when the last window goes, so no static
// destruction order binds it.
SerialSet* g_liveSerials = nullptr;
// Numbering starts at 1, so the serial 0 of an empty WndRef never matches a window.
uint64_t g_nextSerial = 1;

// If the set cannot be allocated, the window still gets its number but is not recorded, and a
// WndRef to it answers null. The next window tries the allocation again.
uint64_t TakeSerial()
{
    if (!g_liveSerials)
    {
        void* p = KAlloc(sizeof(SerialSet));
        g_liveSerials = p ? new (p) SerialSet : nullptr;
    }
    uint64_t serial = g_nextSerial++;
    if (g_liveSerials)
        g_liveSerials->insert(serial);
    return serial;
}

// The set was built by placement new in kernel memory, so it needs an explicit destructor call
// before KFree. g_nextSerial is not reset when the set goes, so a stale WndRef cannot match a
// window made later.
void DropSerial(uint64_t serial)
{
    if (!g_liveSerials)
        return;
    g_liveSerials->erase(serial);
    if (g_liveSerials->empty())
    {
        g_liveSerials->~SerialSet();
        KFree(g_liveSerials);
        g_liveSerials = nullptr;
    }
}

// Formats the mapped colour as eight lower-case hex digits after an @. Without a graphics server
// the value is used as it is: 0xFF7F7F7F gives "@ff7f7f7f", the text the default constructor
// starts with.
CStr ColourMarkup(uint32_t colour)
{
    uint32_t argb = g_GfxServer ? g_GfxServer->MapColor(colour) : colour;
    return StrFormat("@%08x", argb);
}

}  // namespace

// ---- WndRef

WndRef::WndRef(Wnd* wnd) : m_wnd(wnd), m_serial(wnd ? wnd->GetSerial() : 0) {}

// The stored pointer is handed out only after the serial is found in the live set, and it is not
// dereferenced here, so calling this after the window's deletion reads no freed memory.
Wnd* WndRef::Get() const
{
    return m_wnd && Wnd::IsLiveSerial(m_serial) ? m_wnd : nullptr;
}

bool Wnd::IsLiveSerial(uint64_t serial)
{
    return g_liveSerials && g_liveSerials->count(serial) != 0;
}

// ---- helpers

WndStation* GetWndStation()
{
    return g_WndStation;
}

UiHost* CurrentUiHost()
{
    UiHost* host = g_WndStation ? g_WndStation->GetHost() : nullptr;
    if (!host && g_GfxServer)
        host = g_GfxServer->GetHost();
    return host;
}

RenderDevice* UiRenderDevice()
{
    UiHost* host = CurrentUiHost();
    return host ? host->GetRenderDevice() : nullptr;
}

// ---- construction and teardown

Wnd::Wnd()
    : m_clientEdges(4, 0.0f), m_textColorMarkup("@ffffffff"), m_disabledTextColorMarkup("@ff7f7f7f"),
      m_paneName("defaultWnd"), m_scrollPaneName("Scroll1"), m_serial(TakeSerial())
{
}

// The copy takes a serial of its own, so references to the original never resolve to it. Members
// not listed keep their in-class defaults, for example station handle -1 and texture -1; the
// caption and tip are not carried over.
Wnd::Wnd(const Wnd& other)
    : Object(other), m_order(other.m_order), m_style(other.m_style), m_org(other.m_org),
      m_clientEdges(other.m_clientEdges), m_wndColor(other.m_wndColor), m_textColor(other.m_textColor),
      m_textColorDisabled(other.m_textColorDisabled), m_id(other.m_id), m_paneFlags(other.m_paneFlags),
      m_paneState(other.m_paneState), m_cursorVisible(other.m_cursorVisible), m_wrap(other.m_wrap),
      m_format(other.m_format), m_font(other.m_font), m_baseOrigin(other.m_baseOrigin), m_serial(TakeSerial())
{
    // GetClientRect and SetClientEdges index entries 0 to 3 without checking, so the list must
    // never be shorter than four.
    if (m_clientEdges.size() < 4)
        m_clientEdges.resize(4, 0.0f);
}

Wnd::~Wnd()
{
    Teardown();
    // Dropped last, so a WndRef to this window still resolves in any code that Teardown calls.
    DropSerial(m_serial);
}

// Runs inside the destructor, so virtual calls on this window reach Wnd's own versions, not those
// of a derived class. The parent link goes first, while the children are still attached, so
// OnDetached can walk the whole subtree. After that a window below the station is no longer live,
// and removing its children does not send OnDetached again.
void Wnd::Teardown()
{
    WndStation* station = g_WndStation;
    // Unlinked at once: a hide animation must not keep a freed window in
    // its parent's list.
    if (Wnd* parent = GetParentWnd())
        parent->RemoveChildNow(this);
    else if (m_parent)
        m_parent->UnlinkChild(this);
    // Takes the head of the list until it is empty. The parent is checked again after
    // RemoveChildNow because that call can return without unlinking, and a child left in the list
    // would keep the loop from ending. Children with a positive reference count survive without
    // this parent.
    while (Object* c = m_firstChild)
    {
        Wnd* child = KindCast<Wnd>(c);
        if (child)
            RemoveChildNow(child);
        if (c->GetParent() == this)
            UnlinkChild(c);
        if (c->GetRefCount() <= 0)
            delete c;
    }
    if (m_tooltipWindow)
    {
        DestroyTooltip();
        // A pane the timer made before message 44 named this window the
        // owner is still ours.
        if (m_tooltipWindow)
        {
            // The member is cleared before the delete, so code reached from the pane's destructor
            // does not find a pointer to a dying pane.
            Wnd* pane = m_tooltipWindow;
            m_tooltipWindow = nullptr;
            delete pane;
        }
    }
    if (RenderDevice* device = UiRenderDevice())
        device->ReleaseTexture(&m_texture);
    m_texture = -1;
    StopSound();
    // Compared with the global again because the calls above may have changed the station; the
    // station does not report its own destruction to itself.
    if (station && station == g_WndStation && station != this)
        station->OnWindowDestroyed(this);
    Unregister();
    m_created = 0;
}

Object* Wnd::Clone()
{
    return new Wnd(*this);
}

Wnd* Wnd::GetParentWnd() const
{
    if (m_parent && m_parent->IsKindOf(Wnd::GetStaticClass()))
        return static_cast<Wnd*>(m_parent);
    return nullptr;
}

// Without a station no window is live, so trees can be built and taken apart with no attach or
// detach calls.
bool Wnd::IsLive() const
{
    WndStation* station = g_WndStation;
    if (!station)
        return false;
    return this == station || IsDescendantOf(station);
}

void Wnd::Register()
{
    if (g_WndStation)
        g_WndStation->Register(this);
}

void Wnd::Unregister()
{
    if (g_WndStation)
        g_WndStation->Unregister(this);
    m_stationHandle = -1;
}

int Wnd::DoModal()
{
    return g_WndStation ? g_WndStation->DoModal(this) : 0;
}

// ---- properties

bool Wnd::GetPropertyIds(std::set<int>& ids)
{
    Object::GetPropertyIds(ids);
    ids.insert(WND_PROPERTY_TIP);
    return true;
}

bool Wnd::SetPropertyFromString(int id, const CStr& text)
{
    if (id != WND_PROPERTY_TIP)
        return false;
    m_tip = text;
    return true;
}

bool Wnd::GetPropertyAsString(int id, CStr& text)
{
    if (id != WND_PROPERTY_TIP)
        return false;
    text = m_tip;
    return true;
}

void Wnd::SetPaneName(const CStr& name)
{
    if (!name.empty())
        m_paneName = name;
}

void Wnd::SetScrollPaneName(const CStr& name)
{
    if (!name.empty())
        m_scrollPaneName = name;
    // Passes on the stored name, not the argument, so an empty argument still resends the current
    // name to the scroll bars.
    for (Wnd* bar : m_scrollBars)
        if (bar)
            bar->SetScrollPaneName(m_scrollPaneName);
}

int Wnd::Create(const CStr& text, uint32_t style, const WndRect& rect, int id)
{
    m_created = 1;
    // String references are expanded only here; a later direct SetText stores its text as given.
    SetText(g_WndStation ? g_WndStation->ExpandStringRefs(text) : text);
    m_org = rect;
    m_baseOrigin = WndPoint(rect.x, rect.y);
    m_id = id;
    // A style of 0 keeps the current bits, which are WS_VISIBLE on a new window.
    if (style)
        m_style = style;
    Register();
    return 1;
}

int Wnd::SetText(const CStr& text)
{
    m_caption = text;
    ApplyForcedFont();
    return 1;
}

// The font hook examines m_caption, so the caption must be stored before this is called, as
// SetText does. Both the hook and the client's setting must agree before the font index is
// replaced.
bool Wnd::ApplyForcedFont()
{
    UiHost* host = g_GfxServer ? g_GfxServer->GetHost() : nullptr;
    if (!host || !host->FontNameHook(m_caption))
        return false;
    if (!g_Kernel->GetClient()->ui_forceHieroglyphicFont.GetBool())
        return false;
    m_font = g_GfxServer->m_forcedFontIndex;
    return true;
}

// The forced font wins over the requested face and counts as success. Without a graphics server
// the index becomes -1 and the answer is 0.
int Wnd::SetFont(const CStr& face, float height, int useNameAsIs, unsigned styleOrFallback, unsigned codePage)
{
    if (ApplyForcedFont())
        return 1;
    m_font = g_GfxServer ? g_GfxServer->GetFontIndex(face, height, useNameAsIs, styleOrFallback, codePage) : -1;
    return m_font >= 0;
}

int Wnd::SetFontIndex(int index)
{
    if (!ApplyForcedFont())
        m_font = index;
    return 0;
}

int Wnd::SetFontName(const CStr& face)
{
    m_fontName = face;
    ApplyForcedFont();
    return 1;
}

void Wnd::SetTextColorIndex(uint32_t colour)
{
    m_textColor = colour;
    // The markup is computed once here, so a later change in the colour mapping shows only after
    // the colour is set again.
    m_textColorMarkup = ColourMarkup(colour);
}

void Wnd::SetDisabledTextColorIndex(uint32_t colour)
{
    m_textColorDisabled = colour;
    m_disabledTextColorMarkup = ColourMarkup(colour);
}

void Wnd::Show(bool visible)
{
    if (visible)
        m_style |= WS_VISIBLE;
    else
        m_style &= ~uint32_t(WS_VISIBLE);
}

void Wnd::Enable(bool enabled)
{
    if (enabled)
        m_style &= ~uint32_t(WS_DISABLED);
    else
        m_style |= WS_DISABLED;
}

// ---- geometry

void Wnd::SetRect(const WndRect& rect, bool setBase)
{
    m_org = rect;
    if (setBase)
        m_baseOrigin = WndPoint(rect.x, rect.y);
}

void Wnd::SetClientEdgesList(const Vector<float>& edges)
{
    QEL_ASSERT(edges.size() >= 4);
    if (edges.size() < 4)
        return;
    m_clientEdges = edges;
}

void Wnd::SetClientEdges(float left, float top, float right, float bottom)
{
    m_clientEdges[0] = left;
    m_clientEdges[1] = top;
    m_clientEdges[2] = right;
    m_clientEdges[3] = bottom;
}

// Takes the pane edge off both sides, then the client edges. With width 100, pane edge 4, left 10
// and right 6, the width is 100 - 8 - 16 = 76 and x is 14. With width 20 the result would be -4,
// so it becomes an empty rectangle at the middle, x = 10. Height works the same way.
WndRect Wnd::GetClientRect()
{
    float c = GetPaneEdgeWidth();
    WndRect r;
    r.width = m_org.width - 2 * c - (m_clientEdges[0] + m_clientEdges[2]);
    r.x = m_clientEdges[0] + c;
    if (r.width < 0)
    {
        r.width = 0;
        r.x = m_org.width / 2;
    }
    r.height = m_org.height - 2 * c - (m_clientEdges[1] + m_clientEdges[3]);
    r.y = m_clientEdges[1] + c;
    if (r.height < 0)
    {
        r.height = 0;
        r.y = m_org.height / 2;
    }
    return r;
}

// Adds the origin of this window and of each ancestor, stopping at the first that is not a window.
// Local (1, 2) in a window at (10, 20) whose parent sits at (100, 50) under a station at (0, 0)
// gives (111, 72).
WndPoint Wnd::LocalToScreen(const WndPoint& point) const
{
    WndPoint p = point;
    for (const Object* o = this; o; o = o->GetParent())
    {
        if (!o->IsKindOf(Wnd::GetStaticClass()))
            break;
        const Wnd* w = static_cast<const Wnd*>(o);
        p.x += w->m_org.x;
        p.y += w->m_org.y;
    }
    return p;
}

WndRect Wnd::LocalToScreenRect(const WndRect& rect) const
{
    WndPoint p = LocalToScreen(WndPoint(rect.x, rect.y));
    return WndRect(p.x, p.y, rect.width, rect.height);
}

WndPoint Wnd::ScreenToLocal(const WndPoint& point) const
{
    return point - LocalToScreen(WndPoint());
}

WndPoint Wnd::ToParentCoords(const WndPoint& point) const
{
    Wnd* parent = GetParentWnd();
    if (!parent)
        return LocalToScreen(point);
    return LocalToScreen(point) - parent->LocalToScreen(WndPoint());
}

bool Wnd::ContainsScreenPoint(const WndPoint& point) const
{
    return LocalToScreenRect(WndRect(0, 0, m_org.width, m_org.height)).Contains(point);
}

float Wnd::GetPaneEdgeWidth()
{
    // A texture takes the place of the pane's bars, so it leaves no edge. Below, only frame 0 is
    // read, so the pane state does not alter the client area.
    if ((m_style & WS_NO_PANE) || !(m_paneFlags & GfxServer::PANE_BARS) || m_texture >= 0 || !g_GfxServer)
        return 0.0f;
    Pane* pane = g_GfxServer->FindPane(m_paneName);
    FrameStyle* frame = pane ? pane->m_frames[0] : nullptr;
    return frame ? static_cast<float>(frame->m_barUsedWidth) : 0.0f;
}

// ---- textures

bool Wnd::SetTextureById(int id)
{
    m_backimage = "";
    RenderDevice* device = UiRenderDevice();
    if (device)
        device->ReleaseTexture(&m_texture);
    m_texture = id;
    if (id >= 0 && device)
        device->AddRefTexture(id);
    return id >= 0;
}

bool Wnd::SetTextureByName(const CStr& name)
{
    // The name is kept even when loading fails, whereas SetTextureById clears it.
    m_backimage = name;
    RenderDevice* device = UiRenderDevice();
    if (device)
        device->ReleaseTexture(&m_texture);
    m_texture = -1;
    if (name.empty() || !device)
        return false;
    m_texture = device->LoadTexture(name.c_str(), 4);
    if (m_texture < 0)
    {
        m_texture = -1;
        return false;
    }
    // Options 3 and 4 are horizontal and vertical wrapping, and the value 3 clamps, as listed in
    // UiXmlRead.h.
    device->SetTextureState(m_texture, 3, 3.0f);
    device->SetTextureState(m_texture, 4, 3.0f);
    return true;
}

// ---- attach and detach

void Wnd::SetAncestorPendingBelow(bool pending)
{
    // Marks the windows below but not this one, whose own flag the caller handles. A marked window
    // does not start its own hide animation in OnDetach.
    for (Object* c = m_firstChild; c; c = c->GetNextSibling())
    {
        if (!c->IsKindOf(Wnd::GetStaticClass()))
            continue;
        Wnd* w = static_cast<Wnd*>(c);
        w->m_ancestorPending = pending ? 1 : 0;
        w->SetAncestorPendingBelow(pending);
    }
}

bool Wnd::AddChild(Object* child)
{
    if (!child || !child->IsKindOf(Wnd::GetStaticClass()))
        return false;
    Wnd* w = static_cast<Wnd*>(child);
    // The child was never unlinked, so it is neither attached again nor announced to the station;
    // clearing the flags cancels the removal.
    if (w->m_pendingRemoval && w->GetParent() == this)
    {
        w->m_pendingRemoval = 0;
        w->SetAncestorPendingBelow(false);
        if (g_WndStation && g_WndStation->GetAnimationsEnabled() && w->m_showAnim.IsUsable())
            w->StartAnimation(w->m_showAnim, true);
        return true;
    }
    bool live = IsLive();
    // Only bit 0 of the answer counts. It is asked before linking, so a refusal leaves the tree
    // unchanged.
    if (live && !(w->OnAttach() & 1))
        return false;
    if (!Object::AddChild(child))
        return false;
    if (g_WndStation)
        g_WndStation->OnWindowAdded(this, w);
    if (live)
        w->OnAttached();
    return true;
}

bool Wnd::RemoveChild(Object* child)
{
    if (!child || child->GetParent() != this)
        return false;
    if (!child->IsKindOf(Wnd::GetStaticClass()))
        return Object::RemoveChild(child);
    Wnd* w = static_cast<Wnd*>(child);
    // False here means deferred, not failed. Calling again later completes the removal once
    // OnDetach finds the animation over. A parent that is not live skips the question and removes
    // at once.
    if (IsLive() && !(w->OnDetach() & 1))
    {
        w->m_pendingRemoval = 1;
        w->SetAncestorPendingBelow(true);
        return false;
    }
    return RemoveChildNow(w);
}

bool Wnd::RemoveChildNow(Wnd* child)
{
    if (!child || child->GetParent() != this)
        return false;
    bool live = IsLive();
    // Cleared before the station is told, so the child carries no trace of a deferred removal into
    // its next parent.
    child->m_pendingRemoval = 0;
    child->m_ancestorPending = 0;
    child->SetAncestorPendingBelow(false);
    if (g_WndStation)
        g_WndStation->OnWindowRemoved(this, child);
    if (child->GetParent() != this)
        return true;  // the bookkeeping's hooks moved it already
    UnlinkChild(child);
    if (live)
        child->OnDetached();
    return true;
}

namespace {

Wnd* AsWnd(Object* c)
{
    QEL_ASSERT(c->IsKindOf(Wnd::GetStaticClass()));
    return KindCast<Wnd>(c);
}

}  // namespace

// Every child is asked, even after one refuses; the answers are combined with &, so one cleared
// bit 0 refuses the whole subtree.
int Wnd::OnAttach()
{
    int result = 1;
    for (Object* c = m_firstChild; c; c = c->GetNextSibling())
        if (Wnd* w = AsWnd(c))
            result &= w->OnAttach();
    return result;
}

int Wnd::OnAttached()
{
    for (Object* c = m_firstChild; c; c = c->GetNextSibling())
        if (Wnd* w = AsWnd(c))
            w->OnAttached();
    if (g_WndStation && g_WndStation->GetAnimationsEnabled())
    {
        // A show animation already playing is left to run. If another one is playing, such as a
        // hide, the show starts from the current state.
        bool showing = IsAnimating() && m_curAnim.kind == ANIM_KIND_SHOW;
        if (!showing && m_showAnim.IsUsable())
            StartAnimation(m_showAnim, IsAnimating());
    }
    return 1;
}

// A non-zero answer means the window may go now. Children are asked first, and one that still
// defers holds back the whole subtree.
int Wnd::OnDetach()
{
    int r = 1;
    for (Object* c = m_firstChild; c; c = c->GetNextSibling())
        if (Wnd* w = AsWnd(c))
            r &= w->OnDetach();
    // The removal was already deferred, so this is a repeated question: no new hide starts, and
    // the window may go once its children agree and its animation has ended.
    if (m_pendingRemoval)
        return r && !IsAnimating();
    if (IsAnimating() && m_curAnim.kind == ANIM_KIND_HIDE)
        return 0;
    if (m_ancestorPending || !g_WndStation || !g_WndStation->GetAnimationsEnabled())
        return r;
    if (m_hideAnim.IsUsable())
    {
        if (!r)
            return 0;
        // A hide that starts gives 0 and defers the removal; one that cannot start gives 1, so the
        // window is not held for an animation that never ends.
        return !StartAnimation(m_hideAnim, IsAnimating());
    }
    return r;
}

int Wnd::OnDetached()
{
    for (Object* c = m_firstChild; c; c = c->GetNextSibling())
        if (Wnd* w = AsWnd(c))
            w->OnDetached();
    StopSound();
    return 1;
}

// ---- tree helpers

void Wnd::MoveChildToFront(Wnd* wnd)
{
    QEL_ASSERT(wnd);
    if (!wnd)
        return;
    QEL_ASSERT(this == wnd->GetParent());
    QEL_ASSERT(HasChild(wnd));
    if (wnd->GetParent() != this || m_firstChild == wnd)
        return;
    // Relinked at the head; the others keep their order behind it.
    Vector<Object*> rest;
    // Uses the plain link calls, so no attach, detach or station hooks run. With children A, B, C
    // and C moved, rest holds A, B and the new order is C, A, B.
    UnlinkChild(wnd);
    while (Object* c = m_firstChild)
    {
        rest.push_back(c);
        UnlinkChild(c);
    }
    LinkChild(wnd);
    for (Object* c : rest)
        LinkChild(c);
}

// Searches direct children only; when ids repeat, the first in list order wins.
Wnd* Wnd::FindChildById(int id) const
{
    for (Object* c = m_firstChild; c; c = c->GetNextSibling())
        if (c->IsKindOf(Wnd::GetStaticClass()) && static_cast<Wnd*>(c)->m_id == id)
            return static_cast<Wnd*>(c);
    return nullptr;
}

// Steps by order number and wraps at both ends. With orders 0 to 2, forward from 2 gives 3, which
// wraps to 0, and backward from 0 gives -1, which wraps to 2. Gaps are not skipped: with orders 0
// and 2 only, forward from 0 looks for 1 and answers null.
Wnd* Wnd::FocusNext(Wnd* current, bool backward)
{
    int m = 0;
    for (Object* c = m_firstChild; c; c = c->GetNextSibling())
        if (c->IsKindOf(Wnd::GetStaticClass()) && (static_cast<Wnd*>(c)->m_style & WS_FOCUSABLE))
            m = std::max(m, static_cast<Wnd*>(c)->m_order);
    int target = 0;
    if (current)
        target = current->m_order + (backward ? -1 : 1);
    if (target < 0)
        target = m;
    else if (target > m)
        target = 0;
    for (Object* c = m_firstChild; c; c = c->GetNextSibling())
    {
        if (!c->IsKindOf(Wnd::GetStaticClass()))
            continue;
        Wnd* w = static_cast<Wnd*>(c);
        if ((w->m_style & WS_FOCUSABLE) && w->m_order == target)
            return w;
    }
    return nullptr;
}

void Wnd::FitToText(int fontIndex, float maxWidth)
{
    float w = 0, h = 0;
    if (!m_caption.empty() && g_GfxServer)
        g_GfxServer->MeasureText(m_caption, fontIndex, m_wrap, maxWidth, w, h);
    // The 5 units are added even to an empty caption, which gives a 5 by 5 window.
    m_org.width = w + 5;
    m_org.height = h + 5;
}

// Extents are measured before the shift. With corner size 16 and one child of 100 by 20 at (0, 0),
// the child moves to (4, 4) and the window becomes 116 by 36. The quarter is an integer division,
// so 18 also shifts by 4. Every call shifts the children again.
void Wnd::FitToChildren()
{
    int c = g_GfxServer ? g_GfxServer->GetCornerSize() : 0;
    float right = 0, bottom = 0;
    for (Object* o = m_firstChild; o; o = o->GetNextSibling())
    {
        if (!o->IsKindOf(Wnd::GetStaticClass()))
            continue;
        Wnd* w = static_cast<Wnd*>(o);
        right = std::max(right, w->m_org.x + w->m_org.width);
        bottom = std::max(bottom, w->m_org.y + w->m_org.height);
        w->m_org.x += c / 4;
        w->m_org.y += c / 4;
        w->m_baseOrigin = WndPoint(w->m_org.x, w->m_org.y);
    }
    m_org.width = c + right;
    m_org.height = c + bottom;
    m_baseOrigin = WndPoint(m_org.x, m_org.y);
}

// ---- notifications, keys, focus

int Wnd::NotifyParent(int code, const AIParam& param, bool sendNow)
{
    Wnd* parent = GetParentWnd();
    // Goes through the station, which is told to send at once if either the caller or
    // WS_NOTIFY_NOW asks for it. Without a parent or station the notification is dropped.
    if (parent && g_WndStation)
        g_WndStation->PostNotification(this, parent, code, param, sendNow || (m_style & WS_NOTIFY_NOW));
    return 0;
}

int Wnd::PassNotifyToParent(Wnd* sender, int senderId, int code, const AIParam& param)
{
    if (Wnd* parent = GetParentWnd())
        parent->OnNotify(sender, senderId, code, param);
    return 0;
}

// Forwarding keeps the original sender and id, and with this default handler it climbs until a
// window lacks WS_PASS_NOTIFY.
int Wnd::OnNotify(Wnd* sender, int senderId, int code, const AIParam& param)
{
    if (m_style & WS_PASS_NOTIFY)
        PassNotifyToParent(sender, senderId, code, param);
    return 0;
}

int Wnd::OnKey(int, int, bool)
{
    return 0;
}

int Wnd::OnKillFocus()
{
    m_hasFocus = 0;
    m_pressedButtons = 0;
    return 1;
}

int Wnd::OnSetFocus()
{
    m_hasFocus = 1;
    return 1;
}

int Wnd::OnActivate(bool active)
{
    // FocusNext without a current window looks for order 0, so nothing is activated when no
    // focusable child has that order.
    if (active && (m_style & WS_ACTIVATE_CHILD) && g_WndStation)
        if (Wnd* child = FocusNext(nullptr, false))
            g_WndStation->SetActiveWindow(child);
    return 1;
}

bool Wnd::GetCursor(Cursor& cursor)
{
    if (g_WndStation)
        g_WndStation->GetDefaultCursor(cursor);
    return true;
}

int Wnd::Update(uint32_t timeMs, uint32_t deltaMs)
{
    WndRef self(this);
    if ((m_style & WS_DOUBLE_CLICKS) && g_WndStation)
    {
        g_WndStation->DeliverDelayedClick(this, false, WndPoint());
        // Uses the serial held in the local reference, so no member of a deleted window is read.
        if (!self.Get())
            return 1;  // the click's receiver destroyed this window
    }
    RunTooltipTimer(deltaMs);
    if (m_curAnim.IsUsable())
        AnimationStep(timeMs, deltaMs);
    return 1;
}
