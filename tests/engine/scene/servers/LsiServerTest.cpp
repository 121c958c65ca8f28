/*
 * Checks the line icons drawn on the ground (circle, sight, flower and arrow) and the Euler angles
 * that the arrow's turn is taken from. Each icon test calls Init first, because the items don't
 * exist before it, then renders one record and compares the captured lines, the landscape heights
 * asked for and the world matrix set. Line coordinates are relative to the icon's centre, while
 * heights are asked for in world coordinates. The matrix cases at the end need no server and run
 * on their own.
 */
#include "DrawServersTestSupport.h"

#include "scene/NodeRecords.h"
#include "scene/servers/LsiServer.h"

#include <cmath>

namespace {

using Strings = std::vector<std::string>;

const float kPi = 3.14159265f;

class LsiServerTest : public test::DrawServersTest
{
protected:
    LsiServerTest()
    {
        // Ground and icon centre are both at 30, so a point's height is 30 - 30 + 0.5 = 0.5 unless
        // a test changes one of them.
        landscape->height = 30;  // the ground at the icon's c3
        record.size = 5;
        record.colour = int32_t(0xFF00FF00);
        record.matrix = CMatrix::Identity();
        record.matrix.m[0][0] = 2;  // scaled: only the arrow keeps it
        record.matrix.m[3][0] = 10, record.matrix.m[3][1] = 20, record.matrix.m[3][2] = 30;
    }

    // Compares only the ends on the ground plane; heights are checked separately. The ASSERT
    // leaves this helper but not the calling test, so callers assert the number of lines first.
    void ExpectLine(size_t n, float ax, float ay, float bx, float by)
    {
        ASSERT_LT(n, host.lines.size());
        const test::DrawHost::Line& line = host.lines[n];
        EXPECT_NEAR(ax, line.from.x, 1e-4) << "line " << n;
        EXPECT_NEAR(ay, line.from.y, 1e-4) << "line " << n;
        EXPECT_NEAR(bx, line.to.x, 1e-4) << "line " << n;
        EXPECT_NEAR(by, line.to.y, 1e-4) << "line " << n;
    }
    // With no lines the loop checks nothing and passes, so the number of lines has to be asserted
    // before this is called.
    void ExpectAllHalfAboveTheGround()
    {
        for (const test::DrawHost::Line& line : host.lines)
        {
            EXPECT_FLOAT_EQ(0.5f, line.from.z);
            EXPECT_FLOAT_EQ(0.5f, line.to.z);
            EXPECT_EQ(0xFF00FF00u, line.colour);
        }
    }

    LsiServer lsi;
    LinesRenderRecord record;
};

TEST_F(LsiServerTest, TheItemsComeWithInitAndASecondInitAddsFourThatDrawNothing)
{
    EXPECT_EQ(-1, lsi.GetItemByName("LSI_ARROW", false));
    lsi.RenderItem(LSI_CIRCLE, &record);
    EXPECT_TRUE(host.lines.empty()) << "no items before Init";

    lsi.Init();
    EXPECT_EQ((Strings{"LSI_CIRCLE", "LSI_SIGHT", "LSI_FLOWER", "LSI_ARROW"}),
              (Strings{lsi.GetItemName(0).c_str(), lsi.GetItemName(1).c_str(), lsi.GetItemName(2).c_str(),
                       lsi.GetItemName(3).c_str()}));
    // Init doesn't look for items already there: it appends the same four names as ids 4 to 7. A
    // lookup by name still answers the first, 3 for the arrow, and drawing goes by id, so the
    // later copies stay blank.
    lsi.Init();
    ASSERT_EQ(8, lsi.GetItemCount());
    EXPECT_STREQ("LSI_ARROW", lsi.GetItemName(7).c_str());
    EXPECT_EQ(3, lsi.GetItemByName("LSI_ARROW", false));
    Clear();
    for (int id = 4; id < 8; ++id)
        lsi.RenderItem(id, &record);
    EXPECT_TRUE(host.lines.empty());
    EXPECT_TRUE(Calls().empty());

    // AddItem answers 0, which is also the circle's id, yet adds nothing: the count stays at 8.
    EXPECT_EQ(0, lsi.AddItem("file:x.xml", "x"));
    EXPECT_EQ(8, lsi.GetItemCount());
    // The 7 is there to show that a refused query leaves the caller's value untouched.
    int32_t out = 7;
    EXPECT_FALSE(lsi.QueryItem(0, 0, &out));
    EXPECT_EQ(7, out);
    EXPECT_FALSE(lsi.SetItemParam(0, 0, &out));
    lsi.Release();
    EXPECT_EQ(8, lsi.GetItemCount()) << "Release keeps the items";
}

TEST_F(LsiServerTest, ThePassBrackets)
{
    lsi.RenderItem(-2, nullptr);
    EXPECT_EQ((Strings{"SetSamplerState(0, 1, 2)", "SetSamplerState(0, 2, 0)", "SetSamplerState(1, 1, 0)",
                       "SetSamplerState(1, 2, 0)", "SetTexture(0, -1, -1)", "SetDeviceStateA(0)"}),
              Calls());
    Clear();
    // Ids -3 and -4 together give a single restore, which matches the one SetDeviceStateA of -2
    // and leaves no state stack open.
    lsi.RenderItem(-3, nullptr);
    lsi.RenderItem(-4, nullptr);
    EXPECT_EQ((Strings{"RestoreDeviceStateA()"}), Calls());
    EXPECT_TRUE(host.device.OpenStacks().empty());
}

TEST_F(LsiServerTest, ACircleOnFlatGroundIsSixteenLinesHalfAUnitAboveIt)
{
    lsi.Init();
    Clear();
    lsi.RenderItem(LSI_CIRCLE, &record);
    ASSERT_EQ(16u, host.lines.size());
    ExpectAllHalfAboveTheGround();
    ExpectLine(0, 5, 0, 5 * std::cos(kPi / 8), 5 * std::sin(kPi / 8));
    ExpectLine(3, 5 * std::cos(3 * kPi / 8), 5 * std::sin(3 * kPi / 8), 0, 5);
    ExpectLine(15, 5 * std::cos(15 * kPi / 8), 5 * std::sin(15 * kPi / 8), 5, 0);
    // The ground is asked under each point around (c1, c2).
    ASSERT_EQ(17u, landscape->heightAsks.size());
    EXPECT_NEAR(15, landscape->heightAsks[0].first, 1e-4);
    EXPECT_NEAR(20, landscape->heightAsks[0].second, 1e-4);
    EXPECT_NEAR(10, landscape->heightAsks[4].first, 1e-4);
    EXPECT_NEAR(25, landscape->heightAsks[4].second, 1e-4);

    Strings names = host.device.Log().Names();
    EXPECT_EQ((Strings{"SetWorldMatrix", "ResetWorldMatrix"}), names);
    CMatrix world = host.device.Log().Calls()[0].Matrix(0);
    // Only the translation row is left of the record's matrix; the scale of 2 in m[0][0] is gone.
    // It is gone from the record too, so a caller that needs its own matrix after drawing a circle
    // has to keep a copy.
    const float translation[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ(translation[i][j], world.m[i][j]);
            EXPECT_EQ(translation[i][j], record.matrix.m[i][j]) << "the record's matrix is replaced";
        }
    EXPECT_EQ(1, host.device.Log().Calls()[1].Int(0));
}

TEST_F(LsiServerTest, TheGroundLiftsEachPoint)
{
    lsi.Init();
    landscape->height = 32;
    lsi.RenderItem(LSI_CIRCLE, &record);
    ASSERT_EQ(16u, host.lines.size());
    // The ground at 32 is 2 above the icon's centre at 30, and the half unit comes on top.
    EXPECT_FLOAT_EQ(2.5f, host.lines[0].from.z) << "h - c3 + 0.5";
}

TEST_F(LsiServerTest, TheSightAddsTwoCrossingLines)
{
    lsi.Init();
    lsi.RenderItem(LSI_SIGHT, &record);
    ASSERT_EQ(18u, host.lines.size());
    ExpectAllHalfAboveTheGround();
    ExpectLine(16, -5.5f, 0, 5.5f, 0);
    ExpectLine(17, 0, -5.5f, 0, 5.5f);
}

TEST_F(LsiServerTest, TheFlowerHasTwelveArcsAndEightStraightLines)
{
    lsi.Init();
    lsi.RenderItem(LSI_FLOWER, &record);
    ASSERT_EQ(20u, host.lines.size());
    ExpectAllHalfAboveTheGround();
    // Points sit half a step off the axes, so points 3 and 4 lie on either side of the quarter
    // turn at 7 * pi / 16 and 9 * pi / 16, with x = k and x = -k.
    auto a = [](int i) { return 5 * std::cos(i * kPi / 8 + kPi / 16); };
    auto b = [](int i) { return 5 * std::sin(i * kPi / 8 + kPi / 16); };
    float k = 5 * std::sin(kPi / 16);  // half the chord between neighbours
    ExpectLine(0, a(1), b(1), a(0), b(0));
    ExpectLine(2, a(3), b(3), a(2), b(2));
    // i = 4 (n = 1): from point 4 up to (a4, k) and from point 3 to (a3, k).
    ExpectLine(3, a(4), b(4), a(4), k);
    ExpectLine(4, a(3), b(3), a(3), k);
    // i = 8 (n = 2): to (-k, b8) and (-k, b7).
    ExpectLine(8, a(8), b(8), -k, b(8));
    ExpectLine(9, a(7), b(7), -k, b(7));
    // i = 12 (n = 3) and i = 16 (n = 4).
    ExpectLine(13, a(12), b(12), a(12), -k);
    ExpectLine(14, a(11), b(11), a(11), -k);
    ExpectLine(18, a(16), b(16), k, b(16));
    ExpectLine(19, a(15), b(15), k, b(15));
}

TEST_F(LsiServerTest, TheArrowIsTurnedByTheThirdEulerAngleOfItsMatrix)
{
    lsi.Init();
    // A turn of 0.5 about the third axis: rows (cos, sin, 0), (-sin, cos, 0).
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    record.size = 4;
    record.matrix = CMatrix::Identity();
    record.matrix.m[0][0] = c, record.matrix.m[0][1] = s;
    record.matrix.m[1][0] = -s, record.matrix.m[1][1] = c;
    record.matrix.m[3][0] = 10, record.matrix.m[3][1] = 20, record.matrix.m[3][2] = 30;
    // The matrix is copied before drawing, since the record is passed by pointer and the other
    // icons change the matrix in it.
    CMatrix given = record.matrix;
    lsi.RenderItem(LSI_ARROW, &record);
    ASSERT_EQ(7u, host.lines.size());
    ExpectAllHalfAboveTheGround();
    // With size 4 the head is 4 to each side and the shaft 2. The lines are expected unturned
    // because the world matrix turns them; only the ground lookups use turned points.
    const float outline[8][2] = {{-4, 0}, {0, -4}, {4, 0}, {2, 0}, {2, 4}, {-2, 4}, {-2, 0}, {-4, 0}};
    for (size_t i = 0; i < 7; ++i)
        ExpectLine(i, outline[i][0], outline[i][1], outline[i + 1][0], outline[i + 1][1]);
    // The first point (-4, 0) is looked up turned: (-4 cos, -4 sin).
    ASSERT_FALSE(landscape->heightAsks.empty());
    EXPECT_NEAR(10 - 4 * c, landscape->heightAsks[0].first, 1e-4);
    EXPECT_NEAR(20 - 4 * s, landscape->heightAsks[0].second, 1e-4);
    // (2, 4): (2c - 4s, 4c + 2s).
    EXPECT_NEAR(10 + 2 * c - 4 * s, landscape->heightAsks[8].first, 1e-4);
    EXPECT_NEAR(20 + 4 * c + 2 * s, landscape->heightAsks[8].second, 1e-4);
    CMatrix world = host.device.Log().Find("SetWorldMatrix")->Matrix(0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(given.m[i][j], world.m[i][j]) << "the arrow keeps its matrix";
}

// A matrix given by its upper 3 x 3 rows and the three angles expected from it. The name becomes
// part of the test's name, so GoogleTest allows only letters, digits and underscores in it, and no
// two cases may share one.
struct EulerCase
{
    const char* name;
    float m[3][3];
    float a, b, c;
};

class EulerAngles : public ::testing::TestWithParam<EulerCase>
{
};

TEST_P(EulerAngles, FollowTheRowsOfTheMatrix)
{
    const EulerCase& e = GetParam();
    CMatrix m = CMatrix::Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = e.m[i][j];
    // No case expects 9, so an angle that GetEulerAngles failed to write would be noticed.
    float a = 9, b = 9, c = 9;
    m.GetEulerAngles(a, b, c);
    EXPECT_NEAR(e.a, a, 1e-5);
    EXPECT_NEAR(e.b, b, 1e-5);
    EXPECT_NEAR(e.c, c, 1e-5);
}

// a = atan2(-m02, m22), b = asin(m12), c = atan2(-m10, m11), the north pole
// included (there m02 = m22 = m10 = m11 = 0 and the angle about the vertical
// is lost); at the south pole a = -atan2(m01, m00), c = 0.
const float c3 = std::cos(0.3f), s3 = std::sin(0.3f), c4 = std::cos(0.4f), s4 = std::sin(0.4f);
const float c5 = std::cos(0.5f), s5 = std::sin(0.5f), c7 = std::cos(0.7f), s7 = std::sin(0.7f);
INSTANTIATE_TEST_SUITE_P(
    Cases, EulerAngles,
    ::testing::Values(EulerCase{"identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0, 0, 0},
                      EulerCase{"yaw", {{c3, 0, -s3}, {0, 1, 0}, {s3, 0, c3}}, 0.3f, 0, 0},
                      EulerCase{"pitch", {{1, 0, 0}, {0, c4, s4}, {0, -s4, c4}}, 0, 0.4f, 0},
                      EulerCase{"roll", {{c5, s5, 0}, {-s5, c5, 0}, {0, 0, 1}}, 0, 0, 0.5f},
                      EulerCase{"northPole", {{c7, s7, 0}, {0, 0, 1}, {s7, -c7, 0}}, 0, 1.5707964f, 0},
                      EulerCase{"southPole", {{c7, s7, 0}, {0, 0, -1}, {-s7, c7, 0}}, -0.7f, -1.5707964f, 0}),
    [](const ::testing::TestParamInfo<EulerCase>& info) { return std::string(info.param.name); });

}  // namespace
