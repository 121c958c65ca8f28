// The infection zone and its team: the ground polygon, the choice of
// drop-out points, the drop-out cycle under a seeded generator, the team's
// vehicles and give-ups, the XML, the debug drawing and the full save.
#include "SettlementTestSupport.h"

#include "Server/DataFile.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Utils.h"
#include "core/Random.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "scene/SceneGraph.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using test::Draws;

TEST(GroundPolygonTest, ContainsTable)
{
    // A square with a notch cut in from the top edge down to (50, 50).
    const GroundPolygon notched{{0, 0}, {100, 0}, {100, 100}, {50, 50}, {0, 100}};
    struct Case
    {
        // The polygon lies on the ground, so the second coordinate of its CVector2 corners is the
        // world's z.
        float x, z;
        bool inside;
        const char* what;
    } cases[] = {
        {50, 0, true, "on the bottom edge"},     {100, 40, true, "on the right edge"},
        {75, 75, true, "on a notch edge"},      {100, 100, true, "on a vertex"},
        {50, 50, true, "on the concave vertex"}, {20, 50, true, "inside"},
        {50, 40, true, "just below the notch"}, {50, 80, false, "in the notch"},
        {150, 50, false, "right of it"},        {-10, -10, false, "below and left"},
        {50, 100.001f, false, "above the notch"}, {100.00005f, 40, true, "within the tolerance"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, PolygonContains(notched, CVector2(c.x, c.z))) << c.what;
    // Without corners there is no edge to touch or cross. A single corner forms an edge from
    // itself to itself, which still holds its own point.
    EXPECT_FALSE(PolygonContains(GroundPolygon(), CVector2(0, 0)));
    EXPECT_TRUE(PolygonContains(GroundPolygon{{3, 4}}, CVector2(3, 4)));
}

// PolygonContains written out plainly from its definition: within the
// tolerance of an edge (inside the edge's box widened by the tolerance and
// nearer its line than the tolerance), else an odd count of edges that meet
// the segment from the point to the far point.
bool PlainPolygonContains(const GroundPolygon& polygon, const CVector2& p)
{
    // Uses the tolerance of the code under test, so that both sides agree on what lies on the
    // boundary.
    const float eps = kGroundPolygonEps;
    int crossings = 0;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const CVector2& a = polygon[i];
        // The index wraps round, so the last corner is joined to the first and the polygon need
        // not repeat it.
        const CVector2& b = polygon[(i + 1) % polygon.size()];
        const CVector2 d(b.x - a.x, b.y - a.y);
        const float length = std::sqrt(d.LengthSquared());
        // Dividing the cross product by the length gives the signed distance to the edge's line. A
        // repeated corner makes an edge of no length; distance 0 then leaves the decision to the
        // box test and avoids the division.
        const float distance = length <= 0.0f ? 0.0f : CVector2::Cross(d, CVector2(p.x - a.x, p.y - a.y)) / length;
        // Both tests are needed: the line runs on past the ends of the edge, and the box of a
        // slanting edge also covers points well away from it.
        if (p.x >= std::min(a.x, b.x) - eps && p.x <= std::max(a.x, b.x) + eps && p.y >= std::min(a.y, b.y) - eps &&
            p.y <= std::max(a.y, b.y) + eps && std::fabs(distance) < eps)
            return true;
        // The far point has to match the one PolygonContains uses. Some polygons of the random
        // test lie around or beyond it, where the parity depends on its place.
        if (SegmentsIntersect(p, CVector2(50000.0f, 49999.0f), a, b))
            ++crossings;
    }
    // In the notched square, the line from (20, 50) meets just the notch edge near (35, 65): one
    // crossing, inside. From (50, 80) it passes out through the open notch with no crossing:
    // outside.
    return crossings % 2 == 1;
}

float Uniform(float low, float high)
{
    // Both ends can be drawn. The numbers come from the engine's generator, so EngineSrand fixes
    // the whole sequence.
    return low + (high - low) * float(EngineRand()) / float(ENGINE_RAND_MAX);
}

// Seeded random polygons of every size up to a few groups of edges and some
// large ones: stars (concave), with repeated and collinear vertices, far
// from the origin and beyond the far point; points anywhere near them,
// exactly on vertices and edges, just off the edges by fractions and
// multiples of the tolerance, and on the test line through a vertex.
TEST(GroundPolygonTest, AgreesWithThePlainDefinitionOnRandomPolygons)
{
    // A fixed seed makes a failure repeat with the same polygon and point.
    EngineSrand(17);
    // Sizes 1 and 2 are degenerate: a lone point, and an edge that is walked there and back.
    const int sizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 21, 33, 64, 65, 100, 257, 1000};
    const CVector2 centres[] = {{0, 0}, {1000, 1000}, {-3000, 2000}, {20000, -15000}, {49990, 49990}, {60000, 70000}};
    const float scales[] = {0.001f, 1.0f, 100.0f, 2000.0f};
    int cases = 0, insides = 0, onBoundary = 0;
    for (int n : sizes)
        for (const CVector2& centre : centres)
            for (float scale : scales)
            {
                GroundPolygon polygon;
                for (int i = 0; i < n; ++i)
                {
                    // Each corner is shifted by at most half a step, so the angles keep rising and
                    // the outline goes round the centre in order.
                    const float angle = 6.2831853f * (float(i) + Uniform(0.0f, 0.5f)) / float(n);
                    // Corners with an odd index lie nearer to the centre than those with an even
                    // one, which cuts the dents that make the star concave.
                    const float radius = scale * (i % 2 ? Uniform(0.2f, 0.6f) : Uniform(0.8f, 1.0f));
                    polygon.push_back(CVector2(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)));
                    if (i % 7 == 3)
                        polygon.push_back(polygon.back());  // a repeated vertex
                    if (i % 11 == 5 && polygon.size() >= 2)
                    {
                        // A vertex halfway along the last edge: three in a row.
                        const CVector2 last = polygon.back(), before = polygon[polygon.size() - 2];
                        // The last corner becomes the midpoint, and the old last corner is added
                        // again behind it, so the outline stays the same with one more corner on
                        // it.
                        polygon.back() = CVector2((last.x + before.x) * 0.5f, (last.y + before.y) * 0.5f);
                        polygon.push_back(last);
                    }
                }
                std::vector<CVector2> points;
                // The points spread 1.2 times the scale from the centre, so some fall outside the
                // outline's greatest radius.
                for (int i = 0; i < 40; ++i)
                    points.push_back(
                        CVector2(centre.x + Uniform(-1.2f, 1.2f) * scale, centre.y + Uniform(-1.2f, 1.2f) * scale));
                for (int i = 0; i < 12; ++i)
                {
                    const size_t k = size_t(EngineRand()) % polygon.size();
                    const CVector2& a = polygon[k];
                    const CVector2& b = polygon[(k + 1) % polygon.size()];
                    points.push_back(a);
                    const float t = Uniform(0.0f, 1.0f);
                    const CVector2 along(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
                    points.push_back(along);
                    // Off the edge's line by a share or a multiple of the
                    // tolerance, either way.
                    const CVector2 d(b.x - a.x, b.y - a.y);
                    // A repeated corner gives an edge of length 0, which has no normal, so it gets
                    // no shifted points.
                    const float length = std::sqrt(d.LengthSquared());
                    if (length > 0.0f)
                        for (float off : {0.5f, -0.9f, 1.1f, -2.0f, 3.0f})
                        {
                            // (-d.y, d.x) divided by the length is the unit normal. Before
                            // rounding, the factors 0.5 and -0.9 stay within the tolerance, while
                            // 1.1, -2 and 3 go beyond it.
                            const float shift = off * kGroundPolygonEps / length;
                            points.push_back(CVector2(along.x - d.y * shift, along.y + d.x * shift));
                        }
                    // On the test line through vertex a, before and beyond it.
                    for (float past : {0.001f, -0.001f, 0.05f})
                        points.push_back(CVector2(a.x + (a.x - 50000.0f) * past, a.y + (a.y - 49999.0f) * past));
                }
                for (const CVector2& p : points)
                {
                    // The point is already rounded to floats when both functions see it, so they
                    // must agree even far from the origin, where rounding swallows a small shift.
                    const bool expected = PlainPolygonContains(polygon, p);
                    ASSERT_EQ(expected, PolygonContains(polygon, p))
                        << n << " vertices about (" << centre.x << ", " << centre.y << ") scale " << scale << ", point ("
                        << p.x << ", " << p.y << ")";
                    ++cases;
                    insides += expected ? 1 : 0;
                }
                // Counts the polygons that hold their own first corner; the total is compared with
                // the number of polygons at the end.
                onBoundary += PolygonContains(polygon, polygon[0]) ? 1 : 0;
            }
    // The cases reach both answers, and every polygon holds its own vertex.
    EXPECT_GT(insides, cases / 10);
    // Together with the check above, at least a tenth of the cases must fall on either side.
    // Otherwise agreement could come from a function that gives one answer for nearly everything.
    EXPECT_LT(insides, cases - cases / 10);
    // 23 sizes, 6 centres and 4 scales make 552 polygons.
    EXPECT_EQ(int(std::size(sizes) * std::size(centres) * std::size(scales)), onBoundary);
}

// A NaN corner counts for nothing in the definition's tests; the quick
// rejections must not make anything of it either.
TEST(GroundPolygonTest, ANaNCornerAgreesWithThePlainDefinition)
{
    // A comparison with NaN is false. The distance to an edge with such a corner is NaN, so it
    // fails the tolerance test and the edge cannot count as boundary.
    const float nan = std::nanf("");
    const GroundPolygon squares[] = {
        {{0, 0}, {100, 0}, {100, 100}, {nan, 100}, {0, 100}},
        {{0, 0}, {100, 0}, {100, nan}, {0, 100}, {0, 50}, {0, 20}, {0, 10}, {0, 5}, {0, 2}},
        {{nan, nan}, {100, 0}, {100, 100}},
    };
    for (const GroundPolygon& square : squares)
        for (const CVector2& p :
             {CVector2(50, 50), CVector2(0, 50), CVector2(100, 100), CVector2(150, 50), CVector2(-5, 30)})
            EXPECT_EQ(PlainPolygonContains(square, p), PolygonContains(square, p)) << p.x << " " << p.y;
}

TEST(GroundPolygonTest, SegmentsIntersectTable)
{
    struct Case
    {
        // Touching at an end and overlapping on one line both count as meeting. In the last row
        // the second segment starts at (6, 4), below the diagonal, and leads away from it.
        CVector2 a0, a1, b0, b1;
        bool meet;
    } cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true},    // crossing
        {{0, 0}, {10, 0}, {10, 0}, {10, 10}, true},    // touching at an end
        {{0, 0}, {10, 0}, {0, 1}, {10, 1}, false},     // parallel
        {{0, 0}, {4, 0}, {5, 0}, {9, 0}, false},       // collinear apart
        {{0, 0}, {6, 0}, {5, 0}, {9, 0}, true},        // collinear overlapping
        {{0, 0}, {10, 10}, {6, 4}, {10, 0}, false},    // short of the line
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.meet, SegmentsIntersect(c.a0, c.a1, c.b0, c.b1)) << c.b0.x << " " << c.b0.y;
}

// Most tests drive a zone by hand with steps of 0.1 s. An update with the player inside notes his
// entry, ResetTimeOut makes the drop-out due, and the next update carries it out if nothing holds
// it back.
class InfectionZoneTest : public test::SettlementLevelTest
{
protected:
    // A zone over the square (0, 0) - (1000, 1000) whose team is of the
    // prototype; the player stands at (300, 0, 300) facing +z, worth 100.
    InfectionZone* NewZone(const char* prototype = "zone", const char* team = "pairTeam", int belong = kEnemyBelong)
    {
        InfectionZone* zone = Make<InfectionZone>(prototype, "", belong);
        if (!zone)
            return nullptr;
        const float corners[4][2] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
        // Inserting at an index equal to the current size appends, so the corners keep the order
        // of the array.
        for (int i = 0; i < 4; ++i)
            zone->InsertPolygonPoint(i, corners[i][0], corners[i][1]);
        AIParam name;
        name.SetString(CStr(team));
        // Sets the team on this one zone, so tests can share a zone prototype and still use
        // different teams.
        zone->SetPropertyById(PropertyIds::InfectionTeamPrototypeName, name);
        // Each call also moves the player and resets his worth. A test that wants him elsewhere
        // has to change him after its last NewZone.
        playerVehicle->position = CVector(300, 0, 300);
        playerVehicle->direction = CVector(0, 0, 1);
        playerVehicle->worth = 100;
        return zone;
    }
    // Drops the height and keeps the order, so tests compare both which points are chosen and how
    // they are ranked.
    static std::vector<std::pair<float, float>> Chosen(const InfectionZone* zone)
    {
        std::vector<CVector> points;
        zone->ChooseDropOutPoints(points);
        std::vector<std::pair<float, float>> chosen;
        for (const CVector& p : points)
            chosen.emplace_back(p.x, p.z);
        return chosen;
    }
    // Updates of 0.1 s until the zone's team has a vehicle; the seconds
    // that took, -1 when it did not come within the limit.
    float SecondsToDropOut(InfectionZone* zone, float limit)
    {
        // Counts whole frames and derives the seconds from them, so the result does not gather the
        // rounding of many added steps.
        for (int frame = 1; frame <= int(limit * 10); ++frame)
        {
            zone->Update(0.1f, 0);
            InfectionTeam* team = zone->GetInfectionTeam();
            // A team can exist without vehicles, when a drop-out found no place or was not
            // allowed, so the vehicles are what decides.
            if (team && team->GetVehicleCount() > 0)
                return float(frame) * 0.1f;
        }
        return -1.0f;
    }
    // Looks through the commands of the team's AI. The tests expect number 2 after a drop-out and
    // number 3 when the team is told to leave.
    static bool HasCommand(Team* team, int num)
    {
        for (const AICommand& command : team->GetAI()->GetCommands())
            if (command.num == num)
                return true;
        return false;
    }
    // The car is added by hand, without a zone or GenerateVehicles, so the distances and times are
    // those the test sets itself.
    InfectionTeam* TeamWithCarAt(const CVector& at)
    {
        InfectionTeam* team = Make<InfectionTeam>("pairTeam", "", kEnemyBelong);
        team->AddChild(NewCar(at, kEnemyBelong));
        return team;
    }
    InfectionZone* LoadZone(const std::string& text) { return dynamic_cast<InfectionZone*>(LoadObjectText(text)); }
};

TEST_F(InfectionZoneTest, ThePlayerIsInsideOnAnEdgeAndNotWithoutAVehicle)
{
    InfectionZone* zone = NewZone();
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(zone->IsPlayerInside());
    // The point lies on the edge x = 1000, which counts as inside; the height of 7 plays no part.
    playerVehicle->position = CVector(1000, 7, 500);
    EXPECT_TRUE(zone->IsPlayerInside());
    playerVehicle->position = CVector(1000.5f, 0, 500);
    EXPECT_FALSE(zone->IsPlayerInside());
    playerVehicle->position = CVector(300, 0, 300);
    // The player himself still exists here and only his vehicle is gone, which is enough for the
    // answer to be no.
    player->vehicle = nullptr;
    EXPECT_FALSE(zone->IsPlayerInside());
}

TEST_F(InfectionZoneTest, DropOutPointsAheadAndFarEnoughNearestFirst)
{
    InfectionZone* zone = NewZone();
    ASSERT_NE(zone, nullptr);
    // Too close, ahead at 300, at the side, behind, ahead at 200, ahead at 412.
    const float points[6][2] = {{300, 350}, {300, 600}, {500, 300}, {300, 100}, {300, 500}, {400, 700}};
    // The player stands at (300, 300) facing +z, and points must be at least about 100 away, so
    // (300, 350) at 50 is out. Those that qualify lie at 200, 300 and about 412.
    for (const auto& p : points)
        zone->AddDropOutPoint(p[0], p[1]);
    typedef std::vector<std::pair<float, float>> Points;
    // Three points qualify, but no more than the two nearest are given back.
    EXPECT_EQ((Points{{300, 500}, {300, 600}}), Chosen(zone));

    // A blocked cell is skipped until its flag is cleared.
    scene->SetCellSpawnBlocked(300 / 128, 500 / 128, true);
    // A cell is 128 wide, so (300, 500) lies in cell (2, 3). The other two lie in cells (2, 4) and
    // (3, 5), which stay open, and the third point moves up.
    EXPECT_EQ((Points{{300, 600}, {400, 700}}), Chosen(zone));
    scene->SetCellSpawnBlocked(300 / 128, 500 / 128, false);
    EXPECT_EQ((Points{{300, 500}, {300, 600}}), Chosen(zone));

    // No sector at all, and nearly all round (only straight behind is out).
    InfectionZone* narrow = NewZone("narrowZone");
    // NewZone puts the player back at the same place with the same direction, so the three zones
    // can be compared.
    InfectionZone* wide = NewZone("wideZone");
    for (const auto& p : points)
    {
        narrow->AddDropOutPoint(p[0], p[1]);
        wide->AddDropOutPoint(p[0], p[1]);
    }
    EXPECT_FLOAT_EQ(1.0f, narrow->GetSegmentCosine());
    // A point straight ahead has the cosine 1, equal to the limit, and is still refused: the
    // cosine must be greater than the limit.
    EXPECT_TRUE(Chosen(narrow).empty());
    // (500, 300) and (300, 500) are both 200 away. The tie keeps the order in which they were
    // added, so the one at the side comes first.
    EXPECT_EQ((Points{{500, 300}, {300, 500}}), Chosen(wide));

    // One qualifying point; none without a player vehicle.
    InfectionZone* single = NewZone();
    single->AddDropOutPoint(300, 450);
    // As far away as the other point, but behind the player, so the direction is what rules it
    // out.
    single->AddDropOutPoint(300, 150);
    EXPECT_EQ((Points{{300, 450}}), Chosen(single));
    player->vehicle = nullptr;
    EXPECT_TRUE(Chosen(zone).empty());
}

TEST_F(InfectionZoneTest, TheFirstDropOutComesAfterADrawnShareOfTheFirstSpawnTime)
{
    for (unsigned seed : {3u, 11u, 29u})
    {
        SCOPED_TRACE(seed);
        InfectionZone* zone = NewZone();
        ASSERT_NE(zone, nullptr);
        zone->AddDropOutPoint(300, 500);
        // The draw is foretold before the generator is seeded for the zone, so that the zone
        // starts from the first number of the same sequence. Dividing by 32767 brings it into 0 to
        // 1.
        const float r = float(Draws(seed, 1)[0]) * (1.0f / 32767.0f);
        EngineSrand(seed);
        const float seconds = SecondsToDropOut(zone, 40.0f);
        // The first wait is a share of 10 s: a draw of 16384 gives r = 0.5 and about 5 s. The
        // margin covers the 0.1 s steps.
        EXPECT_NEAR(r * 10.0f, seconds, 0.25f);
        // The drop-out itself lengthens the next wait by a tenth: 30 * 1.1 = 33.
        EXPECT_NEAR(33.0f, zone->GetCurrentDropOutTimeOut(), 1e-3);
        EXPECT_FLOAT_EQ(0.0f, zone->GetDropOutTime());
        InfectionTeam* team = zone->GetInfectionTeam();
        ASSERT_NE(team, nullptr);
        EXPECT_EQ(zone->GetId(), team->GetParentId());
        EXPECT_EQ(kEnemyBelong, team->GetBelong());
        EXPECT_TRUE(HasCommand(team, 2));
        // The distance and the time are the zone's values, handed to the team when it is dropped
        // out.
        EXPECT_FLOAT_EQ(300.0f, team->GetCriticalDist());
        EXPECT_FLOAT_EQ(4.0f, team->GetBlindTime());
        // The old zone has to be gone before the next seed, or it would still stand in the world
        // beside the new one.
        zone->Remove();
        Settle();
    }
}

TEST_F(InfectionZoneTest, EachDropOutLengthensTheWaitUntilThePlayerLeaves)
{
    InfectionZone* zone = NewZone();
    ASSERT_NE(zone, nullptr);
    zone->AddDropOutPoint(300, 500);
    EngineSrand(5);
    // A positive result means that the team came; SecondsToDropOut gives -1 when it did not.
    ASSERT_LT(0.0f, SecondsToDropOut(zone, 15.0f));
    InfectionTeam* team = zone->GetInfectionTeam();
    const int teamId = team->GetId();
    // While the team is out the count waits.
    for (int i = 0; i < 100; ++i)
        zone->Update(0.1f, 0);
    // Ten seconds have passed with the vehicle out and none of it was counted, so the next wait
    // starts in full once the team is empty.
    EXPECT_FLOAT_EQ(0.0f, zone->GetDropOutTime());
    for (float wait : {33.0f, 36.3f})
    {
        SCOPED_TRACE(wait);
        // Walks over a copy of the list, since removing a vehicle can change the team's own list
        // during the loop.
        for (Obj* vehicle : Team::VehicleList(team->GetVehicles()))
            vehicle->Remove();
        // The removal takes effect when the queues are worked off; until then the team could still
        // count the vehicle.
        Settle();
        ASSERT_EQ(0, team->GetVehicleCount());
        EXPECT_NEAR(wait, SecondsToDropOut(zone, 60.0f), 0.25f);
        EXPECT_EQ(teamId, zone->GetInfectionTeam()->GetId()) << "the team is reused";
    }
    // Three drop-outs, each adding a tenth: 30 * 1.1 * 1.1 * 1.1 = 39.93.
    EXPECT_NEAR(39.93f, zone->GetCurrentDropOutTimeOut(), 1e-2);
    playerVehicle->position = CVector(1500, 0, 300);
    zone->Update(0.1f, 0);
    EXPECT_FALSE(zone->HadPlayerInside());
    // One update outside the polygon undoes the lengthening: the wait is back at its base of 30
    // and the count at 0.
    EXPECT_FLOAT_EQ(30.0f, zone->GetCurrentDropOutTimeOut());
    EXPECT_FLOAT_EQ(0.0f, zone->GetDropOutTime());
}

TEST_F(InfectionZoneTest, EnemiesWorthHalfThePlayerHoldTheDropOutBack)
{
    InfectionZone* zone = NewZone();
    ASSERT_NE(zone, nullptr);
    zone->AddDropOutPoint(300, 500);
    test::ZoneTestVehicle* enemy = NewCar(CVector(320, 0, 300), kEnemyBelong, 50);
    test::ZoneTestVehicle* neutral = NewCar(CVector(280, 0, 300), kNeutralBelong, 30);
    playerVehicle->linked = {enemy, neutral};
    // The neutral car worth 30 is near the player as well but is left out of the sum.
    EXPECT_EQ(50u, zone->GetEnemyStrengthNearPlayer());
    zone->Update(0.1f, 0);
    zone->ResetTimeOut();
    // The drop-out is due from the first of these updates, but an enemy worth 50 is exactly half
    // of the player's 100 and holds it back.
    for (int i = 0; i < 20; ++i)
        zone->Update(0.1f, 0);
    EXPECT_EQ(nullptr, zone->GetInfectionTeam());
    EXPECT_LE(zone->GetCurrentDropOutTimeOut(), zone->GetDropOutTime()) << "the drop-out stays due";
    enemy->worth = 49;
    // 49 is below half. As the drop-out stayed due all along, a single update is enough.
    zone->Update(0.1f, 0);
    ASSERT_NE(nullptr, zone->GetInfectionTeam());
    EXPECT_EQ(1, zone->GetInfectionTeam()->GetVehicleCount());

    // A zone whose side is not the player's enemy never drops one out.
    InfectionZone* friendly = NewZone("zone", "pairTeam", kNeutralBelong);
    friendly->AddDropOutPoint(300, 500);
    friendly->Update(0.1f, 0);
    friendly->ResetTimeOut();
    friendly->Update(0.1f, 0);
    // The team object is created all the same and merely gets no vehicles, so callers cannot take
    // its existence for a drop-out.
    ASSERT_NE(nullptr, friendly->GetInfectionTeam());
    EXPECT_EQ(0, friendly->GetInfectionTeam()->GetVehicleCount());
}

TEST_F(InfectionZoneTest, ResetTimeOutMakesTheNextUpdateDropOut)
{
    InfectionZone* zone = NewZone();
    ASSERT_NE(zone, nullptr);
    zone->AddDropOutPoint(300, 500);
    EngineSrand(1);
    // The player's entry has to be noted first: it starts the wait, which ResetTimeOut then
    // declares to be over.
    zone->Update(0.1f, 0);
    ASSERT_TRUE(zone->HadPlayerInside());
    ASSERT_EQ(nullptr, zone->GetInfectionTeam());
    zone->ResetTimeOut();
    // The reset raises the elapsed time to the current wait and leaves the wait itself alone.
    EXPECT_FLOAT_EQ(zone->GetCurrentDropOutTimeOut(), zone->GetDropOutTime());
    zone->Update(0.1f, 0);
    ASSERT_NE(nullptr, zone->GetInfectionTeam());
    EXPECT_EQ(1, zone->GetInfectionTeam()->GetVehicleCount());
}

TEST_F(InfectionZoneTest, ATeamPrototypeOfAnotherClassIsRefused)
{
    InfectionZone* zone = NewZone("zone", "otherTeam");
    ASSERT_NE(zone, nullptr);
    zone->AddDropOutPoint(300, 500);
    zone->Update(0.1f, 0);
    zone->ResetTimeOut();
    test::KernelLog log;
    // The number of objects is compared after two attempts, so an object made from the wrong
    // prototype and left behind would show.
    const int before = level->world.container->size();
    zone->Update(0.1f, 0);
    zone->Update(0.1f, 0);
    // Works off pending removals, so an object that was made and at once refused does not count.
    Settle();
    EXPECT_EQ(before, level->world.container->size());
    EXPECT_TRUE(log.Contains("prototype 'otherTeam' isn't an InfectionTeam"));
    EXPECT_EQ(nullptr, zone->GetInfectionTeam());
}

TEST_F(InfectionZoneTest, SplitRecordsPutTheLaterHalfAtTheFartherPoint)
{
    const std::vector<CVector> points{CVector(100, 0, 100), CVector(400, 0, 400)};
    int splits = 0, wholes = 0;
    // Seeds far apart: the first draws of small seeds are all small.
    for (unsigned seed = 1; seed <= 24 * 3571; seed += 3571)
    {
        SCOPED_TRACE(seed);
        // The team splits when the drawn share is below 0.75. A draw of 16384 gives 0.5 and
        // splits; one of 30000 gives about 0.92 and does not.
        const bool split = 3 * 0.25f > float(Draws(seed, 1)[0]) * (1.0f / 32767.0f);
        (split ? splits : wholes) += 1;
        InfectionTeam* team = Make<InfectionTeam>("infectionTeam", ("pack" + std::to_string(seed)).c_str(), kEnemyBelong);
        ASSERT_NE(team, nullptr);
        // Seeded after the team is made, so that GenerateVehicles uses the very draw foretold
        // above.
        EngineSrand(seed);
        team->GenerateVehicles(points, 0);
        EXPECT_TRUE(team->IsGenerated());
        ASSERT_EQ(4, team->GetVehicleCount());
        for (int i = 0; i < 4; ++i)
        {
            test::ZoneTestVehicle* car = dynamic_cast<test::ZoneTestVehicle*>(team->GetVehicle(i));
            ASSERT_NE(car, nullptr);
            // A vehicle is named after its team with a number counted from 1, so the first of
            // "pack1" is "pack11".
            EXPECT_EQ("pack" + std::to_string(seed) + std::to_string(i + 1), car->GetName().c_str());
            // With a split, vehicles 0 and 1 stay at the nearer point and 2 and 3 go to the
            // farther one; without it the four share the nearer point.
            const CVector& expected = split && i >= 2 ? points[1] : points[0];
            EXPECT_FLOAT_EQ(expected.x, car->position.x) << i;
            EXPECT_FLOAT_EQ(expected.z, car->position.z) << i;
        }
    }
    // The 24 seeds must reach both outcomes, or one branch of the expectation would go untested.
    EXPECT_GT(splits, 0);
    EXPECT_GT(wholes, 0);
    // Two records draw nothing; a negative count is not taken.
    InfectionTeam* pair = Make<InfectionTeam>("pairTeam", "pair", kEnemyBelong);
    EngineSrand(4);
    pair->GenerateVehicles(points, 0);
    EXPECT_EQ(1, pair->GetVehicleCount());
    // The generator still stands at the first number of seed 4, which shows that nothing was drawn
    // for this team.
    EXPECT_EQ(Draws(4, 1)[0], EngineRand());
}

TEST_F(InfectionZoneTest, AGeneratorsVehiclesJoinTheTeam)
{
    InfectionTeam* team = Make<InfectionTeam>("generatedTeam", "gang", kEnemyBelong);
    ASSERT_NE(team, nullptr);
    EngineSrand(2);
    // The second argument is the budget the generator may spend. Teams with a fixed list of
    // vehicles are given 0 in these tests.
    team->GenerateVehicles({CVector(100, 0, 100)}, 1000);
    ASSERT_EQ(1, team->GetVehicleCount());
    Vehicle* vehicle = dynamic_cast<Vehicle*>(team->GetVehicle(0));
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(Id("loner"), vehicle->GetPrototypeId());
    EXPECT_EQ(team->GetId(), vehicle->GetParentId());
    // A generated vehicle is set down near the point rather than exactly on it, hence the margin
    // of 10.
    EXPECT_NEAR(100.0f, vehicle->GetPosition().x, 10.0f);
}

TEST_F(InfectionZoneTest, AGeneratorsVehiclesAreSkinned)
{
    // A cabin of five skins: a random skin is one of the first four.
    test::BuildGroupModel(AddModel("cabin_five_skins"), {5});
    // The chain runs from the team to its generator, then to the vehicle and its cabin. The five
    // skins belong to the cabin's model, so the cabin is the part that shows the choice.
    AddPrototypes("<Prototype Class=\"Cabin\" Name=\"cabin5\" ModelFile=\"cabin_five_skins\" Mass=\"50\" />\n"
                  "<Prototype Class=\"Vehicle\" Name=\"skinnedCar\" ResourceType=\"VEHICLE\">"
                  "<MainPartDescription id=\"CHASSIS\"><PartDescription id=\"CABIN\" lpName=\"NO_LP\" />"
                  "</MainPartDescription><Parts><Part id=\"CHASSIS\" Prototype=\"rig_chassis\" />"
                  "<Part id=\"CABIN\" Prototype=\"cabin5\" /></Parts></Prototype>\n"
                  "<Prototype Class=\"VehiclesGenerator\" Name=\"skinning\" DesiredCount=\"1\">"
                  "<Description VehiclesPrototypes=\"skinnedCar\" /></Prototype>\n"
                  "<Prototype Class=\"InfectionTeam\" Name=\"skinnedTeam\" VehiclesGenerator=\"skinning\" />\n");
    std::set<int> skins;
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE(seed);
        InfectionTeam* team = Make<InfectionTeam>("skinnedTeam", "", kEnemyBelong);
        ASSERT_NE(team, nullptr);
        // Spreads the seeds far apart, so that the first draws differ enough to give different
        // skins.
        EngineSrand(seed * 7919u);
        team->GenerateVehicles({CVector(100, 0, 100)}, 1000);
        ASSERT_EQ(1, team->GetVehicleCount());
        Vehicle* vehicle = dynamic_cast<Vehicle*>(team->GetVehicle(0));
        ASSERT_NE(vehicle, nullptr);
        EXPECT_EQ(Id("skinnedCar"), vehicle->GetPrototypeId());
        EXPECT_EQ(team->GetId(), vehicle->GetParentId());
        skins.insert(vehicle->GetSkin());
    }
    // Unskinned, every one would keep skin 0.
    EXPECT_GE(*skins.begin(), 0);
    // The set is sorted, so its last element is the highest skin seen. Skin 4 exists in the model
    // but must not be drawn.
    EXPECT_LE(*skins.rbegin(), 3);
    EXPECT_GT(skins.size(), 1u);
}

TEST_F(InfectionZoneTest, TheTeamsBudgetIsThePlayersWorthLessTheEnemiesNearHim)
{
    // A generator of three descriptions, one vehicle each, worth 50, 52 and
    // 51 (an unharmed chassis of price 1 and cabin of the rest): it keeps
    // the one nearest the budget, the first of equals.
    std::string prototypes = "<Prototype Class=\"Chassis\" Name=\"unitChassis\" ModelFile=\"chassis\" Mass=\"400\" "
                             "LoadPoints=\"NO_LP\" ResourceType=\"CHASSIS\" Durability=\"30\" Price=\"1\" />\n";
    for (int worth : {50, 51, 52})
    {
        const std::string w = std::to_string(worth);
        // The cabin costs one less than the wanted worth, as the chassis adds 1: for 51 that is 50
        // + 1.
        prototypes += "<Prototype Class=\"Cabin\" Name=\"cabin" + w +
                      "\" ModelFile=\"two\" Mass=\"50\" ResourceType=\"CABIN\" Durability=\"30\" Price=\"" +
                      std::to_string(worth - 1) + "\" />\n<Prototype Class=\"Vehicle\" Name=\"worth" + w +
                      "\" ResourceType=\"VEHICLE\"><MainPartDescription id=\"CHASSIS\">"
                      "<PartDescription id=\"CABIN\" lpName=\"NO_LP\" /></MainPartDescription><Parts>"
                      "<Part id=\"CHASSIS\" Prototype=\"unitChassis\" /><Part id=\"CABIN\" Prototype=\"cabin" +
                      w + "\" /></Parts></Prototype>\n";
    }
    // The descriptions are listed as 50, 52, 51, out of order, so that taking the first or the
    // last of them would fail at least one case.
    AddPrototypes(prototypes +
                  "<Prototype Class=\"VehiclesGenerator\" Name=\"byWorth\" DesiredCount=\"1\">"
                  "<Description VehiclesPrototypes=\"worth50\" /><Description VehiclesPrototypes=\"worth52\" />"
                  "<Description VehiclesPrototypes=\"worth51\" /></Prototype>\n"
                  "<Prototype Class=\"InfectionTeam\" Name=\"budgetTeam\" VehiclesGenerator=\"byWorth\" />\n");
    struct Case
    {
        // Stays below 50, half of the player's worth of 100; from 50 on the drop-out would be held
        // back and no budget spent.
        int enemies;
        const char* vehicle;  // what the budget buys
    } cases[] = {
        {49, "worth51"},  // 100 - 49
        {48, "worth52"},  // 52 exactly
        {0, "worth52"},   // 100: the dearest is nearest
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.enemies);
        InfectionZone* zone = NewZone("zone", "budgetTeam");
        ASSERT_NE(zone, nullptr);
        zone->AddDropOutPoint(300, 500);
        test::ZoneTestVehicle* enemy = NewCar(CVector(320, 0, 300), kEnemyBelong, c.enemies);
        playerVehicle->linked = {enemy};
        // The entry has to be noted before the wait can be cut short; the update after the reset
        // then spends the budget.
        zone->Update(0.1f, 0);
        zone->ResetTimeOut();
        zone->Update(0.1f, 0);
        InfectionTeam* team = zone->GetInfectionTeam();
        ASSERT_NE(nullptr, team);
        ASSERT_EQ(1, team->GetVehicleCount());
        EXPECT_EQ(Id(c.vehicle), team->GetVehicle(0)->GetPrototypeId());
        zone->Remove();
        Settle();
    }
    // The worths the choice rests on.
    for (int worth : {50, 51, 52})
    {
        Vehicle* probe = dynamic_cast<Vehicle*>(Make<Obj>(("worth" + std::to_string(worth)).c_str()));
        ASSERT_NE(probe, nullptr);
        // Builds each vehicle outright and checks its worth. Should prices be reckoned differently
        // one day, this fails and explains the failures above.
        EXPECT_EQ(worth, probe->GetSchwarz());
    }
}

TEST_F(InfectionZoneTest, TeamPrototypesWithoutVehiclesAreCriticalErrors)
{
    // The complaints are made while the prototypes are loaded, so the log has to be listening
    // before AddPrototypes.
    test::KernelLog log;
    AddPrototypes("<Prototype Class=\"InfectionTeam\" Name=\"lostTeam\" VehiclesGenerator=\"noSuchGenerator\" />\n"
                  "<Prototype Class=\"InfectionTeam\" Name=\"emptyTeam\" />\n"
                  "<Prototype Class=\"InfectionTeam\" Name=\"carsOnly\" VehiclesGenerator=\"noSuchGenerator\">"
                  "<Vehicles><Vehicle PrototypeName=\"car\" Count=\"1\"/></Vehicles></Prototype>\n");
    EXPECT_TRUE(log.Contains("Error: Unknown VehiclesGenerator: 'noSuchGenerator' for infection team 'lostTeam'"));
    EXPECT_TRUE(log.Contains("Error: no vehicle generator and no vehicles for InfectionTeam 'emptyTeam'"));
    // This team names the same unknown generator but has a vehicle list of its own, which is
    // enough to keep it out of the log.
    EXPECT_FALSE(log.Contains("'carsOnly'"));
    // The kernel's assertion hook, without an application, writes to the log.
    EXPECT_TRUE(log.Contains("expression !\"Critical error, see log\""));
}

TEST_F(InfectionZoneTest, BeyondTheBlindDistanceTheTeamIsToldToLeaveOnce)
{
    InfectionTeam* team = TeamWithCarAt(CVector(0, 0, 0));
    ASSERT_NE(team, nullptr);
    team->SetBlindDistAndTime(200, 1.0f);
    playerVehicle->position = CVector(0, 0, 250);
    // Two steps of 0.5 s reach exactly the blind time of 1.0, and the order is given only when it
    // is exceeded, at 1.5.
    team->UpdateBehaviour(0.5f, 0);
    team->UpdateBehaviour(0.5f, 0);
    EXPECT_FALSE(HasCommand(team, 3)) << "not strictly beyond the blind time";
    team->UpdateBehaviour(0.5f, 0);
    EXPECT_TRUE(HasCommand(team, 3));
    // Another command replaces the order to leave, so a second order would be visible.
    team->GetAI()->SetCommand(1);
    for (int i = 0; i < 6; ++i)
        team->UpdateBehaviour(0.5f, 0);
    EXPECT_FALSE(HasCommand(team, 3)) << "once until the player comes back";
    playerVehicle->position = CVector(0, 0, 150);
    // 150 is within the blind distance of 200. This one update clears the count and also allows
    // the order to be given again.
    team->UpdateBehaviour(0.5f, 0);
    EXPECT_FLOAT_EQ(0.0f, team->GetTimeBeyondBlindDist());
    playerVehicle->position = CVector(0, 0, 250);
    for (int i = 0; i < 3; ++i)
        team->UpdateBehaviour(0.5f, 0);
    EXPECT_TRUE(HasCommand(team, 3));
}

TEST_F(InfectionZoneTest, TheCriticalGiveUpCountsOnlyBeyondTheDistance)
{
    // A time of 0 has to mean removal at the first update beyond the distance, not removal at any
    // distance.
    for (float criticalTime : {0.0f, 5.0f})
    {
        SCOPED_TRACE(criticalTime);
        InfectionTeam* team = TeamWithCarAt(CVector(0, 0, 0));
        ASSERT_NE(team, nullptr);
        Obj* car = team->GetVehicle(0);
        team->SetCriticalDistAndTime(300, criticalTime);
        playerVehicle->position = CVector(0, 0, 250);
        // Ten seconds, twice the longer critical time, so counting within the distance would have
        // removed the car.
        for (int i = 0; i < 20; ++i)
            team->UpdateBehaviour(0.5f, 0);
        EXPECT_FALSE(car->IsRemoved()) << "within the distance nothing is removed";
        EXPECT_FLOAT_EQ(0.0f, team->GetTimeBeyondCriticalDist());
        playerVehicle->position = CVector(0, 0, 400);
        // For 5 s this makes nine steps, 4.5 s in all; for 0 s the loop does not run. The single
        // update after it reaches the limit in both cases.
        for (float t = 0.5f; t < criticalTime; t += 0.5f)
            team->UpdateBehaviour(0.5f, 0);
        EXPECT_FALSE(car->IsRemoved());
        team->UpdateBehaviour(0.5f, 0);
        // Reaching the critical time is enough, unlike the blind time, which has to be exceeded.
        EXPECT_TRUE(car->IsRemoved());
        EXPECT_FLOAT_EQ(0.0f, team->GetTimeBeyondCriticalDist());
        Settle();
        // The car is marked at once but leaves the team only when the queues are worked off.
        EXPECT_EQ(0, team->GetVehicleCount());
        EXPECT_FALSE(team->IsRemoved()) << "an empty infection team stays";
    }
}

TEST_F(InfectionZoneTest, TheTeamsRunTimeStateRoundTrips)
{
    InfectionTeam* team = TeamWithCarAt(CVector(0, 0, 0));
    // Both times are 10 s, so the 1.5 s counted below trigger neither the removal nor the order to
    // leave.
    team->SetCriticalDistAndTime(300, 10);
    team->SetBlindDistAndTime(200, 10);
    // Called with no points and no budget for the sake of the flag that it sets, which must appear
    // in the XML.
    team->GenerateVehicles({}, 0);
    playerVehicle->position = CVector(0, 0, 400);
    // 400 lies beyond both distances, so this one step raises the two counts together.
    team->UpdateBehaviour(1.5f, 0);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(team->SaveRuntimeToXML(doc.get(), element.get()));
    EXPECT_STREQ("1", element->GetAttribute("Generated"));
    EXPECT_STREQ("1.500", element->GetAttribute("TimeBeyondCriticalDist"));
    EXPECT_STREQ("1.500", element->GetAttribute("TimeBeyondBlindDist"));
    // The copy is a fresh team without vehicles; what it reports afterwards can only come from the
    // XML.
    InfectionTeam* copy = Make<InfectionTeam>("pairTeam");
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_TRUE(copy->IsGenerated());
    EXPECT_FLOAT_EQ(1.5f, copy->GetTimeBeyondCriticalDist());
    EXPECT_FLOAT_EQ(1.5f, copy->GetTimeBeyondBlindDist());
}

TEST_F(InfectionZoneTest, TheZonesObjectAndRunTimeXmlRoundTrip)
{
    // The attribute y of a point is its place along the world's z axis, as in the polygon itself.
    // The values are chosen to differ from what the prototype gives, such as a wait of 20 and not
    // 30.
    InfectionZone* zone = LoadZone(
        "<Object Prototype=\"zone\" Name=\"z1\" InfectionTeamPrototypeName=\"pairTeam\" InfectionLairName=\"nest\" "
        "HadPlayerInside=\"1\" DropOutTimeOut=\"20\"><Polygon><Point x=\"0\" y=\"0\"/><Point x=\"10.5\" y=\"0\"/>"
        "<Point x=\"10.5\" y=\"20.25\"/></Polygon><DropOut><Point x=\"300\" y=\"500\"/><Point x=\"1.5\" y=\"2\"/>"
        "</DropOut></Object>");
    ASSERT_NE(zone, nullptr);
    // Shared by the loaded zone and its copy. A failed ASSERT leaves just the lambda, so the test
    // goes on after it.
    auto expectLoaded = [](InfectionZone* z) {
        ASSERT_EQ(3u, z->GetPolygon().size());
        EXPECT_FLOAT_EQ(10.5f, z->GetPolygon()[2].x);
        EXPECT_FLOAT_EQ(20.25f, z->GetPolygon()[2].y);
        ASSERT_EQ(2u, z->GetDropOutPoints().size());
        EXPECT_FLOAT_EQ(300.0f, z->GetDropOutPoints()[0].x);
        EXPECT_FLOAT_EQ(2.0f, z->GetDropOutPoints()[1].y);
        EXPECT_EQ(std::string("pairTeam"), z->GetInfectionTeamPrototypeName().c_str());
        EXPECT_EQ(std::string("nest"), z->GetInfectionLairName().c_str());
        EXPECT_TRUE(z->HadPlayerInside());
        EXPECT_FLOAT_EQ(20.0f, z->GetDropOutTimeOut());
    };
    expectLoaded(zone);

    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(element.get());
    // The same element is loaded again below as a new object, so it has to name its prototype.
    element->SetAttribute("Prototype", "zone");
    ASSERT_TRUE(zone->SaveToXML(doc.get(), element.get()));
    ref_ptr<XmlNode> polygon = FirstChildElement(doc.get(), element.get(), "Polygon");
    ref_ptr<XmlNode> first = FirstChildElement(doc.get(), polygon.get(), "Point");
    ASSERT_TRUE(first);
    // Coordinates are written with three decimals, so finer detail would be lost in a save.
    EXPECT_STREQ("0.000", first->GetAttribute("x"));
    EXPECT_STREQ("1", element->GetAttribute("HadPlayerInside"));
    // The first zone is still alive, so the copy gets a name of its own.
    element->SetAttribute("Name", "z2");
    InfectionZone* copy = dynamic_cast<InfectionZone*>(Find(DynamicScene::LoadObjectFromXml(doc.get(), element.get(), ObjectClassFilter())));
    ASSERT_NE(copy, nullptr);
    expectLoaded(copy);

    // The run-time keys; without a current wait the base one is taken.
    ref_ptr<XmlNode> runtime(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    runtime->SetAttribute("CurrentDropOutTimeOut", "33.000");
    runtime->SetAttribute("DropOutTime", "12.500");
    // The object's own XML set this to 1, so the 0 shows that the run-time value overrides it.
    runtime->SetAttribute("HadPlayerInside", "0");
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), runtime.get()));
    EXPECT_FLOAT_EQ(33.0f, copy->GetCurrentDropOutTimeOut());
    EXPECT_FLOAT_EQ(12.5f, copy->GetDropOutTime());
    EXPECT_FALSE(copy->HadPlayerInside());
    ref_ptr<XmlNode> saved(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    ASSERT_TRUE(copy->SaveRuntimeToXML(doc.get(), saved.get()));
    EXPECT_STREQ("33.000", saved->GetAttribute("CurrentDropOutTimeOut"));
    EXPECT_STREQ("12.500", saved->GetAttribute("DropOutTime"));
    EXPECT_STREQ("0", saved->GetAttribute("HadPlayerInside"));
    runtime->RemoveAttribute("CurrentDropOutTimeOut");
    // The copy held 33 until now. Without the key it goes back to its base wait of 20 and does not
    // keep the old value.
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), runtime.get()));
    EXPECT_FLOAT_EQ(20.0f, copy->GetCurrentDropOutTimeOut());
}

// A corner or a drop-out point that is no finite number would put a team at
// a NaN place: the point is dropped with its line, the others stay in order.
TEST_F(InfectionZoneTest, PointsAndRunTimeKeysThatAreNoFiniteNumbersAreRefused)
{
    test::KernelLog log;
    // "1e39" is an ordinary number in the text but exceeds the range of a float, which ends near
    // 3.4e38, so it counts as not finite too.
    InfectionZone* zone = LoadZone(
        "<Object Prototype=\"zone\" Name=\"z1\"><Polygon><Point x=\"0\" y=\"0\"/><Point x=\"nan\" y=\"0\"/>"
        "<Point x=\"10\" y=\"0\"/><Point x=\"10\" y=\"inf\"/><Point x=\"10\" y=\"20\"/></Polygon>"
        "<DropOut><Point x=\"1e39\" y=\"5\"/><Point x=\"300\" y=\"500\"/><Point x=\"3\" y=\"-nan\"/></DropOut></Object>");
    ASSERT_NE(zone, nullptr);
    for (const char* line : {"key 'x' value 'nan'", "key 'y' value 'inf'", "key 'x' value '1e39'", "key 'y' value '-nan'"})
        EXPECT_TRUE(log.Contains(std::string("Warning: InfectionZone: ") + line)) << line;
    const std::vector<std::pair<float, float>> corners = {{0, 0}, {10, 0}, {10, 20}};
    // Two of the five corners are refused. One bad coordinate is enough to drop the whole point,
    // even when the other is good.
    ASSERT_EQ(corners.size(), zone->GetPolygon().size());
    for (size_t i = 0; i < corners.size(); ++i)
    {
        EXPECT_EQ(corners[i].first, zone->GetPolygon()[i].x) << i;
        EXPECT_EQ(corners[i].second, zone->GetPolygon()[i].y) << i;
    }
    ASSERT_EQ(1u, zone->GetDropOutPoints().size());
    EXPECT_EQ(300.0f, zone->GetDropOutPoints()[0].x);

    struct Row
    {
        const char* key;
        const char* value;
    } rows[] = {{"CurrentDropOutTimeOut", "nan"}, {"CurrentDropOutTimeOut", "inf"}, {"DropOutTime", "-nan"},
                {"DropOutTime", "1e40"}};
    for (const Row& row : rows)
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> runtime(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        runtime->SetAttribute(row.key, row.value);
        // Each row has a log of its own; otherwise a warning from an earlier row with the same key
        // could pass for this one.
        test::KernelLog keys;
        ASSERT_TRUE(zone->LoadRuntimeFromXML(doc.get(), runtime.get()));
        EXPECT_TRUE(keys.Contains(std::string("Warning: InfectionZone: key '") + row.key + "' value '" + row.value + "'"))
            << row.key;
        // A refused wait falls back to the zone's base wait and a refused elapsed time to 0, the
        // same as when the keys are absent.
        EXPECT_EQ(zone->GetDropOutTimeOut(), zone->GetCurrentDropOutTimeOut()) << row.key;
        EXPECT_EQ(0.0f, zone->GetDropOutTime()) << row.key;
    }
}

// A drop-out point far beyond the scene's grid lies in no cell: its cell is
// never computed (the conversion would overflow), and it is not blocked.
TEST_F(InfectionZoneTest, ADropOutPointFarBeyondTheGridLiesInNoCell)
{
    InfectionZone* zone = NewZone();
    ASSERT_NE(zone, nullptr);
    // Divided by the cell width of 128, this is about 7.8e9, more than a 32-bit int can hold.
    zone->AddDropOutPoint(300, 1e12f);
    // Just as far away but behind the player, so the direction rules it out whatever its cell.
    zone->AddDropOutPoint(300, -1e12f);
    zone->AddDropOutPoint(300, 500);
    const std::vector<std::pair<float, float>> chosen = Chosen(zone);
    // The far point is a valid choice; it comes second because the nearer one goes first.
    ASSERT_EQ(2u, chosen.size());
    EXPECT_EQ(300.0f, chosen[0].first);
    EXPECT_EQ(500.0f, chosen[0].second);
    EXPECT_EQ(1e12f, chosen[1].second);
}

TEST_F(InfectionZoneTest, ZonePropertiesAndAZoneWithoutDropOutPoints)
{
    test::KernelLog log;
    InfectionZone* zone = LoadZone("<Object Prototype=\"zone\" Name=\"bare\"/>");
    ASSERT_NE(zone, nullptr);
    // The error is logged, but the zone is loaded and usable all the same.
    EXPECT_TRUE(log.Contains("Error: " + std::string(zone->Describe().c_str()) + " has no drop out points"));
    EXPECT_FLOAT_EQ(100.0f, zone->GetPropertyById(PropertyIds::MinDistToPlayer).AsFloat());
    EXPECT_FLOAT_EQ(300.0f, zone->GetPropertyById(PropertyIds::CriticalTeamDist).AsFloat());
    EXPECT_FLOAT_EQ(5.0f, zone->GetDefaultPropertyById(PropertyIds::CriticalTeamTime).AsFloat());
    EXPECT_FLOAT_EQ(30.0f, zone->GetDefaultPropertyById(PropertyIds::DropOutTimeOut).AsFloat());
    // The name is looked up without regard to case.
    EXPECT_EQ(PropertyIds::InfectionTeamPrototypeName, zone->GetPropertyId("infectionteamprototypename"));
    AIParam wait;
    wait.SetFloat(12.0f);
    zone->SetPropertyById(PropertyIds::DropOutTimeOut, wait);
    EXPECT_FLOAT_EQ(12.0f, zone->GetDropOutTimeOut());
    // Setting the base wait also sets the current one, so the new value applies without waiting
    // for the player to leave.
    EXPECT_FLOAT_EQ(12.0f, zone->GetCurrentDropOutTimeOut());
    // It never drops a team out.
    playerVehicle->position = CVector(5, 0, 5);
    playerVehicle->worth = 100;
    zone->InsertPolygonPoint(0, 0, 0);
    zone->InsertPolygonPoint(1, 100, 0);
    zone->InsertPolygonPoint(1, 100, 100);
    // The second insert at 1 pushed (100, 0) back, giving (0, 0), (100, 100), (100, 0). Replacing
    // corner 1 leaves the triangle (0, 0), (0, 100), (100, 0), which holds the player at (5, 5).
    zone->SetPolygonPoint(1, 0, 100);
    AIParam name;
    name.SetString(CStr("pairTeam"));
    zone->SetPropertyById(PropertyIds::InfectionTeamPrototypeName, name);
    zone->Update(0.1f, 0);
    zone->ResetTimeOut();
    zone->Update(0.1f, 0);
    ASSERT_NE(nullptr, zone->GetInfectionTeam());
    // The zone does try, as the team object shows, but without a point to place them it gets no
    // vehicles.
    EXPECT_EQ(0, zone->GetInfectionTeam()->GetVehicleCount());
}

TEST_F(InfectionZoneTest, TheEditingOperationsKeepTheOrder)
{
    InfectionZone* zone = Make<InfectionZone>("zone");
    ASSERT_NE(zone, nullptr);
    zone->InsertPolygonPoint(0, 1, 1);
    // Inserting at 0 pushes the first corner back. By their x the corners go from 1 to 0, 1 and
    // then 0, 1, 2 with the next insert.
    zone->InsertPolygonPoint(0, 0, 0);
    zone->InsertPolygonPoint(2, 2, 2);
    zone->InsertPolygonPoint(9, 9, 9);  // past the end: nothing
    // From 0, 1, 2 this makes 0, 5, 2, and removing the first leaves 5, 2. An index past the end
    // is ignored, in removing as in inserting.
    zone->SetPolygonPoint(1, 5, 5);
    zone->RemovePolygonPoint(0);
    zone->RemovePolygonPoint(7);
    ASSERT_EQ(2u, zone->GetPolygon().size());
    EXPECT_FLOAT_EQ(5.0f, zone->GetPolygon()[0].x);
    EXPECT_FLOAT_EQ(2.0f, zone->GetPolygon()[1].x);
    zone->AddDropOutPoint(1, 2);
    zone->AddDropOutPoint(3, 4);
    // The later point moves up, so (3, 4) is now at index 0.
    zone->RemoveDropOutPoint(0);
    ASSERT_EQ(1u, zone->GetDropOutPoints().size());
    EXPECT_FLOAT_EQ(4.0f, zone->GetDropOutPoints()[0].y);
}

TEST_F(InfectionZoneTest, TheDebugViewDrawsEdgesAndDropOutCrosses)
{
    InfectionZone* zone = Make<InfectionZone>("zone");
    ASSERT_NE(zone, nullptr);
    const float corners[3][2] = {{10, 10}, {50, 10}, {30, 40}};
    for (int i = 0; i < 3; ++i)
        zone->InsertPolygonPoint(i, corners[i][0], corners[i][1]);
    zone->AddDropOutPoint(20, 20);
    zone->AddDropOutPoint(40, 30);
    // Making and editing the zone may have drawn already; what counts is what SyncNode alone
    // draws.
    drawing.lines.clear();
    drawing.crosses.clear();
    zone->SyncNode();
    // The expected place is the ground's height plus a lift, 2 for the edges and 50 for the
    // crosses, so it holds on uneven ground too.
    auto ground = [](float x, float z, float lift) {
        CVector p = GetPointOnGround2D(x, z, true);
        p.y += lift;
        return p;
    };
    // Three corners give three lines: the last one closes the outline from corner 2 back to corner
    // 0.
    ASSERT_EQ(3u, drawing.lines.size());
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const CVector from = ground(corners[i][0], corners[i][1], 2.0f);
        const CVector to = ground(corners[(i + 1) % 3][0], corners[(i + 1) % 3][1], 2.0f);
        EXPECT_EQ(0xFFFFFFFFu, drawing.lines[i].colour);
        EXPECT_FLOAT_EQ(from.x, drawing.lines[i].from.x);
        EXPECT_FLOAT_EQ(from.y, drawing.lines[i].from.y);
        EXPECT_FLOAT_EQ(to.z, drawing.lines[i].to.z);
    }
    // One cross for each drop-out point, in the order they were added, so index 1 is the point
    // (40, 30).
    ASSERT_EQ(2u, drawing.crosses.size());
    EXPECT_EQ(0xFFFFFF00u, drawing.crosses[1].colour);
    EXPECT_FLOAT_EQ(5.0f, drawing.crosses[1].halfSize);
    EXPECT_FLOAT_EQ(40.0f, drawing.crosses[1].point.x);
    EXPECT_FLOAT_EQ(ground(40, 30, 50.0f).y, drawing.crosses[1].point.y);
    EXPECT_FLOAT_EQ(30.0f, drawing.crosses[1].point.z);
}

TEST_F(InfectionZoneTest, ChildrenAreTheTeamAndTheLairByIdAndFollowTheZone)
{
    InfectionZone* zone = NewZone();
    InfectionTeam* team = Make<InfectionTeam>("pairTeam");
    InfectionLair* lair = Make<InfectionLair>("infectionLair", "nest");
    ASSERT_TRUE(zone && team && lair);
    zone->AddChild(team);
    zone->AddChild(lair);
    EXPECT_EQ(team, zone->GetInfectionTeam());
    EXPECT_EQ(lair, zone->GetInfectionLair());
    EXPECT_EQ(zone->GetId(), team->GetParentId());
    InfectionTeam* second = Make<InfectionTeam>("pairTeam");
    {
        // The recorder lives for this block alone, so it catches the assertion expected here and
        // no later one.
        test::AssertRecorder asserts;
        zone->AddChild(second);
        EXPECT_TRUE(asserts.Saw("m_infectionTeamId == INVALID_ID"));
    }
    // The assertion is only a warning to the programmer: the new team replaces the first one all
    // the same.
    EXPECT_EQ(second, zone->GetInfectionTeam());
    zone->SetBelong(kNeutralBelong);
    // The zone's side is passed on to the team it now holds, the second one.
    EXPECT_EQ(kNeutralBelong, second->GetBelong());
    EXPECT_TRUE(zone->RemoveChild(lair));
    // Taken out once already, the lair is no longer a child, and the answer says so.
    EXPECT_FALSE(zone->RemoveChild(lair));
    EXPECT_EQ(nullptr, zone->GetInfectionLair());
    // This step gives the zone's distances and times to its team, as a loaded team does not keep
    // them itself.
    zone->PostLoadStep1();
    EXPECT_FLOAT_EQ(200.0f, second->GetBlindDist());
    EXPECT_FLOAT_EQ(5.0f, second->GetCriticalTime());
    zone->Remove();
    // The team goes with its zone, so a removed zone leaves no team behind.
    EXPECT_TRUE(second->IsRemoved());
}

TEST_F(InfectionZoneTest, AFullSaveWithALairAZoneAndItsTeamReloadsToTheSameBytes)
{
    // Without a player no one is inside the zone, so nothing but the test itself brings out
    // vehicles.
    SetGlobalPlayer(nullptr);
    theObjects->SetRuntimeMode(1);
    Lair* lair = Make<Lair>("lair", "den", kEnemyBelong);
    ASSERT_NE(lair, nullptr);
    lair->SetPosition(CVector(200, 0, 200));
    InfectionZone* zone = NewZone();
    ASSERT_NE(zone, nullptr);
    zone->AddDropOutPoint(300, 500);
    InfectionTeam* team = Make<InfectionTeam>("pairTeam", "", kEnemyBelong);
    zone->AddChild(team);
    team->GenerateVehicles({CVector(300, 0, 500)}, 0);
    // Deliberately different from the zone's own values, so that finding 300 after the load shows
    // that the zone has set them again.
    team->SetCriticalDistAndTime(1, 2);
    ASSERT_EQ(1, team->GetVehicleCount());
    // Pending work is done before the save, so the file describes a world at rest that can be
    // rebuilt exactly.
    Settle();

    const std::string first = dir.file("first.xml"), second = dir.file("second.xml");
    ASSERT_TRUE(dynamicScene.SaveToFile(first.c_str()));
    const std::string saved = test::ReadFile(first);
    EXPECT_NE(std::string::npos, saved.find("DropOutTime=\"0.000\""));
    EXPECT_NE(std::string::npos, saved.find("<DefendTeam\n\t\t\t\tpresent=\"yes\""));
    EXPECT_NE(std::string::npos, saved.find("Generated=\"1\""));
    const int zoneId = zone->GetId();
    theObjects->RemoveAllObjects(true);
    // The objects behind these pointers have just been removed, so they are cleared to keep later
    // code from using them.
    player = nullptr;
    playerVehicle = nullptr;
    // Resets the events, so that none meant for the removed objects reaches the reloaded ones.
    level->world.events.Init();
    ASSERT_TRUE(dynamicScene.LoadFromFile(first.c_str(), ObjectClassFilter()));
    // Saved again before any update, since a single step could change the counters and with them
    // the bytes.
    ASSERT_TRUE(dynamicScene.SaveToFile(second.c_str()));
    EXPECT_EQ(saved, test::ReadFile(second));
    // Found by the old id: a reload keeps the ids, which the links between zone and team rest on.
    InfectionZone* loaded = dynamic_cast<InfectionZone*>(Find(zoneId));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(nullptr, loaded->GetInfectionTeam());
    EXPECT_EQ(1, loaded->GetInfectionTeam()->GetVehicleCount());
    EXPECT_FLOAT_EQ(300.0f, loaded->GetInfectionTeam()->GetCriticalDist()) << "handed over again after the load";

    {
        // Makes writes fail for the file whose name contains "~pv", with the error of a full disk.
        test::FileFault fault(FILECALL_WRITE, "~pv", ERROR_DISK_FULL);
        EXPECT_FALSE(dynamicScene.SaveToFile(first.c_str()));
        // Makes sure that the save failed through the planned fault and not for some other reason.
        EXPECT_LT(0, fault.Hits());
    }
    // The earlier save is whole: the new content goes to another file first, so a failed write
    // does not reach the old one.
    EXPECT_EQ(saved, test::ReadFile(first));
    // The mode was switched on at the start of the test and is shared state, so it is set back for
    // what follows.
    theObjects->SetRuntimeMode(0);
}

}  // namespace
