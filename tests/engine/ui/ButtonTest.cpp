// Push buttons and check boxes: images by state, references, the disabled
// colour, keys, the check box's flip and their layout attributes.
#include "LayoutTestSupport.h"

#include "ui/ButtonWnd.h"
#include "ui/GfxServer.h"
#include "ui/uiSerialization.h"

#include <memory>

using namespace layouttest;
using wndtest::NotifyLog;

namespace {

const unsigned kPalette0 = 0xff101010u;  // the default window colour
const unsigned kDisabled = 0xff333333u;  // palette entry 3

class ButtonTest : public LayoutFixture
{
protected:
    // Without a parent the caller must delete the button; with one, the tests leave it to the
    // window tree. The id 5 is what the click notification is later checked for.
    ButtonWnd* MakeButton(Wnd* parent, const WndRect& rect = WndRect(10, 10, 80, 20))
    {
        ButtonWnd* b = new ButtonWnd;
        b->Create("", 0, rect, 5);
        if (parent)
            parent->AddChild(b);
        return b;
    }
    // The loaded texture keeps one reference of its own, which is the "1 +" in the reference
    // counts the tests expect.
    int Load(const char* file) { return host.render.LoadTexture(file, 4); }
    // The texture names of the quads one Draw gives.
    std::vector<std::string> DrawnTextures(Wnd* w)
    {
        // The logs are emptied first so that only the quads of this one Draw are collected.
        ClearLogs();
        w->Draw(ContextOf(w));
        std::vector<std::string> out;
        for (const uitest::Quad& q : Drawn())
            out.push_back(q.texture);
        return out;
    }
    std::vector<unsigned> DrawnColours(Wnd* w)
    {
        ClearLogs();
        w->Draw(ContextOf(w));
        std::vector<unsigned> out;
        for (const uitest::Quad& q : Drawn())
            out.push_back(q.colour);
        return out;
    }
};

TEST_F(ButtonTest, EachStateShowsItsImage)
{
    std::unique_ptr<ButtonWnd> b(MakeButton(nullptr));
    int n = Load("n.tga"), d = Load("d.tga"), i = Load("i.tga"), x = Load("x.tga");
    // The order is normal, down, mouse-over, disabled.
    EXPECT_EQ(1, b->SetImages(n, d, i, x));
    EXPECT_TRUE(b->IsImaged());
    EXPECT_EQ((std::vector<std::string>{"n.tga"}), DrawnTextures(b.get()));
    // The states pile up from here: the mouse stays over the button while it is pressed, and both
    // still hold when it is disabled. Each step therefore shows which look wins over the earlier
    // ones.
    b->OnMouseEnter();
    EXPECT_EQ((std::vector<std::string>{"i.tga"}), DrawnTextures(b.get()));
    b->OnKey(4, 0, true);  // pressed: before the mouse-over look
    EXPECT_EQ((std::vector<std::string>{"d.tga"}), DrawnTextures(b.get()));
    b->Enable(false);  // disabled: before everything
    EXPECT_EQ((std::vector<std::string>{"x.tga"}), DrawnTextures(b.get()));
    // Its own disabled image: the window colour, not the disabled one.
    EXPECT_EQ((std::vector<unsigned>{kPalette0}), DrawnColours(b.get()));
}

TEST_F(ButtonTest, OnlyTheNormalImageServesEveryStateWithFourReferences)
{
    int n = Load("n.tga");
    ButtonWnd* b = MakeButton(nullptr);
    // A slot given as -1 takes the normal image.
    b->SetImages(n, -1, -1, -1);
    EXPECT_EQ(n, b->GetImageDown());
    EXPECT_EQ(n, b->GetImageIn());
    EXPECT_EQ(n, b->GetImageDisabled());
    // One reference from Load and one for each of the four slots, although all four hold the same
    // texture.
    EXPECT_EQ(1 + 4, host.render.GetTextureRefs(n));
    b->OnMouseEnter();
    EXPECT_EQ((std::vector<std::string>{"n.tga"}), DrawnTextures(b));
    // The disabled image is the normal one: drawn in the disabled colour.
    b->Enable(false);
    EXPECT_EQ((std::vector<unsigned>{kDisabled}), DrawnColours(b));
    // Deleted by hand because the count below must be read after the destructor has given the four
    // references back.
    delete b;
    EXPECT_EQ(1, host.render.GetTextureRefs(n));
}

TEST_F(ButtonTest, ReplacingImagesGivesTheOldReferencesBack)
{
    int a = Load("a.tga"), c = Load("c.tga");
    std::unique_ptr<ButtonWnd> b(MakeButton(nullptr));
    b->SetImages(a, -1, -1, -1);
    // Now c is the normal image and also fills the mouse-over and disabled slots, while a is left
    // only in the down slot. So a falls from four button references to one, and c has three.
    b->SetImages(c, a, -1, -1);
    EXPECT_EQ(1 + 1, host.render.GetTextureRefs(a));
    EXPECT_EQ(1 + 3, host.render.GetTextureRefs(c));
    // Only the button's references go; the one from Load stays on each texture.
    b->ReleaseImages();
    EXPECT_EQ(1, host.render.GetTextureRefs(a));
    EXPECT_EQ(1, host.render.GetTextureRefs(c));
}

TEST_F(ButtonTest, APaneButtonWithoutADisabledLookIsDrawnInTheDisabledColour)
{
    std::unique_ptr<ButtonWnd> b(MakeButton(nullptr));
    b->Enable(false);
    std::vector<unsigned> colours = DrawnColours(b.get());
    // Without this the loop below would pass on a button that drew nothing.
    ASSERT_FALSE(colours.empty());
    for (unsigned c : colours)
        EXPECT_EQ(kDisabled, c);
    // A pane with a disabled background keeps the window colour and shows
    // that background.
    b->SetPaneName("greyBtn");
    EXPECT_EQ((std::vector<std::string>{"grey.tga"}), DrawnTextures(b.get()));
    EXPECT_EQ((std::vector<unsigned>{kPalette0}), DrawnColours(b.get()));
}

TEST_F(ButtonTest, EnterAndSpaceClickOnTheirRelease)
{
    NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    ButtonWnd* b = MakeButton(parent);
    // The rows run in order on one button, so the pressed state and the click count carry over
    // from row to row.
    struct Row
    {
        int key;
        bool down;
        int answer;
        size_t clicks;  // after the step
    } rows[] = {
        {4, false, 1, 0},      // a release without its press sends nothing
        {4, true, 1, 0},       // Enter down
        {4, false, 1, 1},      // Enter up: one click
        {0x0120, true, 1, 1},  // Space with a modifier bit
        {0x0120, false, 1, 2},
        {'a', true, 0, 2},     // not a button key
        {'a', false, 0, 2},
    };
    for (const Row& row : rows)
    {
        // The answer 1 means the button took the key, which it does even for a release that sends
        // no click.
        EXPECT_EQ(row.answer, b->OnKey(row.key, 0, row.down)) << row.key << " " << row.down;
        // Notifications are posted, so the parent sees a click only after the queue is pumped.
        host.Pump();
        EXPECT_EQ(row.clicks, parent->entries.size()) << row.key << " " << row.down;
    }
    ASSERT_EQ(2u, parent->entries.size());
    EXPECT_EQ(WN_CLICK, parent->entries[0].code);
    EXPECT_EQ(b, parent->entries[0].sender);
    EXPECT_EQ(5, parent->entries[0].id);
}

TEST_F(ButtonTest, ADisabledButtonSwallowsKeysAndSendsNothing)
{
    NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    ButtonWnd* b = MakeButton(parent);
    b->Enable(false);
    // The letter is included because an enabled button answers 0 to it; a disabled one answers 1
    // to that as well.
    for (int key : {4, 32, int('a')})
    {
        EXPECT_EQ(1, b->OnKey(key, 0, true));
        EXPECT_EQ(1, b->OnKey(key, 0, false));
    }
    host.Pump();
    EXPECT_TRUE(parent->entries.empty());
}

TEST_F(ButtonTest, APressPlaysTheClickSound)
{
    std::unique_ptr<ButtonWnd> b(MakeButton(nullptr));
    b->OnLButton(1, WndPoint(5, 5));
    b->OnLButton(0, WndPoint(5, 5));
    int plays = 0;
    // The comparison adds 1 for each matching call. The log still holds the press and the release,
    // so a total of 1 shows that only one of them plays.
    for (const RecordedCall& c : host.sound.Log().Calls())
        plays += c.name == "PlaySound";
    EXPECT_EQ(1, plays);
    b->SetClickSound(false);
    b->OnLButton(1, WndPoint(5, 5));
    int after = 0;
    // The log was not cleared, so the total staying at 1 means the press with the sound switched
    // off added nothing.
    for (const RecordedCall& c : host.sound.Log().Calls())
        after += c.name == "PlaySound";
    EXPECT_EQ(1, after);
}

TEST_F(ButtonTest, ACheckBoxFlipsOnEveryPressAlsoWhenReleasedOutside)
{
    NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    CheckWnd* check = new CheckWnd;
    check->Create("Sound", 0, WndRect(10, 10, 200, 20), 9);
    parent->AddChild(check);
    EXPECT_EQ(0, check->IsChecked());
    EXPECT_STREQ("defaultCheckUnchecked", check->GetPaneName().c_str());
    // The point (20, 20) lies inside the check box, which covers x 10 to 210 and y 10 to 30. The
    // state changes on the press, before any release.
    Mouse(10, 20, 20, 1);
    EXPECT_NE(0, check->IsChecked());
    EXPECT_STREQ("defaultCheckChecked", check->GetPaneName().c_str());
    // Outside the check box but still inside the 400 by 400 parent.
    Mouse(10, 300, 300, 0);  // released outside
    EXPECT_NE(0, check->IsChecked());
    // The second press flips the state back to 0; if the release flipped it too, it would end up
    // set again.
    Mouse(10, 20, 20, 1);
    Mouse(10, 20, 20, 0);
    EXPECT_EQ(0, check->IsChecked());
    // Enter reports the click but keeps the state.
    check->OnKey(4, 0, true);
    check->OnKey(4, 0, false);
    EXPECT_EQ(0, check->IsChecked());
}

TEST_F(ButtonTest, ACheckBoxDrawsItsBoxAtTheLeftAndItsCaptionBesideIt)
{
    std::unique_ptr<CheckWnd> check(new CheckWnd);
    // The empty caption leaves the box as the only quad to be drawn.
    check->Create("", 0, WndRect(30, 40, 200, 20), 0);
    check->SetUncheckedPaneName("defaultWnd");
    check->SetChecked(0);
    ClearLogs();
    check->Draw(ContextOf(check.get()));
    std::vector<uitest::Quad> quads = Drawn();
    ASSERT_EQ(1u, quads.size());
    EXPECT_EQ(uitest::Quad({"plain.tga", 0, 0, 20, 20, 0, 0, 1, 1, kPalette0}), quads[0]);
    // The rectangle is back afterwards.
    EXPECT_FLOAT_EQ(200.0f, check->GetRect().width);
    EXPECT_FLOAT_EQ(30.0f, check->GetRect().x);
    // The box is a square whose side is the window's height, 20, and it starts at the window's own
    // x of 30.
    WndRect box = check->GetBoxRect();
    EXPECT_FLOAT_EQ(30.0f, box.x);
    EXPECT_FLOAT_EQ(20.0f, box.width);
}

TEST_F(ButtonTest, LayoutAttributes)
{
    Wnd* dialog = LoadDialog(CStr(LayoutPath("controls.xml").c_str()));
    ASSERT_TRUE(dialog);
    // Takes the dialog over at once, so a failing ASSERT further down still frees the whole tree.
    std::unique_ptr<Wnd> owner(dialog);
    ButtonWnd* ok = static_cast<ButtonWnd*>(dialog->FindChild(CStr("ok")));
    // The static_cast above checks nothing, so the class is confirmed here before any button
    // method is called.
    ASSERT_TRUE(ok && ok->IsKindOf(ButtonWnd::GetStaticClass()));
    EXPECT_TRUE(ok->IsImaged());
    EXPECT_STREQ("Options now", ok->GetText().c_str());
    EXPECT_EQ(uint32_t(0x43E00 | WS_NOTIFY_MOUSE), ok->GetStyle());
    EXPECT_STREQ("ok_normal.tga", host.render.GetTextureName(ok->GetImage()));
    EXPECT_STREQ("ok_down.tga", host.render.GetTextureName(ok->GetImageDown()));
    EXPECT_EQ(ok->GetImage(), ok->GetImageIn());
    EXPECT_EQ(ok->GetImage(), ok->GetImageDisabled());
    // The normal, mouse-over and disabled slots share this texture and hold one reference each,
    // three in all. Unlike the tests that call Load, nothing else holds one here.
    EXPECT_EQ(1 + 2, host.render.GetTextureRefs(ok->GetImage()));
    ButtonWnd* plain = static_cast<ButtonWnd*>(dialog->FindChild(CStr("plainButton")));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->IsImaged());
    EXPECT_EQ(-1, plain->GetImage());

    CheckWnd* check = static_cast<CheckWnd*>(dialog->FindChild(CStr("check")));
    ASSERT_TRUE(check && check->IsKindOf(CheckWnd::GetStaticClass()));
    // The value from the layout is kept as it is, not reduced to 1, and is written back as 5
    // further down.
    EXPECT_EQ(5, check->IsChecked());
    EXPECT_STREQ("on", check->GetPaneName().c_str());
    CheckWnd* uncheck = static_cast<CheckWnd*>(dialog->FindChild(CStr("uncheck")));
    ASSERT_TRUE(uncheck);
    EXPECT_STREQ("defaultCheckUnchecked", uncheck->GetPaneName().c_str());

    // Writing the windows out again shows that the shared images are named for their slots too.
    Attributes okAttributes = AttributesOf(Write(ok).get());
    EXPECT_EQ("1", okAttributes["btnIsImaged"]);
    EXPECT_EQ("ok_normal.tga", okAttributes["btnImage"]);
    EXPECT_EQ("ok_down.tga", okAttributes["btnImageDown"]);
    EXPECT_EQ("ok_normal.tga", okAttributes["btnImageIn"]);
    Attributes plainAttributes = AttributesOf(Write(plain).get());
    EXPECT_EQ("0", plainAttributes["btnIsImaged"]);
    // A button without images writes no image name at all, not an empty one.
    EXPECT_EQ(0u, plainAttributes.count("btnImage"));
    Attributes checkAttributes = AttributesOf(Write(check).get());
    EXPECT_EQ("5", checkAttributes["isChecked"]);
    EXPECT_EQ("on", checkAttributes["checkedPaneName"]);
    EXPECT_EQ("off", checkAttributes["uncheckedPaneName"]);
}

TEST_F(ButtonTest, ClonesStartWithoutImages)
{
    int n = Load("n.tga");
    std::unique_ptr<ButtonWnd> b(MakeButton(nullptr));
    b->SetImages(n, -1, -1, -1);
    std::unique_ptr<Object> copy(b->Clone());
    ButtonWnd* c = static_cast<ButtonWnd*>(copy.get());
    EXPECT_STREQ("ButtonWnd", c->GetClassName());
    EXPECT_EQ(-1, c->GetImage());
    EXPECT_FALSE(c->IsImaged());
    // The clone took no references: the count is still Load's one and the original's four.
    EXPECT_EQ(1 + 4, host.render.GetTextureRefs(n));
    // Create is not called on this check box, and its clone has no checked pane name.
    std::unique_ptr<CheckWnd> check(new CheckWnd);
    std::unique_ptr<Object> checkCopy(check->Clone());
    EXPECT_STREQ("", static_cast<CheckWnd*>(checkCopy.get())->GetCheckedPaneName().c_str());
}

}  // namespace
