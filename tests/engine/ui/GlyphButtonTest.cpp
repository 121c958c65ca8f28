// Glyph buttons: the standard kinds, the glyph's place, the plain-button
// fallback and fitting to the caption.
#include "LayoutTestSupport.h"

#include "ui/GfxServer.h"
#include "ui/GlyphButton.h"

#include <memory>

using namespace layouttest;

namespace {

// The colour of a glyph drawn as it is; kDisabled below is the tint for an ordinary glyph that
// stands in on a disabled button.
const unsigned kPalette0 = 0xff101010u;
const unsigned kDisabled = 0xff333333u;

class GlyphButtonTest : public LayoutFixture
{
};

// A null glyph in a row stands for the id -1. Kinds 0 and 2 share the button id 1. Kind 7 matches
// no standard button, yet the create still succeeds, with an empty caption, no glyph and id 0.
TEST_F(GlyphButtonTest, TheStandardKinds)
{
    struct Row
    {
        int kind;
        const char* caption;
        const char* glyph;
        int id;
    } rows[] = {
        {0, "Fine", "glyph_ok.tga", 1},  {1, "Drop", "glyph_cancel.tga", 3}, {2, "Sure", "glyph_yes.tga", 1},
        {3, "Never", "glyph_no.tga", 2}, {7, "", nullptr, 0},
    };
    for (const Row& row : rows)
    {
        std::unique_ptr<GlyphButton> b(new GlyphButton);
        EXPECT_EQ(1, b->CreateStandard(WndRect(0, 0, 100, 30), row.kind)) << row.kind;
        EXPECT_STREQ(row.caption, b->GetText().c_str()) << row.kind;
        EXPECT_EQ(row.glyph ? TextureId(row.glyph) : -1, b->GetGlyph()) << row.kind;
        EXPECT_EQ(-1, b->GetDisabledGlyph());
        EXPECT_EQ(row.id, b->GetId()) << row.kind;
        EXPECT_NE(0u, b->GetStyle() & WS_NOTIFY_MOUSE);
    }
}

// The counts are taken relative to the value before the first button, since the texture may
// already be held elsewhere. A standard kind ignores the caption, id and files passed in but keeps
// the style: c ends up with the OK glyph, and g.tga drops back to 0.
TEST_F(GlyphButtonTest, GlyphReferencesAreHeldAndGivenBack)
{
    int ok = TextureId("glyph_ok.tga");
    // The block destroys the three buttons at its end, so the checks after it see what their
    // destructors gave back.
    int before = host.render.GetTextureRefs(ok);
    {
        GlyphButton b;
        b.CreateStandard(WndRect(0, 0, 100, 30), GlyphButton::KIND_OK);
        EXPECT_EQ(before + 1, host.render.GetTextureRefs(ok));
        // The standard path of CreateWithGlyphs drops the loaded files.
        GlyphButton c;
        EXPECT_EQ(1, c.CreateWithGlyphFiles(0x240, WndRect(0, 0, 10, 10), GlyphButton::KIND_OK, "", -1, "g.tga",
                                            "gd.tga"));
        EXPECT_EQ(ok, c.GetGlyph());
        EXPECT_EQ(0x240u, c.GetStyle());
        EXPECT_EQ(0, host.render.GetTextureRefs(TextureId("g.tga")));
        // Otherwise the loaded files are held with the load's reference.
        GlyphButton d;
        EXPECT_EQ(1, d.CreateWithGlyphFiles(0, WndRect(0, 0, 10, 10), GlyphButton::KIND_NONE, "x", 4, "h.tga",
                                            "hd.tga"));
        EXPECT_EQ(1, host.render.GetTextureRefs(d.GetGlyph()));
        EXPECT_EQ(1, host.render.GetTextureRefs(d.GetDisabledGlyph()));
        EXPECT_EQ(4, d.GetId());
    }
    EXPECT_EQ(before, host.render.GetTextureRefs(ok));
    EXPECT_EQ(0, host.render.GetTextureRefs(TextureId("h.tga")));
    EXPECT_EQ(0, host.render.GetTextureRefs(TextureId("hd.tga")));
}

// The expected place is relative to the client area: (90 - 16) / 2 = 37 and (30 - 16) / 2 = 7, not
// counted from the button's own corner.
TEST_F(GlyphButtonTest, AGlyphWithoutCaptionIsCentredAlone)
{
    std::unique_ptr<GlyphButton> b(new GlyphButton);
    b->CreateWithGlyphs(0, WndRect(0, 0, 100, 40), GlyphButton::KIND_NONE, "", 0, TextureId("glyph_yes.tga"), -1);
    EXPECT_FLOAT_EQ(16.0f, b->GetGlyphSize());  // the schema's glyph height
    ClearLogs();
    b->Draw(ContextOf(b.get()));
    // The pane is drawn before the glyph, which is why the glyph is looked for at the back.
    std::vector<uitest::Quad> quads = Drawn();
    ASSERT_FALSE(quads.empty());
    // The pane's edge is 5 (bar 10, ratio 0.5): a client area of 90 x 30
    // at (5, 5); the square is centred in it without a gap.
    EXPECT_EQ(uitest::Quad({"glyph_yes.tga", (90 - 16) * 0.5f, (30 - 16) * 0.5f, 16, 16, 0, 0, 1, 1, kPalette0}),
              quads.back());
}

// WS_NO_PANE leaves the glyph as the single quad, so its texture and colour can be read at index
// 0. A disabled glyph is shown in the normal colour, as the picture itself tells the state;
// without one, the ordinary glyph is tinted.
TEST_F(GlyphButtonTest, ADisabledButtonShowsItsDisabledGlyphOrTheGlyphInTheDisabledColour)
{
    int yes = TextureId("glyph_yes.tga"), no = TextureId("glyph_no.tga");
    std::unique_ptr<GlyphButton> b(new GlyphButton);
    b->CreateWithGlyphs(WS_VISIBLE | WS_NO_PANE, WndRect(0, 0, 100, 40), GlyphButton::KIND_NONE, "", 0, yes, no);
    b->Enable(false);
    ClearLogs();
    b->Draw(ContextOf(b.get()));
    ASSERT_EQ(1u, Drawn().size());
    EXPECT_EQ("glyph_no.tga", Drawn()[0].texture);
    EXPECT_EQ(kPalette0, Drawn()[0].colour);
    b->SetGlyphs(yes, -1);
    ClearLogs();
    b->Draw(ContextOf(b.get()));
    ASSERT_EQ(1u, Drawn().size());
    EXPECT_EQ("glyph_yes.tga", Drawn()[0].texture);
    EXPECT_EQ(kDisabled, Drawn()[0].colour);
}

// The same texture in both places counts as two references, and setting -1 for both gives both
// back. The drawing is then compared with a real ButtonWnd of the same caption, style and
// rectangle.
TEST_F(GlyphButtonTest, WithoutGlyphsItDrawsAsAPlainButton)
{
    int yes = TextureId("glyph_yes.tga");
    int before = host.render.GetTextureRefs(yes);
    std::unique_ptr<GlyphButton> b(new GlyphButton);
    b->CreateWithGlyphs(0, WndRect(0, 0, 100, 40), GlyphButton::KIND_NONE, "", 0, yes, yes);
    EXPECT_EQ(before + 2, host.render.GetTextureRefs(yes));
    b->SetGlyphs(-1, -1);
    EXPECT_EQ(before, host.render.GetTextureRefs(yes));
    std::unique_ptr<ButtonWnd> plain(new ButtonWnd);
    plain->Create("", 0, WndRect(0, 0, 100, 40), 0);
    ClearLogs();
    plain->Draw(ContextOf(plain.get()));
    std::vector<uitest::Quad> expected = Drawn();
    ClearLogs();
    b->Draw(ContextOf(b.get()));
    // Two empty lists would be equal as well, so this makes sure the comparison below means
    // something.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(expected, Drawn());
}

// The rectangle at (100, 50), 10 x 10, has its centre at (105, 55), and the new size is laid
// around that point. The base origin stays at 100 although the rectangle moves.
TEST_F(GlyphButtonTest, FitToCaptionGrowsAroundTheCentreAndKeepsARightSize)
{
    std::unique_ptr<GlyphButton> b(new GlyphButton);
    b->CreateWithGlyphs(0, WndRect(100, 50, 10, 10), GlyphButton::KIND_NONE, "Apply", 0,
                        TextureId("glyph_ok.tga"), -1);
    // The text is measured with the same limit of 200 that is passed to FitToCaption; another
    // limit could wrap it differently and give other sizes.
    float tw = 0, th = 0;
    g_GfxServer->MeasureText(CStr("Apply"), b->GetFontIndex(), b->GetWrap(), 200, tw, th);
    // Edges 0, the pane's state-0 frame 5, the gap 5 and the glyph 16.
    float width = 2 * 5 + 5 + 16 + tw;
    float height = 2 * 5 + (th > 16 ? th : 16);
    b->FitToCaption(200);
    WndRect r = b->GetRect();
    EXPECT_FLOAT_EQ(width, r.width);
    EXPECT_FLOAT_EQ(height, r.height);
    EXPECT_FLOAT_EQ(105.0f - width / 2, r.x);
    EXPECT_FLOAT_EQ(55.0f - height / 2, r.y);
    EXPECT_FLOAT_EQ(100.0f, b->GetBaseOrigin().x);
    // A second fit finds the size already right and must leave the rectangle alone, or repeated
    // calls would make the button drift or grow.
    b->FitToCaption(200);
    WndRect again = b->GetRect();
    EXPECT_FLOAT_EQ(r.x, again.x);
    EXPECT_FLOAT_EQ(r.y, again.y);
    EXPECT_FLOAT_EQ(r.width, again.width);
    EXPECT_FLOAT_EQ(r.height, again.height);
}

// Clone gives back a blank button of the same class: glyph, caption and created state are not
// carried over. The caller owns the result, and c merely borrows it from copy.
TEST_F(GlyphButtonTest, ACloneIsANewButton)
{
    std::unique_ptr<GlyphButton> b(new GlyphButton);
    b->CreateStandard(WndRect(0, 0, 100, 30), GlyphButton::KIND_OK);
    std::unique_ptr<Object> copy(b->Clone());
    GlyphButton* c = static_cast<GlyphButton*>(copy.get());
    EXPECT_STREQ("GlyphButton", c->GetClassName());
    EXPECT_EQ(-1, c->GetGlyph());
    EXPECT_STREQ("", c->GetText().c_str());
    EXPECT_FALSE(c->IsCreated());
}

}  // namespace
