/*
 * Hosts the reply page in a popup window, drives it through clicks and commands, and reads its
 * tree back as names, so that tests compare strings and not item handles. Rows are turned into
 * XML, written to the test's temporary directory and loaded through the page's own open button,
 * with the scripted user supplying the path. The tree helpers share one naming rule: an item with
 * a reply goes by the reply's name, a folder by its item text. The helpers that touch the page
 * need SetUp to have created it, and TearDown turns the scripted user's faults into test failures.
 */
#include "ReplyPageTest.h"

#include "mfc/User.h"

#include <sstream>

namespace replytest {

namespace {

const UINT kHostTemplate = 990;

void RegisterHost()
{
    mfc::DialogTemplate host;
    host.id = kHostTemplate;
    host.caption = "Страница реплик";
    host.cx = 520;
    host.cy = 330;
    host.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    mfc::RegisterDialog(host);
}

// Escapes the characters that would end or break a double-quoted XML attribute. A greater-than
// sign is legal there and stays, so "x > 1" is written unchanged.
std::string Attr(const char* name, const char* value)
{
    std::string out = std::string(" ") + name + "=\"";
    for (const char* p = value; *p; ++p)
        if (*p == '"')
            out += "&quot;";
        else if (*p == '&')
            out += "&amp;";
        else if (*p == '<')
            out += "&lt;";
        else
            out += *p;
    return out + "\"";
}

}  // namespace

std::string RepliesXml(const std::vector<Row>& rows)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<DialogsResource>";
    std::string folder;
    for (const Row& r : rows)
    {
        // The name starts empty, so the first row writes its folder too. Rows in A, A, B give two
        // comments; a later row back in A would give a third.
        if (folder != r.folder)
        {
            folder = r.folder;
            xml += "<!--" + folder + "-->\n";
        }
        xml += "<Reply" + Attr("name", r.name) + Attr("text", r.text ? r.text : r.name) + Attr("role", r.role);
        if (r.condition)
            xml += Attr("scriptCondition", r.condition);
        if (r.result)
            xml += Attr("scriptResult", r.result);
        // The following list must not be null, as it is read here; an empty one leaves the
        // attribute out. Condition and result are left out only when null.
        if (*r.next)
            xml += Attr("nextReplies", r.next);
        xml += " />\n";
    }
    return xml + "</DialogsResource>\n";
}

std::string SamplePath()
{
    return std::string(PV_TEST_DATA) + "/../../sample/data/dialogs.xml";
}

void ReplyPageTest::SetUp()
{
    RegisterHost();
    // The host comes first because the page is created as its child.
    ASSERT_TRUE(host.Create(kHostTemplate, nullptr));
    host.ShowWindow(SW_SHOW);
    page.reset(new CDlgConversations(replies));
    ASSERT_TRUE(page->Create(CDlgConversations::IDD, &host));
}

void ReplyPageTest::TearDown()
{
    // The page's window goes before its object, and both before the host, which would otherwise
    // destroy its child window itself. The handle checks cover a SetUp that stopped early and a
    // test that closed the page.
    if (page && page->GetSafeHwnd())
        page->DestroyWindow();
    page.reset();
    if (host.GetSafeHwnd())
        host.DestroyWindow();
    // Read last, so that faults met while the windows close are reported too.
    for (const std::string& fault : user.faults())
        ADD_FAILURE() << "scripted user: " << fault;
}

std::string ReplyPageTest::Open(const std::vector<Row>& rows, const char* fileName)
{
    std::string path = dir.file(fileName);
    test::WriteFile(path, RepliesXml(rows));
    OpenPath(path);
    return path;
}

void ReplyPageTest::OpenPath(const std::string& path)
{
    // The file choice is queued first, since the click opens the file dialog and does not return
    // until it is answered.
    user.ChooseFile(path.c_str());
    ASSERT_TRUE(mfc::user::Click(Ctl(IDC_OPEN)));
    ASSERT_EQ(std::string(replies.GetFileName().c_str()), path);
}

HTREEITEM ReplyPageTest::Find(const std::string& namePath)
{
    // For "Root/A/n1" the search takes Root at the top, A among its children, then n1. It does not
    // back up: below two siblings of one name, only the first one's children are searched. An
    // empty path never leaves the top and gives null.
    HTREEITEM current = TVI_ROOT;
    std::stringstream parts(namePath);
    std::string part;
    while (std::getline(parts, part, '/'))
    {
        HTREEITEM child = Tree().GetChildItem(current);
        for (; child; child = Tree().GetNextSiblingItem(child))
        {
            PvReply* r = page->ReplyOf(child);
            std::string name = r ? r->GetName().c_str() : Tree().GetItemText(child).GetString();
            if (name == part)
                break;
        }
        if (!child)
            return nullptr;
        current = child;
    }
    return current == TVI_ROOT ? nullptr : current;
}

HTREEITEM ReplyPageTest::Must(const std::string& namePath)
{
    HTREEITEM item = Find(namePath);
    // An EXPECT, because gtest's ASSERT cannot be used in a function that returns a value. The
    // null goes on to the caller, and SelectItem answers false for it.
    EXPECT_NE(item, nullptr) << "no item " << namePath;
    return item;
}

bool ReplyPageTest::SelectItem(HTREEITEM item)
{
    if (!item)
        return false;
    // Opens collapsed parents and scrolls, so that the item is on screen to be clicked.
    Tree().EnsureVisible(item);
    mfc::user::ClickTreeItem(Tree(), item);
    return Tree().GetSelectedItem() == item;
}

bool ReplyPageTest::Select(const std::string& namePath)
{
    return SelectItem(Must(namePath));
}

std::string ReplyPageTest::NamePath(HTREEITEM item)
{
    std::string path;
    // Climbs from the item and puts each name in front: p1, n1/p1, A/n1/p1, Root/A/n1/p1. A null
    // item gives an empty path.
    for (HTREEITEM i = item; i; i = Tree().GetParentItem(i))
    {
        PvReply* r = page->ReplyOf(i);
        std::string name = r ? r->GetName().c_str() : Tree().GetItemText(i).GetString();
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

std::vector<std::string> ReplyPageTest::Dump()
{
    std::vector<std::string> lines;
    struct Walk
    {
        static void Run(ReplyPageTest& t, HTREEITEM parent, int depth, std::vector<std::string>& out)
        {
            // Each item is written before its children, so the lines follow the order of a fully
            // expanded tree.
            for (HTREEITEM i = t.Tree().GetChildItem(parent); i; i = t.Tree().GetNextSiblingItem(i))
            {
                PvReply* r = t.page->ReplyOf(i);
                int image = 0, selected = 0;
                t.Tree().GetItemImage(i, image, selected);
                std::string name = r ? r->GetName().c_str() : t.Tree().GetItemText(i).GetString();
                out.push_back(std::string(depth * 2, ' ') + name + " " + std::to_string(image));
                Run(t, i, depth + 1, out);
            }
        }
    };
    Walk::Run(*this, TVI_ROOT, 0, lines);
    return lines;
}

int ReplyPageTest::CountItems(const char* replyName)
{
    std::vector<HTREEITEM> items;
    // An unknown name counts 0, the same as a reply that has no item.
    if (PvReply* r = Reply(replyName))
        page->CollectOccurrences(r, nullptr, items);
    return static_cast<int>(items.size());
}

CWnd& ReplyPageTest::Ctl(int id)
{
    CWnd* w = page->GetDlgItem(id);
    EXPECT_NE(w, nullptr) << "no control " << id;
    return *w;
}

std::vector<std::string> ReplyPageTest::Next(const char* name)
{
    std::vector<std::string> out;
    // An unknown reply gives an empty list, just like one with nothing after it, so an empty
    // result does not prove that the reply exists.
    if (PvReply* r = Reply(name))
        for (const CStr& n : r->GetNextReplies())
            out.push_back(n.c_str());
    return out;
}

std::string ReplyPageTest::Text(int id)
{
    CString text;
    Ctl(id).GetWindowText(text);
    return text.GetString();
}

CPoint ReplyPageTest::PointOf(HTREEITEM item)
{
    Tree().EnsureVisible(item);
    CRect r;
    // TRUE asks for the rectangle of the text alone, so the centre falls on the label. The point
    // then goes through screen coordinates, because tree and page have different origins; it holds
    // until the tree scrolls.
    Tree().GetItemRect(item, &r, TRUE);
    CPoint p = r.CenterPoint();
    Tree().ClientToScreen(&p);
    page->ScreenToClient(&p);
    return p;
}

void ReplyPageTest::Command(UINT id)
{
    // The handler has finished when SendMessage returns, but messages it posted are still waiting;
    // they are run too, so that the caller sees the final state.
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    mfc::user::ProcessPostedMessages();
}

}  // namespace replytest
