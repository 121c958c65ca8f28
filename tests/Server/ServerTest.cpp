// The game server object: its timers, the console command across servers,
// the world size, the display names, the event to the player and the
// relation to the player that the world's trace filter asks for.
#include "ServerFixture.h"

#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "Server/ServerWorldHost.h"
#include "console/IConsole.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/XmlTestSupport.h"
#include "landscape/Landscape.h"
#include "scene/SceneGraph.h"
#include "scene/SgNode.h"
#include "world/World.h"

namespace {

using test::KernelLog;
using test::ServerTest;

// Group i in the host's list and GetTimer(i) must be the same object, so the names here have to
// follow the order of the ServerTimer values.
TEST_F(ServerTest, TheSevenTimersAreAddedInTheirOrderWithDepth30)
{
    Make();
    const char* names[] = {"AI physic step",     "AI collisions",           "AI bullets update", "AI blast waves update",
                           "AI vehicles update", "AI total objects update", "AI full update"};
    ASSERT_EQ(7u, host.groups->GetCount());
    for (int i = 0; i < SERVER_TIMER_COUNT; ++i)
    {
        StatGroup* group = host.groups->GetGroup(uint32_t(i));
        EXPECT_STREQ(names[i], group->GetName().c_str());
        EXPECT_EQ(30, group->GetDepth());
        EXPECT_EQ(group, m_server->GetTimer(ServerTimer(i)));
    }
    // SERVER_TIMER_COUNT is one past the last timer; the answer is null instead of a read outside
    // the timers.
    EXPECT_EQ(nullptr, m_server->GetTimer(SERVER_TIMER_COUNT));

    // With no group list on the host, a newly made server has no timers, and each lookup must
    // answer null.
    host.groups = nullptr;
    Make();
    for (int i = 0; i < SERVER_TIMER_COUNT; ++i)
        EXPECT_EQ(nullptr, m_server->GetTimer(ServerTimer(i))) << i;
}

// The command has to reach whichever server is current when it runs, so the test replaces the
// server between calls and finally removes it.
TEST_F(ServerTest, TheConsoleCommandQueuesIdZeroForTheCurrentServer)
{
    IConsole* console = g_Kernel->GetClient()->GetConsole();
    ASSERT_NE(nullptr, console);
    Make();
    console->executeCommand("/ai_switch_player_physics");
    // Both ends of the queue are copied into a deque, so that one comparison checks its length and
    // its content.
    EXPECT_EQ((std::deque<int>{0}), std::deque<int>(m_server->GetCommandQueue().begin(),
                                                     m_server->GetCommandQueue().end()));
    // The first server is destroyed; the second receives the command.
    Make();
    // The 0 queued for the first server is not carried over to the second.
    EXPECT_TRUE(m_server->GetCommandQueue().empty());
    console->executeCommand("/ai_switch_player_physics");
    // An argument after the command changes nothing: a second 0 is queued, which gives the size 2
    // and the last entry 0 below.
    console->executeCommand("/ai_switch_player_physics x");
    EXPECT_EQ(2u, m_server->GetCommandQueue().size());
    EXPECT_EQ(0, m_server->GetCommandQueue().back());
    // Without a server the command reaches nothing (ASan: nothing freed).
    Destroy();
    console->executeCommand("/ai_switch_player_physics");
    EXPECT_EQ(nullptr, g_Server);
}

// SizedWorld starts with a land size of 8, so the answer is 8 * 128 = 1024, and with 64 it is 64 *
// 128 = 8192. The changed size shows at once, so the product is not kept from the first call.
TEST_F(ServerTest, TheWorldSizeIsTheLandSizeTimes128)
{
    Make();
    EXPECT_FLOAT_EQ(0.0f, m_server->GetWorldSize()) << "no world";
    test::SizedWorld world;
    host.world = &world;
    EXPECT_FLOAT_EQ(1024.0f, m_server->GetWorldSize());
    world.landSize = 64;
    EXPECT_FLOAT_EQ(8192.0f, m_server->GetWorldSize());
    // The world is a local of this test, so the host must not keep pointing at it.
    host.world = nullptr;
}

TEST_F(ServerTest, CinematicModeIsSetAndCleared)
{
    Make();
    EXPECT_FALSE(m_server->IsCinematicUpdate());
    m_server->BeginCinematic();
    EXPECT_TRUE(m_server->IsCinematicUpdate());
    m_server->EndCinematic();
    EXPECT_FALSE(m_server->IsCinematicUpdate());
}

// A server with its managers and ware prototypes read through its own
// factory.
class ServerObjectsTest : public test::ServerTest
{
protected:
    // The server and its managers come first, because the prototypes are loaded through the global
    // manager and made by the factory the server installs. The file's order decides the ids: crate
    // is 0 and barrel is 1.
    ServerObjectsTest()
    {
        MakeWithManagers();
        test::WriteFile(dir.file("wares.xml"), "<Prototypes>\n"
                                               "<Prototype Class=\"Ware\" Name=\"crate\" />\n"
                                               "<Prototype Class=\"Ware\" Name=\"barrel\" />\n"
                                               "</Prototypes>\n");
        G_PROTOTYPE_MANAGER->LoadPrototypes(dir.file("wares.xml").c_str());
    }
    // The tests point this global at objects of their own, which must not stay reachable after the
    // test.
    ~ServerObjectsTest() override { g_Player = nullptr; }

    // Returns the new object's id, not the object. The belong number is what the relation tests
    // vary; 1 is the side of the player's vehicle there.
    int Create(const char* prototype, const char* name = "", int belong = 1)
    {
        return theObjects->CreateNewObject(GetPrototypeIdByName(CStr(prototype)), CStr(name), -1, belong);
    }
    Obj* Find(int id) { return theObjects->GetEntityByObjId(id); }

    test::TempDir dir;
};

// Ids are positions in the file, so with two prototypes the valid ones are 0 and 1, and both -1
// and 2 must give null.
TEST_F(ServerObjectsTest, APrototypeFileReadAfterConstructionReachesTheServersFactory)
{
    ASSERT_EQ(2, G_PROTOTYPE_MANAGER->GetPrototypeCount());
    EXPECT_EQ(1, GetPrototypeIdByName(CStr("barrel")));
    ASSERT_NE(nullptr, GetPrototypeInfoByIndex(0));
    EXPECT_STREQ("crate", GetPrototypeInfoByIndex(0)->m_name.c_str());
    EXPECT_EQ(nullptr, GetPrototypeInfoByIndex(2));
    EXPECT_EQ(nullptr, GetPrototypeInfoByIndex(-1));
    int id = Create("crate");
    ASSERT_GE(id, 0);
    EXPECT_STREQ("Ware", Find(id)->GetClass()->m_name);
}

// The object's own full name wins, then the display name of its prototype, then the prototype's
// plain name. "box1" has a full name, the unnamed crate falls back to "Wooden crate", and "box2"
// has neither, so it shows "barrel". An id without an object gives "Model Unknown".
TEST_F(ServerObjectsTest, DisplayNamesComeFromTheFullNameOrThePrototype)
{
    G_PROTOTYPE_MANAGER->SetDisplayName(CStr("crate"), CStr("Wooden crate"));
    theObjects->SetFullName(CStr("box1"), CStr("The first box"));
    const int named = Create("crate", "box1");
    const int unnamed = Create("crate");
    const int plain = Create("barrel", "box2");
    const int stale = Create("barrel");
    // The object is removed and the queues are run before the lookup, so that the id names an
    // object that is gone.
    Find(stale)->Remove();
    theObjects->ProcessQueues();
    struct Row
    {
        int id;
        const char* name;
    } rows[] = {
        {named, "The first box"}, {unnamed, "Wooden crate"}, {plain, "barrel"},
        {stale, "Model Unknown"}, {-1, "Model Unknown"},     {-10, "Model Unknown"},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(row.name, GetObjectDisplayName(row.id).c_str()) << row.id;
    EXPECT_STREQ("Wooden crate", GetResolvedPrototypeName(0).c_str());
    EXPECT_STREQ("barrel", GetResolvedName(CStr("barrel")).c_str());
}

// The count of pending events shows whether something was posted: it stays 0 while g_Player is
// null and becomes 1 once a player with a subscriber exists.
TEST_F(ServerObjectsTest, TheEventGoesToThePlayerOnlyWhenThereIsOne)
{
    ProcessManager events;
    events.Init();
    g_ProcessManager = &events;
    SendEventToPlayer(5);
    EXPECT_EQ(0u, events.GetPendingCount());
    // A plain ware serves as the player, since the event needs just an Obj that can be subscribed
    // to.
    g_Player = Find(Create("crate", "player"));
    const int listener = Create("barrel", "listener");
    g_Player->Subscribe(5, listener);
    SendEventToPlayer(5);
    EXPECT_EQ(1u, events.GetPendingCount()) << "the player's event reaches its recipient";
    // The process manager is a local here, so the global pointer is cleared before it ends.
    g_ProcessManager = nullptr;
}

// A player who drives the vehicle he is given.
class Driver : public Obj, public IPlayer
{
public:
    // Answers what the test put in; null means the player drives nothing.
    Obj* GetVehicle() const override { return vehicle; }
    Obj* vehicle = nullptr;
};

// The expected numbers are 0 for no relation, 1 enemy, 2 neutral, 3 ally and 4 the player's own
// side. The tolerances 1, 2 and 3 set from side 1 towards sides 2, 3 and 4 give the first three
// kinds, and an owner of side 1 gives 4.
TEST_F(ServerObjectsTest, TheRelationToThePlayerReachesTheWorldThroughItsHost)
{
    ref_ptr<XmlDocument> doc = test::Parse("<relationship MinPlayerID=\"1\" MaxPlayerID=\"4\"/>");
    ASSERT_TRUE(g_Relationship->LoadFromXml(doc.get(), FindRootElement(doc.get(), "relationship").get()));
    g_Relationship->SetTolerance(1, 2, 1.0f);
    g_Relationship->SetTolerance(1, 3, 2.0f);
    g_Relationship->SetTolerance(1, 4, 3.0f);
    ServerWorldHost worldHost;
    // The world asks its questions through the installed host. The previous one is kept so that
    // the end of the test can put it back.
    WorldHost* previous = SetWorldHost(&worldHost);
    World world(new Landscape);
    Driver driver;
    const int enemy = Create("crate", "", 2), neutral = Create("crate", "", 3), ally = Create("crate", "", 4),
              own = Create("crate", "", 1), vehicle = Create("barrel", "", 1);
    // An Object that is not an Obj, so it has no side to compare; the relation must be 0, as for a
    // null owner.
    Object outsider;
    struct Row
    {
        Object* owner;
        bool driving;
        int relation;
    } rows[] = {
        {Find(enemy), false, 0}, {Find(enemy), true, 1}, {Find(neutral), true, 2}, {Find(ally), true, 3},
        {Find(own), true, 4},    {&outsider, true, 0},     {nullptr, true, 0},
    };
    g_Player = &driver;
    for (const Row& row : rows)
    {
        // The relation is taken from the vehicle: the same enemy gives 0 while the player drives
        // nothing and 1 when he drives.
        driver.vehicle = row.driving ? Find(vehicle) : nullptr;
        EXPECT_EQ(row.relation, world.GetRelationToPlayer(row.owner)) << row.relation << " " << row.driving;
    }
    g_Player = nullptr;
    EXPECT_EQ(0, world.GetRelationToPlayer(Find(enemy))) << "no player";
    // The player is set again after the server is destroyed, so the 0 that follows comes from the
    // missing server and not from a missing player.
    Destroy();
    g_Player = &driver;
    EXPECT_EQ(0, world.GetRelationToPlayer(&driver)) << "no server";
    g_Player = nullptr;
    SetWorldHost(previous);
}

// A node that answers a fixed ray distance. The scene's cells keep lists
// only for the first 64 class ids, so the class is registered with the
// process's first static objects, as the game's own classes are at
// start-up.
class OwnedNode : public SgNode
{
    DECLARE_RTCLASS(OwnedNode)
public:
    // Ignores the ray and names this node as the hit at the distance the test set. The hit pointer
    // may be null.
    float IntersectRay(const CVector&, const CVector&, SgNode** hit, void*) override
    {
        if (hit)
            *hit = this;
        return distance;
    }
    float distance = -1;
};
IMPLEMENT_RTCLASS(OwnedNode, SgNode, nullptr)

const bool g_ownedNodeRegistered = [] {
    // Runs as the initializer of a static object; the returned value exists so that there is
    // something to initialize.
    g_Kernel->RegisterClass(OwnedNode::GetStaticClass());
    return true;
}();

// Flag 2 passes over enemies and flag 4 over the ally and the player's own side. By distance the
// nodes are enemy 10, ally 20, own 30 and neutral 40. So 0 finds the enemy, 2 the ally, 4 the
// enemy again and 6 the neutral. Without a player no relation is known, and even 6 finds the
// enemy.
TEST_F(ServerObjectsTest, TheTraceLineSkipsTheNodesTheRelationFlagsNameThroughARealWorld)
{
    ASSERT_TRUE(g_ownedNodeRegistered);
    ASSERT_LT(OwnedNode::GetStaticClass()->m_classId, 64);
    ServerWorldHost worldHost;
    WorldHost* previous = SetWorldHost(&worldHost);
    Landscape* land = new Landscape;
    ASSERT_TRUE(land->PrepareGrids(2));
    World world(land);
    host.world = &world;
    ref_ptr<XmlDocument> doc = test::Parse("<relationship MinPlayerID=\"1\" MaxPlayerID=\"4\"/>");
    ASSERT_TRUE(g_Relationship->LoadFromXml(doc.get(), FindRootElement(doc.get(), "relationship").get()));
    g_Relationship->SetTolerance(1, 2, 1.0f);
    g_Relationship->SetTolerance(1, 3, 2.0f);
    g_Relationship->SetTolerance(1, 4, 3.0f);
    struct Owned
    {
        const char* name;
        int belong;
        float distance;
    } owned[] = {{"enemy", 2, 10}, {"ally", 4, 20}, {"own", 1, 30}, {"neutral", 3, 40}};
    SceneGraph* scene = world.GetSceneGraph();
    // All four nodes share this place, which the ray from x 150 to x 250 crosses. Their order
    // along the ray therefore comes from the fixed distances alone.
    const CVector centre(192, 10, 100);
    for (const Owned& o : owned)
    {
        OwnedNode* node = new OwnedNode;
        node->SetName(o.name);
        scene->GetRoot()->AddChild(node);
        // Matrix, position, box and bounds are filled in by hand to agree with each other, and
        // this is done before the node is linked to the cells, so that it is linked at its final
        // place.
        node->m_worldMatrix = CMatrix::Identity();
        node->m_worldMatrix.m[3][0] = centre.x;
        node->m_worldMatrix.m[3][1] = centre.y;
        node->m_worldMatrix.m[3][2] = centre.z;
        node->m_worldPosition = centre;
        node->m_box = NodeBox{{-5, -5, -5, 5, 5, 5}};
        node->m_subtreeBox = node->m_box;
        node->m_boxDirty = false;
        node->m_boundCentre = centre;
        node->m_boundRadius = 5;
        scene->LinkNodeToCells(node);
        // The owner property is set from a raw word, so the object's pointer is stored in an
        // integer and the address of that integer is passed.
        intptr_t word = reinterpret_cast<intptr_t>(Find(Create("crate", o.name, o.belong)));
        node->SetPropertyRaw(SGNODE_PROP_OWNER, &word);
        node->distance = o.distance;
    }
    Driver driver;
    driver.vehicle = Find(Create("barrel", "vehicle", 1));
    struct Case
    {
        int flags;
        bool player;
        const char* first;
    } cases[] = {
        {0, true, "enemy"}, {2, true, "ally"}, {4, true, "enemy"}, {6, true, "neutral"}, {6, false, "enemy"},
    };
    TraceKindSet kinds{OwnedNode::GetStaticClass()};
    for (const Case& c : cases)
    {
        g_Player = c.player ? &driver : nullptr;
        CVector out;
        SgNode* hit = scene->TraceLine(out, CVector(150, 10, 100), CVector(250, 10, 100), kinds, c.flags);
        // Fatal, because the next line reads the name of the hit.
        ASSERT_TRUE(hit) << c.flags;
        EXPECT_STREQ(c.first, hit->GetName().c_str()) << c.flags << " " << c.player;
    }
    g_Player = nullptr;
    // The nodes go while the world and the objects they name as owners still exist. After that the
    // host lets go of the local world.
    scene->GetRoot()->RemoveAllChildren();
    host.world = nullptr;
    SetWorldHost(previous);
}

}  // namespace
