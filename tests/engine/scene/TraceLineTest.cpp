// The trace line: clipping to the level, the walk over the cells, the
// kinds and their order, the relation filter and the bad segments.
#include "VisibleTestSupport.h"

#include "scene/SgAnimatedModelNode.h"
#include "scene/SgGameUnitNode.h"
#include "scene/SgStaticModelNode.h"
#include "support/TestSupport.h"

#include <limits>
#include <map>

namespace {

// Runs TraceLine over a scene whose ground, player relations and some nodes are fakes with preset
// answers. The fixture puts the fakes in place, Place links a node into the cells its sphere
// covers, and Trace runs one query and leaves the hit point in a shared member. That member starts
// at a marker value, so a trace that should find nothing can be shown not to have written it. The
// level is 16 cells of 128 units a side, which is how coordinates turn into the cell numbers the
// tests expect.
typedef std::vector<std::string> Lines;

// Ground hits by cell; records every cell test as "col row meshes".
class TraceLandscape : public test::FakeLandscape
{
public:
    // The call is recorded before the lookup, so cells without a hit show up too. A hit is a
    // distance along the ray, and a miss leaves out alone.
    bool TraceRayInCell(float& out, int col, int row, const CVector&, const CVector&, bool meshes) override
    {
        calls.push_back(std::to_string(col) + " " + std::to_string(row) + " " + (meshes ? "1" : "0"));
        auto it = hits.find({col, row});
        if (it == hits.end())
            return false;
        out = it->second;
        return true;
    }

    Lines calls;
    std::map<std::pair<int, int>, float> hits;
};

class RelationWorld : public test::FakeWorld
{
public:
    // Without a player every owner gets 0, which no entry of the tests uses; an owner not in the
    // map gets 2, the same as a neutral one.
    int GetRelationToPlayer(Object* owner) override
    {
        if (!player)
            return 0;
        auto it = relations.find(owner);
        return it == relations.end() ? 2 : it->second;
    }

    bool player = true;
    std::map<Object*, int> relations;
};

// A node of a test class that answers a fixed ray distance and counts its
// ray tests.
class CountNode : public SgNode
{
    DECLARE_RTCLASS(CountNode)
public:
    // The ray is ignored, so where the node stands decides only which cells offer it, not the
    // distance it answers.
    float IntersectRay(const CVector&, const CVector&, SgNode** hit, void*) override
    {
        ++tests;
        if (hit)
            *hit = this;
        return distance;
    }
    // Negative means a miss, so a node left at this default is tested and counted but never hit.
    float distance = -1;
    int tests = 0;
};
IMPLEMENT_RTCLASS(CountNode, SgNode, nullptr)

class OtherCountNode : public CountNode
{
    // A class of its own gives it its own id, and with that its own list in each cell.
    DECLARE_RTCLASS(OtherCountNode)
};
IMPLEMENT_RTCLASS(OtherCountNode, CountNode, nullptr)

class TraceTest : public test::VisibleTest
{
protected:
    TraceTest()
    {
        // The constructor runs for every test, so a class already registered by an earlier one is
        // skipped.
        for (rtClass* record : {CountNode::GetStaticClass(), OtherCountNode::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        ground.SetName("ground");
        relations.landSize = 16;  // ssz = 2048
        relations.landscape = &ground;
        relations.scene = scene.get();
        host.world = &relations;
    }
    // The host must stop pointing at relations before that member is destroyed, so the base
    // fixture's world goes back here.
    ~TraceTest() override
    {
        scene->GetRoot()->RemoveAllChildren();
        host.world = &world;
    }

    // A node whose sphere (centre, radius) links it; its box is ±half about
    // the centre.
    template <class T>
    T* Place(const char* name, const CVector& centre, float radius, float half = 5)
    {
        // Matrix, position, box and sphere are written by hand and the box is marked as up to
        // date. Linking comes last, because it reads the sphere to choose the cells.
        T* node = Add<T>(name);
        node->m_worldMatrix = CMatrix::Identity();
        node->m_worldMatrix.m[3][0] = centre.x;
        node->m_worldMatrix.m[3][1] = centre.y;
        node->m_worldMatrix.m[3][2] = centre.z;
        node->m_worldPosition = centre;
        node->m_box = NodeBox{{-half, -half, -half, half, half, half}};
        node->m_subtreeBox = node->m_box;
        node->m_boxDirty = false;
        node->m_boundCentre = centre;
        node->m_boundRadius = radius;
        scene->LinkNodeToCells(node);
        return node;
    }
    SgNode* Trace(const CVector& a, const CVector& b, std::initializer_list<const rtClass*> kinds, int flags = 0)
    {
        // The tests pass a set holding just a null to have the ground and the unit, animated and
        // static model nodes all tried.
        TraceKindSet set(kinds.begin(), kinds.end());
        return scene->TraceLine(out, a, b, set, flags);
    }
    // The small term under the root keeps the division finite when a equals b, and the result is
    // then a zero vector.
    static CVector Direction(const CVector& a, const CVector& b)
    {
        CVector d = b - a;
        return d * (1.0f / std::sqrt(d.LengthSq() + 1.1920929e-7f));
    }

    TraceLandscape ground;
    RelationWorld relations;
    // Below the ground plane and outside the x and z limits, so no real hit can equal it. It must
    // match kUntouched.
    CVector out{-7, -7, -7};
};

const CVector kUntouched(-7, -7, -7);

void ExpectUntouched(const CVector& v)
{
    EXPECT_EQ(kUntouched.x, v.x);
    EXPECT_EQ(kUntouched.y, v.y);
    EXPECT_EQ(kUntouched.z, v.z);
}

TEST_F(TraceTest, SegmentOutsideTheLevelBoxAnswersNothing)
{
    // A hit waits in the first cell, so a segment wrongly let through would be noticed.
    ground.hits[{0, 0}] = 1;
    struct Case
    {
        CVector a, b;
    } cases[] = {
        {{100, 2500, 100}, {500, 2100, 500}},   // above 2000
        {{100, -50, 100}, {500, -1, 500}},      // below the ground plane
        {{-50, 10, 100}, {0.5f, 10, 900}},      // x below 1
        {{2100, 10, 100}, {2500, 10, 900}},     // x beyond ssz - 1
        {{100, 10, -30}, {900, 10, -1}},        // z below 1
        {{100, 10, 2047.5f}, {900, 10, 3000}},  // z beyond ssz - 1
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(nullptr, Trace(c.a, c.b, {nullptr}));
        ExpectUntouched(out);
    }
    // The segments are turned away before the walk starts, not after it finds nothing.
    EXPECT_TRUE(ground.calls.empty());
}

TEST_F(TraceTest, WalkTestsEachCellOnceInLineOrder)
{
    // Cells are 128 wide. From (100, 120) to (300, 140) x passes 128 while z is 122.8, giving (1,
    // 0); z passes 128 at x = 180, giving (1, 1); then x passes 256, giving (2, 1). The pure
    // diagonal crosses at the corners and steps both ways at once, so no side cell appears. Flag 1
    // arrives at the landscape as meshes.
    struct Case
    {
        CVector a, b;
        int flags;
        Lines cells;
    } cases[] = {
        {{100, 10, 100}, {400, 10, 100}, 1, {"0 0 1", "1 0 1", "2 0 1", "3 0 1"}},
        {{400, 10, 100}, {100, 10, 100}, 0, {"3 0 0", "2 0 0", "1 0 0", "0 0 0"}},
        {{100, 10, 100}, {300, 10, 300}, 0, {"0 0 0", "1 1 0", "2 2 0"}},
        {{100, 10, 120}, {300, 10, 140}, 0, {"0 0 0", "1 0 0", "1 1 0", "2 1 0"}},
        // Clipped at x = 1: the walk starts in the first column.
        {{-300, 10, 100}, {140, 10, 100}, 0, {"0 0 0", "1 0 0"}},
    };
    for (const Case& c : cases)
    {
        ground.calls.clear();
        EXPECT_EQ(nullptr, Trace(c.a, c.b, {Landscape::GetStaticClass()}, c.flags));
        EXPECT_EQ(c.cells, ground.calls);
    }
    // The landscape is tested only when its kind is asked for.
    ground.calls.clear();
    Trace(CVector(100, 10, 100), CVector(400, 10, 100), {SgGameUnitNode::GetStaticClass()});
    EXPECT_TRUE(ground.calls.empty());
}

TEST_F(TraceTest, GroundHitBeyondTheSegmentIsIgnored)
{
    CVector a(100, 10, 100), b(200, 10, 100);  // 100 long, cells (0, 0) and (1, 0)
    // The cell is on the walk, but 150 is past the segment's length of 100.
    ground.hits[{1, 0}] = 150;
    EXPECT_EQ(nullptr, Trace(a, b, {nullptr}));
    ExpectUntouched(out);

    // 60 along x from 100 gives the point 160, which lies in column 1.
    ground.hits[{1, 0}] = 60;
    EXPECT_EQ(&ground, Trace(a, b, {nullptr}));
    EXPECT_NEAR(160, out.x, 1e-3);
    EXPECT_NEAR(10, out.y, 1e-3);
    EXPECT_NEAR(100, out.z, 1e-3);
}

TEST_F(TraceTest, EarlierKindWinsATie)
{
    CVector a(100, 10, 100), b(600, 10, 100);
    CVector d = Direction(a, b);
    // A half size of 5 has a half diagonal of about 8.66, so a radius of 8.7 just encloses the
    // box.
    auto* model = Place<SgStaticModelNode>("model", CVector(160, 10, 100), 8.7f);
    float at = model->IntersectRay(a, d, nullptr, nullptr);
    ASSERT_GT(at, 0.0f);

    // The model's own answer is given to the ground as well, which makes the tie exact.
    ground.hits[{1, 0}] = at;
    EXPECT_EQ(&ground, Trace(a, b, {nullptr}));
    ground.hits.clear();
    EXPECT_EQ(model, Trace(a, b, {nullptr}));
    EXPECT_NEAR(a.x + at, out.x, 1e-3);

    // Placed after the model at the same spot, yet it wins: the kind decides a tie, not the order
    // of linking. The unit placed next beats both.
    auto* animated = Place<SgAnimatedModelNode>("animated", CVector(160, 10, 100), 8.7f);
    EXPECT_EQ(animated, Trace(a, b, {nullptr}));
    auto* unit = Place<SgGameUnitNode>("unit", CVector(160, 10, 100), 8.7f);
    EXPECT_EQ(unit, Trace(a, b, {nullptr}));
    // Only the kinds asked for are tried, still in that order.
    EXPECT_EQ(model, Trace(a, b, {SgStaticModelNode::GetStaticClass()}));
    EXPECT_EQ(animated, Trace(a, b, {SgStaticModelNode::GetStaticClass(), SgAnimatedModelNode::GetStaticClass()}));

    // A nearer node of a later kind wins.
    auto* nearModel = Place<SgStaticModelNode>("near model", CVector(150, 10, 100), 8.7f);
    EXPECT_EQ(nearModel, Trace(a, b, {nullptr}));
}

TEST_F(TraceTest, NodeIsRayTestedOncePerTrace)
{
    // Linked in cells (0, 0) and (1, 0), both on the walk.
    auto* node = Place<CountNode>("wide", CVector(128, 10, 100), 20);
    ASSERT_EQ(0, node->m_cellRect->x0);
    ASSERT_EQ(1, node->m_cellRect->x1);
    // The node answers a miss, so the walk goes on into the second cell and meets it there again
    // without a second test.
    EXPECT_EQ(nullptr, Trace(CVector(100, 10, 100), CVector(300, 10, 100), {CountNode::GetStaticClass()}));
    EXPECT_EQ(1, node->tests);
    Trace(CVector(100, 10, 100), CVector(300, 10, 100), {CountNode::GetStaticClass()});
    // What was tested is remembered for one trace only, so a new trace tests the node once more.
    EXPECT_EQ(2, node->tests);

    // Found in a second kind's list as well: tested for the first kind only.
    SceneNodeList& second = scene->GetCell(0, 0).lists[OtherCountNode::GetStaticClass()->m_classId];
    // Linked by hand into a list of another kind, since Place puts a node only where its own class
    // belongs.
    second.push_back(node);
    ASSERT_LT(CountNode::GetStaticClass()->m_classId, OtherCountNode::GetStaticClass()->m_classId);
    Trace(CVector(100, 10, 100), CVector(300, 10, 100),
          {OtherCountNode::GetStaticClass(), CountNode::GetStaticClass()});
    // Takes the manual link out again, so the fixture's clean-up finds only the links made by the
    // scene.
    second.remove(node);
    EXPECT_EQ(3, node->tests);
}

TEST_F(TraceTest, RelationFlagsFilterByTheOwnersStanding)
{
    Object enemy, ally, own, neutral;
    // Each standing appears once: 1 enemy, 2 neutral, 3 ally, 4 own.
    relations.relations = {{&enemy, 1}, {&ally, 3}, {&own, 4}, {&neutral, 2}};
    struct Owned
    {
        const char* name;
        Object* owner;
        float distance;
    } owned[] = {{"enemy", &enemy, 10}, {"ally", &ally, 20}, {"own", &own, 30}, {"neutral", &neutral, 40}};
    for (const Owned& o : owned)
    {
        // All four share one spot in column 1, so the preset distances alone settle which comes
        // first.
        auto* node = Place<CountNode>(o.name, CVector(192, 10, 100), 5);
        intptr_t word = reinterpret_cast<intptr_t>(o.owner);
        node->SetPropertyRaw(SGNODE_PROP_OWNER, &word);
        node->distance = o.distance;
    }
    // 250 units long, so the distances of 10 to 50 used here all fall within the segment.
    CVector a(150, 10, 100), b(400, 10, 100);
    struct Case
    {
        int flags;
        bool player;
        // The nearest node that passes the filter. Flag 2 drops the enemy at 10, leaving the ally
        // at 20; 4 keeps the enemy; 6 drops enemy, ally and own, leaving the neutral one at 40.
        // Without a player every standing is 0 and the enemy passes even with 6.
        const char* first;
    } cases[] = {
        {0, true, "enemy"}, {2, true, "ally"}, {4, true, "enemy"}, {6, true, "neutral"}, {6, false, "enemy"},
    };
    for (const Case& c : cases)
    {
        relations.player = c.player;
        SgNode* hit = Trace(a, b, {CountNode::GetStaticClass()}, c.flags);
        ASSERT_TRUE(hit) << c.flags;
        EXPECT_STREQ(c.first, hit->GetName().c_str()) << c.flags << " " << c.player;
    }
    // A node without an owner is never filtered.
    relations.player = true;
    Place<CountNode>("unowned", CVector(192, 10, 100), 5)->distance = 50;
    // The neutral node at 40 would still come before the unowned one at 50, so all the owned nodes
    // are made to miss.
    for (auto& o : owned)
        static_cast<CountNode*>(scene->FindNodeByName(o.name))->distance = -1;
    SgNode* hit = Trace(a, b, {CountNode::GetStaticClass()}, 6);
    ASSERT_TRUE(hit);
    EXPECT_STREQ("unowned", hit->GetName().c_str());
}

TEST_F(TraceTest, OverflowingClipIsLoggedAsATraceError)
{
    test::KernelLog log;
    ground.hits[{3, 3}] = 1;
    // Both ends are finite, but their difference of 6e38 is beyond the largest float, about
    // 3.4e38, and becomes infinite during the clip.
    EXPECT_EQ(nullptr, Trace(CVector(-3e38f, 100, 500), CVector(3e38f, 100, 500), {nullptr}));
    ExpectUntouched(out);
    EXPECT_TRUE(ground.calls.empty());
    EXPECT_TRUE(log.Contains("TRACELINE ERROR: x0 = "));
    // The message has no separator between z0 and ssz, and the text is matched as it is written.
    EXPECT_TRUE(log.Contains(" z0 = 500ssz = 2048 src = -"));
    EXPECT_TRUE(log.Contains(",100.000,500.000 dst = "));
}

TEST_F(TraceTest, NonFiniteEndpointsAnswerNothing)
{
    test::KernelLog log;
    ground.hits[{0, 0}] = 1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        CVector a, b;
    } cases[] = {
        {{nan, 10, 100}, {400, 10, 100}},
        {{100, 10, 100}, {400, nan, 100}},
        {{100, 10, 100}, {400, 10, inf}},
        {{-inf, 10, 100}, {400, 10, 100}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(nullptr, Trace(c.a, c.b, {nullptr}));
        ExpectUntouched(out);
    }
    EXPECT_TRUE(ground.calls.empty());
    // An end that is not finite to begin with is refused quietly, unlike the overflow that arises
    // during the clip.
    EXPECT_FALSE(log.Contains("TRACELINE ERROR"));
}

}  // namespace

namespace {

TEST_F(TraceTest, WithoutATerrainClassTheGroundIsNeverTried)
{
    // The scene knows the terrain's kind only from the class the landscape
    // sets; without it the trace asks the ground nothing and nodes still hit.
    CVector a(100, 10, 100), b(600, 10, 100);
    // Much nearer than the model, so the ground would win if it were asked at all.
    ground.hits[{1, 0}] = 1;
    auto* model = Place<SgStaticModelNode>("model", CVector(160, 10, 100), 8.7f);
    // The class is global, so it is kept here and put back straight after the trace; the assertion
    // comes before the change, so leaving early cannot lose it.
    rtClass* terrain = GetSceneTerrainClass();
    ASSERT_NE(nullptr, terrain);
    SetSceneTerrainClass(nullptr);
    ground.calls.clear();
    SgNode* hit = Trace(a, b, {nullptr});
    SetSceneTerrainClass(terrain);
    EXPECT_EQ(model, hit);
    EXPECT_TRUE(ground.calls.empty());
    // The same trace with the class restored finds the ground, so the class alone made the
    // difference.
    EXPECT_EQ(&ground, Trace(a, b, {nullptr}));
}

}  // namespace
