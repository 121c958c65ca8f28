/*
 * Checks that a set of ten resource servers is created, initialised and deleted in one fixed
 * order, and that empty slots are passed over. Fake servers write "new", "Init" and "delete" lines
 * to a shared journal, and each test compares it with the list Calls() builds. Creation writes to
 * the journal too, so a test interested in a later step clears it after Create. The fixture starts
 * with an empty journal and afterwards deletes whatever is left in the slots.
 */
#include "core/Client.h"
#include "core/Kernel.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/SceneServers.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The index is at once the slot position, the number given to MakeKind and the kind a fake server
// remembers, so this order has to match AllFactories().
const char* const kKinds[SceneServers::kCount] = {"staticModels", "animatedModels", "lights",    "sprites",
                                                  "lsiMarkers",   "particles",      "sounds",    "music",
                                                  "projectors",   "decals"};

// What the fake kinds were asked, in order, over all of them.
std::vector<std::string> g_journal;

// Stands in for a real server of any kind: it journals its lifetime, and its other operations do
// nothing.
class KindServer : public ResourceServer
{
public:
    explicit KindServer(int kind) : m_kind(kind) { g_journal.push_back(std::string("new ") + kKinds[kind]); }
    ~KindServer() override { g_journal.push_back(std::string("delete ") + kKinds[m_kind]); }
    bool Init() override
    {
        // Journalled before the base runs, so the call shows whatever the base answers. The base
        // call is still needed, because the tests read IsInitialised() afterwards.
        g_journal.push_back(std::string("Init ") + kKinds[m_kind]);
        return ResourceServer::Init();
    }
    int AddItem(const char*, const char*) override { return -1; }
    bool Notify(int) override { return true; }
    void RenderItem(int, void*) override {}
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(ItemRefs&) override {}
    int Kind() const { return m_kind; }

private:
    int m_kind;
};

// A factory is called without arguments, so the kind has to be part of the function itself; each
// number gives a separate function.
template <int Kind>
ResourceServer* MakeKind()
{
    return new KindServer(Kind);
}

// A factory whose kernel allocation fails: its new-expression answers null.
ResourceServer* MakeOutOfMemory()
{
    // The guard must exist before the new-expression. The constructor then never runs and journals
    // nothing; if it did run, a second "new staticModels" would appear, as the kind passed is 0.
    test::FailAllocation fail(1);
    return new KindServer(0);
}

ServerFactories AllFactories()
{
    ServerFactories f;
    f.staticModels = MakeKind<0>;
    f.animatedModels = MakeKind<1>;
    f.lights = MakeKind<2>;
    f.sprites = MakeKind<3>;
    f.lsiMarkers = MakeKind<4>;
    f.particles = MakeKind<5>;
    f.sounds = MakeKind<6>;
    f.music = MakeKind<7>;
    f.projectors = MakeKind<8>;
    f.decals = MakeKind<9>;
    return f;
}

// Builds the expected journal: Calls("Init", {0, 2}) gives "Init staticModels", "Init lights".
std::vector<std::string> Calls(const char* verb, const std::vector<int>& kinds)
{
    std::vector<std::string> out;
    for (int k : kinds)
        out.push_back(std::string(verb) + " " + kKinds[k]);
    return out;
}

class SceneServersTest : public ::testing::Test
{
protected:
    SceneServersTest() { g_journal.clear(); }
    ~SceneServersTest() override
    {
        // Frees the servers a test left behind. After a test that has already called Delete the
        // slots are null and this does nothing.
        servers.Delete();
        // The variable belongs to the kernel's client and outlives the test, so a "false" set here
        // would otherwise reach the next one.
        g_Kernel->GetClient()->hasServers.SetFromString("true", true);
    }

    // The cast holds because these tests put nothing but KindServer objects in the slots. An empty
    // slot gives null, but the position must be 0 to 9, since Slot() answers null outside that
    // range and is dereferenced here.
    KindServer* At(int position) { return static_cast<KindServer*>(*servers.Slot(position)); }

    SceneServers servers;
};

TEST_F(SceneServersTest, EveryKindIsCreatedThroughItsFactoryInOrder)
{
    servers.Create(AllFactories());
    EXPECT_EQ(Calls("new", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), g_journal);
    for (int i = 0; i < SceneServers::kCount; ++i)
    {
        // Stops the test on an empty slot, because the next lines dereference it.
        ASSERT_NE(nullptr, At(i)) << kKinds[i];
        EXPECT_EQ(i, At(i)->Kind());
        EXPECT_FALSE(At(i)->IsInitialised());
    }
    // The slots in creation order are the named fields.
    EXPECT_EQ(servers.staticModels, At(0));
    EXPECT_EQ(servers.lsiMarkers, At(4));
    EXPECT_EQ(servers.sounds, At(6));
    EXPECT_EQ(servers.decals, At(9));
}

// Covers two ways to an empty slot: lights (2) has no factory, and music (7) has one that answers
// null. Both numbers must then be missing from the creation, Init and Delete journals alike.
TEST_F(SceneServersTest, AKindWithoutFactoryOrMemoryStaysNullAndTheOthersGoOn)
{
    ServerFactories f = AllFactories();
    f.lights = nullptr;
    f.music = MakeOutOfMemory;
    servers.Create(f);
    EXPECT_EQ(Calls("new", {0, 1, 3, 4, 5, 6, 8, 9}), g_journal);
    EXPECT_EQ(nullptr, servers.lights);
    EXPECT_EQ(nullptr, servers.music);
    EXPECT_NE(nullptr, servers.decals);

    g_journal.clear();
    servers.Init();
    EXPECT_EQ(Calls("Init", {0, 1, 3, 4, 5, 6, 8, 9}), g_journal);
    g_journal.clear();
    servers.Delete();
    EXPECT_EQ(Calls("delete", {0, 1, 3, 4, 5, 6, 8, 9}), g_journal);
}

TEST_F(SceneServersTest, NoFactoriesGiveTenEmptySlots)
{
    servers.Create(ServerFactories());
    servers.Init();
    servers.Delete();
    EXPECT_TRUE(g_journal.empty());
    for (int i = 0; i < SceneServers::kCount; ++i)
        EXPECT_EQ(nullptr, *servers.Slot(i));
}

// The switch is read at each Init call, not at creation: the servers skipped by the first call are
// initialised by the second.
TEST_F(SceneServersTest, InitRunsInCreationOrderOnlyWhileHasServersIsOn)
{
    servers.Create(AllFactories());
    g_journal.clear();
    g_Kernel->GetClient()->hasServers.SetFromString("false", true);
    servers.Init();
    EXPECT_TRUE(g_journal.empty());
    for (int i = 0; i < SceneServers::kCount; ++i)
        EXPECT_FALSE(At(i)->IsInitialised()) << kKinds[i];

    g_Kernel->GetClient()->hasServers.SetFromString("true", true);
    servers.Init();
    EXPECT_EQ(Calls("Init", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), g_journal);
    for (int i = 0; i < SceneServers::kCount; ++i)
        EXPECT_TRUE(At(i)->IsInitialised()) << kKinds[i];
}

// With false as the last argument the new value is ignored; the other tests pass true to get past
// the read-only rule.
TEST_F(SceneServersTest, HasServersIsOnByDefaultAndReadOnly)
{
    ConsoleVar& var = g_Kernel->GetClient()->hasServers;
    EXPECT_TRUE(var.GetBool());
    var.SetFromString("false", false);
    EXPECT_TRUE(var.GetBool());
}

TEST_F(SceneServersTest, DeleteRunsInCreationOrderAndClearsEverySlot)
{
    servers.Create(AllFactories());
    g_journal.clear();
    servers.Delete();
    EXPECT_EQ(Calls("delete", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), g_journal);
    for (int i = 0; i < SceneServers::kCount; ++i)
        EXPECT_EQ(nullptr, *servers.Slot(i));
    // The second Delete must find null slots. A pointer left behind would be deleted twice.
    g_journal.clear();
    servers.Delete();
    EXPECT_TRUE(g_journal.empty());
}

TEST_F(SceneServersTest, CreateKeepsAServerAlreadyInItsSlot)
{
    KindServer* own = new KindServer(2);
    // The slot takes over ownership, so the fixture's Delete frees this object and the test must
    // not.
    servers.lights = own;
    // Drops the "new lights" of the object made above, so a "new lights" after Create could come
    // only from the factory.
    g_journal.clear();
    servers.Create(AllFactories());
    EXPECT_EQ(Calls("new", {0, 1, 3, 4, 5, 6, 7, 8, 9}), g_journal);
    EXPECT_EQ(own, servers.lights);
}

// The valid positions are 0 to 9, so -1 and 10 are the nearest ones outside on either side.
TEST_F(SceneServersTest, SlotsOutsideTheTenAreNull)
{
    EXPECT_EQ(nullptr, servers.Slot(-1));
    EXPECT_EQ(nullptr, servers.Slot(SceneServers::kCount));
    EXPECT_EQ(&servers.staticModels, servers.Slot(0));
    EXPECT_EQ(&servers.decals, servers.Slot(SceneServers::kCount - 1));
}

}  // namespace
