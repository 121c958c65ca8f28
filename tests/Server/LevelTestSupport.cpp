/*
 * Puts a running game server around a test level and turns its log into lists that a test can
 * compare. The fixture's constructor binds the test factories, points the world host at the
 * world's level and only then lets the server make its managers; the destructor takes the server
 * down before it puts the earlier bindings back. In between, a test picks a level with UseLevel,
 * starts it with Init or InitAndLoad, and reads the outcome from the trigger journal, the log
 * filters or the script globals. The journal is one list shared by the triggers, so its order is
 * the order of their loads and activations.
 */
#include "LevelTestSupport.h"

#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "console/IConsole.h"
#include "core/Client.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/XmlFile.h"
#include "level/Level.h"
#include "script/ScriptServer.h"
#include "script/funcStack.h"

namespace test {

namespace {

class TestTriggerInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override { return new TestTrigger(this); }
};

PrototypeInfo* CreateTestTriggerInfo()
{
    return new TestTriggerInfo;
}

PrototypeInfo* CreateTestThingInfo()
{
    return new ThingInfo;
}

class TestPlayerInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override { return new TestLevelPlayer(this); }
};

PrototypeInfo* CreateTestPlayerInfo()
{
    return new TestPlayerInfo;
}

// The level load's progress lines as the load writes them, in order.
const std::vector<std::string> kFullSequence = {
    "AI: Loading Server...",
    "\tAI: Loading Relationship",
    "\tAI: Loading SoilProps",
    "\tAI: Loading ExternalPaths",
    "\tAI: Loading PlayerPassMap",
    "\tAI: Loading GameObjects",
    "\tAI: Initializing VehicleGeneratorInfoCache",
    "\tAI: Refreshing GameObjects",
    "\tAI: Loading QuestStates",
    "\tAI: QuestStates loaded",
    "\tAI: Loading DynamicScene",
    "\tAI: DynamicScene loaded",
    "\tAI: Loading Waypoints",
    "\tAI: Waypoints loaded",
    "\tAI: Loading Triggers",
    "\tAI: Triggers loaded",
    "\tAI: Loading Object Names",
    "\tAI: Initing Player",
    "\t\tBefore first Update",
    "\t\tAfter first Update",
    "AI: Finished Loading Server",
};


}  // namespace

// ---- the trigger

void TestTrigger::LoadDefinition(XmlDocument* doc, XmlNode* element)
{
    // Only the exact text "0" switches the trigger off. Any other value leaves the state as it
    // was.
    if (std::string(XmlAttributeText(element, "active", "1")) == "0")
        state = ITrigger::kStateOff;
    // Cleared first, so a definition without a script does not keep the text of an earlier load
    // and HasScript answers for this one.
    script.clear();
    // Each script element with a first child overwrites the text, so the last one wins.
    ForEachChildElement(doc, element, "script", [this, doc](XmlNode* child) {
        ref_ptr<XmlNode> text(doc->CreateNode(XML_NODE_NONE, nullptr));
        if (text && child->FirstChild(text.get(), nullptr))
            script = text->GetValue();
    });
    // The load note also carries the script; without one the entry ends in a blank, as in "load
    // gate ".
    Journal().push_back("load " + std::string(GetName().c_str()) + " " + script);
}

void TestTrigger::Activate()
{
    Journal().push_back("activate " + std::string(GetName().c_str()));
}

std::vector<std::string>& TestTrigger::Journal()
{
    // The list outlives the single test, which is why the fixture's constructor empties it.
    static std::vector<std::string> journal;
    return journal;
}

// ---- the world host

CStr LevelWorldHost::MakeLevelFilePath(const char* key)
{
    // An unset key gives an empty path here, so a caller can tell it from a file in the level
    // folder.
    if (!level || level->GetText(key).empty())
        return CStr();
    return level->MakeFilePath(level->GetText(key));
}

float LevelWorldHost::GetLevelValue(const char* key)
{
    return level ? level->GetNumber(key) : 0.0f;
}

CStr LevelWorldHost::GetLevelText(const char* key)
{
    return level ? level->GetText(key) : CStr();
}

CStr LevelWorldHost::GetLevelFolder()
{
    return level ? level->GetPath() : CStr();
}

// ---- the log

std::vector<std::string> ServerMessages(const KernelLog& log)
{
    std::vector<std::string> messages;
    for (const std::string& line : log.Since())
    {
        // The level start's own lines and those of its file reader.
        if (line.find("Server_load.cpp[") == std::string::npos && line.find("DataFile.cpp[") == std::string::npos)
            continue;
        // "<tag><source>[line]dd/mm hh:mm:ss <message>"
        size_t close = line.find(']');
        // From the bracket on, the prefix takes 16 characters: "]", five for the date, a blank,
        // eight for the time and a blank. The size check drops shorter lines and keeps substr from
        // throwing.
        if (close != std::string::npos && close + 16 <= line.size())
            messages.push_back(line.substr(close + 16));
    }
    return messages;
}

std::vector<std::string> ProgressLines(const KernelLog& log)
{
    std::vector<std::string> progress;
    // The two lines around the first update carry no "AI: ", so they need a test of their own.
    for (const std::string& message : ServerMessages(log))
        if (message.find("AI: ") != std::string::npos || message.find("first Update") != std::string::npos)
            progress.push_back(message);
    return progress;
}

const std::vector<std::string>& LevelLoadSequence(bool keepManagers)
{
    // Kept managers: no relationship, prototype or vehicle-generator lines.
    static const std::vector<std::string> kept = [] {
        // Built once and kept static because the function returns a reference. Three of the 21
        // lines fall out, which leaves 18 in their old order.
        std::vector<std::string> lines;
        for (const std::string& line : kFullSequence)
            if (line != "\tAI: Loading Relationship" && line != "\tAI: Loading GameObjects" &&
                line != "\tAI: Initializing VehicleGeneratorInfoCache")
                lines.push_back(line);
        return lines;
    }();
    return keepManagers ? kept : kFullSequence;
}

bool HasErrorLine(const KernelLog& log)
{
    for (const std::string& line : log.Since())
        if (line.compare(0, 2, "E ") == 0)
            return true;
    return false;
}

// ---- the fixture

std::string ServerLevelTest::Root()
{
    return std::string(PV_TEST_DATA) + "/Server/level";
}

// The working folder changes in the initializer list, so relative paths in the body already
// resolve below the test root.
ServerLevelTest::ServerLevelTest() : m_dir(Root())
{
    RegisterServerClasses();
    // The lookup comes first so that a class the kernel already knows is not registered again by
    // the next test.
    for (rtClass* record : {TestThing::GetStaticClass()})
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
    g_Kernel->GetDataSources()->AddDirectory("data", "*.*", true);
    // The console's own commands (the server script's "/conScript") come
    // with its start.
    g_Kernel->GetClient()->GetConsole()->Init(1020, 600);
    // Each bind returns the factory it replaced; the destructor needs these three to undo the
    // change.
    m_previousTrigger = BindPrototypeInfo("Trigger", CreateTestTriggerInfo);
    m_previousDummy = BindPrototypeInfo("DummyObject", CreateTestThingInfo);
    m_previousPlayer = BindPrototypeInfo("Player", CreateTestPlayerInfo);
    TestTrigger::Journal().clear();
    landscape->PrepareGrids(1);
    worldHost.level = world->GetLevel();
    worldHost.SetServedWorld(world.get());
    m_previousWorldHost = SetWorldHost(&worldHost);
    server.reset(new Server);
    // Set before CreateManagers, so code that reaches for the global server while the managers are
    // made finds this one.
    g_Server = server.get();
    server->CreateManagers();
}

ServerLevelTest::~ServerLevelTest()
{
    // Unloading and shutdown run while g_Server, the world host and the test factories are still
    // in place, since the teardown may call on them.
    server->UnloadLevel();
    server->Shutdown();
    server.reset();
    g_Server = nullptr;
    // The host is a member of the fixture, so the global pointer has to leave it before the
    // fixture is gone.
    SetWorldHost(m_previousWorldHost);
    BindPrototypeInfo("Trigger", m_previousTrigger);
    BindPrototypeInfo("DummyObject", m_previousDummy);
    BindPrototypeInfo("Player", m_previousPlayer);
    g_Kernel->GetDataSources()->ForgetDirectory("data");
}

void ServerLevelTest::UseLevel(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys)
{
    const std::string path = Root() + "/levels/" + name;
    std::vector<std::pair<std::string, std::string>> all = {{"PATH", path}, {"LEVELSIZE", "1"}};
    all.insert(all.end(), keys.begin(), keys.end());
    const std::string file = WriteLevel(name + ".ini", all);
    // A failed ASSERT returns from this helper only; the calling test runs on unless it checks for
    // a fatal failure itself.
    ASSERT_TRUE(LevelOf().LoadDescription(CStr(file.c_str()), nullptr, true));
    LevelOf().SetText("PATH", CStr(path.c_str()));
}

void ServerLevelTest::Init()
{
    server->Init(world.get());
}

void ServerLevelTest::InitAndLoad(bool keepManagers, int runtimeMode)
{
    // The server has to know its world before the level load starts.
    Init();
    server->LoadServer(nullptr, nullptr, keepManagers, runtimeMode);
}

Obj* ServerLevelTest::CreateThing(const char* name)
{
    int id = theObjects->CreateNewObject(GetPrototypeIdByName(CStr("thing")), CStr(name), -1, -1);
    return theObjects->GetEntityByObjId(id);
}

void ServerLevelTest::RunScript(const char* text)
{
    g_Kernel->GetScriptServer()->ExecuteString(text, "level test");
}

std::string ServerLevelTest::ScriptGlobal(const char* name)
{
    // Defined anew on each call, so a test needs no setup. tostring makes every value readable: a
    // global that was never set comes back as "nil", which differs from the "<call failed>" below.
    RunScript("function LevelTestReadGlobal(name) return tostring(_G[name]) end");
    FuncStack stack;
    stack.AddInArg().SetString(name);
    if (g_Kernel->GetScriptServer()->CallFunction("LevelTestReadGlobal", stack, 1) != 0 ||
        stack.GetNumOutArgs() != 1)
        return "<call failed>";
    return stack.NextOutArg().GetString();
}

}  // namespace test
