#pragma once
// The reply page on the facade alone: a page over a reply manager of the
// test's own, hosted in a plain popup, a scripted user, replies files
// written by the test, and the tree read back by reply and folder names.
#include "DlgConversations.h"

#include "mfc/ScriptedResponder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace replytest {

// One reply of a replies file; replies of one folder stand together, the
// folder comment is written when the folder changes.
struct Row
{
    const char* folder;  // "Root", "Root/Бар" ...
    const char* name;
    const char* role;
    const char* next;  // space-separated, "" for none
    const char* text = nullptr;  // the name when null
    const char* condition = nullptr;
    const char* result = nullptr;
};

std::string RepliesXml(const std::vector<Row>& rows);

// The sample working folder's replies file.
std::string SamplePath();

class ReplyPageTest : public ::testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    // Writes the rows as a replies file and opens it with the page's open
    // button.
    std::string Open(const std::vector<Row>& rows, const char* fileName = "replies.xml");
    void OpenPath(const std::string& path);

    // The item reached by folder and reply names from the top ("Root/Бар/
    // bar_hello/bar_ask_work"), the first match at each level; null when
    // there is none.
    HTREEITEM Find(const std::string& namePath);
    HTREEITEM Must(const std::string& namePath);
    // Shows the item and clicks it; answers whether the selection moved.
    bool Select(const std::string& namePath);
    bool SelectItem(HTREEITEM item);
    // The tree as lines "<indent>name image", two spaces a level.
    std::vector<std::string> Dump();
    // The name path of an item (the reverse of Find).
    std::string NamePath(HTREEITEM item);
    int CountItems(const char* replyName);

    CWnd& Ctl(int id);
    CTreeCtrl& Tree() { return page->GetTree(); }
    PvReply* Reply(const char* name) { return replies.FindReply(name); }
    std::vector<std::string> Next(const char* name);
    std::string Text(int id);
    // The centre of an item in the page's client coordinates.
    CPoint PointOf(HTREEITEM item);
    // Sends a command to the page as the menu does.
    void Command(UINT id);

    mfc::ScriptedResponder user;
    test::TempDir dir;
    PvRepliesManager replies;
    CDialog host;
    std::unique_ptr<CDlgConversations> page;
};

}  // namespace replytest
