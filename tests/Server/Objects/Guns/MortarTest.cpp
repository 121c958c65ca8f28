// The mortar's ballistic aim, its shell on the analytic curve, and the
// volley launcher with a short charge and a refused interval.
#include "ShellsTestSupport.h"

#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the mortar's aim by comparing the directions it returns with the two arcs of projectile
// motion at 50 m/s, then follows shells through their flight. The aim tests call the direction and
// miss-distance methods alone, while the later ones fire the gun and step the shells by hand.
// Prototypes that a test needs for itself are written to a temporary XML file and loaded in both
// passes before a gun is made from them. The volley tests count the shells in the level after a
// trigger pull.
class MortarTest : public test::ShellsLevelTest
{
protected:
    // The angle above the horizon in radians, negative when u points down. Dividing by the length
    // lets u have any length except zero.
    static float Elevation(const CVector& u) { return std::asin(u.y / u.Length()); }
};

TEST_F(MortarTest, TheFlatterArcIsPreferredWhileTheBarrelReachesIt)
{
    // Origin and target share a height, so sin(2a) = 100 * 9.81 / 2500 = 0.392 gives a = 0.202 or
    // 1.369 rad. The flatter one is expected.
    Mortar* mortar = TruckGun<Mortar>("mortar");
    ASSERT_TRUE(mortar);
    const CVector origin(0, 10, 0), target(0, 10, 100), keep(0, 0, 1);
    const CVector flat = mortar->GetBallisticDirection(keep, origin, target, 50);
    EXPECT_NEAR(0.202f, Elevation(flat), 2e-3f);
    EXPECT_NEAR(0.0f, flat.x, 1e-5f);
    // The horizontal speed is 50 * cos(0.2023), about 49 m/s, so the shell needs about 2.04 s for
    // the 100 m. At that moment the curve must pass within a metre of the target.
    EXPECT_LT(mortar->GetMissDistance(origin, target, 0, 100.0f / (50 * std::cos(0.2023f)), 0.2023f), 1.0f);
    // At 50 m/s the level range ends near 2500 / 9.81 = 255 m, so no arc reaches 300 m and the
    // direction passed in comes back unchanged.
    const CVector far(0, 10, 300);
    EXPECT_VECTOR_EQ(keep, mortar->GetBallisticDirection(keep, origin, far, 50)) << "beyond v * v / g";
}

TEST_F(MortarTest, ATargetBelowTakesTheNegatedElevation)
{
    Mortar* mortar = TruckGun<Mortar>("mortar");
    ASSERT_TRUE(mortar);
    // The target is 100 m lower and only 60 m away, so the flatter solution points downwards, at
    // about -0.93 rad. Everything lies in the plane x = 0, which is why u.z alone gives the
    // horizontal speed.
    const CVector origin(0, 100, 0), target(0, 0, 60);
    const CVector u = mortar->GetBallisticDirection(CVector(0, 0, 1), origin, target, 50);
    EXPECT_LT(Elevation(u), 0.0f);
    // It lands: the flight time from the horizontal distance.
    const float t = 60.0f / (50 * u.z);
    EXPECT_LT(mortar->GetMissDistance(origin, target, 0, t, Elevation(u)), 3.0f);
}

TEST_F(MortarTest, TheStopsChooseTheArcAndWithNeitherTheFlatterOneIsReturned)
{
    const std::string path = folder.file("stops.xml");
    test::WriteFile(path, "<Prototypes><Prototype Class=\"Mortar\" Name=\"low_mortar\" ModelFile=\"gunbody\""
                          " Mass=\"5\" ResourceType=\"LIGHT_GUN\" Durability=\"10\" BulletPrototype=\"mortar_shell\""
                          " LowStop=\"-5\" HighStop=\"5\" />"
                          "<Prototype Class=\"Mortar\" Name=\"high_mortar\" ModelFile=\"gunbody\""
                          " Mass=\"5\" ResourceType=\"LIGHT_GUN\" Durability=\"10\" BulletPrototype=\"mortar_shell\""
                          " LowStop=\"30\" HighStop=\"85\" /></Prototypes>");
    level->prototypes.LoadPrototypes(path.c_str());
    level->prototypes.RefreshPrototypes(path.c_str());
    struct Row
    {
        const char* prototype;
        float elevation;  // the flat arc 0.202, the steep one (9.99 s) 1.369
        // In degrees the arcs are 11.6 and 78.4. Stops of -5 to 5 hold neither, so the flat arc is
        // returned but reported out of reach. Stops of 30 to 85 hold only the steep one.
        bool reachable;
    } rows[] = {{"low_mortar", 0.202f, false}, {"high_mortar", 1.369f, true}};
    for (const Row& row : rows)
    {
        Mortar* mortar = TruckGun<Mortar>(row.prototype);
        ASSERT_TRUE(mortar);
        const CVector u =
            mortar->GetBallisticDirection(CVector(0, 0, 1), CVector(0, 10, 0), CVector(0, 10, 100), 50);
        EXPECT_NEAR(row.elevation, Elevation(u), 2e-3f) << row.prototype;
        EXPECT_EQ(row.reachable, mortar->IsElevationWithinStops(u)) << row.prototype;
    }
}

TEST_F(MortarTest, TheShellFollowsTheCurveAndASaveGoesOnAlongIt)
{
    Mortar* mortar = TruckGun<Mortar>("mortar");
    ASSERT_TRUE(mortar);
    // Taken before the shot, so the shell is compared with the muzzle as it stood when the shell
    // left.
    const CVector from = mortar->GetFirePosition(), along = mortar->GetFireDirection();
    ASSERT_TRUE(mortar->SetFiring(true));
    ASSERT_EQ(1u, All<MortarShell>().size());
    MortarShell* shell = All<MortarShell>()[0];
    EXPECT_VECTOR_NEAR(along * 50.0f, shell->GetInitialVelocity(), 1e-3f);
    EXPECT_VECTOR_NEAR(from, shell->GetInitialPosition(), 1e-4f);
    EXPECT_EQ(mortar->GetId(), shell->GetGunObjId());
    EXPECT_EQ(1, shell->GetBelong());
    for (int i = 1; i <= 15; ++i)
    {
        // The position after i steps must equal the curve evaluated at 0.1 * i seconds, so errors
        // may not pile up from step to step.
        shell->Update(0.1f, 0);
        EXPECT_VECTOR_NEAR(shell->PositionAt(0.1f * float(i)), shell->GetPosition(), 2e-3f) << i;
    }
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Shell"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(shell->SaveRuntimeToXML(doc.get(), element.get()));
    MortarShell* loaded = Make<MortarShell>("mortar_shell");
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_NEAR(1.5f, loaded->GetLifeTime(), 1e-3f);
    // Both shells are now 1.5 s old. An equal step must keep them together, which fails if the
    // load loses the start position, the initial velocity or the flown time.
    shell->Update(0.5f, 0);
    loaded->Update(0.5f, 0);
    EXPECT_VECTOR_NEAR(shell->GetPosition(), loaded->GetPosition(), 1e-2f);
}

TEST_F(MortarTest, AShellThatMeetsNothingVanishesAfterItsFlyTimeWithoutABlast)
{
    MortarShell* shell = Make<MortarShell>("short_shell", CVector(64, 50, 64));
    ASSERT_TRUE(shell);
    shell->SetInitialPosition(CVector(64, 50, 64));
    // Nineteen steps make 1.9 s and leave the shell alive; the twentieth reaches 2.0 s and removes
    // it.
    for (int i = 0; i < 19; ++i)
        shell->Update(0.1f, 0);
    EXPECT_FALSE(shell->IsRemoved());
    shell->Update(0.1f, 0);
    EXPECT_TRUE(shell->IsRemoved());
    EXPECT_TRUE(All<BlastWave>().empty());
    // Its explosion, asked by the collision handling, makes the wave.
    MortarShell* other = Make<MortarShell>("mortar_shell", CVector(70, 3, 70));
    // Going through Obj makes this a run-time cast to the interface, so it yields null if the
    // shell's class does not implement it.
    IMortarShell* hit = dynamic_cast<IMortarShell*>(static_cast<Obj*>(other));
    ASSERT_TRUE(hit);
    hit->Explode();
    ASSERT_EQ(1u, All<BlastWave>().size());
    EXPECT_VECTOR_NEAR(CVector(70, 3, 70), All<BlastWave>()[0]->GetPosition(), 1e-4f);
}

TEST_F(MortarTest, AnUnknownBlastWaveIsTheCriticalError)
{
    const std::string path = folder.file("bad_shell.xml");
    test::WriteFile(path, "<Prototypes><Prototype Class=\"MortarShell\" Name=\"lost\" Size=\"1 1 1\""
                          " BlastWavePrototype=\"nowhere\" /></Prototypes>");
    // The log and the assert recorder have to exist before the first pass, so that a message from
    // either pass is caught.
    test::KernelLog log;
    test::AssertRecorder asserts;
    level->prototypes.LoadPrototypes(path.c_str());
    level->prototypes.RefreshPrototypes(path.c_str());
    EXPECT_TRUE(log.Contains("Error: Unknown blast wave prototype name: 'nowhere' for mortar shell 'lost'"));
    EXPECT_TRUE(asserts.Saw("!\"Critical error, see log\""));
}

TEST_F(MortarTest, InAScenarioTheShellLandsNearATargetAHundredMetresAway)
{
    Mortar* mortar = TruckGun<Mortar>("mortar");
    ASSERT_TRUE(mortar);
    // The offset is 100 m long, since 30 * 30 + 95.4 * 95.4 is about 10000, and it lies some 17
    // degrees to the side, so the gun must turn as well as raise its barrel.
    const CVector target = mortar->GetAimOrigin() + CVector(30, 0, 95.4f);
    for (int i = 0; i < 100; ++i)
    {
        // A hundred steps of 0.05 s give the gun five seconds to come round before the aim is
        // checked.
        mortar->TurnToPoint(target, 0.05f);
        mortar->Update(0.05f, 0);
    }
    ASSERT_TRUE(mortar->IsAimedAt(target));
    ASSERT_TRUE(mortar->SetFiring(true));
    MortarShell* shell = All<MortarShell>()[0];
    float nearest = 1e9f;
    // The shell covers about one metre in a step of 0.02 s, so the nearest sampled point is close
    // to the true miss. The loop ends with the shell's removal or after 8 s.
    for (int i = 0; i < 400 && !shell->IsRemoved(); ++i)
    {
        shell->Update(0.02f, 0);
        nearest = std::min(nearest, (shell->GetPosition() - target).Length());
    }
    EXPECT_LT(nearest, 3.0f);
}

// ---- the volley

TEST_F(MortarTest, AVolleyOfFourPointsFromAChargeOfTwoStopsWhenTheChargeIsEmpty)
{
    MortarVolleyLauncher* volley = TruckGun<MortarVolleyLauncher>("mortar_volley");
    ASSERT_TRUE(volley);
    ASSERT_EQ(4, volley->GetNumFirePoints());
    EXPECT_FALSE(volley->SetFiring(true)) << "not every point fired";
    EXPECT_EQ(2u, All<MortarShell>().size());
    // The count is unsigned: taking four shells from a charge of two would give a huge number
    // instead of zero.
    EXPECT_EQ(0u, volley->GetShellsInCurrentCharge()) << "no wrap below zero";
    EXPECT_EQ(1, volley->GetChargeState()) << "recharging";
}

TEST_F(MortarTest, AVolleyRefusedByTheIntervalWaitsWhole)
{
    const std::string path = folder.file("volley.xml");
    test::WriteFile(path, "<Prototypes><Prototype Class=\"MortarVolleyLauncher\" Name=\"big_volley\""
                          " ModelFile=\"quadgun\" Mass=\"5\" ResourceType=\"LIGHT_GUN\" Durability=\"10\""
                          " BulletPrototype=\"mortar_shell\" ChargeSize=\"20\" FiringRate=\"60\" /></Prototypes>");
    level->prototypes.LoadPrototypes(path.c_str());
    level->prototypes.RefreshPrototypes(path.c_str());
    MortarVolleyLauncher* volley = TruckGun<MortarVolleyLauncher>("big_volley");
    ASSERT_TRUE(volley);
    ASSERT_TRUE(volley->SetFiring(true));
    EXPECT_EQ(4u, All<MortarShell>().size());
    EXPECT_FLOAT_EQ(0.0f, volley->GetTimeSinceLastShot());
    volley->Update(0.5f, 0);
    // A rate of 60 means one shot a second, so at 0.5 s the whole volley is refused. The refusal
    // must not restart the timer, or the next half second would not complete the interval.
    EXPECT_FALSE(volley->SetFiring(true));
    EXPECT_EQ(4u, All<MortarShell>().size()) << "half the interval: nothing leaves";
    EXPECT_FLOAT_EQ(0.5f, volley->GetTimeSinceLastShot());
    volley->Update(0.5f, 0);
    EXPECT_TRUE(volley->SetFiring(true));
    EXPECT_EQ(8u, All<MortarShell>().size());
    // Two volleys of four leave 20 - 8 = 12 shells.
    EXPECT_EQ(12u, volley->GetShellsInCurrentCharge());
}

}  // namespace
