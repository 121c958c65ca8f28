// The input half of the Qt backend: what the user does to the widgets
// becomes the calls of mfc/User.h.
#include "QtInternal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

namespace mfc {
namespace qt {

namespace {

// The result can be null, so callers test it before they report an event; input for a handle
// without a window object is dropped.
CWnd* Wnd(HWND hwnd) { return CWnd::FromHandle(hwnd); }

// Both keys are set on each call, up as well as down, so a modifier whose release was missed is
// corrected by the next event that comes through here.
void HoldModifiers(Qt::KeyboardModifiers modifiers)
{
    mfc::user::HoldKey(VK_CONTROL, (modifiers & Qt::ControlModifier) != 0);
    mfc::user::HoldKey(VK_SHIFT, (modifiers & Qt::ShiftModifier) != 0);
}

// A point of a widget in its window's client coordinates.
CPoint ClientPoint(HWND hwnd, const QPoint& p)
{
    // A window without a parent gets an empty frame, so its points pass unchanged. In a child
    // whose frame is 2 wide at the left and top, the point (10, 7) becomes (8, 5).
    CRect frame = ParentOf(hwnd) ? FrameOf(hwnd) : CRect();
    return CPoint(p.x() - frame.left, p.y() - frame.top);
}

bool IsTextEditor(QObject* object)
{
    // A QPlainTextEdit receives mouse and context menu events on its viewport, which is a child
    // widget, so the parent is tested as well.
    return qobject_cast<QLineEdit*>(object) || qobject_cast<QPlainTextEdit*>(object) ||
           (object->parent() && qobject_cast<QPlainTextEdit*>(object->parent()));
}

}  // namespace

// A key outside the ranges and the switch gives 0. FilterEvent still reports that 0 as a key down
// and then sends the key's text, so such characters are not lost.
UINT VirtualKeyOf(const QKeyEvent* event)
{
    int key = event->key();
    bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<UINT>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<UINT>('0' + (key - Qt::Key_0));
    // Works by offset, as Qt numbers these keys in sequence: F5 is four after Key_F1 and gives
    // VK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return static_cast<UINT>(VK_F1 + (key - Qt::Key_F1));
    switch (key)
    {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    // Qt turns Shift+Tab into Key_Backtab. Both give VK_TAB, and the direction is left to the
    // Shift state set by HoldModifiers.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Plus:
        return keypad ? VK_ADD : 0xBB;
    case Qt::Key_Minus:
        return keypad ? VK_SUBTRACT : 0xBD;
    // Off the keypad an asterisk has no code here and arrives only as a character.
    case Qt::Key_Asterisk:
        return keypad ? VK_MULTIPLY : 0;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Menu:
        return VK_APPS;
    default:
        return 0;
    }
}

// Qt's buttons() holds the state after the event, so MK_LBUTTON is set on a left press but already
// gone on its release.
UINT MouseFlagsOf(const QMouseEvent* event)
{
    UINT flags = 0;
    if (event->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    return flags;
}

// ---- keys, focus and context menus, for every widget ------------------------

bool Backend::FilterEvent(QObject* object, QEvent* event)
{
    QEvent::Type type = event->type();
    // Returning false lets Qt deliver the event as usual; returning true ends it here.
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::FocusIn &&
        type != QEvent::ContextMenu)
        return false;
    HWND hwnd = HwndOf(object);
    CWnd* wnd = hwnd ? Wnd(hwnd) : nullptr;
    if (!wnd || Syncing())
        return false;
    if (type == QEvent::FocusIn)
    {
        // Focus is only reported: the widget still needs the event for its own focus handling.
        mfc::user::FocusMoved(hwnd);
        return false;
    }
    if (type == QEvent::ContextMenu)
    {
        // Edits keep their own menu, as the framework's do.
        if (IsTextEditor(object))
            return false;
        auto* e = static_cast<QContextMenuEvent*>(event);
        if (e->reason() == QContextMenuEvent::Keyboard)
            mfc::user::ContextMenuKey(*wnd);
        else
        {
            // The object may be an inner widget, such as a viewport, so its position is first
            // mapped to the widget that stands for the window.
            QPoint at = static_cast<QWidget*>(object)->mapTo(WidgetOf(hwnd), e->pos());
            mfc::user::RightClick(*wnd, ClientPoint(hwnd, at));
        }
        // Taking the event keeps Qt from offering it to the parent, which would report a second
        // click.
        return true;
    }
    // A key goes to the focused widget only; what it leaves unhandled
    // travels up to its parents, which must not see it again.
    auto* widget = static_cast<QWidget*>(object);
    QWidget* focus = widget->window()->focusWidget();
    if (focus && focus != widget)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Must come before the key calls below, so that handlers asking for Ctrl or Shift see the
    // state that belongs to this key.
    HoldModifiers(key->modifiers());
    UINT vk = VirtualKeyOf(key);
    if (type == QEvent::KeyRelease)
        return !mfc::user::WidgetKeyUp(*wnd, vk);
    if (vk == VK_SPACE && (key->modifiers() & Qt::AltModifier))
    {
        // Alt+Space opens the system menu of the outermost window, found by climbing the parents,
        // and is never reported as a key.
        HWND top = hwnd;
        while (ParentOf(top))
            top = ParentOf(top);
        ShowSystemMenu(top);
        return true;
    }
    // The result stays true as long as the widget may still handle the key itself. The key down
    // comes before its characters, and refusing it also drops them.
    bool pass = mfc::user::WidgetKeyDown(*wnd, vk);
    std::string text = FromQString(key->text());
    for (char c : text)
    {
        // A handler may destroy the window, so this is tested again before each character; wnd
        // must not be used after that.
        if (!pass || !IsWindow(hwnd))
            break;
        // The cast keeps bytes above 127 positive: 0xE9 arrives as 233, not as -23 where char is
        // signed.
        pass = mfc::user::WidgetChar(*wnd, static_cast<unsigned char>(c));
    }
    // Also true when the window is gone, since Qt must not go on delivering to a destroyed widget.
    return !pass || !IsWindow(hwnd);
}

// ---- dialog windows -----------------------------------------------------------

DialogWidget::DialogWidget(Backend& backend, HWND hwnd, QWidget* parent)
    : QWidget(parent), m_backend(backend), m_hwnd(hwnd)
{
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(true);
}

void DialogWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (CWnd* wnd = Wnd(m_hwnd))
    {
        HoldModifiers(e->modifiers());
        mfc::user::MouseMove(*wnd, ClientPoint(m_hwnd, e->position().toPoint()), MouseFlagsOf(e));
    }
}

void DialogWidget::mousePressEvent(QMouseEvent* e)
{
    CWnd* wnd = Wnd(m_hwnd);
    if (wnd && e->button() == Qt::LeftButton)
    {
        HoldModifiers(e->modifiers());
        mfc::user::LButtonDown(*wnd, ClientPoint(m_hwnd, e->position().toPoint()), MouseFlagsOf(e));
    }
}

void DialogWidget::mouseReleaseEvent(QMouseEvent* e)
{
    CWnd* wnd = Wnd(m_hwnd);
    if (wnd && e->button() == Qt::LeftButton)
    {
        HoldModifiers(e->modifiers());
        mfc::user::LButtonUp(*wnd, ClientPoint(m_hwnd, e->position().toPoint()), MouseFlagsOf(e));
    }
}

void DialogWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    CWnd* wnd = Wnd(m_hwnd);
    // Qt sends the second press of a double click here instead of to mousePressEvent, so it is
    // reported once, as a double click.
    if (wnd && e->button() == Qt::LeftButton)
        mfc::user::LButtonDblClk(*wnd, ClientPoint(m_hwnd, e->position().toPoint()), MouseFlagsOf(e));
}

void DialogWidget::closeEvent(QCloseEvent* e)
{
    // The window closes when the facade destroys it, if its handlers agree.
    e->ignore();
    if (CWnd* wnd = Wnd(m_hwnd); wnd && !m_backend.Syncing() && isWindow())
        mfc::user::SysCommand(*wnd, SC_CLOSE);
}

void DialogWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    CWnd* wnd = Wnd(m_hwnd);
    // Only resizes from the window system count; those made by the program are not reported back.
    // Minimizing and maximizing go through changeEvent.
    if (!wnd || m_backend.Syncing() || !e->spontaneous() || !isWindow() || isMinimized() || isMaximized())
        return;
    CRect frame = FrameOf(m_hwnd);
    // Qt's size leaves out the frame, so it is added: 400 x 300 with a frame of 8, 30, 8 and 8 is
    // reported as 416 x 338.
    mfc::user::ResizeWindow(*wnd, width() + frame.left + frame.right, height() + frame.top + frame.bottom);
    // The frame may keep another size than the one asked for (its minimum,
    // or the size it already had): the window then shows the size the frame
    // kept, which its pages are laid out for.
    CRect window;
    wnd->GetWindowRect(&window);
    if (IsWindow(m_hwnd) && QSize(window.Width() - frame.left - frame.right,
                                  window.Height() - frame.top - frame.bottom) != size())
        m_backend.WindowChanged(m_hwnd, Change::kGeometry);
}

void DialogWidget::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    // Qt's geometry() gives the corner of the client area, without the title bar, whereas pos()
    // would include the frame.
    if (CWnd* wnd = Wnd(m_hwnd); wnd && isWindow() && !m_backend.Syncing())
        mfc::user::WindowMoved(*wnd, geometry().x(), geometry().y());
}

void DialogWidget::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    CWnd* wnd = Wnd(m_hwnd);
    if (!wnd || e->type() != QEvent::WindowStateChange || !e->spontaneous() || m_backend.Syncing() || !isWindow())
        return;
    // Tested first because a minimized window can keep its maximized flag as well.
    if (isMinimized())
        mfc::user::SysCommand(*wnd, SC_MINIMIZE);
    else if (isMaximized())
        mfc::user::SysCommand(*wnd, SC_MAXIMIZE);
    else
        mfc::user::SysCommand(*wnd, SC_RESTORE);
}

// ---- the tree -------------------------------------------------------------------

TreeWidget::TreeWidget(Backend& backend, HWND hwnd, QWidget* parent)
    : QTreeWidget(parent), m_backend(backend), m_hwnd(hwnd)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setExpandsOnDoubleClick(false);
    // Lets Qt measure one row for the whole tree, so all rows must be equally high.
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
}

HTREEITEM TreeWidget::ItemAt(const QPoint& viewportPoint) const { return Backend::HandleOf(itemAt(viewportPoint)); }

bool TreeWidget::OnButton(QTreeWidgetItem* item, const QPoint& viewportPoint) const
{
    if (!item || item->childCount() == 0)
        return false;
    QRect r = visualItemRect(item);
    // The button is the strip one indentation wide just left of the item: with the item at 40 and
    // an indentation of 20, x from 20 to 39 hits it.
    return viewportPoint.x() < r.left() && viewportPoint.x() >= r.left() - indentation();
}

void TreeWidget::mousePressEvent(QMouseEvent* e)
{
    CWnd* wnd = Wnd(m_hwnd);
    if (!wnd || e->button() != Qt::LeftButton)
        return;
    QPoint at = e->position().toPoint();
    // A button press returns with m_pressed still null, so the move and release that follow do
    // nothing.
    m_dragging = false;
    m_pressed = nullptr;
    QTreeWidgetItem* item = itemAt(at);
    if (OnButton(item, at))
    {
        mfc::user::ClickTreeButton(static_cast<CTreeCtrl&>(*wnd), Backend::HandleOf(item));
        return;
    }
    // The framework selects on the release, unless the press starts a drag.
    m_pressed = Backend::HandleOf(item);
    m_pressAt = at;
    if (!m_pressed)
        mfc::user::Focus(*wnd);
}

void TreeWidget::mouseMoveEvent(QMouseEvent* e)
{
    CWnd* wnd = Wnd(m_hwnd);
    if (!wnd || !(e->buttons() & Qt::LeftButton) || !m_pressed || m_dragging)
        return;
    // The distance is the sum of both axes: 6 across and 5 down make 11, which starts a drag when
    // Qt's threshold is 10.
    if ((e->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Set before the call so that further moves cannot start a second drag, and the release does
    // not count as a click.
    m_dragging = true;
    HoldModifiers(e->modifiers());
    mfc::user::BeginTreeDrag(static_cast<CTreeCtrl&>(*wnd), m_pressed);
}

void TreeWidget::mouseReleaseEvent(QMouseEvent* e)
{
    CWnd* wnd = Wnd(m_hwnd);
    // The gesture is copied and cleared before the click is reported, so handlers run with no
    // press pending.
    HTREEITEM pressed = m_pressed;
    bool dragged = m_dragging;
    m_pressed = nullptr;
    m_dragging = false;
    if (wnd && e->button() == Qt::LeftButton && pressed && !dragged)
        mfc::user::ClickTreeItem(static_cast<CTreeCtrl&>(*wnd), pressed);
}

void TreeWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    CWnd* wnd = Wnd(m_hwnd);
    QPoint at = e->position().toPoint();
    QTreeWidgetItem* item = itemAt(at);
    // The first release has cleared m_pressed, so the release after a double click adds no further
    // click.
    if (wnd && e->button() == Qt::LeftButton && item && !OnButton(item, at))
        mfc::user::DoubleClickTreeItem(static_cast<CTreeCtrl&>(*wnd), Backend::HandleOf(item));
}

// ---- the tab control --------------------------------------------------------------

TabBar::TabBar(Backend& backend, HWND hwnd, QWidget* parent) : QTabBar(parent), m_backend(backend), m_hwnd(hwnd)
{
    setDrawBase(false);
    setExpanding(false);
}

void TabBar::mousePressEvent(QMouseEvent* e)
{
    int index = tabAt(e->position().toPoint());
    // The base class is not called, so Qt does not switch tabs by itself; the choice is left to
    // PickTab. A press beside the tabs gives index -1 and is ignored.
    if (CWnd* wnd = Wnd(m_hwnd); wnd && index >= 0 && e->button() == Qt::LeftButton && !m_backend.Syncing())
        mfc::user::PickTab(static_cast<CTabCtrl&>(*wnd), index);
}

TabWidget::TabWidget(Backend& backend, HWND hwnd, QWidget* parent)
    : QWidget(parent), m_bar(new TabBar(backend, hwnd, this))
{
}

void TabWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The bar keeps 2 pixels free at each side: a width of 200 leaves it 196. Lowering it keeps it
    // beneath its sibling widgets.
    m_bar->setGeometry(2, 0, width() - 4, CurrentMetrics().tabStripHeight);
    m_bar->lower();
}

void TabWidget::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame starts one pixel inside the strip so that the two join. With a strip of 21 and a
    // height of 200 it runs from 20 for 180 pixels, down to the bottom edge.
    frame.rect = QRect(0, CurrentMetrics().tabStripHeight - 1, width(), height() - CurrentMetrics().tabStripHeight + 1);
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = m_bar->size();
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

}  // namespace qt
}  // namespace mfc
