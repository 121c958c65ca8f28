/*
 * Checks how the client turns item names into ids and back, and how the game client builds scene
 * nodes from such ids. An id is a kind flag plus an index into that kind's list, so 0x200001 is
 * the second model. The fixture fills the server lists, whose order fixes the indexes, and gives
 * the game client a world that holds the prefabs and the landscape. Client answers the name,
 * height and sequence queries, and reaches that world through g_GameClient, so the pointer has to
 * be set while a test asks for prefabs or ground height.
 */
#include "../world/WorldTestSupport.h"

#include "app/GameClient.h"
#include "core/Client.h"
#include "weather/WeatherHost.h"
#include "weather/WeatherManager.h"
#include "scene/SgGameUnitNode.h"

namespace test {
namespace {

class ItemIdsTest : public WorldTest
{
protected:
    ItemIdsTest()
    {
        // The order of these calls is part of the tests: "tank" becomes model 0 and "shared" model
        // 1, while the projector also called "shared" is 0x100001.
        client = g_Kernel->GetClient();
        models.AddItem("file:a", "tank");
        models.AddItem("file:b", "shared");
        projectors.AddItem("file:c", "beam");
        projectors.AddItem("file:d", "shared");
        lights.AddItem("file:e", "lamp");
        lights.AddItem("file:f", "glow");
        sprites.AddItem("file:g", "spark");
        // The game client owns a world of its own; the prefab tests reach
        // it through g_GameClient as the game does.
        game.reset(new GameClient);
        game->CreateWorld();
        g_GameClient = game.get();
    }
    ~ItemIdsTest() override
    {
        // The pointer is cleared before the object it names is deleted. Both steps do nothing
        // harmful when a test has already done them.
        g_GameClient = nullptr;
        game.reset();
    }

    Client* client = nullptr;
    std::unique_ptr<GameClient> game;
};

TEST_F(ItemIdsTest, TheFirstServerHoldingTheNameWins)
{
    // "shared" is a model and a projector: the model's id.
    EXPECT_EQ(0x200001, client->GetItemId("shared"));
    EXPECT_EQ(0x200000, client->GetItemId("tank"));
    EXPECT_EQ(0x100000, client->GetItemId("beam"));
    EXPECT_EQ(0x800001, client->GetItemId("glow"));
    EXPECT_EQ(0x1000000, client->GetItemId("spark"));
}

TEST_F(ItemIdsTest, EveryItemNameGoesToItsIdAndBack)
{
    for (const char* name : {"tank", "beam", "lamp", "glow", "spark"})
    {
        int id = client->GetItemId(name);
        EXPECT_STREQ(name, client->GetItemName(id).c_str()) << name;
    }
    // "shared" is left out of the loop because its name leads to the model. The projector of that
    // name can be reached by id only.
    EXPECT_STREQ("shared", client->GetItemName(0x100001).c_str());
}

TEST_F(ItemIdsTest, UnknownAndEmptyNames)
{
    KernelLog log;
    EXPECT_EQ(-1, client->GetItemId("nothing"));
    EXPECT_TRUE(log.Contains("Cant find server item for name: 'nothing'"));

    // A second log is needed, since the first one already holds the message whose absence is
    // checked here.
    KernelLog quiet;
    // An empty name is not treated as unknown: it gives the id of the first model.
    EXPECT_EQ(0x200000, client->GetItemId(""));
    EXPECT_FALSE(quiet.Contains("Cant find server item"));
}

TEST_F(ItemIdsTest, NamesOfIdsOutsideTheLists)
{
    EXPECT_STREQ("", client->GetItemName(0).c_str());
    EXPECT_STREQ("", client->GetItemName(0x200002).c_str());  // past the two models
    EXPECT_STREQ("", client->GetItemName(0x1000005).c_str());
    EXPECT_STREQ("", client->GetItemName(0x400000).c_str());  // no prefabs
    // In -1 every flag bit is set, yet it must not be taken for an item of some kind.
    EXPECT_STREQ("", client->GetItemName(-1).c_str());
}

TEST_F(ItemIdsTest, NodesFromIdsPerKind)
{
    // The flag picks the node class and the rest is stored as the item index. The index is not
    // checked against the list: 0x200003 makes a node with index 3 though only two models exist.
    struct Case
    {
        int id;
        const char* className;
        int index;
    } cases[] = {
        {0x200003, "SgGameUnitNode", 3},
        {0x100002, "SgProjectorNode", 2},
        {0x800001, "SgPointLightSourceNode", 1},
        {0x1000004, "SgSpriteNode", 4},
    };
    for (const Case& c : cases)
    {
        SgNode* node = game->CreateNodeFromId(c.id);
        ASSERT_NE(nullptr, node) << c.className;
        EXPECT_STREQ(c.className, node->GetClassName());
        // Starts at a value no case expects, so a property that was not written cannot pass.
        int index = -1;
        EXPECT_TRUE(node->GetPropertyRaw(SGNODE_PROP_ITEM_ID, &index)) << c.className;
        EXPECT_EQ(c.index, index) << c.className;
        delete node;
    }
    // No flag: a prefab id below the table, and -1.
    EXPECT_EQ(nullptr, game->CreateNodeFromId(0));
    EXPECT_EQ(nullptr, game->CreateNodeFromId(-1));
}

TEST_F(ItemIdsTest, ClearingTheSceneNodesDeletesTheScheduledOnesOnly)
{
    SceneGraph* scene = game->GetWorld()->GetSceneGraph();
    auto add = [&](const char* name) {
        SgNode* node = new SgNode;
        node->SetName(name);
        scene->GetRoot()->AddChild(node);
        return node;
    };
    SgNode* future = add("future");
    SgNode* past = add("past");
    add("kept");
    // One deletion time lies far ahead and one at 1. Clearing must remove both nodes without
    // waiting for the time, and leave the unscheduled one.
    scene->ScheduleNodeDeletion(future, 1 << 30);
    scene->ScheduleNodeDeletion(past, 1);
    game->ClearSceneNodes();
    std::vector<std::string> left;
    // The children are walked from the root because the pointers future and past are no longer
    // valid after the clearing.
    for (Object* c = scene->GetRoot()->GetFirstChild(); c; c = c->GetNextSibling())
        left.push_back(c->GetName().c_str());
    EXPECT_EQ(left, std::vector<std::string>{"kept"});
    EXPECT_TRUE(scene->Validate());
}

TEST_F(ItemIdsTest, PrefabNamesAndNodes)
{
    std::string file = Write("rocks.xml",
                             "<Prefabs><Node name=\"Rock\" class=\"PrefabTestNode\"/>"
                             "<Node name=\"tank\" class=\"PrefabTestNode\"/></Prefabs>");
    // Prefabs are loaded through a list of files. They are numbered in file order, so "Rock" is
    // 0x400000 and "tank" 0x400001.
    std::string list = Write("list.xml", "<PrefabFiles><Item file=\"" + file + "\"/></PrefabFiles>");
    World* w = game->m_world;
    ASSERT_TRUE(w->CreatePrefabsFromFile(list.c_str()));

    EXPECT_EQ(0x400000, client->GetItemId("Rock"));
    EXPECT_STREQ("Rock", client->GetItemName(0x400000).c_str());
    // A model of the same name comes first.
    EXPECT_EQ(0x200000, client->GetItemId("tank"));
    EXPECT_STREQ("tank", client->GetItemName(0x400001).c_str());

    SgNode* rock = game->CreateNodeFromId(0x400000);
    ASSERT_NE(nullptr, rock);
    EXPECT_STREQ("Rock", rock->GetName().c_str());
    EXPECT_STREQ("PrefabTestNode", rock->GetClassName());
    delete rock;
    // Unlike the other kinds, a prefab index must exist: with two prefabs, index 2 gives no node.
    EXPECT_EQ(nullptr, game->CreateNodeFromId(0x400002));
    w->ClearPrefabs();
}

TEST_F(ItemIdsTest, SequenceQueriesOnlyForGameUnits)
{
    // The answers are keyed by model index and property, so the first two belong to id 0x200001.
    // The 7 passed below is the sequence, which the server records.
    models.answers[{1, 0x3008}] = 2.5f;
    models.answers[{1, 0x3009}] = 0.75f;
    models.answers[{0, 0x3009}] = -0.5f;

    EXPECT_FLOAT_EQ(2.5f, client->GetUnitProperty3008(0x200001, 7));
    EXPECT_FLOAT_EQ(0.75f, client->GetUnitProperty3009(0x200001, 7));
    ASSERT_EQ(2u, models.sequences.size());
    EXPECT_EQ(7, models.sequences[0]);

    // No answer: 0 and -1; a negative marked time: -1.
    EXPECT_FLOAT_EQ(0.0f, client->GetUnitProperty3008(0x200000, 1));
    EXPECT_FLOAT_EQ(-1.0f, client->GetUnitProperty3009(0x200000, 1));
    EXPECT_FLOAT_EQ(-1.0f, client->GetUnitProperty3009(0x200002, 1));

    // Other kinds never reach the server.
    models.sequences.clear();
    // The flagged ids all carry index 1, for which the model server has answers. A missing kind
    // check would therefore show as 2.5 or 0.75.
    for (int id : {0x100001, 0x400001, 0x800001, 0x1000001, 1})
    {
        EXPECT_FLOAT_EQ(0.0f, client->GetUnitProperty3008(id, 1)) << id;
        EXPECT_FLOAT_EQ(-1.0f, client->GetUnitProperty3009(id, 1)) << id;
    }
    EXPECT_TRUE(models.sequences.empty());
}

TEST_F(ItemIdsTest, GroundHeightThroughTheWorldsLandscape)
{
    // The game client's world has a plain landscape; the test world's
    // recording one stands in for it.
    g_GameClient = nullptr;
    EXPECT_FLOAT_EQ(0.0f, client->GetGroundHeight(3, 4));
    GameClient other;
    other.m_world = world.release();
    g_GameClient = &other;
    EXPECT_FLOAT_EQ(11.0f, client->GetGroundHeight(3, 4));
    ASSERT_EQ(1u, landscape->heightCalls.size());
    // The client passes on the two coordinates and adds the last two arguments itself.
    EXPECT_EQ("3 4 -1 1", landscape->heightCalls[0]);
    // The fixture's world goes back to the fixture, which tears it down.
    world.reset(other.m_world);
    // The world now belongs to the fixture again, so the local client must let go of it before it
    // is destroyed.
    other.m_world = nullptr;
    g_GameClient = game.get();
}

TEST_F(ItemIdsTest, TheListenerOnTheRenderDevice)
{
    // The fixture's game client is one listener.
    EXPECT_EQ(1u, host.device.GetListenerCount());
    {
        GameClient second;
        EXPECT_EQ(2u, host.device.GetListenerCount());
        // A game client joins the device's listeners when it is constructed and leaves when it is
        // destroyed, so the count drops back after this block.
        EXPECT_EQ(0, second.OnDeviceEvent());
    }
    EXPECT_EQ(1u, host.device.GetListenerCount());

    Landscape* land = game->m_world->GetLandscape();
    EXPECT_EQ(0, land->GetCurrentPass());
    game->OnDeviceRestored();
    EXPECT_EQ(1, land->GetCurrentPass());
}

TEST_F(ItemIdsTest, TheGameClientsWorldServesTheWeather)
{
    World* w = game->m_world;
    ASSERT_EQ(static_cast<WeatherHost*>(w), GetWeatherHost());
    EXPECT_EQ(&w->GetWeatherManager(), GetCurrentWeatherManager());
    EXPECT_EQ(game.get(), w->GetClient());

    WeatherHost* weather = GetWeatherHost();
    EXPECT_EQ(0x200001, weather->GetItemId("shared"));
    EXPECT_EQ(-1, weather->GetItemId("nothing"));
    SgNode* node = weather->CreateNodeFromId(0x800001);
    ASSERT_NE(nullptr, node);
    EXPECT_STREQ("SgPointLightSourceNode", node->GetClassName());
    delete node;
    EXPECT_EQ(w->GetSceneGraph()->GetRoot(), weather->GetRootNode());

    // The address is kept for comparison only, since the world behind it is gone after the reset
    // below.
    const void* mine = static_cast<WeatherHost*>(w);
    g_GameClient = nullptr;
    game.reset();
    // Back to the weather's own default host.
    EXPECT_NE(mine, static_cast<const void*>(GetWeatherHost()));
    EXPECT_EQ(nullptr, GetCurrentWeatherManager());
}

}  // namespace
}  // namespace test
