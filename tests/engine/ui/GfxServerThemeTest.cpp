// The theme file: its records, their textures and wrapping, and the
// sections' order.
#include "UiTestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "support/TestSupport.h"
#include "ui/BackgroundStyle.h"
#include "ui/FrameStyle.h"
#include "ui/Pane.h"
#include "ui/ScrollStyle.h"

#include <map>

using uitest::DataPath;
using uitest::ServerTest;

namespace {

// The helpers look a file up in the log that CreateWith leaves behind, so a test must not clear
// the log between creating the server and asking them. A load failure is arranged before
// CreateWith for the same reason: the textures are loaded there.
class Theme : public ServerTest
{
protected:
    // The id LoadTexture answered for the file; -1 when it was not loaded.
    int IdOf(const std::string& file) const
    {
        // The first load of a name wins if it was loaded more than once. A recorded result of -1
        // looks the same as a file that was not asked for.
        for (const RecordedCall& call : m_host.render.Log().Calls())
            if (call.name == "LoadTexture" && call.Text(0) == file)
                return static_cast<int>(call.result);
        return -1;
    }
    // The wrapping set on a texture: option -> value.
    std::map<int, int> WrapOf(const std::string& file) const
    {
        // A later call for the same option overwrites the earlier one, so the map holds the state
        // the texture ended up with.
        std::map<int, int> wrap;
        int id = IdOf(file);
        for (const RecordedCall& call : m_host.render.Log().Calls())
            if (call.name == "SetTextureState" && call.Int(0) == id)
                wrap[static_cast<int>(call.Int(1))] = static_cast<int>(call.Float(2));
        return wrap;
    }
};

// Option 3 is the u direction and option 4 the v direction; value 3 clamps and value 1 repeats.
const std::map<int, int> kClamp = {{3, 3}, {4, 3}};

}  // namespace

// The first and last loads show the order: a frame's texture leads and a glyph's closes, whatever
// the order in the file.
TEST_F(Theme, AllFiveSectionsReadInTheirFixedOrder)
{
    test::KernelLog log;
    ASSERT_EQ(CreateWith("schema_empty.xml", "theme_sections.xml"), 1);
    EXPECT_FALSE(log.Contains("cannot parse"));
    // The glyph section stands first in the file but is read last.
    std::vector<std::string> loads = m_host.render.Log().Texts("LoadTexture");
    // front() and back() below need at least one entry.
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.front().substr(0, 24), "LoadTexture(\"f1_l.tga\", ");
    EXPECT_EQ(loads.back().substr(0, 18), "LoadTexture(\"\", 4)") << "a glyph without a file";
    EXPECT_TRUE(m_server.LoadThemes()) << "a theme that reads whole";
}

// The f1 and f2 textures belong to two frames of the same name, so the id in the left bar's slot
// tells which one a pane got. Panes share the frame object itself, hence the comparisons of
// pointers.
TEST_F(Theme, FramesOfOneNameLeaveEveryPaneWithTheLast)
{
    ASSERT_EQ(CreateWith("schema_empty.xml", "theme_sections.xml"), 1);
    Pane* one = m_server.FindPane("one");
    Pane* two = m_server.FindPane("two");
    ASSERT_TRUE(one && two);
    ASSERT_NE(one->m_frames[0], nullptr);
    EXPECT_EQ(one->m_frames[0]->m_textures[FrameStyle::BAR_LEFT], IdOf("f2_l.tga"));
    EXPECT_EQ(one->m_frames[1], one->m_frames[0]);
    EXPECT_EQ(two->m_frames[0], one->m_frames[0]) << "the later pane of a name replaces the earlier";
    EXPECT_EQ(one->m_frames[2], nullptr) << "frameOver names no frame";
    EXPECT_EQ(one->m_frames[3], nullptr);
    ASSERT_NE(one->m_backgrounds[1], nullptr);
    EXPECT_EQ(one->m_backgrounds[0]->m_texture, IdOf("bg_stretch.tga"));
    EXPECT_EQ(one->m_backgrounds[1]->m_texture, IdOf("bg_tileu.tga"));
    EXPECT_TRUE(one->m_innerBg);
    EXPECT_FALSE(two->m_innerBg);
    EXPECT_EQ(two->m_backgrounds[0], nullptr);
}

TEST_F(Theme, FrameNumbersAndUsedWidth)
{
    ASSERT_EQ(CreateWith("schema_empty.xml", "theme_sections.xml"), 1);
    FrameStyle* second = m_server.FindPane("one")->m_frames[0];
    EXPECT_EQ(second->m_barRepeat, 1);
    EXPECT_EQ(second->m_barTexWidth, 8);
    EXPECT_EQ(second->m_barUsedWidth, 8) << "ratio 1 by default";
    EXPECT_EQ(second->m_cornerSize, 12);
    EXPECT_EQ(second->m_roundCornerSize, 6);
    // The names stand in slot order, as entry i is checked against slot i. If TEXTURE_COUNT grows,
    // the list must grow too: an unlisted entry is null, and IdOf builds a std::string from it.
    const char* files[FrameStyle::TEXTURE_COUNT] = {"f2_l.tga",   "f2_t.tga",   "f2_r.tga",   "f2_b.tga",
                                                    "f2_ctl.tga", "f2_ctr.tga", "f2_cbl.tga", "f2_cbr.tga",
                                                    "f2_ttl.tga", "f2_ttr.tga", "f2_tbl.tga", "f2_tbr.tga"};
    for (int i = 0; i < FrameStyle::TEXTURE_COUNT; ++i)
        EXPECT_EQ(second->m_textures[i], IdOf(files[i])) << files[i];
}

// Reads one record straight from the XML, without the server, because the later frame of the same
// name hides this one there. 10 x 0.55 is 5.5, and the fraction is cut off to give 5.
TEST_F(Theme, BarUsedWidthIsTheRatioOfTheWidthTruncated)
{
    // The first "frame" of the file, which no pane ends up using.
    const std::string theme = DataPath("theme_sections.xml");
    ref_ptr<XmlDocument> doc(ReadXmlFile(theme.c_str()));
    ASSERT_TRUE(doc);
    // One node serves as a cursor: FirstChild writes the child it finds into it, so the calls
    // below walk down from Themes to Frames to Item in place.
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_NONE, nullptr));
    ASSERT_TRUE(doc->FirstChild(node.get(), "Themes"));
    ASSERT_TRUE(node->FirstChild(node.get(), "Frames"));
    ASSERT_TRUE(node->FirstChild(node.get(), "Item"));
    FrameStyle frame;
    ASSERT_TRUE(frame.Read(node.get(), nullptr));
    EXPECT_EQ(frame.m_barTexWidth, 10);
    EXPECT_EQ(frame.m_barUsedWidth, 5) << "10 x 0.55";
    EXPECT_EQ(frame.m_textures[FrameStyle::BAR_LEFT], -1) << "no device, nothing loaded";
}

// A repeating bar repeats along its length and clamps across it: v for left and right, u for top
// and bottom. Corners clamp even in a repeating frame, and f1_l.tga clamps although it fills a bar
// slot. An unloaded file would give an empty map and fail against these two-entry ones.
TEST_F(Theme, TextureWrappingFollowsTheSlotAndTheRepeatFlags)
{
    ASSERT_EQ(CreateWith("schema_empty.xml", "theme_sections.xml"), 1);
    const std::map<int, int> alongV = {{3, 3}, {4, 1}}, alongU = {{3, 1}, {4, 3}};
    struct Case
    {
        const char* file;
        std::map<int, int> wrap;
    } cases[] = {
        {"f2_l.tga", alongV},   {"f2_r.tga", alongV},   {"f2_t.tga", alongU},   {"f2_b.tga", alongU},
        {"f2_ctl.tga", kClamp}, {"f2_cbr.tga", kClamp}, {"f2_ttl.tga", kClamp}, {"f2_tbr.tga", kClamp},
        {"f1_l.tga", kClamp},   {"c_t.tga", kClamp},    {"bg_stretch.tga", kClamp}, {"bg_tileu.tga", alongU},
        {"thumb1.tga", kClamp},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapOf(c.file), c.wrap) << c.file;
}

// The -1 shows that the record is dropped before its texture is loaded, so no reference is left
// behind.
TEST_F(Theme, RecordsWithoutANameAreDropped)
{
    ASSERT_EQ(CreateWith("schema_empty.xml", "theme_sections.xml"), 1);
    EXPECT_EQ(IdOf("nameless.tga"), -1);
    EXPECT_EQ(IdOf("bg_nameless.tga"), -1);
    EXPECT_EQ(IdOf("thumb_nameless.tga"), -1);
    EXPECT_EQ(IdOf("glyph_nameless.tga"), -1) << "a glyph with an empty name is skipped though its file exists";
    EXPECT_EQ(m_server.FindPane(""), nullptr);
}

// The width is the wider of thumb and button when a thumb size is given: 12 against 18 gives 18
// for Scroll1.
TEST_F(Theme, ScrollStylesAndTheirWidth)
{
    ASSERT_EQ(CreateWith("schema_empty.xml", "theme_sections.xml"), 1);
    ScrollStyle* first = m_server.GetScrollPane("Scroll1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_thumbTexture, IdOf("thumb1.tga"));
    EXPECT_EQ(first->m_barPane, "Bar1");
    EXPECT_EQ(first->m_prevPane, "PaneScrollBtnPrevDefault");
    EXPECT_EQ(first->m_nextPane, "PaneScrollBtnNextDefault");
    EXPECT_FLOAT_EQ(first->m_thumbSize[0], 12);
    EXPECT_FLOAT_EQ(first->m_thumbSize[1], 30);
    EXPECT_FLOAT_EQ(first->m_buttonSize[0], 18);
    EXPECT_FLOAT_EQ(first->m_space, 2);
    EXPECT_FLOAT_EQ(first->GetWidth(), 18) << "the button is the widest";

    ScrollStyle* plain = m_server.GetScrollPane("plain");
    ASSERT_NE(plain, nullptr);
    // Scroll styles keep the first of two equal names, the opposite of frames, panes and glyphs,
    // where the last one wins.
    EXPECT_FLOAT_EQ(plain->m_barWidth, 20) << "the first of two in file order";
    EXPECT_FLOAT_EQ(plain->m_thumbSize[0], 0);
    EXPECT_FLOAT_EQ(plain->m_thumbSize[1], 0);
    EXPECT_EQ(plain->m_barPane, "PaneScrollBarDefault");
    EXPECT_FLOAT_EQ(plain->GetWidth(), 20) << "without a thumb size the bar width";
    EXPECT_FLOAT_EQ(m_server.GetScrollPane("wide")->GetWidth(), 14);
    EXPECT_FLOAT_EQ(m_server.GetScrollPane("buttons")->GetWidth(), 25) << "without a thumb size, the button";
    EXPECT_EQ(m_server.GetScrollPane("nosuch"), first) << "falls back to Scroll1";
}

// Creating the server leaves a glyph with two references, and replacing it must return both, or
// the count of the first arrow would stay above 0. A caller can't tell a failed glyph from an
// unknown name, since both give -1.
TEST_F(Theme, GlyphsKeepTwoReferencesAndAReplacedOneGivesBothBack)
{
    m_host.render.FailLoad("glyph_missing.tga");
    ASSERT_EQ(CreateWith("schema_empty.xml", "theme_sections.xml"), 1);
    int first = IdOf("glyph_arrow.tga"), second = IdOf("glyph_arrow2.tga");
    ASSERT_GE(first, 0);
    EXPECT_EQ(m_server.GetGlyph("arrow"), second);
    EXPECT_EQ(m_host.render.GetTextureRefs(second), 2);
    EXPECT_EQ(m_host.render.GetTextureRefs(first), 0) << "the replaced glyph is gone";
    EXPECT_EQ(m_server.GetGlyph("missing"), -1) << "the stored id of a failed load";
    EXPECT_EQ(m_server.GetGlyph("nosuch"), -1);
    EXPECT_EQ(m_server.GetGlyph("blank"), IdOf("")) << "whatever the device answers for an empty file";
    EXPECT_TRUE(m_host.render.Log().Errors().empty());
}

// Reading stops at the missing section. Frames, backgrounds and panes come before it and stay
// usable, glyphs come after it and are not loaded, and the server is created all the same. Without
// Scroll1 the fallback for scroll styles has nothing to return and gives null.
TEST_F(Theme, MissingScrollsKeepsWhatWasReadAndLogsOneLine)
{
    test::KernelLog log;
    ASSERT_EQ(CreateWith("schema_empty.xml", "theme_noscrolls.xml"), 1);
    Pane* pane = m_server.FindPane("pane");
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->m_frames[0], nullptr);
    ASSERT_NE(pane->m_backgrounds[0], nullptr);
    EXPECT_GE(pane->m_frames[0]->m_textures[FrameStyle::BAR_LEFT], 0);
    EXPECT_EQ(m_server.GetScrollPane("Scroll1"), nullptr);
    EXPECT_EQ(m_server.GetGlyph("arrow"), -1) << "the glyphs come after the missing section";
    EXPECT_EQ(IdOf("ns_glyph.tga"), -1);
    size_t lines = 0;
    for (const std::string& line : log.Since())
        if (line.find("cannot parse " + DataPath("theme_noscrolls.xml") + " err: ") != std::string::npos)
            ++lines;
    EXPECT_EQ(lines, 1u);
    // This second read comes after the counting, so whatever it logs can't change the count of
    // one.
    EXPECT_FALSE(m_server.LoadThemes());
}
