// Image windows: references of the image, the two creates, the layout
// attribute and the pane drawn over the image only with pane flags.
#include "LayoutTestSupport.h"

#include "ui/ImageWnd.h"
#include "ui/uiSerialization.h"

#include <memory>

using namespace layouttest;

namespace {

// Both the image and the pane over it are expected in this colour.
const unsigned kPalette0 = 0xff101010u;

class ImageWndTest : public LayoutFixture
{
};

// The count goes 1 for the load, 2 with the image, 3 with the clone, then back to 2 and 1 as they
// are deleted. The window adds a reference to the one its creator holds and does not take that one
// over. Raw pointers are used because the moment of each delete is what is tested.
TEST_F(ImageWndTest, ACloneHoldsItsOwnReference)
{
    int id = host.render.LoadTexture("photo.tga", 4);
    ImageWnd* image = new ImageWnd;
    EXPECT_EQ(1, image->Create(WndRect(0, 0, 64, 64), id));
    EXPECT_EQ(uint32_t(WS_VISIBLE | WS_NO_PANE), image->GetStyle());
    EXPECT_EQ(4, image->GetId());
    EXPECT_EQ(2, host.render.GetTextureRefs(id));
    ImageWnd* clone = static_cast<ImageWnd*>(image->Clone());
    EXPECT_EQ(3, host.render.GetTextureRefs(id));
    delete image;
    EXPECT_EQ(id, clone->GetImageTexture());
    EXPECT_EQ(2, host.render.GetTextureRefs(id));
    delete clone;
    EXPECT_EQ(1, host.render.GetTextureRefs(id));
}

// Created from a file name, the window holds just the load's own reference, so the count is 1 and
// falls to 0. SetImage returns false for -1, but it still releases the old texture and clears the
// name.
TEST_F(ImageWndTest, SetImageOfNoTextureGivesTheOldOneBack)
{
    std::unique_ptr<ImageWnd> image(new ImageWnd);
    image->Create(WndRect(0, 0, 64, 64), CStr("photo.tga"));
    int id = image->GetImageTexture();
    ASSERT_GE(id, 0);
    EXPECT_EQ(1, host.render.GetTextureRefs(id));
    EXPECT_FALSE(image->SetImage(-1));
    EXPECT_EQ(0, host.render.GetTextureRefs(id));
    EXPECT_STREQ("", image->GetImageName().c_str());
    EXPECT_EQ(-1, image->GetImageTexture());
    EXPECT_TRUE(image->SetImage(CStr("other.tga")));
    EXPECT_STREQ("other.tga", image->GetImageName().c_str());
}

// A failed load leaves -1 as the image, and creation still reports 1.
TEST_F(ImageWndTest, AFileThatDoesNotLoadStillCreatesTheWindow)
{
    host.render.FailLoad("missing.tga");
    size_t live = host.render.GetLiveTextureCount();
    {
        ImageWnd image;
        EXPECT_EQ(1, image.Create(WndRect(0, 0, 64, 64), CStr("missing.tga")));
        EXPECT_EQ(-1, image.GetImageTexture());
        // Cleared as the last step of the block, so the calls looked at below come from the
        // destructor.
        ClearLogs();
    }
    // Passes if nothing is released or if the release is for the negative id; a real id here would
    // take a reference the window does not hold.
    for (const RecordedCall& c : Calls({"ReleaseTexture"}))
        EXPECT_LT(c.Int(0), 0) << c.ToString();
    EXPECT_EQ(live, host.render.GetLiveTextureCount());
}

// The attribute holds a file name, and a window given a bare id has none to write. The attribute
// is still present but empty, so reading it back gives a window without an image.
TEST_F(ImageWndTest, AWindowMadeFromATextureIdWritesAnEmptyImage)
{
    int id = host.render.LoadTexture("photo.tga", 4);
    std::unique_ptr<ImageWnd> image(new ImageWnd);
    image->Create(WndRect(0, 0, 64, 64), id);
    ref_ptr<XmlNode> element = Write(image.get());
    Attributes a = AttributesOf(element.get());
    ASSERT_EQ(1u, a.count("image"));
    EXPECT_EQ("", a["image"]);
    std::unique_ptr<ImageWnd> back(new ImageWnd);
    ASSERT_TRUE(back->ReadFromXmlNode(doc.get(), element.get()));
    EXPECT_EQ(-1, back->GetImageTexture());
}

// The pane's quad follows the image's in the list and so lies on top of it. Both children draw the
// same photo over their full 100 x 50.
TEST_F(ImageWndTest, APaneIsDrawnOverTheImageOnlyWithPaneFlags)
{
    std::unique_ptr<Wnd> dialog(LoadDialog(CStr(LayoutPath("images.xml").c_str())));
    ASSERT_TRUE(dialog);
    ImageWnd* noFlags = static_cast<ImageWnd*>(dialog->FindChild(CStr("noFlags")));
    ImageWnd* withFlags = static_cast<ImageWnd*>(dialog->FindChild(CStr("withFlags")));
    ASSERT_TRUE(noFlags && withFlags);
    EXPECT_STREQ("photo.tga", host.render.GetTextureName(noFlags->GetImageTexture()));
    // The device gives the same id for the same file: one reference each.
    EXPECT_EQ(noFlags->GetImageTexture(), withFlags->GetImageTexture());
    EXPECT_EQ(2, host.render.GetTextureRefs(noFlags->GetImageTexture()));
    EXPECT_EQ("photo.tga", AttributesOf(Write(noFlags).get())["image"]);
    ClearLogs();
    noFlags->Draw(ContextOf(noFlags));
    EXPECT_EQ((std::vector<uitest::Quad>{{"photo.tga", 0, 0, 100, 50, 0, 0, 1, 1, kPalette0}}), Drawn());
    ClearLogs();
    withFlags->Draw(ContextOf(withFlags));
    EXPECT_EQ((std::vector<uitest::Quad>{{"photo.tga", 0, 0, 100, 50, 0, 0, 1, 1, kPalette0},
                                         {"plain.tga", 0, 0, 100, 50, 0, 0, 1, 1, kPalette0}}),
              Drawn());
    // Without an image the device is handed texture -1 for the rectangle.
    std::unique_ptr<ImageWnd> empty(new ImageWnd);
    empty->Create(WndRect(0, 0, 30, 30), -1);
    ClearLogs();
    empty->Draw(ContextOf(empty.get()));
    std::vector<RecordedCall> binds = Calls({"SetTexture"});
    // Needed before binds[0] is read; it also shows that a window without an image still binds a
    // texture and does not skip the drawing.
    ASSERT_FALSE(binds.empty());
    EXPECT_EQ(-1, binds[0].Int(1));
}

}  // namespace
