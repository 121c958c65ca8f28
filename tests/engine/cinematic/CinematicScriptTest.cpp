// The player's 20 script methods, called from Lua on a registered player.
#include "CinematicTestSupport.h"

#include "core/CMatrix.h"
#include "core/Kernel.h"
#include "script/ScriptContext.h"
#include "script/ScriptServer.h"
#include "support/TestSupport.h"

#include <set>

namespace {

using test::SameRotation;
using test::SameVector;

// The script reaches the very player the fixture holds, so a test can act from Lua and read the
// outcome in C++, or the other way round.
class CinematicScriptTest : public test::CinematicTest
{
protected:
    CinematicScriptTest() { g_Kernel->RegisterObject(&player, "TestCinematic"); }
    // This body runs before the base class destroys the player, so the global name is gone before
    // the object is.
    ~CinematicScriptTest() override { g_Kernel->UnregisterObject("TestCinematic"); }

    // Runs the chunk with c bound to the player; 0 on success.
    int Run(const std::string& chunk)
    {
        // c is local to one chunk. Names a chunk assigns without local are Lua globals and can be
        // read by a later chunk, which is how Holds sees the results of an earlier Run.
        std::string text = "local c = GET_GLOBAL_OBJECT('TestCinematic') " + chunk;
        return g_Kernel->GetScriptServer()->ExecuteString(text.c_str(), "cinematic test");
    }
    // A false condition raises a Lua error through assert, so Run returns something other than 0.
    bool Holds(const std::string& condition) { return Run("assert(" + condition + ")") == 0; }
};

TEST_F(CinematicScriptTest, TheTableHoldsTheTwentyMethodsWithTheirTexts)
{
    std::set<std::string> names;
    const ScriptMethodBinding* flyAround = nullptr;
    // The table ends with an entry whose name is null.
    for (const ScriptMethodBinding* b = Cinematic::s_scriptMethods; b->m_name; ++b)
    {
        // A set drops duplicates, so a name listed twice would bring the count below 20.
        names.insert(b->m_name);
        if (std::string(b->m_name) == "FlyAround")
            flyAround = b;
    }
    EXPECT_EQ(20u, names.size());
    ASSERT_NE(nullptr, flyAround);
    EXPECT_STREQ("float phi, float theta, float radius, float playTime, CVector curPos, const char* pathName",
                 flyAround->m_arguments);
    // The text is compared byte for byte; the escapes keep it independent of the encoding of this
    // source file.
    EXPECT_STREQ("\xEB\xE5\xF2\xE0\xE5\xF2 \xEF\xEE \xEE\xEA\xF0\xF3\xE6\xED\xEE\xF1\xF2\xE8", flyAround->m_help);
}

TEST_F(CinematicScriptTest, SettersFilesAndPlayingFromLua)
{
    // Four backslashes here are two in the Lua source and one in the string. The setters must come
    // before Play, which queues a copy of the item, and the later checks read that started copy.
    ASSERT_EQ(0, Run("c:SetFolder('Some\\\\Dir') folder = c:GetFolder() "
                     "loaded = c:Load('" + Data("paths.xml") + "') missing = c:Load('nothing.xml') "
                     "c:SetPath('two') c:SetAim(CVector(1, 2, 3)) c:SetAimToID(5) c:SetRelativePoints(true) "
                     "c:SetRelativeRotations(true) c:SetBaseToId(6) c:SetLookTo(true) c:SetWaitWhenStop(true) "
                     "c:SetLerpFromPreviousItem(true) idle = c:InPlay() c:Play(3) before = c:InPlay() c:StartCinematic() "
                     "after = c:InPlay()"));
    EXPECT_TRUE(Holds("folder == 'some/dir/'"));
    EXPECT_TRUE(Holds("loaded and not missing and not idle"));
    // InPlay is already true for an item that is queued but not yet started.
    EXPECT_TRUE(Holds("before and after"));
    // Aim point and aim id are kept side by side: setting the id does not overwrite the point.
    const CinematicItem& item = player.GetCurrentItem();
    EXPECT_STREQ("two", item.pathName.c_str());
    EXPECT_TRUE(SameVector(CVector(1, 2, 3), item.aimPoint));
    EXPECT_EQ(5, item.aimId);
    EXPECT_EQ(6, item.baseId);
    EXPECT_TRUE(item.relativePoints && item.relativeRotations && item.lookTo && item.waitWhenStop &&
                item.lerpFromPreviousItem);
    EXPECT_FLOAT_EQ(3.0f, item.path.FullTime);
    EXPECT_EQ(1, item.state);

    ASSERT_EQ(0, Run("c:Stop() stopped = not c:InPlay() c:LoadDefaults()"));
    EXPECT_TRUE(Holds("stopped"));
    EXPECT_FALSE(player.GetCurrentItem().lookTo);
    // One start was counted above, so 0 here shows that LoadDefaults resets the counter.
    EXPECT_EQ(0u, player.GetStartCount());
}

TEST_F(CinematicScriptTest, PlayFromPointRefusesNumbersBelowOne)
{
    ASSERT_TRUE(player.Load(Data("paths.xml").c_str()));
    ASSERT_EQ(0, Run("c:SetPath('speeds') c:PlayFromPoint(2, 2)"));
    EXPECT_TRUE(player.HasQueuedItems());
    EXPECT_FLOAT_EQ(0.0f, player.GetCurrentItem().path.points[2].flyTime);
    // Starting empties the queue, so a queued item further down could come only from the refused
    // call.
    ASSERT_TRUE(player.StartCinematic());
    EXPECT_FALSE(player.HasQueuedItems());

    test::KernelLog log;
    // The refusal is logged and not raised as a Lua error, so the chunk itself still succeeds.
    ASSERT_EQ(0, Run("c:PlayFromPoint(2, 0)"));
    EXPECT_TRUE(log.Contains("PointNumber must be 1 or more, got 0"));
    EXPECT_FALSE(log.Contains("pointNum >= 1"));
    EXPECT_FALSE(player.HasQueuedItems());
}

TEST_F(CinematicScriptTest, SetPathFromPosTakesAnAngleVectorOrAQuaternion)
{
    ASSERT_TRUE(player.Load(Data("paths.xml").c_str()));
    // Angles (pitch 0, yaw π/2, roll 0).
    ASSERT_EQ(0, Run("c:SetPathFromPos(CVector(7, 8, 9), CVector(0, 1.5707963, 0), 'two')"));
    const CameraPath& path = player.GetCurrentItem().path;
    // The given pose takes the place of points[0], the leading handle. The count stays 4 and
    // points[1], the first real point, stays at the origin.
    ASSERT_EQ(4, path.GetCount());
    EXPECT_TRUE(SameVector(CVector(7, 8, 9), path.points[0].coord));
    CMatrix m;
    // The vector's order is pitch, yaw, roll, while this function takes yaw first, so the vector's
    // y value is the first argument.
    MatrixFromEulerAngles(m, 1.5707963f, 0, 0);
    Quaternion yawed;
    yawed.FromMatrix(m);
    EXPECT_TRUE(SameRotation(yawed, path.points[0].rotation));
    EXPECT_TRUE(SameVector(CVector(0, 0, 0), path.points[1].coord));

    ASSERT_EQ(0, Run("c:SetPathFromPos(CVector(1, 1, 1), Quaternion(0, 0, 0.6, 0.8), 'speeds')"));
    EXPECT_EQ(5, player.GetCurrentItem().path.GetCount());
    EXPECT_TRUE(SameRotation(Quaternion(0, 0, 0.6f, 0.8f), player.GetCurrentItem().path.points[0].rotation));

    test::KernelLog log;
    // With only two arguments the call logs what it expects, and the script carries on.
    ASSERT_EQ(0, Run("c:SetPathFromPos(CVector(1, 1, 1), 'two')"));
    EXPECT_TRUE(log.Contains("Cinematic:SetPathFromPos expects"));
}

TEST_F(CinematicScriptTest, FlyAroundFromLuaQueuesAFlight)
{
    // Seen from the aim, the start (0, 0, 10) lies at azimuth π/2 and distance 10. The turn of 1.5
    // is added to that azimuth, and the radius of -1 keeps the 10.
    ASSERT_EQ(0, Run("c:SetAim(CVector(0, 0, 0)) c:FlyAround(1.5, 0.25, -1, 4, CVector(0, 0, 10), 'orbit')"));
    ASSERT_TRUE(player.HasQueuedItems());
    EXPECT_STREQ("orbit", player.GetPathName().c_str());
    ASSERT_TRUE(player.StartCinematic());
    const CinematicItem& item = player.GetCurrentItem();
    EXPECT_EQ(2, item.state);
    EXPECT_FLOAT_EQ(4.0f, item.path.FullTime);
    EXPECT_NEAR(1.5707963f, item.startAzimuth, 1e-6f);
    EXPECT_NEAR(1.5707963f + 1.5f, item.endAzimuth, 1e-6f);
    EXPECT_FLOAT_EQ(0.25f, item.endElevation);
    EXPECT_FLOAT_EQ(10.0f, item.endRadius);
}

}  // namespace
