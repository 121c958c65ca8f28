// Resources (icons drawn as text, strings), image lists and CString.
#include "MfcTest.h"

using namespace mfctest;

namespace {

class Resources : public FacadeTest
{
};

// The top byte is alpha: 0xFF is opaque, and a fully transparent pixel reads as 0.
const uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

// Sixteen rows of sixteen characters, each looked up in the small colour table; '.' needs no entry
// there. It is returned by value, so a test can spoil its own copy.
mfc::IconPicture Arrow(UINT id)
{
    return {id,
            {{'#', kBlack}, {'o', kWhite}},
            {
                "#...............",
                "##..............",
                "#o#.............",
                "#oo#............",
                "#ooo#...........",
                "#oooo#..........",
                "#ooooo#.........",
                "#oooooo#........",
                "#ooooooo#.......",
                "#oooo#####......",
                "#oo#oo#.........",
                "#o#.#oo#........",
                "##..#oo#........",
                "#....#oo#.......",
                ".....#oo#.......",
                "......##........",
            }};
}

}  // namespace

TEST_F(Resources, IconsAreDrawnFromTheirPictures)
{
    ASSERT_TRUE(mfc::RegisterIcon(Arrow(129)));
    HICON icon = mfc::FindIcon(129);
    const mfc::Image* image = mfc::IconImage(icon);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 16);
    EXPECT_EQ(image->At(0, 0), kBlack);
    // Column first, then row: row 2 is "#o#" followed by dots, and its column 1 is 'o', white.
    EXPECT_EQ(image->At(1, 2), kWhite);
    EXPECT_EQ(image->At(15, 15), 0u);  // '.' is transparent
    // A resource icon is shared: destroying it leaves it usable.
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_NE(mfc::IconImage(icon), nullptr);
    EXPECT_EQ(mfc::FindIcon(130), nullptr);
}

// Each copy has one fault, a row of 4 characters or a character without a colour. A refused
// picture must also leave its id unregistered.
TEST_F(Resources, BadPicturesAreRefused)
{
    mfc::IconPicture shortRow = Arrow(140);
    shortRow.rows[3] = "#oo#";
    EXPECT_FALSE(mfc::RegisterIcon(shortRow));
    mfc::IconPicture unknownColour = Arrow(141);
    unknownColour.rows[0][5] = 'x';
    EXPECT_FALSE(mfc::RegisterIcon(unknownColour));
    EXPECT_EQ(mfc::FindIcon(140), nullptr);
    EXPECT_EQ(mfc::FindIcon(141), nullptr);
}

TEST_F(Resources, ImageListsScaleAddAndExtract)
{
    ASSERT_TRUE(mfc::RegisterIcon(Arrow(129)));
    CImageList list;
    ASSERT_TRUE(list.Create(32, 32, ILC_COLOR32 | ILC_MASK, 0, 0));
    // The 16 by 16 picture is scaled up to the list's 32 by 32 on the way in.
    EXPECT_EQ(list.Add(mfc::FindIcon(129)), 0);
    // A failed add takes no slot, which is why index 1 has nothing to extract further down.
    EXPECT_EQ(list.Add(nullptr), -1);
    const mfc::Image* big = list.GetImage(0);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->width, 32);
    EXPECT_EQ(big->At(3, 5), kWhite);  // pixel (1, 2) of the picture, doubled
    // An extracted icon belongs to the caller. Unlike the shared resource icon, it is gone after
    // DestroyIcon.
    HICON extracted = list.ExtractIcon(0);
    ASSERT_NE(mfc::IconImage(extracted), nullptr);
    EXPECT_EQ(mfc::IconImage(extracted)->width, 32);
    EXPECT_TRUE(DestroyIcon(extracted));
    EXPECT_EQ(mfc::IconImage(extracted), nullptr);
    EXPECT_EQ(list.ExtractIcon(1), nullptr);
    EXPECT_TRUE(list.DeleteImageList());
    EXPECT_EQ(list.GetImageCount(), 0);
    // Once deleted, the list refuses new pictures and does not start over by itself.
    EXPECT_EQ(list.Add(mfc::FindIcon(129)), -1);
}

TEST_F(Resources, StringsLoadByIdAndNameTheApplication)
{
    mfc::RegisterString(101, "&About Parlavex...");
    CString about;
    EXPECT_TRUE(about.LoadString(101));
    EXPECT_EQ(about, "&About Parlavex...");
    // Starts with text to show that a failed load empties the string and does not leave the old
    // value behind.
    CString missing("старое");
    EXPECT_FALSE(missing.LoadString(102));
    EXPECT_TRUE(missing.IsEmpty());
    mfc::RegisterString(AFX_IDS_APP_TITLE, "Редактор");
    EXPECT_STREQ(AfxGetAppName(), "Редактор");
}

// Plain TEST, since strings need no dialog templates.
TEST(CStringTest, TextOperations)
{
    CString s;
    s.Format("Dlg_pl_%06d", 12);
    EXPECT_EQ(s, "Dlg_pl_000012");
    CString name("Реплика");
    EXPECT_EQ(name.GetLength(), 7);  // code page 1251: one byte a letter
    EXPECT_EQ(name.CompareNoCase("РЕПЛИКА"), 0);
    EXPECT_LT(CString("а").Compare("б"), 0);
    EXPECT_EQ(name.Left(3), "Реп");
    // Positions count from 0, so 3 skips "Реп".
    EXPECT_EQ(name.Mid(3), "лика");
    EXPECT_EQ(name.Mid(3, 2), "ли");
    EXPECT_EQ(name.Right(2), "ка");
    EXPECT_EQ(name.Find("ли"), 3);
    EXPECT_EQ(name.ReverseFind('а'), 6);
    CString upper = name;
    upper.MakeUpper();
    EXPECT_EQ(upper, "РЕПЛИКА");
    EXPECT_EQ(CString("  x ").Trim(), "x");
    EXPECT_EQ("a" + CString("b") + 'c', "abc");
    // A null pointer makes an empty string.
    EXPECT_EQ(CString(nullptr), "");
}
