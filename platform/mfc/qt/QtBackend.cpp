// The display half of the Qt backend: one widget per window, kept in step
// with the facade's state after every change it reports.
//
// Sections: set-up / fonts and metrics / creating widgets / geometry and
// state / trees / the display calls.
#include "QtInternal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mfc {
namespace qt {

namespace {

// Installed on the application object by the Backend constructor, so FilterEvent sees events
// before the objects they are meant for. A true answer stops the event there; a false one lets it
// travel on to its receiver.
class EventFilter : public QObject
{
public:
    explicit EventFilter(Backend& backend) : m_backend(backend) {}
    bool eventFilter(QObject* object, QEvent* event) override { return m_backend.FilterEvent(object, event); }

private:
    Backend& m_backend;
};

// Picks an installed family for a template's font. An empty face or one of the system faces goes
// to DejaVu Sans, and so does a face that is not installed; without DejaVu Sans it is the
// application's family. So "Tahoma" at size 0 gives DejaVu Sans at 8 points, since sizes of 0 and
// below become 8.
QFont DialogFont(const std::string& face, int pointSize)
{
    static const char* const kSystemFaces[] = {"MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif",
                                               "Microsoft Sans Serif", "Tahoma", "System"};
    QString family = QString::fromLatin1(face.c_str());
    bool system = face.empty();
    for (const char* f : kSystemFaces)
        system = system || face == f;
    if (system || !QFontDatabase::hasFamily(family))
        family = QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")) ? QStringLiteral("DejaVu Sans")
                                                                          : QApplication::font().family();
    QFont font(family);
    font.setPointSize(pointSize > 0 ? pointSize : 8);
    return font;
}

// "&Open" shows as "Open" in a label; "&&" is one "&".
QString WithoutMnemonic(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i)
    {
        // Skipping the & and then copying whatever follows covers both cases: "A&&B" gives "A&B"
        // because the second & is copied unseen. An & at the very end has nothing to mark and
        // stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

CWnd* Wnd(HWND hwnd) { return CWnd::FromHandle(hwnd); }

// Where a tree item keeps whether it is shown drop-highlighted.
const int kDropHiliteRole = Qt::UserRole + 1;

}  // namespace

// Image pixels go over unchanged, which needs At to answer 32 bits with alpha in the top byte, the
// layout of Format_ARGB32. An image of no width or height gives a null QImage, and the loops do
// not run.
QImage ToQImage(const Image& image)
{
    QImage out(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            out.setPixel(x, y, image.At(x, y));
    return out;
}

// ---- set-up ----------------------------------------------------------------

Backend::Backend()
{
    QFont font = DialogFont("MS Shell Dlg", 8);
    // The tab bar and the combo box below are never shown. They exist only to ask the running
    // style for its sizes and go at the end of the constructor.
    QTabBar bar;
    bar.setFont(font);
    bar.addTab(QStringLiteral("X"));
    m_metrics.tabStripHeight = bar.sizeHint().height();
    QComboBox combo;
    combo.setFont(font);
    combo.setEditable(true);
    // Templates stack combo boxes in rows of 13 dialog units; a field as
    // tall as the style's hint would reach a pixel into the next row. The
    // font's height and four pixels of frame on either side fit the row.
    m_metrics.comboFieldHeight = std::min(combo.sizeHint().height(), QFontMetrics(font).height() + 8);
    // Without a primary screen the metrics keep the values they were made with. Only the size of
    // the available area is taken, not its origin.
    if (QScreen* screen = QGuiApplication::primaryScreen())
    {
        QRect area = screen->availableGeometry();
        m_metrics.screenWidth = area.width();
        m_metrics.screenHeight = area.height();
    }
    m_metrics.dragThreshold = QApplication::startDragDistance();
    m_filter = new EventFilter(*this);
    qApp->installEventFilter(m_filter);
    // The label has no parent, so the destructor must delete it. It passes mouse events through,
    // because it floats near the pointer during a drag and would otherwise stand between the
    // pointer and the window below.
    m_dragLabel = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    m_dragLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The filter goes first, so that the events raised while widgets are deleted no longer reach a
// backend that is being taken down. An owned window also has no ParentOf but its widget hangs
// under its owner's and goes with it, so the loop tests alive for each entry as it comes to it.
Backend::~Backend()
{
    qApp->removeEventFilter(m_filter);
    delete m_filter;
    delete m_dragLabel;
    // Qt keeps override cursors on a stack for the whole application. The one pushed by
    // CursorShowCountChanged has to be popped here, or the pointer would stay blank after the
    // backend is gone.
    if (m_cursorHidden)
        QGuiApplication::restoreOverrideCursor();
    // Windows still alive lose their widgets; top-level widgets take their children.
    for (auto& [hwnd, peer] : m_peers)
        if (!ParentOf(hwnd) && peer.alive)
            delete peer.widget;
    m_peers.clear();
    m_owners.clear();
}

// Null both for a window that never got a widget and for one whose widget has already died, so
// callers need a single test.
QWidget* Backend::WidgetOf(HWND hwnd) const
{
    auto it = m_peers.find(hwnd);
    return it == m_peers.end() || !it->second.alive ? nullptr : it->second.widget;
}

// Finds the window an event's object belongs to by climbing from the object to the first parent
// entered in m_owners. An inner part of a control, such as a scroll bar, thus answers its
// control's window. Null for objects that are not widgets.
HWND Backend::HwndOf(const QObject* object) const
{
    const QWidget* start = qobject_cast<const QWidget*>(object);
    if (!start)
        return nullptr;
    // Within one window only: a message box or a pop-up list is no control.
    Qt::WindowType kind = start->window()->windowType();
    if (kind == Qt::Popup || kind == Qt::ToolTip)
        return nullptr;
    for (const QObject* o = object; o; o = o->parent())
    {
        auto it = m_owners.find(o);
        if (it != m_owners.end())
            return it->second;
        // The map is asked before this test, so a dialog's own top-level widget is still found.
        // Climbing further would pass from a message box to the dialog that is its parent and take
        // the box's input for the dialog's.
        const QWidget* w = qobject_cast<const QWidget*>(o);
        if (w && w->isWindow())
            break;
    }
    return nullptr;
}

// InsertTreeItem stores the handle as an integer in column 0 under Qt::UserRole. An item without
// that data gives null, like a null item.
HTREEITEM Backend::HandleOf(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<HTREEITEM>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// Several objects may lead to one window: its widget, a tree's viewport, the line edit inside a
// combo box. The keys are plain pointers, so WindowDestroyed has to take them out before the
// objects die.
void Backend::Map(QObject* object, HWND hwnd) { m_owners[object] = hwnd; }

// ---- fonts and metrics -----------------------------------------------------

FontMetrics Backend::GetFontMetrics(const char* face, int pointSize) const
{
    QFontMetrics fm(DialogFont(face ? face : "", pointSize));
    FontMetrics m;
    int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The mean over 52 letters, rounded to the nearest pixel in integers: the width is divided by
    // 26, then 1 is added before halving. A width of 338 gives 13, then 14 / 2 = 7 for a mean of
    // 6.5; 312 gives 12, then 13 / 2 = 6.
    m.averageWidth = (letters / 26 + 1) / 2;
    m.height = fm.height();
    return m;
}

QFont Backend::FontFor(HWND hwnd) const
{
    std::string face;
    int size = 8;
    FontOf(hwnd, face, size);
    return DialogFont(face, size);
}

int Backend::GetTextWidth(HWND window, const char* text) const
{
    return QFontMetrics(FontFor(window)).horizontalAdvance(ToQString(text ? text : ""));
}

// ---- creating widgets ------------------------------------------------------

namespace {

QWidget* CreateButton(DWORD style, QWidget* parent)
{
    UINT kind = style & BS_TYPEMASK;
    if (kind == BS_GROUPBOX)
    {
        auto* box = new QGroupBox(parent);
        // A group box lies over the area of the controls it surrounds, which are its siblings and
        // not its children. Letting the mouse through keeps them clickable whatever the stacking
        // order.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        return box;
    }
    if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE)
    {
        auto* check = new CheckBox(parent);
        check->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
        return check;
    }
    if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON)
    {
        // The facade clears the other buttons of the group.
        auto* radio = new RadioButton(parent);
        // Qt's own exclusion takes all radio buttons of one parent widget as a single group, while
        // a dialog may hold several. It also refuses to clear the checked button, which SyncCheck
        // must be able to do.
        radio->setAutoExclusive(false);
        return radio;
    }
    auto* push = new QPushButton(parent);
    push->setAutoDefault(false);
    // With auto-default off, BS_DEFPUSHBUTTON alone decides which button is the default one;
    // moving the focus between buttons does not change it.
    push->setDefault(kind == BS_DEFPUSHBUTTON);
    return push;
}

QWidget* CreateLabel(DWORD style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    UINT kind = style & SS_TYPEMASK;
    label->setAlignment((kind == SS_CENTER ? Qt::AlignHCenter : kind == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignTop);
    // Only the three plain text kinds wrap. The comparison is with the masked type, so a static
    // with no type bits set counts as SS_LEFT and wraps too.
    label->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
    if (style & SS_SUNKEN)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

QWidget* CreateEdit(bool rich, DWORD style, bool framed, QWidget* parent)
{
    // A rich edit becomes a QPlainTextEdit even without ES_MULTILINE. The sync methods and Connect
    // therefore ask the widget for its type by qobject_cast and do not go by the window class.
    if ((style & ES_MULTILINE) || rich)
    {
        auto* edit = new QPlainTextEdit(parent);
        // Tab moves on to the next control instead of being typed into the text.
        edit->setTabChangesFocus(true);
        bool noWrap = (style & ES_AUTOHSCROLL) || (style & WS_HSCROLL) || rich;
        edit->setLineWrapMode(noWrap ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        if (!framed)
            edit->setFrameShape(QFrame::NoFrame);
        return edit;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(framed);
    if (style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    // The star admits an empty text, so the user can clear the field before typing a new number.
    // The validator is a child of the edit and is deleted with it.
    if (style & ES_NUMBER)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    if (style & ES_CENTER)
        edit->setAlignment(Qt::AlignHCenter);
    else if (style & ES_RIGHT)
        edit->setAlignment(Qt::AlignRight);
    return edit;
}

QWidget* CreateCombo(DWORD style, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    // The low two bits of the style hold the combo box's type as a number and not as flags, so
    // they are masked out and compared as a whole.
    combo->setEditable((style & 3) != CBS_DROPDOWNLIST);
    // The item list belongs to the facade. With Qt's default policy, Enter in the field would add
    // the typed text to the widget's list only, and item indexes would no longer match.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setDuplicatesEnabled(true);
    // Qt gives an editable combo box a completer that fills in text the user did not type. Only an
    // editable one has a field to remove it from.
    if (combo->isEditable())
        combo->setCompleter(nullptr);
    return combo;
}

// Two stacked arrow buttons stand in for the up-down control. Their object names are how Connect
// tells up from down, so the names here and there must agree. Auto-repeat makes a held arrow step
// on, and without a focus policy a click leaves the focus in the field being edited.
QWidget* CreateSpin(QWidget* parent)
{
    auto* spin = new QWidget(parent);
    auto* layout = new QVBoxLayout(spin);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (Qt::ArrowType arrow : {Qt::UpArrow, Qt::DownArrow})
    {
        auto* button = new QToolButton(spin);
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setObjectName(arrow == Qt::UpArrow ? QStringLiteral("up") : QStringLiteral("down"));
        layout->addWidget(button);
    }
    return spin;
}

// A read-only edit stands on the window's colour, as the framework draws it,
// and not on the white of a field that takes typing.
void ShowReadOnly(QWidget* edit, bool readOnly)
{
    // The palette is taken afresh from the parent each time and not from the edit itself. An edit
    // that stops being read-only thus gets its normal base colour back without anyone having
    // stored it.
    QPalette palette = edit->parentWidget() ? edit->parentWidget()->palette() : QApplication::palette();
    if (readOnly)
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
}

Qt::WindowFlags FrameFlags(DWORD style, bool owned)
{
    // CustomizeWindowHint switches off the title-bar parts Qt would add by itself, so that just
    // the parts asked for by the style bits below appear.
    Qt::WindowFlags flags = (owned ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
    // WS_CAPTION is made of two bits, one of them WS_BORDER. Testing for any bit would give a
    // title bar to a window that only has a border, hence the comparison with the whole value.
    flags |= (style & WS_CAPTION) == WS_CAPTION ? Qt::WindowTitleHint : Qt::FramelessWindowHint;
    if (style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

}  // namespace

// Makes the bare widget that suits the window's class; the caller, WindowCreated, enters it in the
// maps and fills it through the Sync methods. What depends on creation-time style bits, such as
// single or multiple lines or the kind of button, is decided here and is not revisited by
// SyncStyle.
QWidget* Backend::CreateWidget(HWND hwnd, QWidget* parent)
{
    DWORD style = Wnd(hwnd)->GetStyle();
    DWORD ex = Wnd(hwnd)->GetExStyle();
    bool framed = (style & WS_BORDER) || (ex & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    switch (ClassOf(hwnd))
    {
    case WindowClass::kDialog:
    {
        auto* w = new DialogWidget(*this, hwnd, parent);
        if (!ParentOf(hwnd))
        {
            // An owned window (its parent widget is the owner's) stays above it.
            w->setWindowFlags(FrameFlags(style, parent != nullptr));
            // Qt hands a widget's font down to its children, so setting it on the top-level window
            // is enough for the controls in it.
            w->setFont(FontFor(hwnd));
        }
        return w;
    }
    case WindowClass::kButton:
        return CreateButton(style, parent);
    case WindowClass::kStatic:
        return CreateLabel(style, parent);
    case WindowClass::kEdit:
    case WindowClass::kRichEdit:
        return CreateEdit(ClassOf(hwnd) == WindowClass::kRichEdit, style, framed, parent);
    case WindowClass::kComboBox:
        return CreateCombo(style, parent);
    case WindowClass::kTreeView:
    {
        auto* tree = new TreeWidget(*this, hwnd, parent);
        tree->setRootIsDecorated((style & TVS_LINESATROOT) != 0);
        tree->setIndentation(m_metrics.treeIndent);
        if (!framed)
            tree->setFrameShape(QFrame::NoFrame);
        return tree;
    }
    case WindowClass::kTabControl:
        return new TabWidget(*this, hwnd, parent);
    case WindowClass::kUpDown:
        return CreateSpin(parent);
    default:
        return new QWidget(parent);
    }
}

void Backend::Connect(HWND hwnd, QWidget* widget)
{
    // The gate between Qt signals and the facade. While a Sync object lives, the change came from
    // the facade and must not go back as user input. The window is looked up again at each signal
    // because the widget can outlive it: WindowDestroyed leaves its deletion for later.
    auto user = [this, hwnd](auto action) {
        if (Syncing())
            return;
        if (CWnd* wnd = Wnd(hwnd))
            action(*wnd);
    };
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [user] { user([](CWnd& w) { mfc::user::Click(w); }); });
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        QObject::connect(edit, &QLineEdit::textEdited, edit, [user, edit](const QString& text) {
            user([&](CWnd& w) {
                // The caret is needed as an offset into the facade's byte text, so the part left
                // of the cursor is converted and its bytes are counted, instead of passing on Qt's
                // character position.
                int at = static_cast<int>(FromQString(text.left(edit->cursorPosition())).size());
                mfc::user::TextEdited(w, FromQString(text).c_str(), at, at);
            });
        });
    // Unlike QLineEdit's textEdited, textChanged also fires when the program sets the text. Here
    // the Syncing test in the gate is what keeps SyncText's setPlainText from being reported as
    // typing.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [user, edit] {
            user([&](CWnd& w) {
                QString text = edit->toPlainText();
                int at = static_cast<int>(FromQString(text.left(edit->textCursor().position()), true).size());
                mfc::user::TextEdited(w, FromQString(text, true).c_str(), at, at);
            });
        });
    if (auto* combo = qobject_cast<QComboBox*>(widget))
    {
        // The activated signal comes for the user's picks only, and also when the item already
        // selected is picked again; currentIndexChanged would miss that and would fire during a
        // refill.
        QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [user](int index) {
            user([index](CWnd& w) { mfc::user::PickComboItem(static_cast<CComboBox&>(w), index); });
        });
        if (QLineEdit* edit = combo->lineEdit())
        {
            Map(edit, hwnd);
            QObject::connect(edit, &QLineEdit::textEdited, edit, [user, edit](const QString& text) {
                user([&](CWnd& w) {
                    int at = static_cast<int>(FromQString(text.left(edit->cursorPosition())).size());
                    mfc::user::TextEdited(w, FromQString(text).c_str(), at, at);
                });
            });
        }
    }
    if (ClassOf(hwnd) == WindowClass::kUpDown)
        for (QToolButton* arrow : widget->findChildren<QToolButton*>())
        {
            int delta = arrow->objectName() == QLatin1String("up") ? 1 : -1;
            QObject::connect(arrow, &QToolButton::clicked, arrow, [user, delta] {
                user([delta](CWnd& w) { mfc::user::StepSpin(static_cast<CSpinButtonCtrl&>(w), delta); });
            });
        }
}

// ---- geometry and state ----------------------------------------------------

void Backend::SyncGeometry(Peer& peer)
{
    // Places the widget from the facade's window rectangle. A child is placed relative to its
    // parent's widget, a top-level window on the screen without its frame.
    CWnd* wnd = WrapperOf(peer.hwnd);
    CRect window;
    wnd->GetWindowRect(&window);
    if (HWND parent = ParentOf(peer.hwnd))
    {
        CWnd* p = WrapperOf(parent);
        p->ScreenToClient(&window);
        // A top-level widget is its window's client area; a child widget
        // also covers its border.
        if (ParentOf(parent))
        {
            // The parent is itself a child here, so its widget starts at its border and not at its
            // client area. With a border of 2, a control at client (10, 5) goes to (12, 7) in the
            // parent widget.
            CRect frame = FrameOf(parent);
            window.OffsetRect(frame.left, frame.top);
        }
        peer.widget->setGeometry(window.left, window.top, window.Width(), window.Height());
        // The number of rows the list may show depends on the field's height, which may just have
        // changed.
        SyncDropHeight(peer);
        return;
    }
    // A minimized or maximized window is laid out by the window system. SyncWindowState calls this
    // method again after showNormal, so a rectangle skipped here is applied then.
    if (wnd->IsIconic() || wnd->IsZoomed())
        return;
    CRect frame = FrameOf(peer.hwnd);
    bool fixed = !(wnd->GetStyle() & WS_THICKFRAME);
    // The limits left by the last setFixedSize would clamp the new size, so they are lifted before
    // setGeometry and set again after it.
    if (fixed)
    {
        peer.widget->setMinimumSize(0, 0);
        peer.widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    // Qt's geometry leaves the frame out. A window at (100, 100) of 206 x 125 with a frame of 3
    // left, 22 top, 3 right and 3 bottom gives a widget at (103, 122) of 200 x 100.
    peer.widget->setGeometry(window.left + frame.left, window.top + frame.top,
                             window.Width() - frame.left - frame.right, window.Height() - frame.top - frame.bottom);
    // A frame without WS_THICKFRAME cannot be resized by the user.
    if (fixed)
        peer.widget->setFixedSize(peer.widget->size());
}

void Backend::SyncText(Peer& peer)
{
    CWnd* wnd = WrapperOf(peer.hwnd);
    CString text;
    wnd->GetWindowText(text);
    QWidget* w = peer.widget;
    switch (peer.cls)
    {
    case WindowClass::kDialog:
        if (!ParentOf(peer.hwnd))
            w->setWindowTitle(ToQString(text.str()));
        break;
    case WindowClass::kButton:
        if (auto* box = qobject_cast<QGroupBox*>(w))
            box->setTitle(ToQString(text.str()));
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->setText(ToQString(text.str()));
        break;
    case WindowClass::kStatic:
    {
        QString shown = ToQString(text.str());
        // Qt's buttons read the & mnemonic by themselves, but a label without a buddy would show
        // it as a character. With SS_NOPREFIX the & is meant to be seen.
        static_cast<QLabel*>(w)->setText((wnd->GetStyle() & SS_NOPREFIX) ? shown : WithoutMnemonic(shown));
        break;
    }
    case WindowClass::kEdit:
    case WindowClass::kRichEdit:
        if (auto* edit = qobject_cast<QLineEdit*>(w))
        {
            QString shown = ToQString(text.str());
            // After typing, the facade's report comes back with the text the field already holds.
            // Setting it again would throw the caret to the end in the middle of a word, so equal
            // texts are left alone, here and in the cases below.
            if (edit->text() != shown)
                edit->setText(shown);
        }
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        {
            QString shown = ToQString(text.str(), true);
            if (plain->toPlainText() != shown)
            {
                plain->setPlainText(shown);
                // A new text starts at its top-left: a field one line high
                // that was scrolled to a later line would otherwise keep
                // that scroll past the end of a shorter text and show
                // nothing. Typing scrolls to the caret again.
                plain->verticalScrollBar()->setValue(0);
                plain->horizontalScrollBar()->setValue(0);
            }
        }
        break;
    case WindowClass::kComboBox:
        // Only an editable combo box has a line edit; a plain drop-down list shows the text of its
        // current item.
        if (QLineEdit* edit = static_cast<QComboBox*>(w)->lineEdit())
        {
            QString shown = ToQString(text.str());
            if (edit->text() != shown)
                edit->setText(shown);
        }
        break;
    default:
        break;
    }
}

void Backend::SyncStyle(Peer& peer)
{
    DWORD style = WrapperOf(peer.hwnd)->GetStyle();
    bool readOnly = (style & ES_READONLY) != 0;
    if (auto* edit = qobject_cast<QLineEdit*>(peer.widget))
    {
        edit->setReadOnly(readOnly);
        // The cast holds because a peer whose own widget is a QLineEdit was made for a kEdit
        // window. A combo box's inner line edit is never a peer's widget.
        edit->setMaxLength(static_cast<int>(static_cast<CEdit*>(WrapperOf(peer.hwnd))->GetLimitText()));
        ShowReadOnly(edit, readOnly);
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(peer.widget))
    {
        plain->setReadOnly(readOnly);
        ShowReadOnly(plain, readOnly);
    }
    // Qt disables all children along with their parent widget. The state is passed on for child
    // windows only, so a disabled top-level window does not grey out its controls.
    if (ParentOf(peer.hwnd))
        peer.widget->setEnabled(!(style & WS_DISABLED));
}

// Copies the facade's check state to the widget. Push buttons and group boxes are also of class
// kButton but match neither cast, so nothing happens for them.
void Backend::SyncCheck(Peer& peer)
{
    if (peer.cls != WindowClass::kButton)
        return;
    int check = static_cast<CButton*>(WrapperOf(peer.hwnd))->GetCheck();
    if (auto* box = qobject_cast<QCheckBox*>(peer.widget))
        box->setCheckState(check == BST_CHECKED ? Qt::Checked
                           : check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                        : Qt::Unchecked);
    else if (auto* radio = qobject_cast<QRadioButton*>(peer.widget))
        radio->setChecked(check == BST_CHECKED);
}

void Backend::SyncList(Peer& peer)
{
    if (peer.cls == WindowClass::kComboBox)
    {
        auto* combo = static_cast<QComboBox*>(peer.widget);
        auto* c = static_cast<CComboBox*>(WrapperOf(peer.hwnd));
        // Rebuilds the whole list. Clearing and adding the first item both move Qt's current index
        // and change the text of an editable field, so the selection, and through it the text,
        // must be synced after the loop.
        combo->clear();
        for (int i = 0; i < c->GetCount(); ++i)
        {
            CString text;
            c->GetLBText(i, text);
            combo->addItem(ToQString(text.str()));
        }
        SyncDropHeight(peer);
        SyncListSelection(peer);
    }
    else if (peer.cls == WindowClass::kTabControl)
    {
        TabBar* bar = static_cast<TabWidget*>(peer.widget)->bar();
        auto* t = static_cast<CTabCtrl*>(WrapperOf(peer.hwnd));
        while (bar->count() > 0)
            bar->removeTab(0);
        for (int i = 0; i < t->GetItemCount(); ++i)
        {
            char text[256];
            TCITEM item{};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            t->GetItem(i, &item);
            bar->addTab(ToQString(text));
        }
        SyncListSelection(peer);
    }
}

// Turns the template's dropped height into a row count for Qt. A dropped height of 100 with a
// field of 21 and rows of 13 leaves 79 / 13 = 6 rows.
void Backend::SyncDropHeight(Peer& peer)
{
    if (peer.cls != WindowClass::kComboBox)
        return;
    auto* combo = static_cast<QComboBox*>(peer.widget);
    CRect dropped;
    static_cast<CComboBox*>(WrapperOf(peer.hwnd))->GetDroppedControlRect(&dropped);
    int row = combo->count() > 0 ? combo->view()->sizeHintForRow(0) : 0;
    // An empty list has no row to measure, so the font's height stands in. It also keeps the
    // division below from dividing by zero.
    if (row <= 0)
        row = combo->fontMetrics().height();
    // The rows that fit below the field in the template's height, at least one.
    int list = dropped.Height() - combo->height();
    combo->setMaxVisibleItems(std::max(1, list / row));
}

void Backend::SyncListSelection(Peer& peer)
{
    if (peer.cls == WindowClass::kComboBox)
    {
        // An index of -1 leaves nothing selected. Setting the index also writes that item's text
        // into an editable field, while the facade's text may differ from it, so SyncText follows
        // to put the facade's text back.
        static_cast<QComboBox*>(peer.widget)->setCurrentIndex(static_cast<CComboBox*>(WrapperOf(peer.hwnd))->GetCurSel());
        SyncText(peer);
    }
    else if (peer.cls == WindowClass::kTabControl)
        static_cast<TabWidget*>(peer.widget)->bar()->setCurrentIndex(static_cast<CTabCtrl*>(WrapperOf(peer.hwnd))->GetCurSel());
}

void Backend::SyncEditSelection(Peer& peer)
{
    CString text;
    WrapperOf(peer.hwnd)->GetWindowText(text);
    int start = 0, end = 0;
    if (peer.cls == WindowClass::kEdit)
        static_cast<CEdit*>(WrapperOf(peer.hwnd))->GetSel(start, end);
    else if (peer.cls == WindowClass::kRichEdit)
    {
        long s = 0, e = 0;
        static_cast<CRichEditCtrl*>(WrapperOf(peer.hwnd))->GetSel(s, e);
        start = static_cast<int>(s);
        end = static_cast<int>(e);
    }
    else if (peer.cls == WindowClass::kComboBox)
    {
        DWORD sel = static_cast<CComboBox*>(WrapperOf(peer.hwnd))->GetEditSel();
        start = LOWORD(sel);
        end = HIWORD(sel);
    }
    const std::string& bytes = text.str();
    bool multi = qobject_cast<QPlainTextEdit*>(peer.widget) != nullptr;
    // Facade offsets count bytes; Qt's count characters of the converted text, so the prefix up to
    // each offset is converted and measured. Offsets past the end are cut to the text's size, and
    // so is -1, which becomes a huge size_t: 0 to -1 in a text of 5 bytes runs from 0 to 5.
    int qs = ToQString(bytes.substr(0, std::min<size_t>(start, bytes.size())), multi).size();
    int qe = ToQString(bytes.substr(0, std::min<size_t>(end, bytes.size())), multi).size();
    QLineEdit* line = qobject_cast<QLineEdit*>(peer.widget);
    if (auto* combo = qobject_cast<QComboBox*>(peer.widget))
        line = combo->lineEdit();
    if (line)
        line->setSelection(qs, qe - qs);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(peer.widget))
    {
        // textCursor answers a copy, so the selection shows only after setTextCursor. The first
        // setPosition moves the anchor as well; the second leaves it in place and stretches the
        // selection to the end.
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(qs);
        cursor.setPosition(qe, QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
    }
}

void Backend::SyncVisible(Peer& peer)
{
    // The window's own WS_VISIBLE bit, not IsWindowVisible: a child shown inside a hidden parent
    // is marked visible now, and Qt shows it once the parent appears.
    bool visible = (WrapperOf(peer.hwnd)->GetStyle() & WS_VISIBLE) != 0;
    if (ParentOf(peer.hwnd))
    {
        peer.widget->setVisible(visible);
        return;
    }
    if (visible && !peer.widget->isVisible())
    {
        peer.widget->show();
        ApplyTrackingLimits(peer.hwnd);
    }
    else if (!visible && peer.widget->isVisible())
        peer.widget->hide();
}

void Backend::SyncWindowState(Peer& peer)
{
    if (ParentOf(peer.hwnd))
        return;
    CWnd* wnd = WrapperOf(peer.hwnd);
    // Minimized is tested first, so a window that is both iconic and zoomed shows as minimized.
    // Each branch also asks the widget for its present state, so a change that Qt already made is
    // not repeated.
    if (wnd->IsIconic() && !peer.widget->isMinimized())
        peer.widget->showMinimized();
    else if (!wnd->IsIconic() && wnd->IsZoomed() && !peer.widget->isMaximized())
        peer.widget->showMaximized();
    else if (!wnd->IsIconic() && !wnd->IsZoomed() && (peer.widget->isMinimized() || peer.widget->isMaximized()))
    {
        peer.widget->showNormal();
        SyncGeometry(peer);
    }
}

void Backend::SyncIcon(Peer& peer)
{
    CWnd* wnd = WrapperOf(peer.hwnd);
    QIcon icon;
    // The big and the small icon go into one QIcon, from which Qt picks the size it needs. Either
    // may be missing.
    for (BOOL big : {TRUE, FALSE})
        if (const Image* image = IconImage(wnd->GetIcon(big)))
            icon.addPixmap(QPixmap::fromImage(ToQImage(*image)));
    peer.widget->setWindowIcon(icon);
}

// Passes the minimum tracking size of a resizable top-level window to Qt, less the frame, as Qt
// counts the client area only. A minimum of 200 x 150 with a frame of 3, 22, 3 and 3 gives 194 x
// 125. Windows without WS_THICKFRAME are left out because SyncGeometry pins their size.
void Backend::ApplyTrackingLimits(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    CWnd* wnd = Wnd(hwnd);
    if (!w || !wnd || ParentOf(hwnd) || !(wnd->GetStyle() & WS_THICKFRAME))
        return;
    MINMAXINFO limits = mfc::user::TrackingLimits(*wnd);
    CRect frame = FrameOf(hwnd);
    w->setMinimumSize(std::max(0, static_cast<int>(limits.ptMinTrackSize.x - frame.left - frame.right)),
                      std::max(0, static_cast<int>(limits.ptMinTrackSize.y - frame.top - frame.bottom)));
}

// ---- trees -------------------------------------------------------------------

void Backend::SyncTreeItem(Peer& peer, HTREEITEM handle)
{
    // A handle without an item is passed over quietly. TreeChanged relies on this when the item
    // shown before has been deleted meanwhile, or when there was none.
    auto it = peer.items.find(handle);
    if (it == peer.items.end())
        return;
    auto* tree = static_cast<CTreeCtrl*>(WrapperOf(peer.hwnd));
    const UINT state = tree->GetItemState(handle, 0xFFFF);
    ShowTreeItemLook(peer, *tree, handle, state, it->second);
    ShowTreeItemState(peer, state, it->second);
}

void Backend::ShowTreeItemLook(Peer& peer, CTreeCtrl& tree, HTREEITEM handle, UINT state, QTreeWidgetItem* item)
{
    item->setText(0, ToQString(tree.GetItemText(handle).str()));
    int image = 0, selected = 0;
    tree.GetItemImage(handle, image, selected);
    CImageList* list = tree.GetImageList(TVSIL_NORMAL);
    const Image* picture = list ? list->GetImage((state & TVIS_SELECTED) ? selected : image) : nullptr;
    if (picture)
    {
        // The cache is keyed by the picture's address, so items with the same picture share one
        // icon. As the pixels behind an address may change, a copy is kept and compared, and the
        // costly conversion is done only when they differ.
        Peer::TreeIcon& cached = peer.treeIcons[picture];
        if (cached.icon.isNull() || cached.picture.width != picture->width ||
            cached.picture.height != picture->height || cached.picture.pixels != picture->pixels)
        {
            cached.picture = *picture;
            cached.icon = QIcon(QPixmap::fromImage(ToQImage(*picture)));
        }
        item->setIcon(0, cached.icon);
    }
    else
        item->setIcon(0, QIcon());
}

// The item must already be in the view: expansion and selection are kept by the view, and setting
// them on a loose item has no effect. That is why InsertTreeItem calls this after insertChild.
void Backend::ShowTreeItemState(Peer& peer, UINT state, QTreeWidgetItem* item)
{
    // Each of these goes through the view's models even when nothing
    // changes; a sync touches only what did.
    const bool expanded = (state & TVIS_EXPANDED) != 0;
    if (item->isExpanded() != expanded)
        item->setExpanded(expanded);
    const bool selectedNow = (state & TVIS_SELECTED) != 0;
    if (item->isSelected() != selectedNow)
        item->setSelected(selectedNow);
    // The drop highlight's colours change only with it.
    const bool hilite = (state & TVIS_DROPHILITED) != 0;
    // The role remembers what was last drawn. A new item has no such data, which reads as false,
    // so an item without the highlight is not touched.
    if (item->data(0, kDropHiliteRole).toBool() == hilite)
        return;
    item->setData(0, kDropHiliteRole, hilite);
    QPalette palette = peer.widget->palette();
    if (hilite)
    {
        item->setBackground(0, palette.brush(QPalette::Highlight));
        item->setForeground(0, palette.brush(QPalette::HighlightedText));
    }
    else
    {
        // An empty brush gives the colours back to the view's own drawing.
        item->setBackground(0, QBrush());
        item->setForeground(0, QBrush());
    }
}

void Backend::InsertTreeItem(Peer& peer, HTREEITEM handle)
{
    auto* tree = static_cast<CTreeCtrl*>(WrapperOf(peer.hwnd));
    auto* widget = static_cast<TreeWidget*>(peer.widget);
    HTREEITEM parent = tree->GetParentItem(handle);
    QTreeWidgetItem* parentItem = widget->invisibleRootItem();
    if (parent)
    {
        auto it = peer.items.find(parent);
        // The parent has no item in the view, so there is no place to hang this one; later calls
        // for its handle find nothing and do nothing.
        if (it == peer.items.end())
            return;
        parentItem = it->second;
    }
    // The item goes before its next sibling's item; with none, last. One
    // look at the siblings, not a count of those before it one by one.
    int index = parentItem->childCount();
    if (HTREEITEM next = tree->GetNextSiblingItem(handle))
        if (auto it = peer.items.find(next); it != peer.items.end())
            index = std::max(0, parentItem->indexOfChild(it->second));
    // Its text and picture are set while it stands outside the view, where
    // setting them tells no model; the view then hears of it once.
    auto* item = new QTreeWidgetItem;
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(handle)));
    const UINT state = tree->GetItemState(handle, 0xFFFF);
    ShowTreeItemLook(peer, *tree, handle, state, item);
    parentItem->insertChild(index, item);
    peer.items[handle] = item;
    ShowTreeItemState(peer, state, item);
}

// Works from the widget's items and peer.items alone and asks the facade's tree nothing, so it
// does not matter how far the deletion there has come.
void Backend::RemoveTreeItem(Peer& peer, HTREEITEM handle)
{
    auto it = peer.items.find(handle);
    if (it == peer.items.end())
        return;
    QTreeWidgetItem* item = it->second;
    // The last top-level item is the whole tree: the view empties itself at
    // once, where deleting item by item costs it more than the items.
    auto* widget = static_cast<QTreeWidget*>(peer.widget);
    if (!item->parent() && widget->topLevelItemCount() == 1)
    {
        peer.items.clear();
        widget->clear();
        return;
    }
    // Deleting an item deletes its whole branch. The handles of the descendants are therefore read
    // and taken out of peer.items first, or the map would keep pointers to dead items.
    std::vector<QTreeWidgetItem*> stack{item};
    while (!stack.empty())
    {
        QTreeWidgetItem* i = stack.back();
        stack.pop_back();
        peer.items.erase(HandleOf(i));
        for (int c = 0; c < i->childCount(); ++c)
            stack.push_back(i->child(c));
    }
    delete item;
}

// A changed image list affects the icon size and every item's picture. Without a list the size
// stays as it was, and SyncTreeItem removes the icons.
void Backend::SyncTreeIcons(Peer& peer)
{
    auto* tree = static_cast<CTreeCtrl*>(WrapperOf(peer.hwnd));
    if (CImageList* list = tree->GetImageList(TVSIL_NORMAL))
    {
        int cx = 16, cy = 16;
        list->GetIconSize(cx, cy);
        static_cast<QTreeWidget*>(peer.widget)->setIconSize(QSize(cx, cy));
    }
    for (auto& entry : peer.items)
        SyncTreeItem(peer, entry.first);
}

bool Backend::GetTreeItemRect(HWND tree, HTREEITEM handle, bool textOnly, RECT* rect) const
{
    auto peer = m_peers.find(tree);
    if (peer == m_peers.end() || !peer->second.alive || !peer->second.widget->isVisible())
        return false;
    auto item = peer->second.items.find(handle);
    if (item == peer->second.items.end())
        return false;
    auto* widget = static_cast<QTreeWidget*>(peer->second.widget);
    QRect r = widget->visualItemRect(item->second);
    // An item under a collapsed parent has no rectangle in the view and is answered with false,
    // like an unknown one.
    if (r.isEmpty())
        return false;
    CRect frame = FrameOf(tree);
    // visualItemRect counts from the viewport and the caller expects the tree's client area. A
    // viewport at (2, 2) inside a border of 2 needs no shift at all.
    QPoint offset = widget->viewport()->pos() - QPoint(frame.left, frame.top);
    r.translate(offset);
    if (textOnly)
    {
        // The text starts after the icon and a gap of 4. With the item at x 20, an icon 16 wide
        // and text 30 wide, the rectangle runs from 40 to 74. The lower edge is top plus height
        // because QRect's bottom() is one less than the exclusive edge a RECT holds.
        int icon = item->second->icon(0).isNull() ? 0 : widget->iconSize().width() + 4;
        int width = QFontMetrics(widget->font()).horizontalAdvance(item->second->text(0)) + 4;
        *rect = CRect(r.left() + icon, r.top(), r.left() + icon + width, r.top() + r.height());
    }
    else
    {
        CRect client;
        WrapperOf(tree)->GetClientRect(&client);
        *rect = CRect(0, r.top(), client.right, r.top() + r.height());
    }
    return true;
}

// ---- the display calls ----------------------------------------------------

QWidget* Backend::ParentWidget(HWND hwnd) const
{
    // Null has two meanings: a top-level window, or a child whose parent has no live widget.
    // WindowCreated looks at ParentOf as well to tell them apart.
    HWND parent = ParentOf(hwnd);
    return parent ? WidgetOf(parent) : nullptr;
}

// Makes the widget, enters it in both maps, copies the facade's state into it and only then
// connects its signals. Visibility comes last, so the widget appears complete. A child whose
// parent has no widget gets no peer, and later reports about it are ignored.
void Backend::WindowCreated(HWND hwnd)
{
    HWND parentHwnd = ParentOf(hwnd);
    QWidget* parent = ParentWidget(hwnd);
    if (parentHwnd && !parent)
        return;
    // A top-level window can still have an owner. The owner's widget becomes the Qt parent, which
    // CreateWidget takes as the sign of an owned window.
    if (!parentHwnd)
        if (CWnd* owner = Wnd(hwnd)->GetParent())
            parent = WidgetOf(owner->m_hWnd);
    // Held to the end of the method: filling the widget fires signals that Connect's handlers
    // would otherwise take for the user's.
    Sync sync(*this);
    QWidget* widget = CreateWidget(hwnd, parent);
    Peer& peer = m_peers[hwnd];
    peer.hwnd = hwnd;
    peer.cls = ClassOf(hwnd);
    peer.widget = widget;
    peer.alive = widget;
    Map(widget, hwnd);
    if (auto* tree = qobject_cast<QTreeWidget*>(widget))
        Map(tree->viewport(), hwnd);
    SyncGeometry(peer);
    SyncStyle(peer);
    SyncText(peer);
    SyncCheck(peer);
    SyncList(peer);
    Connect(hwnd, widget);
    SyncVisible(peer);
}

void Backend::WindowDestroyed(HWND hwnd)
{
    auto it = m_peers.find(hwnd);
    if (it == m_peers.end())
        return;
    if (!it->second.alive)
    {
        m_peers.erase(it);
        return;
    }
    QWidget* widget = it->second.widget;
    // The grab may be held by the widget itself or by one inside it. It is released before the
    // widget goes, so that the mouse is not left tied to a hidden widget and m_grabbing does not
    // point to a deleted one.
    if (m_grabbing && (m_grabbing == widget || widget->isAncestorOf(m_grabbing)))
    {
        m_grabbing->releaseMouse();
        m_grabbing = nullptr;
    }
    // Inner objects may be entered as well, such as a viewport or a combo box's line edit. All
    // entries go before hide(), so events raised by hiding no longer lead to this window.
    for (QObject* child : widget->findChildren<QObject*>())
        m_owners.erase(child);
    m_owners.erase(widget);
    m_peers.erase(it);
    // The widget may be inside one of its own signals: let Qt delete it later.
    Sync sync(*this);
    widget->hide();
    widget->deleteLater();
}

// Brings one aspect of the widget up to date after the facade reports a change. The value is read
// back from the facade, not passed in, so a repeated report does no harm. Windows without a live
// widget are skipped.
void Backend::WindowChanged(HWND hwnd, Change change)
{
    auto it = m_peers.find(hwnd);
    if (it == m_peers.end() || !it->second.alive)
        return;
    Sync sync(*this);
    Peer& peer = it->second;
    switch (change)
    {
    case Change::kText:
        SyncText(peer);
        break;
    case Change::kGeometry:
        SyncGeometry(peer);
        if (!ParentOf(hwnd))
            ApplyTrackingLimits(hwnd);
        break;
    case Change::kVisible:
        SyncVisible(peer);
        break;
    case Change::kEnabled:
    // Both cases land here because SyncStyle reads the enabled state from the WS_DISABLED bit of
    // the style.
    case Change::kStyle:
        SyncStyle(peer);
        break;
    case Change::kCheck:
        SyncCheck(peer);
        break;
    case Change::kIcon:
        SyncIcon(peer);
        break;
    case Change::kListItems:
        SyncList(peer);
        break;
    case Change::kListSelection:
        SyncListSelection(peer);
        break;
    case Change::kEditSelection:
        SyncEditSelection(peer);
        break;
    case Change::kWindowState:
        SyncWindowState(peer);
        break;
    case Change::kImageList:
        if (peer.cls == WindowClass::kTreeView)
            SyncTreeIcons(peer);
        break;
    case Change::kRepaint:
        peer.widget->update();
        break;
    }
}

void Backend::TreeChanged(HWND hwnd, TreeChange change, HTREEITEM item)
{
    auto it = m_peers.find(hwnd);
    if (it == m_peers.end() || !it->second.alive)
        return;
    Sync sync(*this);
    Peer& peer = it->second;
    auto* widget = static_cast<QTreeWidget*>(peer.widget);
    switch (change)
    {
    case TreeChange::kInserted:
        InsertTreeItem(peer, item);
        break;
    case TreeChange::kDeleting:
        RemoveTreeItem(peer, item);
        break;
    case TreeChange::kItemChanged:
        SyncTreeItem(peer, item);
        break;
    case TreeChange::kSelection:
    case TreeChange::kDropTarget:
    {
        // A move of the selection or the drop target changes two items: the one left and the one
        // reached. The reference picks the remembered handle for this kind of change; the old item
        // is refreshed before the handle is overwritten.
        HTREEITEM& shown = change == TreeChange::kSelection ? peer.shownSelection : peer.shownDropTarget;
        // The one shown before may be gone: then it is no longer in items.
        SyncTreeItem(peer, shown);
        shown = item;
        SyncTreeItem(peer, item);
        if (change == TreeChange::kSelection)
        {
            auto selected = peer.items.find(item);
            // Qt's current item follows the selection, so that keyboard movement starts from it; a
            // null or unknown handle leaves no current item.
            widget->setCurrentItem(selected == peer.items.end() ? nullptr : selected->second);
        }
        break;
    }
    case TreeChange::kEnsureVisible:
        if (auto shown = peer.items.find(item); shown != peer.items.end())
            widget->scrollToItem(shown->second);
        break;
    }
}

void Backend::FocusChanged(HWND hwnd)
{
    Sync sync(*this);
    if (QWidget* w = WidgetOf(hwnd))
    {
        // Asking first avoids a second round of focus events when Qt moved the focus itself and
        // the facade is only confirming it. When the window has no widget, the focus is cleared
        // only if it lies in one of the facade's windows, so a Qt message box keeps it.
        if (!w->hasFocus())
            w->setFocus(Qt::OtherFocusReason);
    }
    else if (QWidget* focus = QApplication::focusWidget(); focus && HwndOf(focus))
        focus->clearFocus();
}

// The old grab is released before the new one is taken. For a window without a widget the method
// only releases.
void Backend::CaptureChanged(HWND hwnd)
{
    if (m_grabbing)
        m_grabbing->releaseMouse();
    m_grabbing = WidgetOf(hwnd);
    if (m_grabbing)
        m_grabbing->grabMouse();
}

// Only crossing zero matters, and one override cursor is pushed however far the count falls. For
// the counts -1, -2, -1, 0 the cursor is hidden at the first and restored at the last, which keeps
// Qt's stack balanced.
void Backend::CursorShowCountChanged(int count)
{
    if (count < 0 && !m_cursorHidden)
    {
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
        m_cursorHidden = true;
    }
    else if (count >= 0 && m_cursorHidden)
    {
        QGuiApplication::restoreOverrideCursor();
        m_cursorHidden = false;
    }
}

void Backend::DragImageChanged()
{
    const DragImageState& drag = GetDragImageState();
    CWnd* lock = drag.lockWindow ? Wnd(drag.lockWindow) : nullptr;
    if (!drag.visible || !lock)
    {
        m_dragLabel->hide();
        return;
    }
    // A copy, so the label drawn below does not end up in the facade's own picture.
    QImage picture = ToQImage(drag.picture);
    if (!drag.picture.label.empty())
    {
        QPainter painter(&picture);
        painter.setFont(FontFor(drag.lockWindow));
        int icon = 0;
        // The icon's width is not given, so it is measured along the middle row up to the first
        // fully transparent pixel. An icon 16 pixels wide puts the text at 19, and in a picture
        // 100 wide leaves it 81. An opaque row stops the loop at the picture's edge.
        while (icon < drag.picture.width && (drag.picture.At(icon, drag.picture.height / 2) >> 24) != 0)
            ++icon;
        painter.drawText(QRect(icon + 3, 0, drag.picture.width - icon - 3, drag.picture.height), Qt::AlignVCenter,
                         ToQString(drag.picture.label));
    }
    m_dragLabel->setPixmap(QPixmap::fromImage(picture));
    m_dragLabel->resize(picture.size());
    CRect window;
    lock->GetWindowRect(&window);
    // The drag position counts from the window's outer corner, not from its client area, and the
    // hot spot is the point of the picture that lies under the pointer. With the window at 100, a
    // position of 40 and a hot spot of 8, the picture's left edge is at 132.
    m_dragLabel->move(window.left + drag.position.x - drag.hotSpot.x, window.top + drag.position.y - drag.hotSpot.y);
    m_dragLabel->show();
}

}  // namespace qt
}  // namespace mfc
