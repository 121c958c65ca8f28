// Model nodes: property tables against a recording server, the animation
// update, drawing, boxes, the XML form, and the fade factor and sun light
// they draw with.
#include "NodesTestSupport.h"

#include "../NodeXmlSupport.h"
#include "../../../core/XmlTestSupport.h"
#include "models/AnimatedModel.h"
#include "core/Client.h"
#include "core/Serialization.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgGameUnitNode.h"
#include "scene/SgStaticModelNode.h"

#include <cmath>
#include <set>

namespace {

using Calls = std::vector<std::string>;

// Fixture for tests that drive nodes through numbered properties, Update and Render, then compare
// the text log in servers.calls with the exact calls expected. Since whole logs are compared,
// setup noise has to be cleared with Reset before the step under test, and an extra call to the
// server fails a test just as a lost one does.
class ModelNodesTest : public test::NodesTest
{
protected:
    // Ids follow the order of adding: "Tank" is item 0 and "Truck" is item 1. The tests below
    // write these numbers out, in properties and in expected calls, so a new item belongs after
    // these two.
    ModelNodesTest()
    {
        servers.AddItem("file:a", "Tank");
        servers.AddItem("file:b", "Truck");
    }

    // A named animated node of item 0 under the root, calls cleared.
    template <class T = SgAnimatedModelNode>
    T* AddModel(const char* name, int32_t item = 0)
    {
        T* node = Add<T>(name);
        // Giving a node its item makes it leave and rejoin the server, which logs calls of its
        // own, so the log is cleared only after this.
        node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &item);
        Reset();
        return node;
    }

    // Reads the list through the property rather than the member, so the getter is checked along
    // with the contents. A failed read is reported and yields an empty list.
    std::vector<int32_t> Sequences(SgAnimatedModelNode* node)
    {
        SequenceList list;
        EXPECT_TRUE(node->GetPropertyRaw(ANODE_PROP_SEQUENCES, &list));
        return std::vector<int32_t>(list.begin(), list.end());
    }
};

// ---------------------------------------------------------------------------
// properties

TEST_F(ModelNodesTest, EachKindListsItsPropertyIds)
{
    // The comparison is exact, so a property added to the listing must be added here too. Being
    // usable does not mean being listed: 8710, 8711, 8714, 8716 and 8718 are answered in later
    // tests but are absent from the unit's set.
    std::set<int> ids;
    SgStaticModelNode staticNode;
    staticNode.GetPropertyIds(ids);
    EXPECT_EQ(ids, (std::set<int>{0, 1, 2, 4353, 4360}));
    ids.clear();
    SgGameUnitNode unit;
    unit.GetPropertyIds(ids);
    EXPECT_EQ(ids, (std::set<int>{0, 1, 2, 4353, 4360, 8704, 8706, 8707, 8708, 8709, 8717, 8720, 8721}));
}

// The server must see a node leave under its old item and join under the new one, and see a clone
// join and leave as a node in its own right.
TEST_F(ModelNodesTest, NodeRegistersWithItsServerForItsWholeLifeAndAroundAnItemChange)
{
    SgAnimatedModelNode* node = Add<SgAnimatedModelNode>("a");
    EXPECT_EQ(node->m_registrations, uint32_t(SGNODE_REGISTERED_SERVER));
    int32_t item = 1;
    EXPECT_TRUE(node->SetPropertyRaw(4360, &item));
    // One call comes from creation and two from the item change. The first is matched by its
    // prefix only, because the node had no name yet when it registered.
    ASSERT_EQ(servers.calls.size(), 3u);
    EXPECT_EQ(servers.calls[0].rfind("OnNodeAdded ", 0), 0u);  // made before it was named
    EXPECT_EQ(Calls(servers.calls.begin() + 1, servers.calls.end()), (Calls{"OnNodeRemoved a", "OnNodeAdded a"}));
    int32_t read = -5;
    EXPECT_TRUE(node->GetPropertyRaw(4360, &read));
    EXPECT_EQ(read, 1);
    Reset();
    // The clone is already called "a" when it registers, so the name is copied before that. It is
    // renamed next so that the removal logged by its destructor can be told from one of the
    // original.
    SgNode* copy = static_cast<SgNode*>(node->Clone());
    EXPECT_EQ(servers.calls, (Calls{"OnNodeAdded a"}));
    Reset();
    copy->SetName("copy");
    delete copy;
    EXPECT_EQ(servers.calls, (Calls{"OnNodeRemoved copy"}));
}

// 8704 sets both action and list, 8708 only the list, 8709 only the action. 8711 adds a sequence
// and 8712 removes one, and both stay silent when the list would not change. 8715 changes nothing
// but sends the current state again.
TEST_F(ModelNodesTest, SequencePropertiesChangeTheListAndTellTheServer)
{
    // List changes are reported as item, 8710, action, then the sequences. Adding 9 to [3, 7]
    // under action 3 gives "SetItemParam 0 8710 3 3 7 9", where the first 3 after 8710 is the
    // action and the second is the first sequence.
    struct Case
    {
        int id;
        int32_t value;
        std::vector<int32_t> list;  // after the set
        int32_t action;             // after the set
        Calls calls;
    };
    // Each case starts from a node with action 3 and the list [3, 7].
    const Case cases[] = {
        {8704, 5, {5}, 5, {"SetItemParam 0 8704 5"}},
        {8708, 5, {5}, 3, {"SetItemParam 0 8708 5"}},
        {8709, 5, {3, 7}, 5, {"SetItemParam 0 8709 5"}},
        {8715, 0, {3, 7}, 3, {"SetItemParam 0 8710 3 3 7"}},
        {8711, 7, {3, 7}, 3, {}},
        {8711, 9, {3, 7, 9}, 3, {"SetItemParam 0 8710 3 3 7 9"}},
        {8712, 3, {7}, 3, {"SetItemParam 0 8710 3 7"}},
        {8712, 4, {3, 7}, 3, {}},
    };
    for (const Case& c : cases)
    {
        SgAnimatedModelNode* node = AddModel("n");
        // The starting state is written straight into the members, because going through the
        // properties would log calls that are not part of the case.
        node->m_action = 3;
        node->m_sequences.assign({3, 7});
        EXPECT_TRUE(node->SetPropertyRaw(c.id, &c.value)) << c.id;
        EXPECT_EQ(Sequences(node), c.list) << c.id << " " << c.value;
        EXPECT_EQ(node->m_action, c.action) << c.id;
        EXPECT_EQ(servers.calls, c.calls) << c.id << " " << c.value;
        // Calls logged while the node is destroyed do not reach the next case, as AddModel clears
        // the log after creating its node.
        SgNode* doomed = node;
        scene->DestroyNode(doomed);
    }
}

TEST_F(ModelNodesTest, ANewNodePlaysActionZeroAndAddingZeroChangesNothing)
{
    SgAnimatedModelNode* node = AddModel("n");
    EXPECT_EQ(Sequences(node), (std::vector<int32_t>{0}));
    // A new list is [0] rather than empty, so adding 0 is a duplicate: the set still returns true,
    // but the server hears nothing. Adding 5 then appends, giving [0, 5], and reading 8708 returns
    // the front entry.
    int32_t zero = 0, five = 5;
    EXPECT_TRUE(node->SetPropertyRaw(8711, &zero));
    EXPECT_TRUE(servers.calls.empty());
    EXPECT_EQ(Sequences(node), (std::vector<int32_t>{0}));
    EXPECT_TRUE(node->SetPropertyRaw(8711, &five));
    EXPECT_EQ(Sequences(node), (std::vector<int32_t>{0, 5}));
    int32_t first = -1;
    EXPECT_TRUE(node->GetPropertyRaw(8708, &first));
    EXPECT_EQ(first, 0);

    // 8710 replaces the whole list and keeps the given order, so 4 stays ahead of 2. The action is
    // untouched, hence the 0 before "4 2" in the logged call.
    SequenceList replaced{4, 2};
    EXPECT_TRUE(node->SetPropertyRaw(8710, &replaced));
    EXPECT_EQ(Sequences(node), (std::vector<int32_t>{4, 2}));
    EXPECT_EQ(servers.calls.back(), "SetItemParam 0 8710 0 4 2");
}

// The two limits come from different members of the model. Three entries in m_skins allow skins up
// to 2, while m_skinCount of 4 allows configurations up to 3, so the value 3 becomes skin 2 but
// stays configuration 3.
TEST_F(ModelNodesTest, SkinAndConfigurationAreClampedByTheModel)
{
    AnimatedModel model;
    model.m_skins.resize(3);
    model.m_skinCount = 4;
    servers.model = &model;
    SgAnimatedModelNode* node = AddModel("n");
    struct Case
    {
        int32_t value, skin, config;
    };
    for (Case c : {Case{1, 1, 1}, Case{2, 2, 2}, Case{3, 2, 3}, Case{9, 2, 3}})
    {
        EXPECT_TRUE(node->SetPropertyRaw(8706, &c.value));
        EXPECT_TRUE(node->SetPropertyRaw(8707, &c.value));
        int32_t skin = -1;
        EXPECT_TRUE(node->GetPropertyRaw(8706, &skin));
        EXPECT_EQ(skin, c.skin) << c.value;
        // 8707 is not symmetrical: it is set from an integer but read as a pointer to the node's
        // own m_skinState, so the caller sees the live state and not a copy.
        SkinSelection* state = nullptr;
        EXPECT_TRUE(node->GetPropertyRaw(8707, &state));
        EXPECT_EQ(state, &node->m_skinState);
        EXPECT_EQ(state->skinNumber, uint32_t(c.config)) << c.value;
    }
    // With no model there is no limit to apply. The configuration set returns false yet still
    // stores 2, replacing the 3 left by the last case, while the skin set succeeds and keeps 9
    // unclamped.
    servers.model = nullptr;
    int32_t two = 2;
    EXPECT_FALSE(node->SetPropertyRaw(8707, &two));
    EXPECT_EQ(node->m_skinState.skinNumber, 2u);
    int32_t nine = 9;
    EXPECT_TRUE(node->SetPropertyRaw(8706, &nine));
    EXPECT_EQ(node->m_skin, 9);
}

TEST_F(ModelNodesTest, ImpassableNodeHoldsOneObstacleUntilMadePassable)
{
    SgAnimatedModelNode* node = AddModel("n");
    uint8_t no = 0, yes = 1;
    // A deliberately bogus non-null pointer, never dereferenced. It proves that the getter writes
    // null when there is no obstacle instead of leaving the output alone.
    GeomUserData* obstacle = reinterpret_cast<GeomUserData*>(1);
    EXPECT_TRUE(node->GetPropertyRaw(8718, &obstacle));
    EXPECT_EQ(obstacle, nullptr);
    EXPECT_TRUE(node->SetPropertyRaw(8717, &no));
    EXPECT_EQ(nodesHost.HeldObstacles(), 1);
    EXPECT_TRUE(node->GetPropertyRaw(8718, &obstacle));
    ASSERT_NE(obstacle, nullptr);
    EXPECT_EQ(obstacle, nodesHost.obstacles.at(0));
    EXPECT_EQ(obstacle->m_refCount, 2);
    // A second false set keeps the obstacle it has.
    EXPECT_TRUE(node->SetPropertyRaw(8717, &no));
    // This counts obstacles made, not held. Releasing the old obstacle and making another would
    // leave the held count at 1 and go unnoticed without this check.
    EXPECT_EQ(nodesHost.obstaclesMade, 1);
    uint8_t passable = 9;
    EXPECT_TRUE(node->GetPropertyRaw(8717, &passable));
    EXPECT_EQ(passable, 0);
    EXPECT_TRUE(node->SetPropertyRaw(8717, &yes));
    EXPECT_EQ(nodesHost.HeldObstacles(), 0);
    EXPECT_TRUE(node->GetPropertyRaw(8718, &obstacle));
    EXPECT_EQ(obstacle, nullptr);

    EXPECT_TRUE(node->SetPropertyRaw(8717, &no));
    EXPECT_EQ(nodesHost.HeldObstacles(), 1);
    // The node is destroyed while still impassable, so its obstacle has to be released by the
    // destruction itself and not only by the change to passable.
    SgNode* doomed = node;
    scene->DestroyNode(doomed);
    EXPECT_EQ(nodesHost.HeldObstacles(), 0);

    // Without physics no obstacle can be made, but the flag must still change: the node counts as
    // impassable while m_obstacle stays null.
    nodesHost.physics = false;
    SgAnimatedModelNode* other = AddModel("o");
    EXPECT_TRUE(other->SetPropertyRaw(8717, &no));
    EXPECT_EQ(other->m_obstacle, nullptr);
    EXPECT_FALSE(other->m_passable);
}

TEST_F(ModelNodesTest, FlagPropertiesReadBackAsBytesAndWords)
{
    SgAnimatedModelNode* node = AddModel("n");
    for (int id : {8720, 8721})
    {
        // Only the low byte counts for these flags. A setter that tested the whole word would see
        // 0x100 as true and the byte read back would be 1 instead of 0.
        int32_t word = 0x100;  // low byte 0
        EXPECT_TRUE(node->SetPropertyRaw(id, &word));
        uint8_t byte = 7;
        EXPECT_TRUE(node->GetPropertyRaw(id, &byte));
        EXPECT_EQ(byte, 0) << id;
    }
    // 8716 is handled as a full word and reduced to 0 or 1, so 2 reads back as 1.
    int32_t on = 2, read = 0;
    EXPECT_TRUE(node->SetPropertyRaw(8716, &on));
    EXPECT_TRUE(node->GetPropertyRaw(8716, &read));
    EXPECT_EQ(read, 1);
    // For 8714 the pointer passed in is itself the value. The node keeps the address of marker and
    // does not read what it points to.
    int marker = 0;
    EXPECT_TRUE(node->SetPropertyRaw(8714, &marker));
    void* user = nullptr;
    EXPECT_TRUE(node->GetPropertyRaw(8714, &user));
    EXPECT_EQ(user, &marker);
    // 8705 cannot be set, and 8711 is a command to add a sequence with nothing to read back, so
    // both calls must return false.
    int32_t unknown = 1;
    EXPECT_FALSE(node->SetPropertyRaw(8705, &unknown));
    EXPECT_FALSE(node->GetPropertyRaw(8711, &unknown));
}

// The snapshot read returns true in both halves, so callers cannot detect a lacking item from the
// result; only the log line with the node's name tells them. Once there is an item, the request
// goes to the server under the same id, 12295.
TEST_F(ModelNodesTest, StaticSnapshotWithoutItemIsLoggedAndStillAnswered)
{
    SgStaticModelNode* node = Add<SgStaticModelNode>("house");
    test::KernelLog log;
    int64_t out = 0;
    EXPECT_TRUE(node->GetPropertyRaw(12295, &out));
    EXPECT_TRUE(log.Contains("Error in snapshot, no model found:house"));
    int32_t item = 1;
    EXPECT_TRUE(node->SetPropertyRaw(4360, &item));
    Reset();
    EXPECT_TRUE(node->GetPropertyRaw(12295, &out));
    EXPECT_EQ(servers.calls, (Calls{"QueryItem 1 12295"}));
}

// ---------------------------------------------------------------------------
// animation update

TEST_F(ModelNodesTest, AnimationIntervalFollowsTheSizeOnScreen)
{
    // Smaller nodes are animated less often. The sizes 16 and 4 sit on the limits and take the
    // longer interval: 20 gives 1 but 16 gives 2, and 6 gives 4 but 4 gives 10.
    struct Case
    {
        float size;
        int32_t interval;
    };
    for (Case c : {Case{20, 1}, Case{10, 2}, Case{6, 4}, Case{2, 10}, Case{16, 2}, Case{4, 10}})
    {
        SgAnimatedModelNode* node = AddModel("n");
        nodesHost.screenSize = c.size;
        SetFrame(100);
        node->m_drawnFrame = 99;
        // The last update is placed exactly one interval back, so the node is just due. For size 6
        // that is frame 96 with interval 4, and the server is given 4500 - 4000 = 500 as the time
        // to advance.
        node->m_lastUpdateFrame = 100 - c.interval;
        node->m_lastUpdateTime = 4000;
        EXPECT_EQ(node->Update(30, 4500), 1);
        EXPECT_EQ(node->m_updateInterval, c.interval) << c.size;
        EXPECT_EQ(servers.calls, (Calls{"UpdateItem 0 500"})) << c.size;
        EXPECT_EQ(node->m_lastUpdateFrame, 100);
        EXPECT_EQ(node->m_lastUpdateTime, 4500);
        // One frame short of the interval: not animated.
        Reset();
        // For size 6 this is frame 97, only three frames ago, so nothing is due. With interval 1
        // it would be the current frame, which the next test covers as a second update in one
        // frame.
        node->m_lastUpdateFrame = 101 - c.interval;
        if (c.interval > 1)
        {
            EXPECT_EQ(node->Update(30, 4600), 1);
            EXPECT_TRUE(servers.calls.empty()) << c.size;
        }
        SgNode* doomed = node;
        scene->DestroyNode(doomed);
    }
}

// Update returns 0 when the node has no item or was not drawn in the previous frame, and 1
// otherwise, even if the animation is not advanced in this call.
TEST_F(ModelNodesTest, AnimationNeedsAnItemAndADrawInThePreviousFrame)
{
    SgAnimatedModelNode* node = Add<SgAnimatedModelNode>("n");
    SetFrame(50);
    node->m_drawnFrame = 49;
    EXPECT_EQ(node->Update(30, 1000), 0);
    // Item 0 is a real item, so code must not take a zero id to mean that the node has none.
    int32_t item = 0;
    node->SetPropertyRaw(4360, &item);
    Reset();
    node->m_drawnFrame = 47;
    EXPECT_EQ(node->Update(30, 1000), 0);
    EXPECT_TRUE(servers.calls.empty());
    // Never animated: the elapsed time of the frame is used.
    node->m_drawnFrame = 49;
    // A large size gives interval 1, which keeps the interval from hiding what the rest of this
    // test checks.
    nodesHost.screenSize = 100;
    EXPECT_EQ(node->Update(30, 1000), 1);
    EXPECT_EQ(servers.calls, (Calls{"UpdateItem 0 30"}));
    // Twice in one frame: once.
    EXPECT_EQ(node->Update(30, 1000), 1);
    EXPECT_EQ(servers.calls.size(), 1u);
    // The last update time set from outside: the time since it.
    SetFrame(51);
    node->m_drawnFrame = 50;
    // Property 8719 overrides the remembered time, so the step is 1000 - 900 = 100 and not the 30
    // passed to Update. The frame had to move on to 51 first, because a node is animated at most
    // once a frame.
    int32_t last = 900;
    node->SetPropertyRaw(8719, &last);
    Reset();
    EXPECT_EQ(node->Update(30, 1000), 1);
    EXPECT_EQ(servers.calls, (Calls{"UpdateItem 0 100"}));
}

TEST_F(ModelNodesTest, AStaticInstanceIsNeverAnimated)
{
    SgAnimatedModelNode* node = AddModel("n");
    AnimatedModelInstance instance;  // unbound: static
    // Property 1 carries the instance pointer as an integer word. Update still returns 1 for such
    // a node, so the missing server call is the only sign that it was left alone.
    intptr_t word = reinterpret_cast<intptr_t>(&instance);
    node->SetPropertyRaw(1, &word);
    SetFrame(10);
    node->m_drawnFrame = 9;
    EXPECT_EQ(node->Update(30, 1000), 1);
    EXPECT_TRUE(servers.calls.empty());
    // The instance is a local, while the node stays in the scene after the test body ends. The
    // pointer is cleared so that the node does not keep the address of a dead object.
    intptr_t none = 0;
    node->SetPropertyRaw(1, &none);
}

TEST_F(ModelNodesTest, UprightIsClearedOnceTheNodeTipsOver)
{
    SgAnimatedModelNode* node = AddModel("n");
    // A quarter turn about y leaves the up axis where it was, whereas the later one about x lays
    // the node on its side. The flag is read only after UpdateXForms, which works out the new
    // transform.
    node->SetRotation(Quaternion(0, 0.7071068f, 0, 0.7071068f));
    scene->GetRoot()->UpdateXForms(false, true);
    EXPECT_TRUE(node->m_upright);
    node->SetRotation(Quaternion(0.7071068f, 0, 0, 0.7071068f));
    scene->GetRoot()->UpdateXForms(false, true);
    EXPECT_FALSE(node->m_upright);
    // Property 8720 writes the same flag directly, so it can be set again while the rotation is
    // still tipped.
    uint8_t on = 1;
    node->SetPropertyRaw(8720, &on);
    EXPECT_TRUE(node->m_upright);
}

// ---------------------------------------------------------------------------
// drawing and boxes

TEST_F(ModelNodesTest, BoxComesFromTheServerAndIsEmptyWithoutItem)
{
    for (bool animated : {false, true})
    {
        SgNode* node = animated ? static_cast<SgNode*>(Add<SgAnimatedModelNode>("a"))
                                : static_cast<SgNode*>(Add<SgStaticModelNode>("s"));
        // Filled with nines so that a box left untouched cannot pass for the zero box expected
        // without an item.
        node->m_box = NodeBox{{9, 9, 9, 9, 9, 9}};
        node->UpdateBoundingBox();
        for (float v : node->m_box.v)
            EXPECT_EQ(v, 0.0f);
        int32_t item = 1;
        node->SetPropertyRaw(4360, &item);
        Reset();
        node->UpdateBoundingBox();
        EXPECT_EQ(servers.calls, (Calls{"QueryItem 1 12288"}));
        EXPECT_EQ(node->m_box.v[2], -3.0f);
        EXPECT_EQ(node->m_box.v[4], 2.0f);
    }
}

TEST_F(ModelNodesTest, WithoutItemNothingIsDrawn)
{
    SgAnimatedModelNode* a = Add<SgAnimatedModelNode>("a");
    SgStaticModelNode* s = Add<SgStaticModelNode>("s");
    nodesHost.device.Log().Clear();
    Reset();
    // Flags 0 would normally set up the sun light, so the empty device log shows that the item is
    // checked before any render state is touched.
    EXPECT_FALSE(a->Render(0, CMatrix::Identity(), 10, 1000));
    EXPECT_FALSE(s->Render(0, CMatrix::Identity(), 10, 1000));
    EXPECT_TRUE(servers.calls.empty());
    EXPECT_TRUE(nodesHost.device.Log().Calls().empty());
}

// Flag 4 is tested as a bit, which is why 5 suppresses the light as well. For an animated node it
// also suppresses the cull mode.
TEST_F(ModelNodesTest, DrawingSetsUpTheSunUnlessFlagFourAndHandsTheMatrixAndFade)
{
    struct Case
    {
        bool animated;
        int flags;
        std::vector<std::string> device;
    };
    const Case cases[] = {
        {true, 0, {"SetLight", "EnableLight", "SetCullMode"}},
        {true, 4, {}},
        {false, 0, {"SetLight", "EnableLight"}},
        {false, 5, {}},
    };
    for (const Case& c : cases)
    {
        SgNode* node = c.animated ? static_cast<SgNode*>(AddModel("a")) : static_cast<SgNode*>(Add<SgStaticModelNode>("s"));
        int32_t item = 1;
        node->SetPropertyRaw(4360, &item);
        node->SetPosition(CVector(5, 0, 0));
        scene->GetRoot()->UpdateXForms(false, true);
        Reset();
        nodesHost.device.Log().Clear();
        float fade = -1;
        CMatrix drawn;
        int32_t last = -1;
        // The record is examined while the server is being called, and the matrix is copied out of
        // it, so nothing relies on the record after Render returns. For animated nodes, last tells
        // whether the record names this node; for static ones it holds the record's mode.
        servers.renderRecord = [&](void* p) {
            ModelRenderRecord* r = static_cast<ModelRenderRecord*>(p);
            fade = r->fade;
            drawn = *r->matrix;
            if (!c.animated)
                last = static_cast<StaticModelRenderRecord*>(p)->mode;
            else
                last = r->node == node ? 1 : 0;
        };
        EXPECT_TRUE(node->Render(c.flags, CMatrix::Identity(), 10, 1000));
        // The callback refers to locals of this loop pass, so it has to be removed before they go
        // out of scope.
        servers.renderRecord = nullptr;
        std::vector<std::string> names;
        for (const RecordedCall& call : nodesHost.device.Log().Calls())
            if (call.name != "GetCameraPosition")
                names.push_back(call.name);
        EXPECT_EQ(names, c.device) << c.animated << " " << c.flags;
        EXPECT_EQ(servers.calls.back(), "RenderItem 1");
        EXPECT_FLOAT_EQ(fade, 1.0f);
        // Render was given an identity matrix, so the 5 can only come from the node's own
        // position. Translation is held in the fourth row.
        EXPECT_FLOAT_EQ(drawn.m[3][0], 5.0f);
        EXPECT_EQ(last, c.animated ? 1 : 2);
        if (c.animated && c.flags == 0)
        {
            // The list above compares names only, so the cull arguments are checked here. This
            // also requires the cull call to be the last one the device receives.
            const RecordedCall& cull = nodesHost.device.Log().Calls().back();
            EXPECT_EQ(cull.Int(0), 2);
            EXPECT_EQ(cull.Int(1), 0);
        }
        SgNode* doomed = node;
        scene->DestroyNode(doomed);
    }
}

// Gives the same soil value for any position, so a case can make the ground seen or unseen without
// placing the node.
class SoilLandscape : public test::FakeLandscape
{
public:
    uint8_t GetSoilAt(float, float) override { return soil; }
    uint8_t soil = 0;
};

// A node is hidden only when three things meet: fog is on, the ground's soil is 0, and it belongs
// to another side. Belonging to 1000 exempts a node, and soil 1 or fog switched off shows it.
TEST_F(ModelNodesTest, FogOfWarHidesOtherSidesWhereTheGroundIsUnseen)
{
    SoilLandscape land;
    world.landscape = &land;
    struct Case
    {
        bool fog;
        int32_t belong;
        uint8_t soil;
        bool drawn;
    };
    const Case cases[] = {
        {true, 1000, 0, true}, {true, 3, 0, false}, {true, 3, 1, true}, {false, 3, 0, true},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Switch(&Client::FogOfWar, c.fog));
        SgAnimatedModelNode* node = AddModel("u");
        node->SetPropertyRaw(4353, &c.belong);
        land.soil = c.soil;
        // Render returns true for a hidden node too, so whether it was drawn has to be read from
        // the server log.
        EXPECT_TRUE(node->Render(4, CMatrix::Identity(), 10, 1000));
        bool rendered = !servers.calls.empty() && servers.calls.back() == "RenderItem 0";
        EXPECT_EQ(rendered, c.drawn) << c.fog << " " << c.belong << " " << int(c.soil);
        SgNode* doomed = node;
        scene->DestroyNode(doomed);
    }
    // The local landscape is about to go out of scope, so the world is given back the fixture's
    // own.
    world.landscape = landscape;
}

// ---------------------------------------------------------------------------
// XML

using test::ReadChild;
using test::SaveNode;

TEST_F(ModelNodesTest, AnimatedNodeWritesItsAttributesAndReadsThemBack)
{
    AnimatedModel model;
    // Four skins and a count of 6 allow skin 2 and configuration 5 to pass unclamped. The model is
    // passable, so the node's "no" differs from the default and has to be written out.
    model.m_skins.resize(4);
    model.m_skinCount = 6;
    model.m_passable = true;
    servers.model = &model;
    SgNode* node = ReadChild(scene->GetRoot(), "<Node name=\"u\" class=\"SgGameUnitNode\" id=\"truck\" ndmAction=\"3\" "
                                               "passable=\"no\" skin=\"2\" cfg=\"5\" CastShadow=\"nope\"/>");
    ASSERT_NE(node, nullptr);
    SgGameUnitNode* unit = static_cast<SgGameUnitNode*>(node);
    // The id "truck" finds "Truck" despite its case, and saving writes the server's spelling.
    // Input is normalised in the same way: "nope" reads as false and is saved as "no", and "no"
    // for passable is saved as 0.
    EXPECT_EQ(unit->m_itemId, 1);
    EXPECT_EQ(unit->m_action, 3);
    EXPECT_EQ(std::vector<int32_t>(unit->m_sequences.begin(), unit->m_sequences.end()), (std::vector<int32_t>{3}));
    EXPECT_FALSE(unit->m_passable);
    EXPECT_EQ(unit->m_obstacle, nullptr);  // reading makes no obstacle
    EXPECT_FALSE(unit->m_castShadow);
    EXPECT_EQ(unit->m_skin, 2);
    std::string first = SaveNode(unit);
    EXPECT_EQ(test::NodeTag(first), "<Node name=\"u\" class=\"SgGameUnitNode\" id=\"Truck\" ndmAction=\"3\" passable=\"0\" "
                          "skin=\"2\" cfg=\"5\" CastShadow=\"no\"");
    // Builds the second node from the first one's saved tag, with the 8 characters of name="u"
    // swapped for name="v". The names then differ, so the comparison starts at character 15, just
    // past the name, where class begins.
    SgNode* again = ReadChild(scene->GetRoot(), std::string("<Node") + test::NodeTag(first).substr(5).replace(
                                                    test::NodeTag(first).substr(5).find("name=\"u\""), 8, "name=\"v\"") + "/>");
    ASSERT_NE(again, nullptr);
    std::string second = SaveNode(again);
    EXPECT_EQ(test::NodeTag(second).substr(15), test::NodeTag(first).substr(15));
}

TEST_F(ModelNodesTest, PassableEqualToTheModelsDefaultAndShadowOnAreNotWritten)
{
    AnimatedModel model;
    model.m_passable = true;
    servers.model = &model;
    SgNode* node = ReadChild(scene->GetRoot(), "<Node name=\"u\" class=\"SgAnimatedModelNode\" id=\"tank\"/>");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(static_cast<SgAnimatedModelNode*>(node)->m_passable);
    // The same node is saved twice, and only the server's model changes in between. The default is
    // therefore looked up at save time and not remembered from reading.
    EXPECT_EQ(test::NodeTag(SaveNode(node)), "<Node name=\"u\" class=\"SgAnimatedModelNode\" id=\"Tank\" ndmAction=\"0\"");
    // Without a model the flag is always written.
    servers.model = nullptr;
    EXPECT_EQ(test::NodeTag(SaveNode(node)),
              "<Node name=\"u\" class=\"SgAnimatedModelNode\" id=\"Tank\" ndmAction=\"0\" passable=\"1\"");
}

// ---------------------------------------------------------------------------
// sun light and fade

RenderLight LastLight(RecordingRenderDevice& device)
{
    // Later SetLight calls overwrite earlier ones, so the log need not be cleared between setups.
    // With no such call the light stays all zero, which fails the checks that expect non-zero
    // values.
    RenderLight light{};
    for (const RecordedCall& call : device.Log().Calls())
        if (call.name == "SetLight")
            light = call.Array<RenderLight>(1).at(0);
    return light;
}

// The colours have a different value in each of red, green and blue, so swapped channels show up.
// Diffuse 0xFF804020 gives 128/255, 64/255 and 32/255, about 0.502, 0.251 and 0.125.
class SunWorld : public test::FakeWorld
{
public:
    CVector GetSunDirection() override { return sun; }
    uint32_t GetDiffuseColor() override { return 0xFF804020; }
    uint32_t GetAmbientColor() override { return 0x00102030; }
    CVector sun{0, -1, 0};
};

TEST_F(ModelNodesTest, SunLightTakesTheWeatherColoursAndTheNegatedSun)
{
    SunWorld sunWorld;
    sunWorld.scene = scene.get();
    scene->SetWorld(&sunWorld);
    scene->SetupSunLight();
    RenderLight light = LastLight(nodesHost.device);
    EXPECT_EQ(light.type, 2);
    EXPECT_NEAR(light.diffuse[0], 0.502f, 1e-3);
    EXPECT_NEAR(light.diffuse[1], 0.251f, 1e-3);
    EXPECT_NEAR(light.diffuse[2], 0.125f, 1e-3);
    EXPECT_FLOAT_EQ(light.diffuse[3], 1.0f);
    EXPECT_NEAR(light.ambient[2], 48 / 255.0f, 1e-5);
    // The sun points down, (0, -1, 0), and the light gets the opposite vector both as its
    // direction and as its position.
    EXPECT_FLOAT_EQ(light.direction.y, 1.0f);
    EXPECT_FLOAT_EQ(light.position.y, 1.0f);
    EXPECT_FLOAT_EQ(light.range, 1000.0f);
    EXPECT_EQ(nodesHost.device.Log().Calls().back().name, "EnableLight");

    // The light for a node is expressed in that node's own axes. Turning about y keeps up as up,
    // while tipping about z moves it onto the x axis; the sign is left open, but direction and
    // position must agree.
    SgNode* turned = Add<SgNode>("turned");
    turned->SetRotation(Quaternion(0, 0.7071068f, 0, 0.7071068f));
    SgNode* tipped = Add<SgNode>("tipped");
    tipped->SetRotation(Quaternion(0, 0, 0.7071068f, 0.7071068f));  // 90° about z
    scene->GetRoot()->UpdateXForms(false, true);
    scene->SetupSunLightForNode(turned);
    light = LastLight(nodesHost.device);
    EXPECT_NEAR(light.direction.x, 0.0f, 1e-6);
    EXPECT_NEAR(light.direction.y, 1.0f, 1e-6);
    EXPECT_NEAR(light.direction.z, 0.0f, 1e-6);
    scene->SetupSunLightForNode(tipped);
    light = LastLight(nodesHost.device);
    // Up in the world lies along the node's own x or -x axis now.
    EXPECT_NEAR(std::fabs(light.direction.x), 1.0f, 1e-6);
    EXPECT_NEAR(light.direction.y, 0.0f, 1e-6);
    EXPECT_EQ(light.direction.x, light.position.x);
    // The scene outlives this local world, so it must let go of it before the test ends.
    scene->SetWorld(nullptr);
}

TEST_F(ModelNodesTest, DisableAllLightsSwitchesEveryDeviceLightOff)
{
    nodesHost.device.Log().Clear();
    scene->DisableAllLights();
    // The counter doubles as the expected index, so the lights must be switched off in order from
    // 0 to 7, without gaps or repeats.
    int off = 0;
    for (const RecordedCall& call : nodesHost.device.Log().Calls())
        if (call.name == "EnableLight")
        {
            EXPECT_EQ(call.Int(0), off++);
            EXPECT_EQ(call.Int(1), 0);
        }
    EXPECT_EQ(off, 8);
}

TEST_F(ModelNodesTest, FadeFactorOverTheLastMomentsBeforeDeletion)
{
    SgAnimatedModelNode* node = AddModel("n");
    SetTime(10000);
    EXPECT_FLOAT_EQ(scene->NodeFadeFactor(node), 1.0f);  // no view distance: no distance fade
    // With the clock at 10000 there are 750 left, by which point at least half of the fade must be
    // gone. A delete time already past, 9000, gives exactly 0.
    node->m_deleteTime = 10750;
    EXPECT_LE(scene->NodeFadeFactor(node), 0.5f);
    node->m_deleteTime = 9000;
    EXPECT_FLOAT_EQ(scene->NodeFadeFactor(node), 0.0f);
    // Zero means no deletion is planned, which takes that fade out so that the view distance alone
    // decides the result.
    node->m_deleteTime = 0;
    node->m_viewDistance = 9.75f;
    EXPECT_NEAR(scene->NodeFadeFactor(node), 0.5f, 1e-6);
}

TEST_F(ModelNodesTest, TransparentStaticModelFadesTowardsTheCamera)
{
    SgStaticModelNode* node = Add<SgStaticModelNode>("glass");
    int32_t item = 0;
    node->SetPropertyRaw(4360, &item);
    servers.SetParam(0, 2, 1);  // "trans"
    node->m_boundCentre = CVector(0, 0, 104);  // camera at the origin
    node->m_boundRadius = 8;                   // d = 104 - 64 - 8 = 32
    // Expected values follow (1 - low) * 0.25 + low, where 0.25 is the square of 32/64. With low
    // 1/7 this is 0.2143 + 0.1429 = 0.3571, and the clamp to 255 raises low to 1, so the model
    // does not fade at all.
    struct Case
    {
        int alphaTest;
        float expected;
    };
    // alphaTestWorld 32: low 1/7; -1 and 300 are clamped to 0 and 255.
    for (Case c : {Case{32, (1 - 1 / 7.0f) * 0.25f + 1 / 7.0f}, Case{-1, (1 - 1 / 256.0f) * 0.25f + 1 / 256.0f},
                   Case{300, 1.0f}})
    {
        ConsoleVar& v = g_Kernel->GetClient()->alphaTestWorld;
        // The variable belongs to the global client, so a value left behind would leak into other
        // tests. The check after the loop depends on this too: 0.357 is the result for 32, so that
        // must be the value restored.
        int saved = v.GetInt();
        v.SetInt(c.alphaTest, true);
        EXPECT_NEAR(scene->NodeFadeFactor(node), c.expected, 1e-5) << c.alphaTest;
        v.SetInt(saved, true);
    }
    EXPECT_NEAR(scene->NodeFadeFactor(node), 0.357f, 1e-3);
    // Beyond 64 units the near fade does not apply.
    node->m_boundCentre = CVector(0, 0, 300);
    EXPECT_FLOAT_EQ(scene->NodeFadeFactor(node), 1.0f);
}

}  // namespace
