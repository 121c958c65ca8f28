#pragma once
// Inside the Qt backend: the backend object, the widgets that stand for each
// window class, and the key translation.
#include "mfc/qt/QtBackend.h"

#include "mfc/mfc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QIcon>
#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QWidget>

#include <unordered_map>
#include <vector>

class QEvent;
class QKeyEvent;
class QMouseEvent;

namespace mfc {
namespace qt {

// Virtual key of a Qt key event; 0 when it has none.
UINT VirtualKeyOf(const QKeyEvent* event);
// MK_ flags of a mouse event (buttons and modifiers).
UINT MouseFlagsOf(const QMouseEvent* event);
QImage ToQImage(const Image& image);

class Backend;

// A window of the dialog class: a top-level window or a child page. Mouse
// messages and the frame's commands go to the facade.
class DialogWidget : public QWidget
{
public:
    DialogWidget(Backend& backend, HWND hwnd, QWidget* parent);

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    Backend& m_backend;
    HWND m_hwnd;
};

// The tree: the facade owns selection and expansion, so clicks, drags and
// keys go to it and the widget only shows the result.
class TreeWidget : public QTreeWidget
{
public:
    TreeWidget(Backend& backend, HWND hwnd, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    HTREEITEM ItemAt(const QPoint& viewportPoint) const;
    bool OnButton(QTreeWidgetItem* item, const QPoint& viewportPoint) const;

    Backend& m_backend;
    HWND m_hwnd;
    HTREEITEM m_pressed = nullptr;
    QPoint m_pressAt;
    bool m_dragging = false;
};

class TabBar : public QTabBar
{
public:
    TabBar(Backend& backend, HWND hwnd, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    Backend& m_backend;
    HWND m_hwnd;
};

// The tab control: the row of tabs and the frame below it; the pages are
// its children.
class TabWidget : public QWidget
{
public:
    TabWidget(Backend& backend, HWND hwnd, QWidget* parent);
    TabBar* bar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    TabBar* m_bar;
};

// Check boxes and radio buttons whose check state the facade sets.
class CheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
};

class RadioButton : public QRadioButton
{
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override {}
};

struct Peer
{
    HWND hwnd = nullptr;
    WindowClass cls = WindowClass::kNone;
    QWidget* widget = nullptr;
    // Null once Qt deleted the widget (an owned window goes with its owner).
    QPointer<QWidget> alive;
    std::unordered_map<HTREEITEM, QTreeWidgetItem*> items;
    // The items the widget shows selected and drop-highlighted: a move of
    // either changes those two items, not the whole tree.
    HTREEITEM shownSelection = nullptr;
    HTREEITEM shownDropTarget = nullptr;
    // A tree's pictures as icons, made once per picture: a fill of
    // thousands of items shows the same few. Kept with the pixels they were
    // made from, so a changed picture gets a new icon.
    struct TreeIcon
    {
        Image picture;
        QIcon icon;
    };
    std::unordered_map<const Image*, TreeIcon> treeIcons;
};

class Backend : public Display, public Responder
{
public:
    Backend();
    ~Backend() override;

    QWidget* WidgetOf(HWND hwnd) const;
    HWND HwndOf(const QObject* object) const;
    bool Syncing() const { return m_syncing > 0; }
    // The tree item a widget item stands for.
    static HTREEITEM HandleOf(const QTreeWidgetItem* item);
    bool FilterEvent(QObject* object, QEvent* event);

    // Display.
    Metrics GetMetrics() const override { return m_metrics; }
    FontMetrics GetFontMetrics(const char* face, int pointSize) const override;
    int GetTextWidth(HWND window, const char* text) const override;
    bool GetTreeItemRect(HWND tree, HTREEITEM item, bool textOnly, RECT* rect) const override;
    void WindowCreated(HWND hwnd) override;
    void WindowDestroyed(HWND hwnd) override;
    void WindowChanged(HWND hwnd, Change change) override;
    void TreeChanged(HWND hwnd, TreeChange change, HTREEITEM item) override;
    void FocusChanged(HWND hwnd) override;
    void CaptureChanged(HWND hwnd) override;
    void CursorShowCountChanged(int count) override;
    void DragImageChanged() override;

    // Responder.
    int MessageBox(const MessageBoxRequest& request) override;
    bool ChooseFile(const FileDialogRequest& request, FileDialogAnswer& answer) override;
    UINT ChooseMenuItem(CMenu& menu, CPoint point, HWND owner) override;
    void RunModalLoop(CDialog& dialog) override;
    void EndModalLoop(CDialog& dialog) override;

    // The system menu of a top-level window, opened with Alt+Space.
    void ShowSystemMenu(HWND hwnd);
    // The frame's minimum size from the window's WM_GETMINMAXINFO.
    void ApplyTrackingLimits(HWND hwnd);

private:
    struct Sync
    {
        explicit Sync(Backend& b) : backend(b) { ++backend.m_syncing; }
        ~Sync() { --backend.m_syncing; }
        Backend& backend;
    };

    QWidget* CreateWidget(HWND hwnd, QWidget* parent);
    void Connect(HWND hwnd, QWidget* widget);
    void Map(QObject* object, HWND hwnd);
    QFont FontFor(HWND hwnd) const;
    QWidget* ParentWidget(HWND hwnd) const;
    QWidget* OwnerWidget(HWND owner) const;

    void SyncGeometry(Peer& peer);
    void SyncText(Peer& peer);
    void SyncStyle(Peer& peer);
    void SyncCheck(Peer& peer);
    void SyncList(Peer& peer);
    // A combo's list opens as tall as its template made it.
    void SyncDropHeight(Peer& peer);
    void SyncListSelection(Peer& peer);
    void SyncEditSelection(Peer& peer);
    void SyncWindowState(Peer& peer);
    void SyncIcon(Peer& peer);
    void SyncVisible(Peer& peer);
    void SyncTreeItem(Peer& peer, HTREEITEM item);
    // An item's text and picture, then its expansion, selection and drop
    // highlight, from the facade's item in the given state.
    void ShowTreeItemLook(Peer& peer, CTreeCtrl& tree, HTREEITEM handle, UINT state, QTreeWidgetItem* item);
    void ShowTreeItemState(Peer& peer, UINT state, QTreeWidgetItem* item);
    void InsertTreeItem(Peer& peer, HTREEITEM item);
    void RemoveTreeItem(Peer& peer, HTREEITEM item);
    void SyncTreeIcons(Peer& peer);

    Metrics m_metrics;
    int m_syncing = 0;
    std::unordered_map<HWND, Peer> m_peers;
    std::unordered_map<const QObject*, HWND> m_owners;
    std::vector<std::pair<CDialog*, QEventLoop*>> m_loops;
    QObject* m_filter = nullptr;
    QLabel* m_dragLabel = nullptr;
    QWidget* m_grabbing = nullptr;
    bool m_cursorHidden = false;
};

}  // namespace qt
}  // namespace mfc
