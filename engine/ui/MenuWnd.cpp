/*
 * Shows a cascading menu whose whole state hangs on m_openPath: the root, then the items whose
 * submenus are showing. Layout, hit testing, the window rectangle and the drawing of an open menu
 * walk the children of the items on that path. A press starts the modal run, mouse moves rebuild
 * the path through Hover, and a later release ends the run and may post a command. CanEndModal
 * cuts the path back to the root.
 */
#include "ui/MenuWnd.h"

#include "ui/GfxServer.h"
#include "ui/UiHost.h"
#include "ui/WndStation.h"

#include <algorithm>

IMPLEMENT_RTCLASS(MenuWnd, ModalWnd, nullptr)

namespace {

const uint32_t kMenuStyle = 0x1200;
const uint32_t kClosedOver = 0xFF8F4F00u;
const uint32_t kClosed = 0xFF505050u;
const uint32_t kHot = 0xFF008F00u;
const uint32_t kOpen = 0xFF7F7F7Fu;

WndRect RectOf(const MenuItem* item)
{
    return WndRect(item->x, item->y, item->width, item->height);
}

// The items whose children lead down to target, outermost first.
bool FindAncestors(MenuItem* column, const MenuItem* target, MenuWnd::Path& path)
{
    for (MenuItem* item = column; item; item = item->next)
    {
        if (item == target)
            return true;
        if (item->children)
        {
            // Pushed before the search goes down and popped when it fails, so path ends up holding
            // the ancestors alone. A target two submenus deep yields two items; one in the first
            // column yields none.
            path.push_back(item);
            if (FindAncestors(item->children, target, path))
                return true;
            path.pop_back();
        }
    }
    return false;
}

}  // namespace

// Linking the first child is enough, because LayoutColumn is handed a column's first item and
// reads the parent from that one.
MenuItem::MenuItem(const CStr& text_, int command_, MenuItem* children_, MenuItem* next_)
    : next(next_), children(children_), text(text_), command(command_)
{
    if (children)
        children->parent = this;
}

MenuWnd::MenuWnd()
{
    Wnd::Create(CStr(), 0, WndRect(), 0);
    m_paneFlags = 0;
    m_style = kMenuStyle;
}

// Copies the base window only. m_root stays null in the copy, so two menus never delete the same
// root.
MenuWnd::MenuWnd(const MenuWnd& other) : ModalWnd(other) {}

MenuWnd::~MenuWnd()
{
    m_openPath.clear();
    delete m_root;
}

Object* MenuWnd::Clone()
{
    return new MenuWnd(*this);
}

void MenuWnd::SetItems(MenuItem* firstItem)
{
    delete m_root;
    // The first item keeps no parent: the top column sits at y 0.
    m_root = new MenuItem(CStr(), 0, nullptr, nullptr);
    if (m_root)
        m_root->children = firstItem;
    m_hotItem = nullptr;
    // Until this runs, m_openPath may still name the root deleted above.
    OpenRoot();
}

void MenuWnd::OpenRoot()
{
    m_openPath.clear();
    if (!m_root)
        return;
    m_openPath.push_back(m_root);
    // The root is laid out before its children because a column's x is the sum of the widths on
    // the open path, the root's included.
    LayoutColumn(m_root);
    LayoutColumn(m_root->children);
}

void MenuWnd::LayoutColumn(MenuItem* first)
{
    if (!first)
    {
        UpdateRect();
        return;
    }
    float running = 0, widest = 0;
    for (MenuItem* item = first; item; item = item->next)
    {
        bool found = g_WndStation && g_WndStation->LookupString(item->displayText, item->text);
        float w = 0, h = 0;
        // The padding is added only to a label that was found and measured; otherwise the item
        // stays 0 by 0.
        if (found && g_GfxServer)
        {
            g_GfxServer->MeasureText(item->displayText, 0, 0, 0.0f, w, h);
            w += 8;
            h += 2;
        }
        item->x = 0;
        item->y = running;
        item->width = w;
        item->height = h;
        running += h;
        widest = std::max(widest, w);
    }
    // A second pass is needed because the widest label is known only now. The column starts where
    // the open ones end: with a root 0 wide and open items 60 and 90 wide, x is 150. The item
    // being opened must therefore already be on the path.
    float x = 0;
    for (MenuItem* open : m_openPath)
        x += open->width;
    // Lines the submenu up with the item that opens it. Under a parent at y 40, rows 20 high land
    // at 40, 60 and so on; the parent's y already includes the offsets of the columns above it.
    float dy = first->parent ? first->parent->y : 0.0f;
    for (MenuItem* item = first; item; item = item->next)
    {
        item->x = x;
        item->width = widest;
        item->y += dy;
    }
    UpdateRect();
}

void MenuWnd::UpdateRect()
{
    float right = 0, bottom = 0;
    for (MenuItem* open : m_openPath)
        for (MenuItem* item = open->children; item; item = item->next)
        {
            right = std::max(right, item->x + item->width);
            bottom = std::max(bottom, item->y + item->height);
        }
    m_org = WndRect(0, 0, right, bottom);
    m_baseOrigin = WndPoint(0, 0);
}

MenuItem* MenuWnd::HitTest(const WndPoint& point) const
{
    for (MenuItem* open : m_openPath)
        for (MenuItem* item = open->children; item; item = item->next)
            if (RectOf(item).Contains(point))
                return item;
    return nullptr;
}

void MenuWnd::Hover(const WndPoint& point)
{
    if (!m_root)
        return;
    MenuItem* hit = HitTest(point);
    // An unchanged item keeps the path and layout as they are, which saves measuring text on each
    // move.
    if (hit == m_hotItem)
        return;
    // The path is rebuilt from the root, so submenus that do not lead to the item under the mouse
    // close. The ancestors need no new layout: their columns were placed when they opened.
    m_openPath.clear();
    m_openPath.push_back(m_root);
    if (hit)
    {
        Path ancestors;
        FindAncestors(m_root->children, hit, ancestors);
        for (MenuItem* item : ancestors)
            m_openPath.push_back(item);
        if (hit->children)
        {
            m_openPath.push_back(hit);
            LayoutColumn(hit->children);
        }
    }
    m_hotItem = hit;
    // Needed even without a new column, since the path may have become shorter.
    UpdateRect();
}

int MenuWnd::OnMouseMove(const WndPoint& point, const WndPoint& delta)
{
    if (g_WndStation && g_WndStation->IsInModalStack(this))
        Hover(point);
    return ModalWnd::OnMouseMove(point, delta);
}

int MenuWnd::OnMouseLeave()
{
    // A button released after the mouse has left and come back then chooses nothing.
    m_pressed = 0;
    return ModalWnd::OnMouseLeave();
}

int MenuWnd::OnLButton(int down, const WndPoint& point)
{
    WndRef self(this);
    WndStation* station = g_WndStation;
    if (down && station && !station->IsInModalStack(this))
    {
        // Returns when the menu closes; the release of this press arrives
        // inside while m_pressed is still 0, so it leaves the menu open.
        station->DoModal(this);
        // The menu may have been destroyed during the nested loop; in that case no member may be
        // used.
        if (!self.Get())
            return 1;
    }
    else if (!down && m_pressed)
    {
        // Brings m_hotItem up to the release point, which may differ from the last move. The menu
        // closes wherever the release falls, but a command is posted only for an item without
        // children.
        Hover(point);
        EndModal(0);
        UiHost* host = station ? station->GetHost() : nullptr;
        if (m_hotItem && !m_hotItem->children && host)
            host->PostMessage(m_hotItem->command, 0, 0, 0, 0, CStr(), AIParam());
    }
    m_pressed = down ? 1 : 0;
    return ModalWnd::OnLButton(down, point);
}

bool MenuWnd::OnInitModal()
{
    OpenRoot();
    return true;
}

bool MenuWnd::CanEndModal()
{
    // Also shrinks the window: LayoutColumn ends in UpdateRect, which then covers the top column
    // alone.
    m_openPath.clear();
    if (m_root)
    {
        m_openPath.push_back(m_root);
        LayoutColumn(m_root->children);
    }
    m_hotItem = nullptr;
    return true;
}

int MenuWnd::Draw(const WndDrawContext& ctx)
{
    if (!g_GfxServer || !m_root)
        return 1;
    bool open = g_WndStation && g_WndStation->IsInModalStack(this);
    auto drawItem = [&](MenuItem* item, uint32_t colour) {
        g_GfxServer->FillRect(ctx, RectOf(item), colour);
        float offset[2] = {item->x + 2.0f, item->y};
        g_GfxServer->DrawText(ctx, offset, item->displayText, 0, 0, 1);
    };
    // A closed menu colours its whole top column alike, by whether the mouse is over the window;
    // only an open one marks the hot item.
    if (!open)
    {
        for (MenuItem* item = m_root->children; item; item = item->next)
            drawItem(item, IsMouseOver() ? kClosedOver : kClosed);
        return 1;
    }
    for (MenuItem* path : m_openPath)
        for (MenuItem* item = path->children; item; item = item->next)
            drawItem(item, item == m_hotItem ? kHot : kOpen);
    return 1;
}
