// File dialogs: the request the chooser gets, the default extension, the
// buffers and the error codes.
#include "MfcTest.h"

#include <cstring>

using namespace mfctest;

namespace {

// Runs the Save and Open dialogs, both as plain API calls on an OPENFILENAME record and through
// CFileDialog, with a scripted responder standing in for the user. A test queues a choice or a
// cancellation on the responder, runs the dialog, then checks what came back in the record and
// what request the responder kept. The answer has to be queued first, because the dialog call is
// modal and returns with the result already written.
class FileDialogs : public FacadeTest
{
};

// The common-dialog record as the editor's XML prompt fills it.
struct Prompt
{
    char path[256] = {};
    char title[256] = {};
    OPENFILENAME ofn{};

    // The record points into this object's own arrays, so a copied Prompt would still write to the
    // buffers of the original; hand it around by reference.
    explicit Prompt(const char* defExt, const char* caption = nullptr)
    {
        ofn.lStructSize = sizeof ofn;
        // Description and pattern alternate, each closed by a zero byte; the explicit last zero
        // plus the literal's own terminator make the double zero that ends the list.
        ofn.lpstrFilter = "XML files (*.xml)\0*.xml\0All Files (*.*)\0*.*\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = path;
        ofn.nMaxFile = sizeof path;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.lpstrTitle = caption;
        ofn.Flags = OFN_HIDEREADONLY;
        ofn.lpstrDefExt = defExt;
    }
};

}  // namespace

TEST_F(FileDialogs, TheDefaultExtensionIsAppendedOnlyToANameWithout)
{
    struct Case
    {
        const char* defExt;
        const char* chosen;
        const char* path;
        const char* title;
    };
    // Only a dot in the last path component counts, so /data.old/replies still gets .xml, while
    // the trailing dot of "replies." is enough to keep the extension off.
    const Case cases[] = {
        {"xml", "/data/replies", "/data/replies.xml", "replies.xml"},
        {"*.xml", "/data/replies", "/data/replies.xml", "replies.xml"},
        {".xml", "диалоги", "диалоги.xml", "диалоги.xml"},
        {"xml", "/data/replies.txt", "/data/replies.txt", "replies.txt"},
        {"xml", "/data.old/replies", "/data.old/replies.xml", "replies.xml"},
        {"xml", "/data/replies.", "/data/replies.", "replies."},
        {nullptr, "/data/replies", "/data/replies", "replies"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        mfc::ScriptedResponder user;
        user.ChooseFile(c.chosen);
        Prompt p(c.defExt);
        ASSERT_TRUE(GetSaveFileName(&p.ofn));
        EXPECT_STREQ(p.path, c.path);
        EXPECT_STREQ(p.title, c.title);
        // nFileOffset indexes the name inside the path: 6 for /data/replies.xml.
        EXPECT_EQ(p.path + p.ofn.nFileOffset, std::string(c.title));
    }
}

TEST_F(FileDialogs, TheChooserGetsFiltersTitleAndKind)
{
    mfc::ScriptedResponder user;
    user.ChooseFile("/q/quests.xml", 2);
    Prompt p("xml", "Загрузить квесты");
    // Text in the buffer on entry is the suggested name; the chosen path then overwrites it.
    strcpy(p.path, "старый.xml");
    ASSERT_TRUE(GetOpenFileName(&p.ofn));
    ASSERT_EQ(user.fileDialogs().size(), 1u);
    const mfc::FileDialogRequest& r = user.fileDialogs()[0];
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.title, "Загрузить квесты");
    EXPECT_EQ(r.fileName, "старый.xml");
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0], (std::pair<std::string, std::string>("XML files (*.xml)", "*.xml")));
    EXPECT_EQ(r.filters[1], (std::pair<std::string, std::string>("All Files (*.*)", "*.*")));
    EXPECT_EQ(r.filterIndex, 1);
    // The user's pick, 2, replaces the 1 that the request carried.
    EXPECT_EQ(p.ofn.nFilterIndex, 2u);
    EXPECT_EQ(std::string(p.path + p.ofn.nFileExtension), "xml");
}

TEST_F(FileDialogs, FailuresSayWhyThroughTheExtendedError)
{
    struct Case
    {
        const char* name;
        std::function<void(mfc::ScriptedResponder&, Prompt&)> setUp;
        DWORD error;
    };
    const std::vector<Case> cases = {
        {"cancelled", [](mfc::ScriptedResponder& u, Prompt&) { u.CancelFileDialog(); }, 0},
        {"the path does not fit",
         [](mfc::ScriptedResponder& u, Prompt& p) {
             // 301 characters plus the terminator exceed the 256 bytes of path.
             u.ChooseFile(("/" + std::string(300, 'a')).c_str());
             (void)p;
         },
         FNERR_BUFFERTOOSMALL},
        {"the file title does not fit",
         [](mfc::ScriptedResponder& u, Prompt& p) {
             u.ChooseFile("/d/longname.xml");
             // The 15-character path fits, but longname.xml needs 13 bytes with its terminator.
             p.ofn.nMaxFileTitle = 5;
         },
         FNERR_BUFFERTOOSMALL},
        {"a wrong record size",
         [](mfc::ScriptedResponder&, Prompt& p) { p.ofn.lStructSize = 12; },
         CDERR_STRUCTSIZE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mfc::ScriptedResponder user;
        Prompt p("xml");
        c.setUp(user, p);
        EXPECT_FALSE(GetOpenFileName(&p.ofn));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
        // Holds even when just the title is too small: a failed call leaves no partial path.
        EXPECT_STREQ(p.path, "");
    }
}

TEST_F(FileDialogs, CFileDialogTakesMfcFiltersAndAppliesItsDefaultExtension)
{
    mfc::ScriptedResponder user;
    user.ChooseFile("/work/Квесты");
    CFileDialog dlg(FALSE, "xml", "quests", OFN_HIDEREADONLY, "XML files (*.xml)|*.xml|All Files (*.*)|*.*||");
    // Must be set before DoModal, which passes the record's title to the chooser.
    dlg.m_ofn.lpstrTitle = "Сохранить квесты";
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), "/work/Квесты.xml");
    EXPECT_EQ(dlg.GetFileName(), "Квесты.xml");
    EXPECT_EQ(dlg.GetFileExt(), "xml");
    EXPECT_EQ(dlg.GetFileTitle(), "Квесты");
    const mfc::FileDialogRequest& r = user.fileDialogs().at(0);
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.fileName, "quests");
    EXPECT_EQ(r.title, "Сохранить квесты");
    EXPECT_EQ(r.filters.size(), 2u);

    user.CancelFileDialog();
    CFileDialog open(TRUE, "xml");
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    // Zero tells a cancellation from a failure, since neither gives a file.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}
