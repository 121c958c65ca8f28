// The Qt backend on Qt's offscreen platform: a dialog built from a template
// shows as widgets placed by dialog units, 1251 text crosses to the widgets
// and back, the user's input reaches the facade, the number locale stays C,
// and a missing display is reported instead of crashing.
#include "mfc/mfc.h"
#include "mfc/qt/QtBackend.h"
#include "mfc/qt/QtRun.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// The fixture's dialog; the centring test registers its small dialog under the next number.
const UINT kTemplate = 800;
const int kLabel = 10, kName = 11, kText = 12, kCheck = 13, kCombo = 14, kTree = 15, kGroup = 16, kApply = 17,
          kValue = 18;

// Expected widget text is written as UTF-16 literals, because this source's narrow strings hold
// 1251 bytes that Qt wouldn't read as such.
QString U(const char16_t* text) { return QString::fromUtf16(text); }

// Keys that carry Cyrillic text, as a keyboard sends them (QTest's own
// key clicks know ASCII only).
void TypeInto(QWidget* widget, const QString& text)
{
    for (QChar c : text)
    {
        // The character travels in the event's text, with no key code for it. sendEvent delivers
        // at once and doesn't take ownership, so an event on the stack will do.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A comma-decimal locale for the process, compiled from the system's locale
// sources into a temporary folder (the test machine need not have it built).
struct CommaLocale
{
    bool active = false;  // the C library formatted 1,5 before Qt started
    // Holds the compiled locale that LOCPATH points to, so it is a member and not a local of the
    // constructor.
    test::TempDir dir;

    CommaLocale()
    {
        std::string target = dir.file("ru_RU.UTF-8");
        std::string command = "localedef -i ru_RU -f UTF-8 '" + target + "' >/dev/null 2>&1";
        // On failure the environment stays as it was and active stays false, which the number test
        // reports.
        if (system(command.c_str()) != 0)
            return;
        // LOCPATH has to be set before setlocale, which looks there for the name in LC_ALL. LC_ALL
        // overrides the other locale variables.
        setenv("LOCPATH", dir.path().c_str(), 1);
        setenv("LC_ALL", "ru_RU.UTF-8", 1);
        if (setlocale(LC_ALL, ""))
        {
            // Checked by formatting a number, since a locale may load and still not use a comma.
            char text[16];
            snprintf(text, sizeof text, "%.1f", 1.5);
            active = std::string(text) == "1,5";
        }
        // Qt sets the locale from the environment itself.
        setlocale(LC_ALL, "C");
    }
};

// One Qt for the whole test program, started under the comma locale.
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Before the session, because Qt takes its locale from the environment when it starts.
        locale = std::make_unique<CommaLocale>();
        // Static because QApplication keeps referring to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "mfc_qt_tests";
        static char* argv[] = {name, nullptr};
        session = std::make_unique<mfc::qt::Session>(argc, argv);
    }
    void TearDown() override
    {
        // The reverse of SetUp: Qt ends before the locale object and its folder.
        session.reset();
        locale.reset();
    }
    // Static so that tests and fixtures reach them without the environment object; they are set
    // from SetUp until TearDown.
    static std::unique_ptr<CommaLocale> locale;
    static std::unique_ptr<mfc::qt::Session> session;
};

std::unique_ptr<CommaLocale> QtEnvironment::locale;
std::unique_ptr<mfc::qt::Session> QtEnvironment::session;
// The initializer runs before main, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Runs before each test of the fixture. Clearing first means that templates from the test before,
// such as the centring test's, are gone.
void RegisterTemplate()
{
    using namespace mfc::rc;
    mfc::ClearResources();
    mfc::RegisterIcon({1, {{'#', 0xFF2060C0}, {'o', 0xFFF0C020}},
                       {"................", "..############..", ".#oooooooooooo#.", ".#o##########o#.",
                        ".#o#........#o#.", ".#o#.oooooo.#o#.", ".#o#.o####o.#o#.", ".#o#.o#..#o.#o#.",
                        ".#o#.o#..#o.#o#.", ".#o#.o####o.#o#.", ".#o#.oooooo.#o#.", ".#o#........#o#.",
                        ".#o##########o#.", ".#oooooooooooo#.", "..############..", "................"}});
    mfc::DialogTemplate t;
    t.id = kTemplate;
    t.caption = "Проверка";
    t.cx = 260;
    t.cy = 150;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    // Positions and sizes are in dialog units. The order counts: kName is the first control that
    // takes a tab stop, so it gets the focus when the dialog opens. The combo box's height of 60
    // includes its dropped list.
    t.controls = {
        GroupBox("Реплика", kGroup, 5, 5, 250, 140),
        LText("&Имя", kLabel, 12, 18, 40, 8),
        EditText(kName, 55, 16, 120, 14),
        Control("", kText, RICHEDIT_CLASS, ES_MULTILINE | ES_WANTRETURN | WS_BORDER | WS_TABSTOP | WS_VSCROLL, 12,
                36, 163, 40),
        AutoCheckBox("Опциональные параметры", kCheck, 12, 82, 120, 10),
        ComboBox(kCombo, 12, 98, 80, 60, CBS_DROPDOWN),
        Control("", kTree, WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_BORDER | WS_TABSTOP,
                182, 16, 68, 100),
        PushButton("Применить", kApply, 182, 124, 68, 14),
        // one line high, as the quest page's value fields
        EditText(kValue, 100, 82, 75, 12, ES_MULTILINE | ES_WANTRETURN | ES_AUTOHSCROLL),
    };
    mfc::RegisterDialog(t);
}

// Keeps the notifications that the dialog receives, so a test can tell whether a user's action
// reached the facade and how often.
class Recording : public CDialog
{
public:
    Recording() : CDialog(kTemplate) {}
    std::vector<std::pair<UINT, UINT>> commands;  // id, code
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Noted before the base class handles it. The low word is the control's id, the high word
        // the notification code.
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
    int Count(UINT id, UINT code) const
    {
        return static_cast<int>(std::count(commands.begin(), commands.end(), std::make_pair(id, code)));
    }
};

// An image list of two plain pictures: 0 red, 1 blue.
void RedAndBlue(CImageList& images)
{
    // 16 x 16 is 256 pixels of one colour, so a test can tell the pictures apart by a single
    // pixel.
    auto solid = [](uint32_t argb) {
        mfc::Image image;
        image.width = image.height = 16;
        image.pixels.assign(256, argb);
        return mfc::CreateIconFromImage(image);
    };
    HICON red = solid(0xFFFF0000), blue = solid(0xFF0000FF);
    images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 0);
    // The order of adding gives the index: red 0, blue 1.
    images.Add(red);
    images.Add(blue);
    // The list holds its own copies, so the icons can go while the list is in use.
    DestroyIcon(red);
    DestroyIcon(blue);
}

// Each test gets a freshly created, shown and active dialog. The tests act on one side, the facade
// through dlg or the widgets through Control, and check the other.
class QtBackend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTemplate();
        ASSERT_TRUE(dlg.Create(kTemplate));
        dlg.ShowWindow(SW_SHOW);
        window = Widget(dlg.m_hWnd);
        ASSERT_NE(window, nullptr);
        // Keyboard focus needs an active window, and the offscreen platform has no window manager
        // that would make it one.
        window->activateWindow();
        QApplication::setActiveWindow(window);
        // Lets pending show and layout events run, so geometry and focus are settled when the test
        // starts.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        dlg.DestroyWindow();
        QApplication::processEvents();
    }
    static QWidget* Widget(HWND hwnd) { return QtEnvironment::session->WidgetOf(hwnd); }
    // The id must be one of the template's, since the item found is used without a check.
    QWidget* Control(int id) { return Widget(dlg.GetDlgItem(id)->m_hWnd); }
    // Reads the facade's text, not the widget's, so typed text is seen here only after it has
    // crossed over.
    CString Text(int id)
    {
        CString text;
        dlg.GetDlgItem(id)->GetWindowText(text);
        return text;
    }

    Recording dlg;
    QWidget* window = nullptr;
};

}  // namespace

TEST(QtDisplay, ANeedForADisplayIsToldBeforeQtStarts)
{
    struct Case
    {
        const char* display;
        const char* wayland;
        const char* platform;
        bool problem;
    };
    // An unset and an empty variable count alike. A platform named xcb or wayland-egl still needs
    // a display; offscreen and minimal do without.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true},     {"", "", "", true},
        {":0", nullptr, nullptr, false},       {nullptr, "wayland-0", nullptr, false},
        {nullptr, nullptr, "offscreen", false}, {nullptr, nullptr, "xcb", true},
        {":1", nullptr, "xcb", false},          {nullptr, nullptr, "wayland-egl", true},
        {nullptr, nullptr, "minimal", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!mfc::qt::DisplayProblem(c.display, c.wayland, c.platform).empty(), c.problem)
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
            << (c.platform ? c.platform : "-");
}

TEST(QtDisplay, WithoutADisplayTheProgramSaysSoAndEndsWithAnError)
{
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    // Holds only variables that were set, so the unset ones stay unset after the restoring below.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : names)
        if (const char* value = getenv(name))
            saved.emplace_back(name, value);
    for (const char* name : names)
        unsetenv(name);
    char name[] = "Parlavex";
    char* argv[] = {name, nullptr};
    ::testing::internal::CaptureStderr();
    // Qt allows one application object per process and the environment's session already has one,
    // so the display check must end this run before Qt is started.
    int code = mfc::qt::RunApplication(1, argv);
    std::string said = ::testing::internal::GetCapturedStderr();
    // Restored before the checks, so the later tests find the environment unchanged whatever the
    // outcome.
    for (const auto& [n, v] : saved)
        setenv(n.c_str(), v.c_str(), 1);
    EXPECT_NE(code, 0);
    EXPECT_NE(said.find("DISPLAY"), std::string::npos) << said;
}

TEST(QtDisplay, NumbersWrittenUnderACommaLocaleReadBack)
{
    // Without a comma locale in the environment the checks below would pass and prove nothing.
    ASSERT_TRUE(QtEnvironment::locale->active) << "the comma-decimal locale could not be set up";
    char text[32];
    // The values are exact in binary, so the text has no rounding in it.
    snprintf(text, sizeof text, "%.3f %.3f %.3f", 1.5, -2.25, 1000.125);
    EXPECT_STREQ(text, "1.500 -2.250 1000.125");
    float x = 0, y = 0, z = 0;
    // Were the decimal sign a comma, reading would stop at the point of 1.500 and the count would
    // be 1 instead of 3.
    ASSERT_EQ(sscanf(text, "%f %f %f", &x, &y, &z), 3);
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(y, -2.25f);
    EXPECT_DOUBLE_EQ(strtod("0.125", nullptr), 0.125);
}

TEST(QtText, CodePage1251CrossesToUnicodeAndBack)
{
    std::string bytes = "Привет, «мир» № 1";  // 1251 bytes in this source's strings
    QString shown = mfc::qt::ToQString(bytes);
    EXPECT_EQ(shown, U(u"Привет, «мир» № 1"));
    EXPECT_EQ(mfc::qt::FromQString(shown), bytes);
    // With true as the last argument line breaks are converted as well: CR LF on the facade's
    // side, a single LF on Qt's.
    EXPECT_EQ(mfc::qt::ToQString("a\r\nb", true), U(u"a\nb"));
    EXPECT_EQ(mfc::qt::FromQString(U(u"a\nb"), true), "a\r\nb");
    // Starts as true, so the check below proves that the conversion cleared it.
    bool lossless = true;
    // Characters that 1251 cannot spell (U+65E5 U+672C).
    QString foreign = QString(QChar(0x65E5)) + QChar(0x672C) + U(u" ок");
    // Each character without a 1251 code becomes one question mark; the Cyrillic after them
    // survives.
    EXPECT_EQ(mfc::qt::FromQString(foreign, false, &lossless), "?? ок");
    EXPECT_FALSE(lossless);
}

TEST_F(QtBackend, TheTemplateBecomesWidgetsPlacedByDialogUnits)
{
    // The base units come from the dialog font as the framework measures it.
    QFontMetrics fm(window->font());
    // The mean width of the 52 letters, rounded: a total of 364 gives 364 / 26 = 14, and (14 + 1)
    // / 2 = 7.
    int average = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    mfc::FontMetrics units = mfc::GetDisplay()->GetFontMetrics("MS Shell Dlg", 8);
    EXPECT_EQ(units.averageWidth, average);
    EXPECT_EQ(units.height, fm.height());
    // Both edges are scaled, not the size, so controls that touch in dialog units touch in pixels.
    // With an average width of 7, x 55 and width 120 give the edges 96 and 306, thus 210 pixels.
    // QRect's second corner is inclusive, hence the - 1.
    auto px = [&](int x, int y, int cx, int cy) {
        return QRect(QPoint(MulDiv(x, average, 4), MulDiv(y, fm.height(), 8)),
                     QPoint(MulDiv(x + cx, average, 4) - 1, MulDiv(y + cy, fm.height(), 8) - 1));
    };
    EXPECT_EQ(window->size(), px(0, 0, 260, 150).size());
    EXPECT_EQ(window->windowTitle(), U(u"Проверка"));

    struct Case
    {
        int id;
        const char* kind;
        QRect at;
    };
    const Case cases[] = {
        {kName, "QLineEdit", px(55, 16, 120, 14)},
        {kText, "QPlainTextEdit", px(12, 36, 163, 40)},
        {kCheck, "QCheckBox", px(12, 82, 120, 10)},
        {kTree, "QTreeWidget", px(182, 16, 68, 100)},
        {kApply, "QPushButton", px(182, 124, 68, 14)},
        {kGroup, "QGroupBox", px(5, 5, 250, 140)},
        {kLabel, "QLabel", px(12, 18, 40, 8)},
    };
    for (const Case& c : cases)
    {
        QWidget* w = Control(c.id);
        ASSERT_NE(w, nullptr) << c.id;
        // inherits also accepts a subclass, so the backend may use its own widgets derived from
        // these.
        EXPECT_TRUE(w->inherits(c.kind)) << c.id << " is " << w->metaObject()->className();
        EXPECT_EQ(w->geometry(), c.at) << c.id;
        EXPECT_TRUE(w->isVisible()) << c.id;
    }
    // A drop-down combo box is as tall as its field.
    QRect combo = Control(kCombo)->geometry();
    // Just the corner is compared with the template, whose height counts the dropped list too.
    EXPECT_EQ(combo.topLeft(), px(12, 98, 80, 60).topLeft());
    EXPECT_EQ(combo.height(), mfc::CurrentMetrics().comboFieldHeight);
    EXPECT_EQ(static_cast<QLabel*>(Control(kLabel))->text(), U(u"Имя"));  // the mnemonic's & is not shown
}

TEST_F(QtBackend, TextGoesToTheWidgetsAndTypingComesBackIn1251)
{
    dlg.GetDlgItem(kName)->SetWindowText("Привет");
    auto* name = static_cast<QLineEdit*>(Control(kName));
    EXPECT_EQ(name->text(), U(u"Привет"));
    dlg.GetDlgItem(kText)->SetWindowText("строка 1\r\nстрока 2");
    EXPECT_EQ(static_cast<QPlainTextEdit*>(Control(kText))->toPlainText(), U(u"строка 1\nстрока 2"));

    mfc::user::Focus(*dlg.GetDlgItem(kName));
    EXPECT_TRUE(name->hasFocus());
    // Typing goes in at the caret, and the check below expects it after the text already there.
    name->setCursorPosition(name->text().size());
    // Setting the text may have notified as well; what is counted is the typing alone, one
    // EN_CHANGE for each of the three letters.
    dlg.commands.clear();
    TypeInto(name, U(u"мир"));
    EXPECT_EQ(Text(kName), "Приветмир");
    EXPECT_EQ(dlg.Count(kName, EN_CHANGE), 3);

    // Enter in the multi-line text makes a new line, in the facade's CR LF.
    auto* text = static_cast<QPlainTextEdit*>(Control(kText));
    mfc::user::Focus(*dlg.GetDlgItem(kText));
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return);
    TypeInto(text, U(u"три"));
    EXPECT_EQ(Text(kText), "строка 1\r\nстрока 2\r\nтри");
}

// Whether the edit shows the start of its first line: nothing of the
// document is scrolled above the viewport or to the left of it.
bool ShowsFirstLine(QPlainTextEdit* edit)
{
    // A fresh cursor stands at position 0, and its rectangle is in viewport coordinates, so it
    // lies outside the viewport once the text is scrolled.
    QTextCursor start(edit->document());
    QRect at = edit->cursorRect(start);
    return edit->verticalScrollBar()->value() == 0 && edit->horizontalScrollBar()->value() == 0 &&
           edit->viewport()->rect().contains(at.topLeft()) && edit->cursorForPosition(QPoint(1, 1)).position() == 0;
}

// A field one line high that once held a line break still shows the text
// set into it later; while typing it follows the caret.
TEST_F(QtBackend, AOneLineMultiLineEditShowsItsFirstLineWhenItsTextIsSet)
{
    auto* value = static_cast<QPlainTextEdit*>(Control(kValue));
    ASSERT_NE(value, nullptr);
    mfc::user::Focus(*dlg.GetDlgItem(kValue));
    // Two typed lines in a field one line high scroll the first out of view, which is the state
    // that setting the text has to undo.
    TypeInto(value, U(u"LOG('раз')"));
    QTest::keyClick(value, Qt::Key_Return);
    TypeInto(value, U(u"LOG('два')"));
    QApplication::processEvents();
    EXPECT_EQ(Text(kValue), "LOG('раз')\r\nLOG('два')");
    // The caret's line is the one in view while typing.
    QRect caret = value->cursorRect();
    EXPECT_TRUE(value->viewport()->rect().intersects(caret));

    dlg.GetDlgItem(kValue)->SetWindowText("Второй квест");
    QApplication::processEvents();
    EXPECT_EQ(value->toPlainText(), U(u"Второй квест"));
    EXPECT_TRUE(ShowsFirstLine(value));

    // The same when the field never had the focus, and for a long line.
    mfc::user::Focus(*dlg.GetDlgItem(kName));
    dlg.GetDlgItem(kValue)->SetWindowText("первая\r\nвторая");
    // Scrolls the field to its second line without giving it the focus, so the text set next has
    // something to bring back.
    value->moveCursor(QTextCursor::End);
    value->ensureCursorVisible();
    dlg.GetDlgItem(kValue)->SetWindowText("очень длинная строка, которая не помещается в поле целиком");
    QApplication::processEvents();
    EXPECT_TRUE(ShowsFirstLine(value));
}

// The list of a drop-down combo opens below the field to the height its
// template gives, in whole rows.
TEST_F(QtBackend, AComboListOpensToItsTemplateHeight)
{
    auto* c = static_cast<CComboBox*>(dlg.GetDlgItem(kCombo));
    // More rows than the height can show, so the template's height and not the number of items
    // decides how far the list opens.
    for (int i = 0; i < 40; ++i)
        c->AddString("строка");
    auto* combo = static_cast<QComboBox*>(Control(kCombo));
    QFontMetrics fm(window->font());
    // The difference of two scaled edges, as the controls are placed. With a font height of 15
    // that is 296 - 184 = 112, where scaling 60 alone would give 113.
    int templateHeight = MulDiv(98 + 60, fm.height(), 8) - MulDiv(98, fm.height(), 8);  // 60 dialog units
    CRect dropped;
    c->GetDroppedControlRect(&dropped);
    EXPECT_EQ(dropped.Height(), templateHeight);
    combo->showPopup();
    QApplication::processEvents();
    QAbstractItemView* list = combo->view();
    int row = list->sizeHintForRow(0);
    // Guards the divisions below.
    ASSERT_GT(row, 0);
    int shownRows = list->viewport()->height() / row;
    // The template's height includes the field, so the list gets the rest, cut down to whole rows.
    EXPECT_EQ(shownRows, (templateHeight - combo->height()) / row);
    EXPECT_GT(shownRows, 3);
    combo->hidePopup();
    QApplication::processEvents();
}

TEST_F(QtBackend, ClicksAndPicksReachTheFacade)
{
    auto* check = static_cast<QCheckBox*>(Control(kCheck));
    // The user's side first: the widget changes, and the facade must follow with its state and one
    // notification.
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kCheck), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(dlg.Count(kCheck, BN_CLICKED), 1);
    // The facade's state is what the widget shows.
    dlg.CheckDlgButton(kCheck, BST_UNCHECKED);
    EXPECT_FALSE(check->isChecked());

    QTest::mouseClick(static_cast<QPushButton*>(Control(kApply)), Qt::LeftButton);
    EXPECT_EQ(dlg.Count(kApply, BN_CLICKED), 1);
    dlg.GetDlgItem(kApply)->EnableWindow(FALSE);
    EXPECT_FALSE(Control(kApply)->isEnabled());

    auto& combo = *static_cast<CComboBox*>(dlg.GetDlgItem(kCombo));
    combo.AddString("and");
    combo.AddString("or");
    auto* box = static_cast<QComboBox*>(Control(kCombo));
    ASSERT_EQ(box->count(), 2);
    // Emits the signal of a user's pick without changing the widget's own index, so the facade's
    // selection can only come from handling the signal.
    box->activated(1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(Text(kCombo), "or");
    EXPECT_EQ(dlg.Count(kCombo, CBN_SELCHANGE), 1);
}

TEST_F(QtBackend, TheTreeShowsItemsPicturesAndTheSelection)
{
    CImageList images;
    images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 0);
    images.Add(mfc::FindIcon(1));
    auto& tree = *static_cast<CTreeCtrl*>(dlg.GetDlgItem(kTree));
    tree.SetImageList(&images, TVSIL_NORMAL);
    HTREEITEM root = tree.InsertItem("Root", 0, 0);
    HTREEITEM a = tree.InsertItem("Реплика", 0, 0, root);
    tree.InsertItem("Ответ", 0, 0, a);
    // Selecting an item inside a closed branch opens its parents, which is why the root is
    // expected to be expanded below.
    tree.SelectItem(a);
    auto* widget = static_cast<QTreeWidget*>(Control(kTree));
    ASSERT_EQ(widget->topLevelItemCount(), 1);
    QTreeWidgetItem* shown = widget->topLevelItem(0)->child(0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(0), U(u"Реплика"));
    EXPECT_FALSE(shown->icon(0).isNull());
    EXPECT_EQ(widget->currentItem(), shown);
    EXPECT_TRUE(widget->topLevelItem(0)->isExpanded());
    // Hit tests use the rows as the widget lays them out.
    CRect label;
    // TRUE asks for the rectangle of the label alone, so its centre must hit the item itself.
    ASSERT_TRUE(tree.GetItemRect(a, &label, TRUE));
    EXPECT_EQ(tree.HitTest(label.CenterPoint()), a);
    // A click on the root's row selects it in the facade.
    QRect row = widget->visualItemRect(widget->topLevelItem(0));
    // Goes to the viewport, which receives a tree's mouse events and whose coordinates
    // visualItemRect uses.
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(tree.GetSelectedItem(), root);
    EXPECT_EQ(widget->currentItem(), widget->topLevelItem(0));
    tree.SelectItem(a);
    // Deleting the selected item passes the selection on to its parent, and the widget's current
    // item has to go along.
    tree.DeleteItem(a);
    EXPECT_EQ(widget->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(widget->currentItem(), widget->topLevelItem(0));
}

TEST_F(QtBackend, TreeItemsShowTheirOwnPictureAndTheDropHighlight)
{
    CImageList images;
    RedAndBlue(images);
    auto& tree = *static_cast<CTreeCtrl*>(dlg.GetDlgItem(kTree));
    tree.SetImageList(&images, TVSIL_NORMAL);
    HTREEITEM root = tree.InsertItem("Root", 0, 0);
    HTREEITEM a = tree.InsertItem("a", 0, 0, root);
    HTREEITEM b = tree.InsertItem("b", 1, 1, root);
    auto* widget = static_cast<QTreeWidget*>(Control(kTree));
    // Reads the middle pixel of the picture shown and masks off alpha, so 0xFFFF0000 compares as
    // 0xFF0000.
    auto colour = [&](int child) {
        QImage shown = widget->topLevelItem(0)->child(child)->icon(0).pixmap(16, 16).toImage();
        return shown.pixel(8, 8) & 0xFFFFFF;
    };
    EXPECT_EQ(colour(0), 0xFF0000u);
    EXPECT_EQ(colour(1), 0x0000FFu);
    // Swaps the pictures of the two items already shown; the widget has to change with them.
    tree.SetItemImage(a, 1, 1);
    tree.SetItemImage(b, 0, 0);
    EXPECT_EQ(colour(0), 0x0000FFu);
    EXPECT_EQ(colour(1), 0xFF0000u);

    QTreeWidgetItem* shownB = widget->topLevelItem(0)->child(1);
    tree.SelectDropTarget(b);
    EXPECT_EQ(shownB->background(0), widget->palette().brush(QPalette::Highlight));
    tree.SelectDropTarget(nullptr);
    // An empty brush means that the item has no background of its own again.
    EXPECT_EQ(shownB->background(0), QBrush());

    // Deleting everything empties the widget, and it fills again.
    tree.DeleteAllItems();
    EXPECT_EQ(widget->topLevelItemCount(), 0);
    root = tree.InsertItem("Root", 0, 0);
    tree.InsertItem("c", 1, 1, root);
    ASSERT_EQ(widget->topLevelItemCount(), 1);
    EXPECT_EQ(colour(0), 0x0000FFu);
}

// Items inserted anywhere among their siblings stand in the widget where
// they stand in the facade, and an item inserted expanded or selected shows
// so at once.
TEST_F(QtBackend, InsertedTreeItemsStandInTheWidgetAsInTheFacade)
{
    auto& tree = *static_cast<CTreeCtrl*>(dlg.GetDlgItem(kTree));
    auto* widget = static_cast<QTreeWidget*>(Control(kTree));
    HTREEITEM root = tree.InsertItem("Root", 0, 0);
    HTREEITEM b = tree.InsertItem("b", 0, 0, root);
    // The children grow as a b, then a b d, then a b c d with c placed after b; TVI_SORT finally
    // puts bb between b and c.
    tree.InsertItem("a", 0, 0, root, TVI_FIRST);
    tree.InsertItem("d", 0, 0, root, TVI_LAST);
    tree.InsertItem("c", 0, 0, root, b);
    tree.InsertItem("bb", 0, 0, root, TVI_SORT);
    // Inserted as expanded while it has no child yet, so the state must still hold when its child
    // arrives.
    HTREEITEM open = tree.InsertItem(TVIF_TEXT | TVIF_STATE, "Открыта", 0, 0, TVIS_EXPANDED, TVIS_EXPANDED, 0,
                                     TVI_ROOT, TVI_FIRST);
    tree.InsertItem("внутри", 0, 0, open);
    auto texts = [&](QTreeWidgetItem* parent) {
        std::vector<std::string> out;
        for (int i = 0; i < parent->childCount(); ++i)
            out.push_back(mfc::qt::FromQString(parent->child(i)->text(0)));
        return out;
    };
    auto facade = [&](HTREEITEM parent) {
        std::vector<std::string> out;
        for (HTREEITEM i = tree.GetChildItem(parent); i; i = tree.GetNextSiblingItem(i))
            out.push_back(tree.GetItemText(i).GetString());
        return out;
    };
    // Widget and facade are compared with each other and the facade with a written list, so an
    // error common to both sides shows too.
    EXPECT_EQ(texts(widget->invisibleRootItem()), facade(TVI_ROOT));
    EXPECT_EQ(facade(TVI_ROOT), std::vector<std::string>({"Открыта", "Root"}));
    ASSERT_EQ(widget->topLevelItemCount(), 2);
    EXPECT_EQ(texts(widget->topLevelItem(1)), facade(root));
    EXPECT_EQ(facade(root), std::vector<std::string>({"a", "b", "bb", "c", "d"}));
    EXPECT_TRUE(widget->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(widget->topLevelItem(1)->isExpanded());
}

// Moving the selection or the drop highlight from one item to another
// leaves the first shown as it now is: its own picture, not selected, not
// highlighted.
TEST_F(QtBackend, TheSelectionAndTheDropHighlightLeaveTheItemTheyMoveFrom)
{
    CImageList images;
    RedAndBlue(images);
    auto& tree = *static_cast<CTreeCtrl*>(dlg.GetDlgItem(kTree));
    tree.SetImageList(&images, TVSIL_NORMAL);
    HTREEITEM root = tree.InsertItem("Root", 0, 0);
    // Picture 0 is for the normal state and 1 for the selected one, so an item turns from red to
    // blue when selected.
    HTREEITEM a = tree.InsertItem("a", 0, 1, root);
    HTREEITEM b = tree.InsertItem("b", 0, 1, root);
    tree.InsertItem("c", 0, 1, root);
    auto* widget = static_cast<QTreeWidget*>(Control(kTree));
    auto shown = [&](int child) { return widget->topLevelItem(0)->child(child); };
    auto colour = [&](int child) { return shown(child)->icon(0).pixmap(16, 16).toImage().pixel(8, 8) & 0xFFFFFF; };

    tree.SelectItem(a);
    tree.SelectItem(b);
    EXPECT_FALSE(shown(0)->isSelected());
    EXPECT_EQ(colour(0), 0xFF0000u);
    EXPECT_TRUE(shown(1)->isSelected());
    EXPECT_EQ(colour(1), 0x0000FFu);
    EXPECT_EQ(widget->currentItem(), shown(1));
    // The selected item deleted, the next selection still shows alone.
    tree.DeleteItem(b);
    tree.SelectItem(a);
    // With b deleted the children are a and c, and a at index 0 must be the one selected.
    for (int i = 0; i < widget->topLevelItem(0)->childCount(); ++i)
        EXPECT_EQ(shown(i)->isSelected(), i == 0) << i;

    tree.SelectDropTarget(a);
    tree.SelectDropTarget(root);
    EXPECT_EQ(shown(0)->background(0), QBrush());
    EXPECT_EQ(widget->topLevelItem(0)->background(0), widget->palette().brush(QPalette::Highlight));
}

// Fills the dialog with typical content and saves its picture to look at. The test checks that the
// picture is taken and written, not what it shows.
TEST_F(QtBackend, AScreenshotOfTheDialog)
{
    auto& tree = *static_cast<CTreeCtrl*>(dlg.GetDlgItem(kTree));
    CImageList images;
    images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 0);
    images.Add(mfc::FindIcon(1));
    tree.SetImageList(&images, TVSIL_NORMAL);
    HTREEITEM root = tree.InsertItem("Root", 0, 0);
    HTREEITEM npc = tree.InsertItem("Здравствуй, путник!", 0, 0, root);
    tree.InsertItem("Привет.", 0, 0, npc);
    tree.SelectItem(npc);
    dlg.GetDlgItem(kName)->SetWindowText("Dlg_npc_000012");
    dlg.GetDlgItem(kText)->SetWindowText("Здравствуй, путник!\r\nКуда путь держишь?");
    dlg.CheckDlgButton(kCheck, BST_CHECKED);
    auto& combo = *static_cast<CComboBox*>(dlg.GetDlgItem(kCombo));
    combo.AddString("NPC");
    combo.SetCurSel(0);
    QApplication::processEvents();
    QPixmap shot = window->grab();
    ASSERT_FALSE(shot.isNull());
    // The picture is measured in device pixels, the window in logical ones, so the ratio is
    // divided out.
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), window->size());
    std::string path = std::string(PV_SCREENSHOT_DIR) + "/mfc_qt_dialog.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(path), "PNG"));
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(QtBackend, AModalDialogRunsInQtsLoopAndEscapeCancelsIt)
{
    Recording modal;
    // The user presses Escape in the focused edit once the dialog is up.
    QTimer::singleShot(0, [&] {
        // Looked up when the timer fires, since the controls don't exist before DoModal creates
        // them. DoModal blocks, so the key press has to come from inside its loop.
        QWidget* edit = Widget(modal.GetDlgItem(kName)->m_hWnd);
        ASSERT_NE(edit, nullptr);
        QWidget* focused = edit->window()->focusWidget();
        EXPECT_EQ(focused, edit);  // the first tab stop has the focus
        // Falls back to the edit when nothing has the focus: Escape must be sent in either case,
        // as it is what ends DoModal.
        QTest::keyClick(focused ? focused : edit, Qt::Key_Escape);
    });
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    EXPECT_EQ(modal.m_hWnd, nullptr);
}

// A read-only edit is drawn on the window's colour; made editable again it
// is white as the others.
TEST_F(QtBackend, AReadOnlyEditLooksReadOnly)
{
    auto* name = static_cast<QLineEdit*>(Control(kName));
    auto* text = static_cast<QPlainTextEdit*>(Control(kText));
    const QColor field = name->palette().color(QPalette::Base);
    const QColor face = window->palette().color(QPalette::Window);
    // If the two colours were equal, the checks below couldn't tell a read-only field from an
    // editable one.
    ASSERT_NE(field, face);
    // Takes the colour as drawn, not as the palette states it: at half height and 6 pixels from
    // the right edge, inside the border of the empty field.
    auto inside = [](QWidget* w) {
        QImage image = w->grab().toImage();
        return QColor(image.pixel(image.width() - 6, image.height() / 2));
    };
    EXPECT_EQ(inside(name), field);
    static_cast<CEdit*>(dlg.GetDlgItem(kName))->SetReadOnly(TRUE);
    static_cast<CRichEditCtrl*>(dlg.GetDlgItem(kText))->SetReadOnly(TRUE);
    QApplication::processEvents();
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_EQ(name->palette().color(QPalette::Base), face);
    EXPECT_EQ(inside(name), face);
    EXPECT_EQ(text->palette().color(QPalette::Base), face);
    static_cast<CEdit*>(dlg.GetDlgItem(kName))->SetReadOnly(FALSE);
    QApplication::processEvents();
    EXPECT_EQ(name->palette().color(QPalette::Base), field);
    EXPECT_EQ(inside(name), field);
}

// A modal dialog opens centred on its owner, as the window system shows it.
TEST_F(QtBackend, AModalDialogOpensCentredOnItsOwner)
{
    // Registered here and not in RegisterTemplate, as no other test needs it. Its size is well
    // below the owner's, so centring shows.
    mfc::DialogTemplate small;
    small.id = kTemplate + 1;
    small.caption = "Имя";
    small.cx = 120;
    small.cy = 50;
    small.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    small.controls = {mfc::rc::DefPushButton("OK", IDOK, 35, 30, 50, 14)};
    mfc::RegisterDialog(small);
    CRect ownerRect;
    dlg.GetWindowRect(&ownerRect);
    // Moves the owner away from where it opened, so a dialog that merely opens at a fixed place
    // won't pass as centred.
    dlg.MoveWindow(150, 120, ownerRect.Width(), ownerRect.Height());
    QApplication::processEvents();
    // A widget's geometry leaves out the window frame, so the frame's widths are added on the four
    // sides. Centring concerns the whole windows.
    auto outer = [](HWND hwnd) {
        QRect client = QtEnvironment::session->WidgetOf(hwnd)->geometry();
        CRect frame = mfc::FrameOf(hwnd);
        return client.adjusted(-frame.left, -frame.top, frame.right, frame.bottom);
    };
    QRect owner = outer(dlg.m_hWnd);
    QRect shown;
    // The parent given is a control; the dialog must still be centred on the window that holds it.
    CDialog modal(kTemplate + 1, dlg.GetDlgItem(kName));
    QTimer::singleShot(0, [&] {
        // Lets the placing of the new dialog finish before it is measured.
        QApplication::processEvents();
        shown = outer(modal.m_hWnd);
        modal.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    // Still empty if the timer's code never measured the dialog.
    ASSERT_FALSE(shown.isEmpty());
    // One pixel of tolerance, as halving an odd difference rounds.
    EXPECT_LE(std::abs(shown.center().x() - owner.center().x()), 1) << shown.x() << " in " << owner.x();
    EXPECT_LE(std::abs(shown.center().y() - owner.center().y()), 1) << shown.y() << " in " << owner.y();
}

// Qt's own dialogs and standard buttons speak Russian as the editor does,
// whatever language the process was started in.
TEST(QtText, QtsOwnDialogsAndButtonsSpeakRussian)
{
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), U(u"Отмена"));
    QFileDialog files(nullptr, QStringLiteral("t"));
    // Qt's own dialog is built from widgets, so its button box can be found as a child; a native
    // one has none to find.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    auto* box = files.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QPushButton* open = box->button(QDialogButtonBox::Open);
    ASSERT_NE(open, nullptr);
    // The mnemonic's & and the label's colon aren't part of the wording under test, so they are
    // removed.
    EXPECT_EQ(open->text().remove('&'), U(u"Открыть"));
    EXPECT_EQ(files.labelText(QFileDialog::FileName).remove('&').remove(':'), U(u"Имя файла"));
}

TEST_F(QtBackend, AMessageBoxIsAskedWithRussianButtons)
{
    QString caption, text, clicked;
    // MessageBox blocks until it is answered, so the answer is given by a timer that fires in the
    // box's own loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        // The button is found by the label it shows, not by its role, so the click proves both the
        // Russian wording and that this button answers IDNO.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == U(u"Нет"))
            {
                clicked = b->text();
                b->click();
            }
    });
    int answer = dlg.MessageBox("Дерево реплик было изменено. Сохранить изменения?", "Сохранить",
                                MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(caption, U(u"Сохранить"));
    EXPECT_EQ(text, U(u"Дерево реплик было изменено. Сохранить изменения?"));
    EXPECT_EQ(clicked, U(u"Нет"));
}
