// The editor's main window on Qt's offscreen platform: at the size it opens
// with and at the smallest size its frame allows, each page's widgets lie
// inside the page, the page inside the window, and no two visible widgets
// cover each other.
#include "DlgCommon.h"
#include "EditorApp.h"
#include "EditorResources.h"
#include "ModelTest.h"
#include "PageLayoutCheck.h"
#include "QtSession.h"

#include "mfc/ScriptedResponder.h"

#include <QApplication>
#include <QGroupBox>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Finds the Qt widget that displays a facade window. Callers check the result for null before
// using it.
QWidget* Shown(CWnd& wnd)
{
    return QtSession().WidgetOf(wnd.GetSafeHwnd());
}

// Formats an id with its position and size: id 7 at (10, 50), 100 wide and 14 high, becomes "7
// (10,50 100x14)".
std::string Describe(int id, const QRect& r)
{
    return std::to_string(id) + " (" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
           std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
}

// The faults of the page's widgets as the window shows them.
std::vector<std::string> WidgetFaults(CDlgCommon& main, CDialog& page)
{
    std::vector<std::string> faults;
    QWidget* window = Shown(main);
    QWidget* pageWidget = Shown(page);
    if (!window || !pageWidget || !pageWidget->isVisible())
        return {"the page is not shown"};
    // mapTo converts the page's corner into window coordinates, so nested parents in between do
    // not matter.
    QRect pageInWindow(pageWidget->mapTo(window, QPoint(0, 0)), pageWidget->size());
    if (!window->rect().contains(pageInWindow))
        faults.push_back("the page " + Describe(page.GetTemplateId(), pageInWindow) + " lies outside the window " +
                         Describe(0, window->rect()));
    std::vector<std::pair<int, QRect>> shown;
    // The ids come from the page's registered template, so a control created outside the template
    // is not examined. The template must be registered, as the lookup result is used without a
    // check.
    for (const mfc::ControlTemplate& c : mfc::FindDialogTemplate(page.GetTemplateId())->controls)
    {
        CWnd* control = page.GetDlgItem(c.id);
        QWidget* w = control ? Shown(*control) : nullptr;
        // Absent and hidden controls are skipped, so alternatives sharing one spot are no fault
        // while only one is visible.
        if (!w || !w->isVisible())
            continue;
        QRect at(w->mapTo(pageWidget, QPoint(0, 0)), w->size());
        if (!pageWidget->rect().contains(at))
            faults.push_back(Describe(c.id, at) + " is cut off by the page's edge");
        // A group box surrounds other controls by design, so it is left out of the overlap check,
        // though it must still lie inside the page.
        if (!qobject_cast<QGroupBox*>(w))
            shown.emplace_back(c.id, at);
    }
    // Each pair is compared once. Widgets that only touch do not intersect: one at x 10 and 100
    // wide covers pixels 10 to 109, so a neighbour may begin at 110.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i].second.intersects(shown[j].second))
                faults.push_back(Describe(shown[i].first, shown[i].second) + " overlaps " +
                                 Describe(shown[j].first, shown[j].second));
    return faults;
}

std::vector<std::string> Faults(CDlgCommon& main)
{
    std::vector<std::string> out;
    for (int tab : {CDlgCommon::kReplyTab, CDlgCommon::kQuestTab})
    {
        mfc::user::PickTab(main.GetTab(), tab);
        // Lets Qt deliver the pending show and layout events, otherwise the geometry read next
        // could be from before the switch.
        QApplication::processEvents();
        CDialog& page = tab == CDlgCommon::kReplyTab ? main.GetReplyPage() : main.GetQuestPage();
        const char* name = tab == CDlgCommon::kReplyTab ? "reply page: " : "quest page: ";
        for (const std::string& fault : WidgetFaults(main, page))
            out.push_back(name + fault);
        // The facade's own layout check runs as well, so a fault in either view of the page is
        // reported under the same prefix.
        for (const std::string& fault : test::LayoutFaults(main, page))
            out.push_back(name + fault);
    }
    return out;
}

TEST(MainWindowEndToEnd, BothPagesFitAtTheOpeningAndAtTheSmallestSize)
{
    mfc::ClearResources();
    RegisterEditorResources();
    test::QuestScope scope;
    mfc::ScriptedResponder user;
    CDlgCommon dlg;
    theApp.m_pMainWnd = &dlg;
    user.OnModal(IDD_DLGCOMMON, [&](CDialog& d) {
        auto& main = static_cast<CDlgCommon&>(d);
        QWidget* window = Shown(main);
        ASSERT_NE(window, nullptr);
        QApplication::processEvents();
        // The tracking limit includes the frame, while a Qt widget's size does not, so the frame
        // is subtracted on both sides. With 8 pixels on each side, a limit of 770 would leave 754.
        CRect frame = mfc::FrameOf(main.GetSafeHwnd());
        MINMAXINFO limits = mfc::user::TrackingLimits(main);
        QSize least(limits.ptMinTrackSize.x - frame.left - frame.right,
                    limits.ptMinTrackSize.y - frame.top - frame.bottom);
        EXPECT_EQ(window->minimumSize(), least);
        EXPECT_GE(window->width(), least.width());
        EXPECT_GE(window->height(), least.height());
        EXPECT_EQ(Faults(main), std::vector<std::string>{})
            << "opened at " << window->width() << "x" << window->height();

        // The user drags the frame as small as it goes: the window system
        // asks for the size, the frame keeps to its minimum.
        window->windowHandle()->resize(200, 150);
        QApplication::processEvents();
        EXPECT_EQ(window->size(), least);
        EXPECT_EQ(Faults(main), std::vector<std::string>{})
            << "smallest " << window->width() << "x" << window->height();
        // Ends the modal loop by the normal close, which is why DoModal is expected to return
        // IDOK.
        mfc::user::SysCommand(main, SC_CLOSE);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The application object is global and must not keep a pointer to this local dialog.
    theApp.m_pMainWnd = nullptr;
    for (const std::string& fault : user.faults())
        ADD_FAILURE() << fault;
}

}  // namespace
