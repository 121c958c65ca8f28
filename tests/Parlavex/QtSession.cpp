/*
 * Holds the single Qt session of the test program and offers helpers that act on it or on fixture
 * text. A GoogleTest environment, registered during static initialisation, creates the session
 * before the first test. QtSession dereferences it unchecked, so it may be called only until
 * EndQtSession or TearDown resets it. The helpers check with ASSERT, which leaves only the helper
 * itself; a caller that must stop has to test for the fatal failure.
 */
#include "QtSession.h"

#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Static, because QApplication needs argc and argv to stay valid for its whole lifetime.
        static int argc = 1;
        static char name[] = "Parlavex";
        static char* argv[] = {name, nullptr};
        session = std::make_unique<mfc::qt::Session>(argc, argv);
    }
    void TearDown() override { session.reset(); }
    static std::unique_ptr<mfc::qt::Session> session;
};

std::unique_ptr<mfc::qt::Session> QtEnvironment::session;
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

mfc::qt::Session& QtSession()
{
    return *QtEnvironment::session;
}

void EndQtSession()
{
    QtEnvironment::session.reset();
}

void ClickTreeItem(HWND treeWindow, const QString& text)
{
    auto* tree = qobject_cast<QTreeWidget*>(QtSession().WidgetOf(treeWindow));
    ASSERT_NE(tree, nullptr);
    QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    QList<QTreeWidgetItem*> up;
    for (QTreeWidgetItem* p = found[0]->parent(); p; p = p->parent())
        up.prepend(p);
    // Outermost first: a nested item has no visible rectangle until its ancestors are open.
    for (QTreeWidgetItem* p : up)
        if (!p->isExpanded())
        {
            QRect r = tree->visualItemRect(p);
            // The expand button is drawn left of the item's rectangle, so the click goes half an
            // indentation before it.
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              QPoint(r.left() - tree->indentation() / 2, r.center().y()));
            ASSERT_TRUE(p->isExpanded()) << p->text(0).toStdString();
        }
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found[0]).center());
    ASSERT_EQ(tree->currentItem(), found[0]);
}

void ReplaceOnce(std::string& text, const std::string& what, const std::string& with)
{
    size_t at = text.find(what);
    ASSERT_NE(at, std::string::npos) << what;
    // Searching from at + 1 also finds a second occurrence that overlaps the first.
    ASSERT_EQ(text.find(what, at + 1), std::string::npos) << what;
    text.replace(at, what.size(), with);
}
