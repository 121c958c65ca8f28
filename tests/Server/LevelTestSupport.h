#pragma once
// A level for the game server's start-up and frame tests: the game root
// tests/data/Server/level (server script, global properties, prototypes,
// model names) as the working folder and the data sources' "data", a real
// World over a recording landscape whose level description points at
// levels/<name>, a world host that answers the level group from that
// description and forwards the game-server group to g_Server, and a server
// with its managers.
//
// The test prototypes: "trigger" (class "Trigger", a TestTrigger), "thing"
// (class "DummyObject", a TestThing) and "player" (class "Player", a
// TestLevelPlayer). levels/test holds a scene (depot with crate, crate1; no
// player), triggers, cinematic triggers and the pass grid "grid.raw";
// levels/bare only the default "passmap.raw".
#include "../engine/world/WorldTestSupport.h"
#include "Objects/Base/ObjTestSupport.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Server.h"
#include "Server/ServerWorldHost.h"
#include "support/FakeClock.h"
#include "support/FileFixtures.h"

#include <memory>
#include <string>
#include <vector>

class Level;

namespace test {

// A trigger that notes its loads and activations as "<verb> <name>".
class TestTrigger : public Obj, public ITrigger
{
public:
    explicit TestTrigger(const PrototypeInfo* info) : Obj(info) {}
    void LoadDefinition(XmlDocument* doc, XmlNode* element) override;
    int GetTriggerState() const override { return state; }
    bool HasScript() const override { return !script.empty(); }
    void Activate() override;

    static std::vector<std::string>& Journal();
    int state = 0;
    std::string script;
};

// A player who drives the object of m_vehicleId.
class TestLevelPlayer : public TestThing, public IPlayer
{
public:
    explicit TestLevelPlayer(const PrototypeInfo* info) : TestThing(info) {}
    Obj* GetVehicle() const override { return theObjects ? theObjects->GetEntityByObjId(m_vehicleId) : nullptr; }
    int m_vehicleId = -1;
};

// The level group answered from the world's level description, as the
// game's own world host answers it.
class LevelWorldHost : public ServerWorldHost
{
public:
    CStr MakeLevelFilePath(const char* key) override;
    float GetLevelValue(const char* key) override;
    CStr GetLevelText(const char* key) override;
    CStr GetLevelFolder() override;
    Level* level = nullptr;
};

// The progress and error messages of the game server's level start and of
// its data-file reader, in order, without the log's prefix.
std::vector<std::string> ServerMessages(const KernelLog& log);
// Only the lines of the level load's fixed sequence ("AI: " and the first
// update's lines).
std::vector<std::string> ProgressLines(const KernelLog& log);
// That sequence written out by hand: without the managers' lines when they
// are kept.
const std::vector<std::string>& LevelLoadSequence(bool keepManagers);
// Whether the log holds a line of level 24 since the mark.
bool HasErrorLine(const KernelLog& log);

class ServerLevelTest : public WorldTest
{
protected:
    ServerLevelTest();
    ~ServerLevelTest() override;

    static std::string Root();
    // The level description of levels/<name> with these keys besides PATH
    // and LEVELSIZE 1.
    void UseLevel(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys = {});
    // Init with the world.
    void Init();
    // Init and the level load (level data).
    void InitAndLoad(bool keepManagers = false, int runtimeMode = 0);
    // A new object of the "thing" prototype.
    Obj* CreateThing(const char* name);
    // A global of the script state, read through a script call.
    std::string ScriptGlobal(const char* name);
    void RunScript(const char* text);

    WorkingDir m_dir;
    LevelWorldHost worldHost;
    WorldHost* m_previousWorldHost = nullptr;
    std::unique_ptr<Server> server;
    PrototypeInfoFactory m_previousTrigger = nullptr;
    PrototypeInfoFactory m_previousDummy = nullptr;
    PrototypeInfoFactory m_previousPlayer = nullptr;
};

// A base that comes before ServerLevelTest in a fixture's bases, so the
// clock is running before the level starts and reads it.
struct ClockFirst
{
    FakeClock clock;
};

}  // namespace test
