#pragma once
// The teams' fixture: the logic level (server, container, events, the
// recording game host) with an AI manager whose matrices come from
// tests/data/ai and tests/data/teams, the resource types of
// tests/data/teams (with "TEAMTACTIC"), relationships over the belongs
// 1000..1009 (neutral unless a test makes a pair enemies), the team's
// native functions registered, and test classes:
// - TeamTestVehicle: a vehicle double (a Vehicle by its class record,
//   answering the team's calls from plain fields);
// - TestTactic: a tactic rating itself from a table by prototype name and
//   writing its ratings and applications to a transcript.
//
// Prototypes: "caravanFormation" (a line of three), "team" (Team,
// matrix fixture.lua), "plainTeam" (no matrix, remove-when-children-dead
// false), "car" (TeamTestVehicle), "thing" (TestThing), and the tactics
// "tacticA", "tacticB" (TEAMTACTIC), "tacticC" (SIEGE_TACTIC, a kind of
// TEAMTACTIC) and "tacticX" (OTHER).
#include "../Ai/AITestSupport.h"
#include "Base/VehicleKindStub.h"
#include "LogicLevelTestSupport.h"

#include "Server/Formations/Formation.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/TeamTacticSupport.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Relationship.h"
#include "Server/ResourceManager.h"
#include "Server/Roles/TeamTactic.h"
#include "core/Random.h"
#include "core/Xml.h"

#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace test {

class TeamTestVehicle : public Obj, public VehicleKindStub, public IFormationVehicle
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TeamTestVehicle", sizeof(TeamTestVehicle), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TeamTestVehicle(const PrototypeInfo* info) : Obj(info) {}

    void SetGamePositionOnGround(const CVector& at, bool) override { position = at; }
    CVector GetPosition() const override { return position; }
    float GetCruisingSpeed() const override { return cruisingSpeed; }
    int GetIndexInTeam() const override { return indexInTeam; }
    void SetCruisingSpeed(float speed) override { cruisingSpeed = speed < 0 ? 0 : (speed > maxSpeed ? maxSpeed : speed); }

    float maxSpeed = 40.0f;

private:
    static rtClass* Base() { return Vehicle::GetStaticClass(); }
};

class TeamTestVehicleInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override { return new TeamTestVehicle(this); }
};

// What the test tactics did, in order, and how each prototype rates.
struct TacticRecord
{
    std::map<std::string, float> ratings;  // by prototype name; -1 when missing
    std::vector<std::string> calls;        // "<prototype> rate|apply vehicle|team|object <target id>"

    void Clear()
    {
        ratings.clear();
        calls.clear();
    }
};

inline TacticRecord& Tactics()
{
    static TacticRecord record;
    return record;
}

class TestTactic : public TeamTactic
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestTactic", sizeof(TestTactic), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestTactic(const PrototypeInfo* info) : TeamTactic(info) {}

    float EvaluateAgainstVehicle(Obj*, Obj* target) override { return Rate("vehicle", target); }
    float EvaluateAgainstTeam(Obj*, Obj* target) override { return Rate("team", target); }
    float EvaluateAgainstObject(Obj*, Obj* target) override { return Rate("object", target); }
    void ApplyAgainstVehicle(Obj*, Obj* target) override { Note("apply vehicle", target); }
    void ApplyAgainstTeam(Obj*, Obj* target) override { Note("apply team", target); }
    void ApplyAgainstObject(Obj*, Obj* target) override { Note("apply object", target); }

private:
    static rtClass* Base() { return Obj::GetStaticClass(); }
    std::string Prototype() const { return G_PROTOTYPE_MANAGER->GetPrototypeName(GetPrototypeId()).c_str(); }
    void Note(const char* what, Obj* target)
    {
        Tactics().calls.push_back(Prototype() + " " + what + " " + std::to_string(target ? target->GetId() : -1));
    }
    float Rate(const char* kind, Obj* target)
    {
        Note((std::string("rate ") + kind).c_str(), target);
        auto found = Tactics().ratings.find(Prototype());
        return found == Tactics().ratings.end() ? -1.0f : found->second;
    }
};

class TestTacticInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override { return new TestTactic(this); }
};

inline PrototypeInfo* TeamLevelInfo(const CStr& className)
{
    if (className == "TeamTestVehicle")
        return new TeamTestVehicleInfo;
    if (className == "TestTactic")
        return new TestTacticInfo;
    return LogicLevelInfo(className);
}

// A folder of tests/data. The fuzz replay has no data define: there the
// folder is found from this header's path, which may be relative to the
// build folder the program lies in or below.
inline std::string TeamTestData(const char* folder)
{
#ifdef PV_TEST_DATA
    return std::string(PV_TEST_DATA) + "/" + folder;
#else
    const std::string source(__FILE__);
    const std::string relative = source.substr(0, source.rfind('/')) + "/../../data";
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string exeFolder = n > 0 ? std::string(exe, size_t(n)) : std::string(".");
    exeFolder = exeFolder.substr(0, exeFolder.rfind('/'));
    for (const std::string& candidate : {relative, exeFolder + "/" + relative, exeFolder + "/../" + relative})
        if (FILE* f = fopen((candidate + "/teams/resourcetypes.xml").c_str(), "rb"))
        {
            fclose(f);
            return candidate + "/" + folder;
        }
    return relative + "/" + folder;
#endif
}

inline std::string TeamData(const char* name)
{
    return TeamTestData("teams") + "/" + name;
}

class TeamLevel : public LogicLevel
{
public:
    static constexpr int kBelong = 1001;
    static constexpr int kEnemy = 1002;
    static constexpr int kNeutral = 1003;

    TeamLevel()
    {
        for (rtClass* record : {Team::GetStaticClass(), Formation::GetStaticClass(),
                                TeamTestVehicle::GetStaticClass(), TestTactic::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        m_previousTypes = g_ResourceManager;
        g_ResourceManager = &types;
        types.LoadResourceTypes(TeamData("resourcetypes.xml").c_str());
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_ELEMENT, "relationship"));
        doc->AppendChild(root.get());
        root->SetAttribute("MinPlayerID", "1000");
        root->SetAttribute("MaxPlayerID", "1009");
        root->SetAttribute("DefaultTolerance", "neutral");
        // Heap-made: a scene load replaces the global relationships.
        Relationship* relations = new Relationship;
        relations->LoadFromXml(doc.get(), root.get());
        relations->SetTolerance(kBelong, kEnemy, 1.0f);
        m_previousRelations = g_Relationship;
        g_Relationship = relations;
        // Obj's AI functions too, now that there is a manager.
        Obj::RegisterPropertyNames();
        Team::RegisterPropertyNames();
        Tactics().Clear();
        PrototypeManager::SetInfoFactory(TeamLevelInfo);
        ai.SetFolder(TeamTestData("ai"));
        AddPrototypes("<Prototype Class=\"Formation\" Name=\"caravanFormation\">\n"
                      "  <Polyline><Point Coord=\"-1 0\"/><Point Coord=\"0 0\"/><Point Coord=\"1 0\"/></Polyline>\n"
                      "</Prototype>\n"
                      "<Prototype Class=\"Team\" Name=\"team\" DecisionMatrix=\"fixture.lua\">\n"
                      "  <Formation DistBetweenVehicles=\"20\"/>\n"
                      "</Prototype>\n"
                      "<Prototype Class=\"Team\" Name=\"plainTeam\" RemoveWhenChildrenDead=\"0\"/>\n"
                      "<Prototype Class=\"TeamTestVehicle\" Name=\"car\"/>\n"
                      "<Prototype Class=\"TestTactic\" Name=\"tacticA\" ResourceType=\"TEAMTACTIC\"/>\n"
                      "<Prototype Class=\"TestTactic\" Name=\"tacticB\" ResourceType=\"TEAMTACTIC\"/>\n"
                      "<Prototype Class=\"TestTactic\" Name=\"tacticC\" ResourceType=\"SIEGE_TACTIC\"/>\n"
                      "<Prototype Class=\"TestTactic\" Name=\"tacticX\" ResourceType=\"OTHER\"/>\n");
    }
    ~TeamLevel()
    {
        theObjects->RemoveAllObjects(true);
        PrototypeManager::SetInfoFactory(LogicLevelInfo);
        delete g_Relationship;
        g_Relationship = m_previousRelations;
        g_ResourceManager = m_previousTypes;
    }

    int CreateIn(const char* prototype, int parentId, int belong)
    {
        return theObjects->CreateNewObject(prototypes.GetPrototypeId(CStr(prototype)), CStr(), parentId, belong);
    }
    Team* NewTeam(const char* prototype = "team", int belong = kBelong)
    {
        return dynamic_cast<Team*>(theObjects->GetEntityByObjId(CreateIn(prototype, -1, belong)));
    }
    TeamTestVehicle* NewVehicle(Team* team, const CVector& at, int belong = kBelong)
    {
        auto* vehicle = dynamic_cast<TeamTestVehicle*>(
            theObjects->GetEntityByObjId(CreateIn("car", team ? team->GetId() : -1, belong)));
        if (vehicle)
            vehicle->position = at;
        return vehicle;
    }
    // "attackTeam": a Team under tests/data/teams/team_attack.lua.
    void AddAttackTeamPrototype()
    {
        if (prototypes.FindPrototypeInfo(CStr("attackTeam")))
            return;
        ai.SetFolder(TeamTestData("teams"));
        AddPrototypes("<Prototype Class=\"Team\" Name=\"attackTeam\" DecisionMatrix=\"team_attack.lua\"/>\n");
        ai.SetFolder(TeamTestData("ai"));
    }
    // The deferred removals and updating changes.
    void Settle() { theObjects->ProcessQueues(); }
    // The names of the live objects of the class, in list order.
    std::vector<std::string> NamesOf(const char* className) const
    {
        std::vector<std::string> names;
        for (int id : theObjects->GetAllObjectIds())
        {
            Obj* object = theObjects->GetEntityByObjId(id);
            if (object && object->IsKindOf(className) && !object->IsRemoved())
                names.push_back(object->GetName().c_str());
        }
        return names;
    }

    AIWorld ai;
    ResourceManager types;

private:
    ResourceManager* m_previousTypes = nullptr;
    Relationship* m_previousRelations = nullptr;
};

// The attack scenario: a team of three (matrix team_attack.lua: "Move",
// then "Attack" on command 2) is attacked by an enemy vehicle that drifts
// sideways by seeded draws; every 0.1 s frame the container updates. The
// hash covers, after every frame, the AI's commands and top state, the
// tactic's prototype and the side-step map (to the millimetre).
struct TeamScenarioResult
{
    uint64_t hash = 1469598103934665603ull;
    std::string state;     // the AI's current state at the end
    std::string tactic;    // the tactic object's name at the end; empty for none
    size_t sideSteps = 0;  // entries of the map at the end
    std::vector<int> drivingModes;
};

inline void HashTeamValue(uint64_t& hash, int64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        hash ^= uint64_t(value >> (8 * i)) & 0xFF;
        hash *= 1099511628211ull;
    }
}

// The attacker's GE_UNDER_ATTACK, handed to the team at once.
inline void SendUnderAttack(Team* team, const Obj* attacker)
{
    GameEventRecord attack;
    attack.m_eventId = GE_UNDER_ATTACK;
    attack.m_senderId = attacker->GetId();
    attack.m_receiverId = team->GetId();
    attack.m_param1.SetId(attacker->GetId());
    team->ProcessEvent(attack);
}

inline TeamScenarioResult RunTeamAttackScenario(TeamLevel& level, int frames)
{
    level.AddAttackTeamPrototype();
    EngineSrand(7);
    Tactics().ratings = {{"tacticA", 1.0f}, {"tacticB", 2.0f}};
    Team* team = level.NewTeam("attackTeam");
    for (const CVector& at : {CVector(0, 0, 0), CVector(1.5f, 0, 0), CVector(0, 0, 10)})
        level.NewVehicle(team, at)->intersectionRadius = 2.0f;
    TeamTestVehicle* enemy = level.NewVehicle(nullptr, CVector(0, 0, 100), TeamLevel::kEnemy);
    level.Settle();
    SendUnderAttack(team, enemy);

    TeamScenarioResult result;
    for (int frame = 0; frame < frames; ++frame)
    {
        g_AIManager->m_frameTime = 0.1f;
        enemy->position.x += float(EngineRand() % 11 - 5) * 0.5f;
        theObjects->Update(0.1f, 0, false);
        theObjects->ProcessQueues();
        for (const AICommand& command : team->GetAI()->GetCommands())
        {
            HashTeamValue(result.hash, command.num);
            HashTeamValue(result.hash, command.params.empty() ? -1 : command.params[0].AsInt());
        }
        HashTeamValue(result.hash, team->GetAI()->GetTopState2());
        const Obj* tactic = team->GetTactic();
        HashTeamValue(result.hash, tactic ? tactic->GetPrototypeId() : -1);
        for (const auto& entry : team->GetSideStepMap())
        {
            HashTeamValue(result.hash, entry.first);
            HashTeamValue(result.hash, int64_t(std::lround(entry.second.x * 1000)));
            HashTeamValue(result.hash, int64_t(std::lround(entry.second.z * 1000)));
        }
    }
    result.state = team->GetAI()->GetCurrentState().name.c_str();
    const Obj* tactic = team->GetTactic();
    result.tactic = tactic ? tactic->GetName().c_str() : "";
    result.sideSteps = team->GetSideStepMap().size();
    for (Obj* vehicle : team->GetVehicles())
        result.drivingModes.push_back(dynamic_cast<TeamTestVehicle*>(vehicle)->drivingMode);
    return result;
}

}  // namespace test
