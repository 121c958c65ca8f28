// Message boxes, the art dialog, the input and list dialogs and the
// one-call functions, run through the scripted host's nested loops.
#include "LayoutTestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "plugins/AppMessage.h"
#include "ui/EditWnd.h"
#include "ui/GlyphButton.h"
#include "ui/ImageWnd.h"
#include "ui/InputDlg.h"
#include "ui/ListDlg.h"
#include "ui/MsgBoxDlg.h"
#include "ui/StringsListBoxWnd.h"
#include "ui/wndbase.h"

#include <algorithm>
#include <memory>

using namespace layouttest;

namespace {

// Key code the scripted steps send to answer a dialog without the mouse.
const int ESCAPE = 1;

// Modal calls return only after an answer, so each test first queues its steps (clicks, keys,
// lambdas) on the host and then makes the blocking call, whose nested loop runs them in the order
// queued. Checks on a living dialog therefore sit in a host.Do step placed before the step that
// ends it. The constructor records what the devices hold, and ExpectNothingHeld compares against
// that at the end of a test.
class DialogTest : public LayoutFixture
{
protected:
    DialogTest()
    {
        // ExpectNothingHeld walks the same four names by position, so the two lists must keep the
        // same order.
        for (const char* glyph : {"glyph_ok.tga", "glyph_cancel.tga", "glyph_yes.tga", "glyph_no.tga"})
            glyphRefs.push_back(host.render.GetTextureRefs(TextureId(glyph)));
        liveTextures = host.render.GetLiveTextureCount();
        liveSounds = host.sound.GetLiveSoundCount();  // the UI server's click
    }
    // Some tests switch the setting off in the kernel's client, so it is put back to "yes"
    // whatever the test did.
    ~DialogTest() override { g_Kernel->GetClient()->snd_Enable.SetFromString("yes", true); }

    // The devices hold what they held before the dialogs.
    void ExpectNothingHeld()
    {
        // The live count alone would miss an extra reference on a glyph that was loaded before the
        // test. The loop below compares the reference counts one glyph at a time for that reason.
        EXPECT_EQ(liveTextures, host.render.GetLiveTextureCount());
        int i = 0;
        for (const char* glyph : {"glyph_ok.tga", "glyph_cancel.tga", "glyph_yes.tga", "glyph_no.tga"})
            EXPECT_EQ(glyphRefs[i++], host.render.GetTextureRefs(TextureId(glyph))) << glyph;
        EXPECT_EQ(liveSounds, host.sound.GetLiveSoundCount());
    }
    // A press and release at the centre of the window, dispatched now.
    void Click(Wnd* w, float dx = -1, float dy = -1)
    {
        WndRect r = w->GetRect();
        WndPoint p = w->LocalToScreen(WndPoint(dx < 0 ? r.width / 2 : dx, dy < 0 ? r.height / 2 : dy));
        Mouse(AM_LBUTTON, p.x, p.y, 1);
        Mouse(AM_LBUTTON, p.x, p.y, 0);
    }
    // A script step that clicks the top dialog's child of the id.
    void ClickLater(int id)
    {
        // The dialog does not exist yet when the step is queued, so the button is looked up when
        // the step runs. The id is captured by value because this method has returned by then. A
        // failed ASSERT leaves the lambda, not the test, and the dialog then stays unanswered by
        // this step.
        host.Do([this, id] {
            Wnd* top = station.TopModal();
            ASSERT_NE(nullptr, top);
            Wnd* button = top->FindChildById(id);
            ASSERT_NE(nullptr, button) << id;
            Click(button);
        });
    }
    // Uses the same function for the expected width as the tests of the rows, so expectations hold
    // whatever font the schema loads. The result is a float to compare directly with rectangle
    // members.
    float ButtonWidthForTwo(int a, int b)
    {
        int kinds[2] = {a, b};
        return static_cast<float>(StandardButtonWidth(kinds, 2));
    }

    // Reference counts at construction, in the order of the glyph list there.
    std::vector<int> glyphRefs;
    size_t liveTextures = 0;
    size_t liveSounds = 0;
};

TEST_F(DialogTest, EscapeAnswersByTheButtonSet)
{
    struct Row
    {
        // The button set passed as the style, and the code Escape must give: 1 with the single OK,
        // 2 (No) with Yes and No, 3 (Cancel) with all three, and 3 again with no buttons at all.
        int style, answer;
    } rows[] = {{1, 1}, {2, 2}, {3, 3}, {0, 3}};
    for (const Row& r : rows)
    {
        // Queued before the call, which would otherwise have nothing to end it.
        host.Key(ESCAPE);
        EXPECT_EQ(r.answer, ShowMessageBox("title", "Some text", r.style, false)) << r.style;
        EXPECT_FALSE(station.HasModalWindow());
    }
    // The last argument was false in each call above, so neither hook may have run.
    EXPECT_EQ(0, host.beforeMessageBox);
    EXPECT_EQ(0, host.afterMessageBox);
    ExpectNothingHeld();
}

TEST_F(DialogTest, TheHooksBracketTheRunWhenAsked)
{
    std::vector<int> seen;
    // Runs inside the box's loop and records both counters while the box is open. The expected {1,
    // 0} means that the first hook has run and the second has not; the second reaches 1 by the
    // time the call returns.
    host.Do([&] {
        seen.push_back(host.beforeMessageBox);
        seen.push_back(host.afterMessageBox);
    });
    host.Key(ESCAPE);
    EXPECT_EQ(1, ShowMessageBox("", "Text", 1, true));
    EXPECT_EQ((std::vector<int>{1, 0}), seen);
    EXPECT_EQ(1, host.afterMessageBox);
}

TEST_F(DialogTest, AClickedButtonIsTheAnswer)
{
    // A button's id is also the answer it gives: 1 for OK or Yes, 2 for No, 3 for Cancel.
    ClickLater(2);  // No
    EXPECT_EQ(2, ShowMessageBox("title", "Some text", 3, false));
    ClickLater(3);  // Cancel
    EXPECT_EQ(3, ShowMessageBox("title", "Some text", 3, false));
    ClickLater(1);  // Yes
    EXPECT_EQ(1, ShowMessageBox("", "Some text", 2, false));
    ExpectNothingHeld();
}

TEST_F(DialogTest, TheButtonWidthIsRaisedToTheWidestReference)
{
    ASSERT_EQ(50, g_GfxServer->m_btnWidth);
    // The search starts from the schema's 50, which is the lower bound of the result; a caption
    // can raise the width but not reduce it.
    float w = 0, h = 0, widest = 50;
    for (const char* reference : {"^yes^", "^no^"})
    {
        g_GfxServer->MeasureText(CStr(reference), 0, 0, 80.0f, w, h);
        widest = std::max(widest, w);
    }
    // The measured width is cut to a whole number, not rounded: a caption of 63.7 would give 63.
    EXPECT_FLOAT_EQ(float(int(widest)), ButtonWidthForTwo(GlyphButton::KIND_YES, GlyphButton::KIND_NO));
    // 200 is meant to exceed both captions, so the schema's value comes back unchanged.
    g_GfxServer->m_btnWidth = 200;
    EXPECT_FLOAT_EQ(200, ButtonWidthForTwo(GlyphButton::KIND_YES, GlyphButton::KIND_NO));
}

TEST_F(DialogTest, AYesNoRowWithTheSchemasWidthOfFifty)
{
    // A title font small enough that "^yes^" and "^no^" are narrower than 50.
    ASSERT_EQ(1, g_GfxServer->Create(CStr(LayoutPath("schema_smalltitle.xml").c_str())));
    ASSERT_EQ(50, g_GfxServer->m_btnWidth);
    float w = 0, h = 0;
    g_GfxServer->MeasureText(CStr("^yes^"), 0, 0, 80.0f, w, h);
    // Guards the numbers below: were the caption 50 or wider, it would raise the button width and
    // shift the whole row.
    ASSERT_LT(w, 50.0f);
    std::unique_ptr<MsgBoxDlg> box(new MsgBoxDlg);
    box->Init("", "", WndRect(0, 0, 300, 200), 2, 1000);
    // Each button takes 50 + 30 and the last gap of 10 is dropped, so the row is 2 x 80 - 10 =
    // 150. It starts at (300 - 150) / 2 = 75, and the second button follows at 75 + 80 = 155. The
    // button itself is 50 + 20 = 70 wide, which leaves 10 between the two.
    box->CreateButtonRow(40);
    ASSERT_NE(nullptr, box->GetButton(1));
    // The row is 150 wide.
    EXPECT_FLOAT_EQ(75, box->GetButton(0)->GetRect().x);
    EXPECT_FLOAT_EQ(155, box->GetButton(1)->GetRect().x);
    EXPECT_FLOAT_EQ(70, box->GetButton(0)->GetRect().width);
    EXPECT_FLOAT_EQ(70, box->GetButton(1)->GetRect().width);
    EXPECT_FLOAT_EQ(24, box->GetButton(1)->GetRect().height);
}

TEST_F(DialogTest, AYesNoRowInABoxThreeHundredWide)
{
    // Wider than both captions, so the schema's width holds.
    g_GfxServer->m_btnWidth = 70;
    // Stops here if a caption is wider than 70, since the literal positions below depend on that
    // width.
    ASSERT_FLOAT_EQ(70.0f, ButtonWidthForTwo(GlyphButton::KIND_YES, GlyphButton::KIND_NO));
    std::unique_ptr<MsgBoxDlg> box(new MsgBoxDlg);
    ASSERT_EQ(1, box->Init("", "", WndRect(0, 0, 100, 100), 2, 1000));
    EXPECT_EQ(0xCE08u, box->GetStyle());
    EXPECT_EQ(3, box->GetId());
    // The row is placed from the box's rectangle at the time of the call, so the resize has to
    // come first. At the initial width of 100, the 190 wide row would not fit and would start at
    // 25.
    box->SetRect(WndRect(0, 0, 300, 200), true);
    box->CreateButtonRow(40);
    ASSERT_NE(nullptr, box->GetButton(1));
    EXPECT_EQ(nullptr, box->GetButton(2));
    WndRect yes = box->GetButton(0)->GetRect(), no = box->GetButton(1)->GetRect();
    // A row of 2 x 100 - 10 = 190 in 300: from 55, the second 100 further.
    EXPECT_FLOAT_EQ(55, yes.x);
    EXPECT_FLOAT_EQ(155, no.x);
    // 20 more than the standard width of 70; the step of 100 then leaves a gap of 10.
    EXPECT_FLOAT_EQ(90, yes.width);
    EXPECT_FLOAT_EQ(90, no.width);
    EXPECT_FLOAT_EQ(40, no.y);
    EXPECT_FLOAT_EQ(static_cast<float>(g_GfxServer->m_btnHeight), no.height);
    // The id is the answer and starts at 1, while the order starts at 0.
    EXPECT_EQ(1, box->GetButton(0)->GetId());
    EXPECT_EQ(2, box->GetButton(1)->GetId());
    EXPECT_EQ(0, box->GetButton(0)->GetOrder());
    EXPECT_EQ(1, box->GetButton(1)->GetOrder());
    // A row wider than the box starts at 25.
    std::unique_ptr<MsgBoxDlg> narrow(new MsgBoxDlg);
    narrow->Init("", "", WndRect(0, 0, 200, 100), 3, 1000);
    narrow->CreateButtonRow(0);
    int three[3] = {GlyphButton::KIND_YES, GlyphButton::KIND_NO, GlyphButton::KIND_CANCEL};
    float b = static_cast<float>(StandardButtonWidth(three, 3));
    // Makes sure the case under test is really reached. With the width of at least 70 set above,
    // the row is at least 3 x 100 - 10 = 290, well over the box's 200.
    ASSERT_GT(3 * (b + 30) - 10, 200.0f);
    EXPECT_FLOAT_EQ(25, narrow->GetButton(0)->GetRect().x);
    EXPECT_FLOAT_EQ(25 + b + 30, narrow->GetButton(1)->GetRect().x);
    EXPECT_EQ(3, narrow->GetButton(2)->GetId());
}

TEST_F(DialogTest, TheLaidOutBoxIsCentredWithItsRowUnderTheText)
{
    // The layout is read inside the loop, once DoModal has the box on screen; Escape, queued after
    // it, ends the box when the checks are done.
    host.Do([&] {
        MsgBoxDlg* box = static_cast<MsgBoxDlg*>(station.TopModal());
        ASSERT_NE(nullptr, box->GetTitleWnd());
        ASSERT_NE(nullptr, box->GetTextWnd());
        ASSERT_NE(nullptr, box->GetButton(1));
        // The title is held by a window of its own, not as the text of the box.
        EXPECT_STREQ("", box->GetText().c_str());
        EXPECT_EQ(1, box->GetTextWnd()->GetFontIndex());
        WndRect text = box->GetTextWnd()->GetRect(), yes = box->GetButton(0)->GetRect();
        WndRect no = box->GetButton(1)->GetRect(), r = box->GetRect();
        EXPECT_FLOAT_EQ(text.y + text.height + 10, yes.y);
        EXPECT_FLOAT_EQ(yes.x + ButtonWidthForTwo(GlyphButton::KIND_YES, GlyphButton::KIND_NO) + 30, no.x);
        // Both centring checks use the 1024 x 768 of the test screen.
        EXPECT_FLOAT_EQ((1024 - r.width) / 2, r.x);
        EXPECT_FLOAT_EQ((768 - r.height) / 2, r.y);
        // The box encloses its row, as it was before the last fit moved it
        // by a quarter corner, plus the corner size.
        EXPECT_FLOAT_EQ(yes.y - 8 + yes.height + 32, r.height);
        // The first button has the keyboard.
        EXPECT_EQ(box->GetButton(0), station.GetActive());
    });
    host.Key(ESCAPE);
    EXPECT_EQ(2, ShowMessageBox("title", "Some text", 2, false));
}

TEST_F(DialogTest, BoxStyleZeroShowsNoButtons)
{
    host.Do([&] {
        MsgBoxDlg* box = static_cast<MsgBoxDlg*>(station.TopModal());
        EXPECT_EQ(nullptr, box->GetButton(0));
        EXPECT_EQ(nullptr, box->FindChildById(1));
    });
    // With no button to click, Escape still ends the box, and gives 3.
    host.Key(ESCAPE);
    EXPECT_EQ(3, ShowMessageBox("", "Some text", 0, false));
}

TEST_F(DialogTest, ABoxInsideABoxReturnsFirst)
{
    std::vector<int> order;
    // The step opens a second box from within the outer box's loop, so its call must return before
    // the outer one can. The first Escape goes to the inner box, which gives No: 10 + 2 = 12 is
    // stored. The second Escape then gives the outer box's 1, and the order is {12, 1}.
    host.Do([&] { order.push_back(10 + ShowMessageBox("", "inner", 2, false)); });
    host.Key(ESCAPE);  // the inner box: No
    host.Key(ESCAPE);  // the outer box: OK
    order.push_back(ShowMessageBox("", "outer", 1, false));
    EXPECT_EQ((std::vector<int>{12, 1}), order);
    ExpectNothingHeld();
}

TEST_F(DialogTest, APictureOfSixtyFourIsMadeAtTenWithFiftyFour)
{
    std::unique_ptr<ArtDlg> art(new ArtDlg);
    // The image window and the texture are there after Init, before the dialog is run.
    ASSERT_EQ(1, art->Init("", "Some text", "pic.tga", "", WndRect(0, 0, 300, 200), 1, 1000));
    ASSERT_NE(nullptr, art->GetImageWnd());
    EXPECT_EQ(WndRect(10, 10, 54, 54).x, art->GetImageWnd()->GetRect().x);
    EXPECT_FLOAT_EQ(10, art->GetImageWnd()->GetRect().y);
    EXPECT_FLOAT_EQ(54, art->GetImageWnd()->GetRect().width);
    EXPECT_FLOAT_EQ(54, art->GetImageWnd()->GetRect().height);
    EXPECT_EQ(art->GetTexture(), art->GetImageWnd()->GetImageTexture());
    EXPECT_EQ(2, host.render.GetTextureRefs(art->GetTexture()));  // the dialog's and the image's
    // The text starts 54 further right than in a box without a picture.
    float withPicture = 0, without = 0;
    // The text's position is noted while the dialog runs, and the plain box is measured the same
    // way, so the two differ by the picture alone.
    host.Do([&] {
        withPicture = static_cast<MsgBoxDlg*>(station.TopModal())->GetTextWnd()->GetRect().x;
    });
    host.Key(ESCAPE);
    EXPECT_EQ(1, station.DoModal(art.get()));
    std::unique_ptr<MsgBoxDlg> plain(new MsgBoxDlg);
    plain->Init("", "Some text", WndRect(0, 0, 300, 200), 1, 1000);
    host.Do([&] { without = plain->GetTextWnd()->GetRect().x; });
    host.Key(ESCAPE);
    station.DoModal(plain.get());
    EXPECT_FLOAT_EQ(without + 54, withPicture);
    // The art dialog holds a texture reference of its own until it is destroyed, so both dialogs
    // have to go before the device counts are compared.
    art.reset();
    plain.reset();
    ExpectNothingHeld();
}

TEST_F(DialogTest, TheArtSoundPlaysWithItsFlagsAndIsStoppedAndReleased)
{
    g_Kernel->GetClient()->snd_Enable.SetFromString("yes", true);
    // Starts at a value that is no channel, so the check at the end shows that the step ran and
    // got a real one.
    int channel = -1;
    host.Do([&] {
        EXPECT_EQ(liveSounds + 1, host.sound.GetLiveSoundCount());
        channel = static_cast<ArtDlg*>(station.TopModal())->GetSoundChannel();
        EXPECT_TRUE(host.sound.IsVoicePlaying(channel));
        // Switched off while it plays: still stopped and released.
        g_Kernel->GetClient()->snd_Enable.SetFromString("no", true);
    });
    host.Key(ESCAPE);
    // The argument is 1 + 0x10 + 0x2000 = 0x2011. Its lowest hex digit is the button set, 1 for
    // OK, and the digits above it, 0x201, are the flags PlaySound must receive.
    EXPECT_EQ(1, ShowArtMessageBox("", "Some text", "pic.tga", "voice.wav", 1 | 0x10 | (2 << 12)));
    std::vector<int64_t> flags;
    bool loadedWithFlagOne = false;
    for (const RecordedCall& c : host.sound.Log().Calls())
    {
        if (c.name == "PlaySound")
            flags.push_back(c.Int(1));
        // Each LoadSound overwrites the result, so the last one in the log decides.
        if (c.name == "LoadSound")
            loadedWithFlagOne = c.Text(0) == "voice.wav" && c.Int(1) == 0 && c.Int(3) == 1 && c.Int(4) == 255;
    }
    // Comparing the whole vector also fails if the sound is played twice or not at all.
    EXPECT_EQ((std::vector<int64_t>{0x201}), flags);
    EXPECT_TRUE(loadedWithFlagOne);
    EXPECT_NE(-1, channel);
    // Checked after the call has returned. The setting was already "no" by then, so the release
    // must not depend on it.
    EXPECT_FALSE(host.sound.IsVoicePlaying(channel));
    ExpectNothingHeld();
}

TEST_F(DialogTest, WithSoundsOffNothingIsLoaded)
{
    g_Kernel->GetClient()->snd_Enable.SetFromString("no", true);
    host.Key(ESCAPE);
    // The picture is still used and the box still answers as usual: 2 for Escape with Yes and No.
    EXPECT_EQ(2, ShowArtMessageBox("t", "Some text", "pic.tga", "voice.wav", 2));
    for (const RecordedCall& c : host.sound.Log().Calls())
        EXPECT_NE("LoadSound", c.name);
    ExpectNothingHeld();
}

TEST_F(DialogTest, ABoxThatCannotBeMadeAnswersNoAndSaysSo)
{
    test::KernelLog log;
    // A layout class of that name that is no message box cannot be made
    // into one.
    rtClass* saved = g_Kernel->FindClass(CStr("MsgBoxDlg"));
    ASSERT_NE(nullptr, saved);
    g_Kernel->UnregisterClass(saved);
    // No step is queued, because the call must return at once without a loop. It gives 2 even
    // though the set holds just OK, and the hook is not run although the last argument asks for
    // it.
    EXPECT_EQ(2, ShowMessageBox("", "text", 1, true));
    EXPECT_TRUE(log.Contains("ShowMessageBox: cannot create MsgBoxDlg"));
    EXPECT_EQ(0, host.beforeMessageBox);
    // The registry belongs to the kernel, so the same class object is put back for whatever
    // creates a message box next.
    g_Kernel->RegisterClass(saved);
}

// ---- the input box

TEST_F(DialogTest, InputBoxAnswersTheEditedTextOnOk)
{
    std::string caption;
    // Runs before the keys and shows that the edit field has the keyboard without a click, which
    // is why the keys queued next reach it.
    host.Do([&] {
        InputDlg* d = static_cast<InputDlg*>(station.TopModal());
        caption = d->GetText().c_str();
        ASSERT_NE(nullptr, d->GetEdit());
        EXPECT_EQ(d->GetEdit(), station.GetActive());
    });
    host.Key('x');
    host.Key('y');
    ClickLater(1);
    int code = 0;
    CStr text = InputBox("title", "", &code);
    EXPECT_EQ(1, code);
    EXPECT_STREQ("xy", text.c_str());
    // The caption argument is a string id: "title" is looked up and becomes "Options".
    EXPECT_EQ("Options", caption);
    ExpectNothingHeld();
}

TEST_F(DialogTest, InputBoxEscapeKeepsTheInitialText)
{
    std::string caption;
    host.Do([&] { caption = station.TopModal()->GetText().c_str(); });
    // Typed and then dropped: after Escape the caller gets the text it passed in, not the edited
    // one.
    host.Key('z');
    host.Key(ESCAPE);
    int code = 0;
    CStr text = InputBox("nosuch", "initial", &code);
    EXPECT_EQ(3, code);
    EXPECT_STREQ("initial", text.c_str());
    // An id without an entry is shown with a marker after it instead of failing.
    EXPECT_EQ("nosuchMISSING!", caption);
    // The Cancel button keeps the initial text just as Escape does, and the code pointer may be
    // null when the caller has no use for the answer.
    ClickLater(3);
    EXPECT_STREQ("again", InputBox("title", "again", nullptr).c_str());
}

TEST_F(DialogTest, TheInputDialogsLayout)
{
    InputDlg d;
    ASSERT_EQ(1, d.Init("title", WndRect(100, 100, 300, 200)));
    EXPECT_EQ(0x4E08u, d.GetStyle());
    EXPECT_STREQ("ModalWnd", d.GetClassName());
    // The row is centred: with b = 70 it is 2 x 70 + 60 = 200 wide, so OK starts at 50 and Cancel
    // at 50 + 110 = 160. At 90 wide each, the pair leaves 20 between and 50 on both sides.
    host.Do([&] {
        float b = ButtonWidthForTwo(GlyphButton::KIND_OK, GlyphButton::KIND_CANCEL);
        float bh = static_cast<float>(g_GfxServer->m_btnHeight);
        WndRect ok = d.GetButton(0)->GetRect(), cancel = d.GetButton(1)->GetRect();
        EXPECT_FLOAT_EQ((300 - (2 * b + 60)) * 0.5f, ok.x);
        EXPECT_FLOAT_EQ(ok.x + b + 40, cancel.x);
        EXPECT_FLOAT_EQ(b + 20, ok.width);
        EXPECT_FLOAT_EQ(200 - 20 - bh, ok.y);
        // Orders start at 1 here, not at 0 as in a message box, where the first button takes the
        // keyboard; here the edit field has it.
        EXPECT_EQ(1, d.GetButton(0)->GetOrder());
        EXPECT_EQ(2, d.GetButton(1)->GetOrder());
        WndRect edit = d.GetEdit()->GetRect();
        EXPECT_FLOAT_EQ(16, edit.x);
        EXPECT_FLOAT_EQ(30, edit.y);
        // A margin of 16 on both sides: 300 - 32 = 268.
        EXPECT_FLOAT_EQ(268, edit.width);
        // No fitting and no centring.
        EXPECT_FLOAT_EQ(100, d.GetRect().x);
        EXPECT_FLOAT_EQ(300, d.GetRect().width);
    });
    host.Key(ESCAPE);
    EXPECT_EQ(3, station.DoModal(&d));
}

// ---- the list box

class ListDialogTest : public DialogTest
{
protected:
    ListDialogTest() { items = {CStr("red"), CStr("green"), CStr("blue")}; }
    // A step that clicks entry i of the top list dialog.
    void ClickEntry(int i, int times = 1)
    {
        // Item rectangles are relative to the list's client area, so its origin is added, and the
        // click lands at half the item's height. With times = 2 the clicks follow each other
        // within one step, which the list takes as a double click.
        host.Do([this, i, times] {
            ListDlg* d = static_cast<ListDlg*>(station.TopModal());
            StringsListBoxWnd* list = d->GetList();
            ASSERT_NE(nullptr, list);
            WndRect client = list->GetClientRect(), item = list->GetItemRect(i);
            for (int n = 0; n < times; ++n)
                Click(list, client.x + 5, client.y + item.y + item.height / 2);
        });
    }
    ListDlg::Items items;
};

TEST_F(ListDialogTest, ASelectionAloneDoesNotEndTheDialogButOkDoes)
{
    ListDlg d;
    ASSERT_EQ(1, d.Init("title", WndRect(0, 0, 300, 200), 0, items));
    EXPECT_STREQ("ModalWnd", d.GetClassName());
    ClickEntry(1);
    // The list's own selection changes at once, while the dialog's result stays -1 until OK copies
    // it.
    host.Do([&] {
        EXPECT_EQ(&d, station.TopModal());
        EXPECT_EQ(1, d.GetList()->GetSelection());
        EXPECT_EQ(-1, d.GetSelected());
    });
    ClickLater(1);
    EXPECT_EQ(1, station.DoModal(&d));
    EXPECT_EQ(1, d.GetSelected());
    EXPECT_STREQ("green", d.GetSelectedText().c_str());
}

TEST_F(ListDialogTest, ADoubleClickOnAnEntryEndsIt)
{
    ListDlg d;
    d.Init("title", WndRect(0, 0, 300, 200), 0, items);
    // No button click is queued: the double click itself must end the dialog, with the same answer
    // as OK.
    ClickEntry(2, 2);
    EXPECT_EQ(1, station.DoModal(&d));
    EXPECT_EQ(2, d.GetSelected());
    EXPECT_STREQ("blue", d.GetSelectedText().c_str());
}

TEST_F(ListDialogTest, CancelAnswersThreeWithNoEntry)
{
    {
        ListDlg d;
        d.Init("title", WndRect(0, 0, 300, 200), 0, items);
        ClickEntry(0);
        ClickLater(3);
        EXPECT_EQ(3, station.DoModal(&d));
        // Entry 0 was selected in the list, but Cancel leaves the dialog's result empty.
        EXPECT_EQ(-1, d.GetSelected());
        EXPECT_STREQ("", d.GetSelectedText().c_str());
    }
    ClickLater(3);
    EXPECT_EQ(3, ListBox("title", items, 0));
    host.Key(ESCAPE);
    // An empty list is accepted and can be cancelled like a filled one.
    EXPECT_EQ(3, ListBox("title", ListDlg::Items(), 8));
    ExpectNothingHeld();
}

TEST_F(ListDialogTest, OkWithNothingSelectedEndsWithNoEntry)
{
    ListDlg d;
    d.Init("title", WndRect(0, 0, 300, 200), 0, items);
    ClickLater(1);
    // OK gives 1 even without a selection, so a caller has to look at the index as well as the
    // code.
    EXPECT_EQ(1, station.DoModal(&d));
    EXPECT_EQ(-1, d.GetSelected());
    EXPECT_STREQ("", d.GetSelectedText().c_str());
}

TEST_F(ListDialogTest, TheListsLayout)
{
    ListDlg d;
    d.Init("title", WndRect(0, 0, 300, 200), 8, items);
    host.Do([&] {
        StringsListBoxWnd* list = d.GetList();
        ASSERT_NE(nullptr, list);
        // The list's id lies outside 1 to 3, the ids of buttons, so a search for a button cannot
        // find the list.
        EXPECT_EQ(4, list->GetId());
        EXPECT_EQ(3, list->GetItemCount());
        EXPECT_FLOAT_EQ(260, list->GetRect().width);
        // Fitted twice: the list moved by a quarter corner each time.
        EXPECT_FLOAT_EQ(50 + 16, list->GetRect().y);
        WndRect ok = d.GetButton(0)->GetRect();
        // After the first fit the list is at 58 and, 100 high, ends at 158. The row goes 20 below,
        // at 178, and the second fit moves it by 8 to 186.
        EXPECT_FLOAT_EQ(50 + 8 + 100 + 20 + 8, ok.y);
        EXPECT_STREQ("", d.GetText().c_str());
        Wnd* title = d.FindChildById(0);
        ASSERT_NE(nullptr, title);
        EXPECT_STREQ("title", title->GetText().c_str());
        // Centred on the station.
        EXPECT_FLOAT_EQ((1024 - d.GetRect().width) / 2, d.GetRect().x);
        // The list has the keyboard, not the first button as in a message box.
        EXPECT_EQ(list, station.GetActive());
    });
    host.Key(ESCAPE);
    EXPECT_EQ(3, station.DoModal(&d));
}

}  // namespace
