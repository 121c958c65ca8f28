#pragma once
// The roles' fixture: the teams' fixture (TeamTestSupport.h: the logic
// level with teams, the AI manager, relationships where kBelong and
// kEnemy are enemies, "TEAMTACTIC") over a physics world, with
// - RoleTestVehicle: a vehicle double that is a physical object (its
//   position is its body's; its velocity, direction and node height come
//   from fields) and answers the team's and the role's calls from fields;
// - TestRole: a role by the shared frame rule (check the target, drive by
//   its mover or hold, fire), aimed like the Cheater (a vehicle or team
//   becomes its TargetObj too); its mover is "flank", "eight" or "three"
//   by the prototype's "Mover";
// - TestRoleInfo: scores from the table RoleScores() by prototype name,
//   the scoring vehicle's name and the target's name, every call written
//   to its transcript; "ChoosesVehicle" makes it choose the best vehicle
//   of a team, "Fails" makes it create no role.
// Prototypes: those of the teams' fixture, "roleCar" (RoleTestVehicle),
// "rock" (a plain physical object) and tests/data/roles/roles.xml.
#include "../Objects/Base/PhysicTestSupport.h"
#include "../Objects/TeamTestSupport.h"

#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Roles/RoleMover.h"
#include "Server/Roles/TeamTactic.h"
#include "Server/Roles/VehicleRole.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test {

class RoleTestVehicle : public PhysicObj, public VehicleKindStub, public IFormationVehicle
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"RoleTestVehicle", sizeof(RoleTestVehicle), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit RoleTestVehicle(const PhysicObjPrototypeInfo* info) : PhysicObj(info) {}

    void SetGamePositionOnGround(const CVector& at, bool) override { PhysicObj::SetPosition(at); }
    CVector GetPosition() const override { return PhysicObj::GetPosition(); }
    void SetPosition(const CVector& at) override { PhysicObj::SetPosition(at); }
    CVector GetDirection() override { return heading; }
    void SetDirection(const CVector& to) override { heading = to; }
    CVector GetLinearVelocity() const override { return velocity; }
    CVector GetNodePosition() override { return PhysicObj::GetPosition() + CVector(0, nodeHeight, 0); }
    float GetCruisingSpeed() const override { return cruisingSpeed; }
    int GetIndexInTeam() const override { return indexInTeam; }

    CVector heading{0, 0, 1};
    CVector velocity{0, 0, 0};
    float nodeHeight = 0.0f;

private:
    static rtClass* Base() { return Vehicle::GetStaticClass(); }
};

class RoleTestVehicleInfo : public PhysicObjPrototypeInfo
{
public:
    Obj* CreateObject() override { return new RoleTestVehicle(this); }
};

// The scores of the test roles and what they were asked.
struct RoleRecord
{
    // "<prototype>" -> "<vehicle>>" "<target>", "<vehicle>" or ">target".
    std::map<std::string, std::map<std::string, float>> scores;
    std::vector<std::string> calls;  // "<prototype> score|team|object <vehicle> <target>"

    void Clear()
    {
        scores.clear();
        calls.clear();
    }
};

inline RoleRecord& RoleScores()
{
    static RoleRecord record;
    return record;
}

inline std::string NameOf(const Obj* object)
{
    return object ? object->GetName().c_str() : "";
}

class TestRoleInfo : public VehicleRolePrototypeInfo
{
public:
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override
    {
        if (!VehicleRolePrototypeInfo::LoadFromXML(doc, element))
            return false;
        if (const char* mover = element->GetAttribute("Mover"))
            m_mover = mover;
        XmlGetAttributeBool(m_choosesVehicle, element, "ChoosesVehicle");
        ReadFloatAttribute(m_moverSize, element, "MoverSize");
        XmlGetAttributeBool(m_fails, element, "Fails");
        return true;
    }
    // None when the prototype's "Fails" is set.
    Obj* CreateObject() override;

    float Score(Obj* vehicle, Obj* target) override { return Ask("score", vehicle, target); }
    float ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen) override
    {
        if (m_choosesVehicle)
            chosen = SelectBestInTeam(vehicle, team);
        return Ask("team", vehicle, team);
    }
    float ScoreForObject(Obj* vehicle, Obj* object) override { return Ask("object", vehicle, object); }

    std::string m_mover;
    bool m_choosesVehicle = false;
    float m_moverSize = 20.0f;
    bool m_fails = false;

private:
    float Ask(const char* what, Obj* vehicle, Obj* target)
    {
        const std::string name = m_name.c_str();
        RoleScores().calls.push_back(name + " " + what + " " + NameOf(vehicle) + " " + NameOf(target));
        const auto table = RoleScores().scores.find(name);
        if (table == RoleScores().scores.end())
            return 0.0f;
        for (const std::string& key : {NameOf(vehicle) + ">" + NameOf(target), NameOf(vehicle), ">" + NameOf(target)})
        {
            const auto found = table->second.find(key);
            if (found != table->second.end())
                return found->second;
        }
        return 0.0f;
    }
};

class TestRole : public VehicleRole
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestRole", sizeof(TestRole), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestRole(const TestRoleInfo* info) : VehicleRole(info) {}
    ~TestRole() override { delete m_mover; }

    void SetTargetVehicle(Obj* object) override
    {
        VehicleRole::SetTargetVehicle(object);
        SetTargetObj(object);
    }
    void SetTargetTeam(Obj* object) override
    {
        VehicleRole::SetTargetTeam(object);
        SetTargetObj(object);
    }
    void SetTargetObj(Obj* object) override
    {
        VehicleRole::SetTargetObj(object);
        delete m_mover;
        m_mover = nullptr;
        m_moverPending = object != nullptr;
    }
    void Update(float dt, Obj* vehicle) override
    {
        ++updates;
        if (!CheckTarget(dt, vehicle))
            return;
        if (m_moverPending)
            MakeMover(vehicle);
        MoveByMover(vehicle, m_mover, dt);
        Fire(vehicle, dt);
    }
    RoleMover* GetMover() const { return m_mover; }

    int updates = 0;

private:
    static rtClass* Base() { return VehicleRole::GetStaticClass(); }
    void MakeMover(Obj* vehicle)
    {
        m_moverPending = false;
        const TestRoleInfo* info = dynamic_cast<const TestRoleInfo*>(GetPrototypeInfo());
        // Only a physical target can be moved against.
        if (!info || !vehicle || !dynamic_cast<PhysicObj*>(GetTargetObj()))
            return;
        if (info->m_mover == "flank")
            m_mover = new FlankMover(m_targetObj, vehicle->GetId(), info->m_moverSize);
        else if (info->m_mover == "eight")
            m_mover = new FigureEightMover(m_targetObj, vehicle->GetId(), info->m_moverSize);
        else if (info->m_mover == "three")
            m_mover = new ThreePhaseMover(m_targetObj, vehicle->GetId());
    }

    RoleMover* m_mover = nullptr;
    bool m_moverPending = false;
};

inline Obj* TestRoleInfo::CreateObject()
{
    return m_fails ? nullptr : new TestRole(this);
}

inline PrototypeInfo* RoleLevelInfo(const CStr& className)
{
    if (className == "RoleTestVehicle")
        return new RoleTestVehicleInfo;
    if (className == "TestRole")
        return new TestRoleInfo;
    if (className == "TestPhysic")
        return new TestPhysicInfo;
    return TeamLevelInfo(className);
}

inline std::string RoleData(const char* name)
{
    return TeamTestData("roles") + "/" + name;
}

// The physics world is made before and destroyed after the level's
// objects.
struct RolePhysics
{
    PhysicsScope physics;
};

class RoleLevel : public RolePhysics, public TeamLevel
{
public:
    RoleLevel()
    {
        for (rtClass* record : {RoleTestVehicle::GetStaticClass(), TestRole::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        PhysicObj::RegisterPropertyNames();
        RoleScores().Clear();
        PrototypeManager::SetInfoFactory(RoleLevelInfo);
        AddPrototypes("<Prototype Class=\"RoleTestVehicle\" Name=\"roleCar\" />\n"
                      "<Prototype Class=\"TestPhysic\" Name=\"rock\" />\n");
        prototypes.LoadPrototypes(RoleData("roles.xml").c_str());
    }
    ~RoleLevel() { PrototypeManager::SetInfoFactory(TeamLevelInfo); }

    // A vehicle of the team (none: of no team) named as given.
    RoleTestVehicle* NewCar(Team* team, const char* name, const CVector& at, int belong = kBelong)
    {
        const int id = theObjects->CreateNewObject(prototypes.GetPrototypeId(CStr("roleCar")), CStr(name),
                                                   team ? team->GetId() : -1, belong);
        auto* car = dynamic_cast<RoleTestVehicle*>(theObjects->GetEntityByObjId(id));
        if (car)
            car->SetPosition(at);
        return car;
    }
    template <class T = Obj>
    T* Make(const char* prototype, const char* name = "")
    {
        const int id = theObjects->CreateNewObject(prototypes.GetPrototypeId(CStr(prototype)), CStr(name), -1, -1);
        return dynamic_cast<T*>(theObjects->GetEntityByObjId(id));
    }
    TeamTacticWithRoles* NewTactic(const char* prototype) { return Make<TeamTacticWithRoles>(prototype); }
    TestRole* NewRole(const char* prototype) { return Make<TestRole>(prototype); }
    int PrototypeId(const char* name) const { return prototypes.GetPrototypeId(CStr(name)); }
};

}  // namespace test
