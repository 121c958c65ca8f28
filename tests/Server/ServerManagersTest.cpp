// The game server's managers: the creation and destruction orders (seen
// from recording managers made by class name), the globals and names after
// shut-down, held references, the container's lifetime, the quest host,
// the level unload and the global-properties reader.
#include "ServerFixture.h"

#include "Server/AIFrameTime.h"
#include "Server/Affix.h"
#include "Server/Ai/AIManager.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/ProcessManager.h"
#include "Server/Quest.h"
#include "Server/QuestStateManager.h"
#include "Server/Relationship.h"
#include "Server/Server.h"
#include "Server/ResourceManager.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"
#include "level/Level.h"
#include "scene/servers/StatGroup.h"

namespace {

using test::KernelLog;

// Which process-wide managers exist right now, one letter each in the
// order of creation.
std::string Present()
{
    std::string s;
    s += g_ResourceManager ? "R" : "";
    s += AffixManager::GetInstance() ? "A" : "";
    s += GetPhysicsWorld() ? "W" : "";
    s += DynamicScene::GetInstance() ? "D" : "";
    s += g_QuestManager ? "Q" : "";
    s += g_QuestStateManager ? "S" : "";
    s += g_StatisticManager ? "T" : "";
    s += g_AIManager ? "I" : "";
    s += G_PROTOTYPE_MANAGER ? "P" : "";
    s += g_Relationship ? "L" : "";
    return s;
}

std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// The AI manager and the quest-state manager of the server, made by class
// name, writing what exists when they are made and destroyed.
class RecordingAIManager : public AIManager
{
public:
    RecordingAIManager() { Journal().push_back("AI made: " + Present()); }
    ~RecordingAIManager() override { Journal().push_back("AI gone: " + Present()); }
    static rtClass s_record;
    rtClass* GetClass() const override { return &s_record; }
};
Object* CreateRecordingAI() { return new RecordingAIManager; }
rtClass* AIBase() { return AIManager::GetStaticClass(); }
rtClass RecordingAIManager::s_record = {"AIManager", sizeof(RecordingAIManager), &CreateRecordingAI, &AIBase, -1,
                                        nullptr, 0};

class RecordingQuestStates : public QuestStateManager
{
public:
    RecordingQuestStates() { Journal().push_back("quest states made: " + Present()); }
    ~RecordingQuestStates() override { Journal().push_back("quest states gone: " + Present()); }
    static rtClass s_record;
    rtClass* GetClass() const override { return &s_record; }
};
Object* CreateRecordingQuestStates() { return new RecordingQuestStates; }
rtClass* QuestStatesBase() { return QuestStateManager::GetStaticClass(); }
rtClass RecordingQuestStates::s_record = {"QuestStateManager", sizeof(RecordingQuestStates),
                                          &CreateRecordingQuestStates, &QuestStatesBase, -1, nullptr, 0};

// Puts a record in place of the kernel's record of the same name while it
// lives.
class ClassSwap
{
public:
    explicit ClassSwap(rtClass* record) : m_record(record)
    {
        m_previous = g_Kernel->FindClass(CStr(record->m_name));
        if (m_previous)
            g_Kernel->UnregisterClass(m_previous);
        g_Kernel->RegisterClass(record);
    }
    ~ClassSwap()
    {
        g_Kernel->UnregisterClass(m_record);
        if (m_previous)
            g_Kernel->RegisterClass(m_previous);
    }

private:
    rtClass* m_record;
    rtClass* m_previous = nullptr;
};

class ServerManagersTest : public test::ServerTest
{
};

// Nothing but the game object's own part.
class Bare : public Obj
{
};

TEST_F(ServerManagersTest, ManagersAreMadeAndDestroyedInTheirFixedOrders)
{
    ClassSwap ai(&RecordingAIManager::s_record);
    ClassSwap questStates(&RecordingQuestStates::s_record);
    Journal().clear();
    Make();
    EXPECT_EQ("", Present()) << "construction makes no manager";
    m_server->CreateManagers();
    m_managers = true;
    EXPECT_EQ("RAWDQSTIPL", Present());
    Shutdown();
    EXPECT_EQ("", Present());
    // Made: resource types, affixes, physics world and scene before the
    // quests; statistics before the AI; prototypes and relationships last.
    // Gone: the scene first, the AI next, then the physics world and the
    // prototypes before the quest states, which go before the quests and
    // the affixes, resource types, statistics and relationships.
    EXPECT_EQ((std::vector<std::string>{"quest states made: RAWDQ", "AI made: RAWDQST", "AI gone: RAWQSTPL",
                                        "quest states gone: RAQTL"}),
              Journal());
}

TEST_F(ServerManagersTest, AfterShutdownNoGlobalAndNoNamedManagerRemains)
{
    MakeWithManagers();
    EXPECT_EQ(g_Kernel->FindObject("g_AIManager"), static_cast<Object*>(g_AIManager));
    EXPECT_NE(nullptr, g_AIManager);
    EXPECT_EQ(g_Kernel->FindObject("g_QuestStateManager"), static_cast<Object*>(g_QuestStateManager));
    EXPECT_EQ(m_server->GetAIManager(), g_AIManager);
    EXPECT_EQ(m_server->GetDynamicScene(), DynamicScene::GetInstance());
    EXPECT_EQ(m_server->GetAffixManager(), AffixManager::GetInstance());
    // The objects' frame time is the manager's own.
    AIFrameTime::Set(0.25f, 0);
    EXPECT_FLOAT_EQ(0.25f, g_AIManager->m_frameTime);
    Shutdown();
    AIFrameTime::Set(0.5f, 0);  // reaches no destroyed manager
    EXPECT_FLOAT_EQ(0.5f, AIFrameTime::GetFrameTime());
    AIFrameTime::Set(0.0f, 0);
    EXPECT_EQ(nullptr, g_AIManager);
    EXPECT_EQ(nullptr, m_server->GetAIManager());
    EXPECT_EQ(nullptr, m_server->GetDynamicScene());
    EXPECT_EQ(nullptr, m_server->GetAffixManager());
    EXPECT_EQ(nullptr, g_Kernel->FindObject("g_AIManager"));
    EXPECT_EQ(nullptr, g_Kernel->FindObject("g_QuestStateManager"));
    EXPECT_EQ(nullptr, GetContactGroup());
    EXPECT_EQ(nullptr, QuestStateManager::GetHost());
}

TEST_F(ServerManagersTest, AHeldManagerIsLoggedAndLeftToItsHolder)
{
    MakeWithManagers();
    ref_ptr<AIManager> ai(g_AIManager);
    ref_ptr<DynamicScene> scene(DynamicScene::GetInstance());
    KernelLog log;
    Shutdown();
    EXPECT_TRUE(log.Contains("Warning: AIManager still referenced 1 time(s) at server shutdown"));
    EXPECT_TRUE(log.Contains("Warning: DynamicScene still referenced 1 time(s) at server shutdown"));
    // Alive (ASan would see a freed one), but no longer reachable by name
    // or through the globals.
    EXPECT_EQ(1, ai->GetRefCount());
    EXPECT_EQ(1, scene->GetRefCount());
    EXPECT_EQ(nullptr, g_AIManager);
    EXPECT_EQ(nullptr, DynamicScene::GetInstance());
    EXPECT_EQ(nullptr, g_Kernel->FindObject("g_AIManager"));
    EXPECT_GE(ai->AddFunction(CStr("late"), nullptr), 0) << "still usable";
}

TEST_F(ServerManagersTest, TheContainerLivesUntilTheServerIsDestroyed)
{
    MakeWithManagers();
    ObjContainer* objects = m_server->GetObjects();
    ASSERT_NE(nullptr, objects);
    EXPECT_EQ(objects, theObjects);
    EXPECT_EQ(static_cast<Object*>(objects), g_Kernel->FindObject("g_ObjContainer"));
    Shutdown();
    EXPECT_EQ(objects, theObjects);
    EXPECT_EQ(static_cast<Object*>(objects), g_Kernel->FindObject("g_ObjContainer"));
    objects->GetGameTime();  // still a live container
    Destroy();
    EXPECT_EQ(nullptr, theObjects);
    EXPECT_EQ(nullptr, g_Kernel->FindObject("g_ObjContainer"));
    EXPECT_EQ(nullptr, g_Server);
}

TEST_F(ServerManagersTest, TheQuestStatesTellTimeAndPostThroughTheServer)
{
    MakeWithManagers();
    QuestHost* quests = QuestStateManager::GetHost();
    ASSERT_NE(nullptr, quests);
    theObjects->GetGameTime().SetTicks(123456);
    EXPECT_EQ(123456, quests->GetGameTimeMs());
    quests->PostMessage(41, 1, 2, 3, 4);
    ASSERT_EQ(1u, host.posted.size());
    EXPECT_EQ(41, host.posted[0].type);
    EXPECT_EQ(1, host.posted[0].p1);
    EXPECT_EQ(4, host.posted[0].p4);
    Shutdown();
    EXPECT_EQ(nullptr, QuestStateManager::GetHost());
}

TEST_F(ServerManagersTest, TheServersTimersAreTheScenesAndNoneAreAddedTwice)
{
    MakeWithManagers();
    EXPECT_EQ(7u, host.groups->GetCount()) << "the scene takes the server's two timers";
    EXPECT_NE(nullptr, m_server->GetTimer(SERVER_TIMER_PHYSIC_STEP));
}

TEST_F(ServerManagersTest, AServerTimerTimesItsWorkInItsOwnGroupOnly)
{
    MakeWithManagers();
    StatGroup* vehicles = m_server->GetTimer(SERVER_TIMER_VEHICLES);
    StatGroup* bullets = m_server->GetTimer(SERVER_TIMER_BULLETS);
    ASSERT_NE(nullptr, vehicles);
    ASSERT_NE(nullptr, bullets);
    EXPECT_EQ(vehicles, GetServerTimer(SERVER_TIMER_VEHICLES));
    vehicles->BeginFrame();
    bullets->BeginFrame();
    {
        StatTimer timer(GetServerTimer(SERVER_TIMER_VEHICLES));
        EXPECT_NE(0, vehicles->GetStartStamp()) << "started when the scope opens";
        EXPECT_EQ(0, vehicles->GetFrameTicks());
    }
    EXPECT_GT(vehicles->GetFrameTicks(), 0) << "stopped when it closes";
    EXPECT_EQ(0, bullets->GetFrameTicks());
    EXPECT_EQ(0, bullets->GetStartStamp());
    // Without a server there is no timer, and a scope over none times
    // nothing and touches no group.
    Server* server = g_Server;
    g_Server = nullptr;
    EXPECT_EQ(nullptr, GetServerTimer(SERVER_TIMER_VEHICLES));
    const int64_t before = vehicles->GetFrameTicks();
    { StatTimer timer(GetServerTimer(SERVER_TIMER_VEHICLES)); }
    EXPECT_EQ(before, vehicles->GetFrameTicks());
    g_Server = server;
}

TEST_F(ServerManagersTest, UnloadingKeepsThePassingObjectsAndClearsTheLevel)
{
    MakeWithManagers();
    ObjContainer* objects = m_server->GetObjects();
    Obj* staying = new Bare;
    Obj* passing = new Bare;
    ASSERT_GE(objects->AddObject(staying), 0);
    ASSERT_GE(objects->AddObject(passing), 0);
    passing->SetPassed();
    g_Player = staying;
    g_ProcessManager = new ProcessManager;
    Level level;
    m_server->SetLevelInfo(&level);
    m_server->UnloadLevel();
    // The passing object leaves the tables undeleted, for the next map.
    EXPECT_EQ(0, objects->size());
    EXPECT_TRUE(passing->IsPassing());
    delete passing;
    EXPECT_EQ(nullptr, g_Player);
    EXPECT_EQ(nullptr, g_ProcessManager);
    EXPECT_EQ(nullptr, m_server->GetLevelInfo());
    EXPECT_EQ(nullptr, m_server->GetMap());
    EXPECT_EQ(nullptr, m_server->GetExternalPaths());
    EXPECT_EQ(nullptr, m_server->GetPlayerPassMap());
    EXPECT_FALSE(m_server->IsLoaded());
    EXPECT_TRUE(objects->Validate());
}

TEST_F(ServerManagersTest, LevelInfoIsKeptOncePerLevel)
{
    Make();
    Level first, second;
    KernelLog log;
    m_server->SetLevelInfo(&first);
    EXPECT_FALSE(log.Contains("Error: attempt to assign level info twice"));
    m_server->SetLevelInfo(&second);
    EXPECT_TRUE(log.Contains("Error: attempt to assign level info twice"));
    EXPECT_EQ(&first, m_server->GetLevelInfo());
    m_server->UnloadLevel();
    KernelLog after;
    m_server->SetLevelInfo(&second);
    EXPECT_FALSE(after.Contains("Error: attempt to assign level info twice"));
    EXPECT_EQ(&second, m_server->GetLevelInfo());
}

TEST_F(ServerManagersTest, GlobalPropertiesComeFromTheFileNamedByTheConsoleVariable)
{
    test::TempDir dir;
    const GlobalProperties saved = g_GlobalProperties;
    ConsoleVar& path = g_Kernel->GetClient()->pathToGlobProps;
    const CStr previous = path.GetText();
    struct Row
    {
        const char* text;  // null: no file
        std::string line;  // the expected log text
    } rows[] = {
        {nullptr, "Error: cannot open " + dir.file("missing.xml")},
        {"<Properties><broken", "Error: cannot parse " + dir.file("props.xml") + " ( "},
        // An empty element: nothing is read and no level is found.
        {"<Other><Mult GameTimeMult=\"7\"/></Other>", "Error: no difficulty levels in GlobalProperties"},
    };
    for (const Row& row : rows)
    {
        const std::string file = dir.file(row.text ? "props.xml" : "missing.xml");
        if (row.text)
            test::WriteFile(file, row.text);
        path.SetFromString(file.c_str(), true);
        test::AssertRecorder asserts;
        KernelLog log;
        Server::LoadGlobalProperties(Server::GetGlobalPropertiesFile().c_str());
        EXPECT_TRUE(log.Contains(row.line)) << row.line;
        EXPECT_FLOAT_EQ(saved.m_gameTimeMult, g_GlobalProperties.m_gameTimeMult) << row.line << ": the values stay";
    }
    // The user's path: a whole file read through the server.
    path.SetFromString((std::string(PV_TEST_DATA) + "/game/properties.xml").c_str(), true);
    {
        test::AssertRecorder asserts;
        Server::LoadGlobalProperties(Server::GetGlobalPropertiesFile().c_str());
        EXPECT_TRUE(asserts.expressions().empty());
    }
    EXPECT_FLOAT_EQ(30.0f, g_GlobalProperties.m_gameTimeMult);
    EXPECT_EQ(8, g_GlobalProperties.m_izvratRepositoryMaxSize[1]);
    EXPECT_FALSE(g_GlobalProperties.m_difficultyLevels.empty());
    g_GlobalProperties = saved;
    path.SetFromString(previous.c_str(), true);
}

}  // namespace
