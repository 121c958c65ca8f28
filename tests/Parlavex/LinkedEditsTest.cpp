// Short fields mirrored into one shared editor: the focus attaches a field,
// key releases copy the text both ways, leaving for another window detaches.
#include "KeyUpEdit.h"
#include "NotifyingEdit.h"
#include "PageHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace mfc::rc;

// The change test looks for the literal text "EN_CHANGE 1221", so a new value for kName has to be
// carried over there. kPlain has no member and no partner in the form, which makes it the neutral
// place to park the focus.
enum : int
{
    kLinkedForm = 991,
    kName = 1221,
    kOnTake = 1222,
    kPlain = 1230,
    kPreview = 1300,
};

// Both fields name the same preview as partner, so the form can show which of them the editor
// currently serves. The preview itself is never given a partner.
class LinkedForm : public CDialog
{
public:
    LinkedForm() : CDialog(kLinkedForm) {}

    CNotifyingEdit name;
    CNotifyingEdit onTake;
    CKeyUpEdit preview;
    // Filled by OnCommand in the order the notifications arrive and not emptied between steps, so
    // a test clears it before the edit it wants to observe.
    std::vector<std::string> changes;  // "EN_CHANGE <id>"

    void DoDataExchange(CDataExchange* dx) override
    {
        CDialog::DoDataExchange(dx);
        DDX_Control(dx, kName, name);
        DDX_Control(dx, kOnTake, onTake);
        DDX_Control(dx, kPreview, preview);
    }
    BOOL OnInitDialog() override
    {
        // The base call comes first because it runs the data exchange that attaches the three
        // members to their windows. Only after that are the fields linked.
        CDialog::OnInitDialog();
        name.SetPartner(&preview);
        onTake.SetPartner(&preview);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // For a control notification the high word of wParam is the code and the low word the
        // control id, so a change in the name field is stored as "EN_CHANGE 1221". The message
        // still goes on to the base class, which keeps normal routing intact.
        if (HIWORD(wParam) == EN_CHANGE)
            changes.push_back("EN_CHANGE " + std::to_string(LOWORD(wParam)));
        return CDialog::OnCommand(wParam, lParam);
    }
};

class LinkedEdits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mfc::ClearResources();
        mfc::DialogTemplate form;
        form.id = kLinkedForm;
        form.caption = "Поля";
        form.cx = 220;
        form.cy = 160;
        form.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        // The preview starts disabled, so finding it enabled later shows that a field was
        // attached.
        form.controls = {
            EditText(kName, 10, 10, 100, 14, ES_AUTOHSCROLL),
            EditText(kOnTake, 10, 30, 100, 14, ES_MULTILINE | ES_AUTOHSCROLL),
            EditText(kPlain, 10, 50, 100, 14),
            Control("", kPreview, RICHEDIT_CLASS, ES_MULTILINE | WS_BORDER | WS_DISABLED | WS_TABSTOP, 10, 70, 200,
                    80),
        };
        mfc::RegisterDialog(form);
        ASSERT_TRUE(form_.Create(kLinkedForm));
        form_.ShowWindow(SW_SHOW);
        // A rich edit control sends no EN_CHANGE until its event mask asks for it.
        form_.preview.SetEventMask(ENM_CHANGE);
        // Creation put the focus on the first field; start from elsewhere.
        ASSERT_TRUE(mfc::user::Focus(*form_.GetDlgItem(kPlain)));
    }
    void TearDown() override { form_.DestroyWindow(); }

    std::string Text(CWnd& w) { return GetWindowTextCStr(&w).c_str(); }
    // Types at the end of the control's text.
    bool Append(CEdit& edit, const char* text)
    {
        // The length is taken before the focus call. The tests pass a control that already has the
        // focus, so its text cannot change in between.
        int n = edit.GetWindowTextLength();
        // SetSel returns nothing, so the comma operator drops it and the result is true only if
        // both focusing and typing succeeded. The empty selection n to n puts the caret after the
        // last character, so nothing is replaced.
        return mfc::user::Focus(edit) && (edit.SetSel(n, n), mfc::user::Type(edit, text));
    }
    // The preview needs this overload: CRichEditCtrl derives from CWnd, not from CEdit.
    bool Append(CRichEditCtrl& edit, const char* text)
    {
        long n = edit.GetTextLength();
        return mfc::user::Focus(edit) && (edit.SetSel(n, n), mfc::user::Type(edit, text));
    }

    LinkedForm form_;
};

TEST_F(LinkedEdits, TheFocusedFieldIsShownAndEditedInTheSharedEditor)
{
    LinkedForm& f = form_;
    f.name.SetWindowText("Квест");
    f.onTake.SetWindowText("OnTakeScript()");
    EXPECT_FALSE(f.preview.IsWindowEnabled());

    ASSERT_TRUE(mfc::user::Focus(f.name));
    EXPECT_EQ(f.preview.GetSource(), &f.name);
    EXPECT_TRUE(f.preview.IsWindowEnabled());
    EXPECT_EQ(Text(f.preview), "Квест");

    ASSERT_TRUE(Append(f.name, "1"));
    EXPECT_EQ(Text(f.preview), "Квест1");

    // Into the shared editor: the link stays, and typing there edits the
    // field, whose change reaches the page.
    ASSERT_TRUE(mfc::user::Focus(f.preview));
    EXPECT_EQ(f.preview.GetSource(), &f.name);
    // Typing "1" into the name field may already have recorded a change. Without clearing, the
    // search below could succeed on that old entry.
    f.changes.clear();
    ASSERT_TRUE(Append(f.preview, "2"));
    EXPECT_EQ(Text(f.name), "Квест12");
    // A search rather than a comparison of the whole list, since other notifications, such as the
    // preview's own, may be recorded too.
    EXPECT_NE(std::find(f.changes.begin(), f.changes.end(), "EN_CHANGE 1221"), f.changes.end());

    // Another partnered field takes the editor over.
    ASSERT_TRUE(mfc::user::Focus(f.onTake));
    EXPECT_EQ(f.preview.GetSource(), &f.onTake);
    EXPECT_EQ(Text(f.preview), "OnTakeScript()");
    // Handing the editor to another field must not write that field's text back into the one it
    // leaves.
    EXPECT_EQ(Text(f.name), "Квест12");

    // Any other window detaches it: disabled and empty.
    ASSERT_TRUE(mfc::user::Focus(*f.GetDlgItem(kPlain)));
    EXPECT_EQ(f.preview.GetSource(), nullptr);
    EXPECT_FALSE(f.preview.IsWindowEnabled());
    EXPECT_EQ(Text(f.preview), "");
    // Emptying the editor on detaching must not be mirrored into the field it was showing.
    EXPECT_EQ(Text(f.onTake), "OnTakeScript()");
}

TEST_F(LinkedEdits, SetTextReachesTheEditorOnlyFromTheFocusedField)
{
    LinkedForm& f = form_;
    ASSERT_TRUE(mfc::user::Focus(f.name));
    f.name.SetText("новое имя");
    EXPECT_EQ(Text(f.name), "новое имя");
    EXPECT_EQ(Text(f.preview), "новое имя");

    // onTake has the same partner, but the focus is on the name field, so only its own text may
    // change.
    f.onTake.SetText("не в фокусе");
    EXPECT_EQ(Text(f.onTake), "не в фокусе");
    EXPECT_EQ(Text(f.preview), "новое имя");
}

TEST_F(LinkedEdits, EditorSetTextWritesThroughToTheAttachedField)
{
    LinkedForm& f = form_;
    // No field is attached yet, so the text has no target and both fields stay empty.
    f.preview.SetText("никуда");
    EXPECT_EQ(Text(f.name), "");
    EXPECT_EQ(Text(f.onTake), "");

    ASSERT_TRUE(mfc::user::Focus(f.onTake));
    f.preview.SetText("справка");
    EXPECT_EQ(Text(f.onTake), "справка");
    EXPECT_EQ(Text(f.name), "");
}

TEST_F(LinkedEdits, EnableWithPartnerTakesTheEditorAlongOnlyWhenAttachedToIt)
{
    LinkedForm& f = form_;
    ASSERT_TRUE(mfc::user::Focus(f.name));
    // The preview now holds the focus while the name field stays its source. Disabling the name
    // field below therefore takes no focus away, unlike in the next test.
    ASSERT_TRUE(mfc::user::Focus(f.preview));  // still attached to the name field
    f.onTake.EnableWithPartner(false);
    EXPECT_FALSE(f.onTake.IsWindowEnabled());
    EXPECT_TRUE(f.preview.IsWindowEnabled());

    f.name.EnableWithPartner(false);
    EXPECT_FALSE(f.name.IsWindowEnabled());
    EXPECT_FALSE(f.preview.IsWindowEnabled());

    f.name.EnableWithPartner(true);
    EXPECT_TRUE(f.name.IsWindowEnabled());
    EXPECT_TRUE(f.preview.IsWindowEnabled());
    EXPECT_FALSE(f.onTake.IsWindowEnabled());
}

TEST_F(LinkedEdits, DisablingTheFocusedFieldDetachesTheEditor)
{
    // A disabled window cannot keep the focus, and losing it to nobody
    // detaches the editor.
    LinkedForm& f = form_;
    ASSERT_TRUE(mfc::user::Focus(f.name));
    f.name.EnableWithPartner(false);
    EXPECT_EQ(f.preview.GetSource(), nullptr);
    // With no source left, enabling the field again does not bring the editor back with it.
    f.name.EnableWithPartner(true);
    EXPECT_TRUE(f.name.IsWindowEnabled());
    EXPECT_FALSE(f.preview.IsWindowEnabled());
}

TEST_F(LinkedEdits, AFieldWithoutPartnerIsAPlainEdit)
{
    LinkedForm& f = form_;
    // Undoes the link made in OnInitDialog. Focusing, typing, SetText and EnableWithPartner then
    // each have to cope with a null partner and leave the preview untouched.
    f.onTake.SetPartner(nullptr);
    ASSERT_TRUE(mfc::user::Focus(f.onTake));
    ASSERT_TRUE(mfc::user::Type(f.onTake, "abc"));
    f.onTake.SetText("xyz");
    f.onTake.EnableWithPartner(true);
    EXPECT_EQ(f.preview.GetSource(), nullptr);
    EXPECT_EQ(Text(f.preview), "");
    EXPECT_EQ(Text(f.onTake), "xyz");
}

}  // namespace
