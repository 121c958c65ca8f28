#pragma once
// The complex objects' fixture: the vehicle parts' level with a resource
// tree, models built in code whose load points (bones) stand at known
// places, and the prototypes of tests/data/Server/complex/complex.xml:
// a tank whose description tree is HULL -> TURRET -> GUN (with SIDE and a
// load-point-less REAR on the hull), parts of each kind, a gun class with a
// barrel, a compound gun, an aim target vehicle and the "vehicleSplinter"
// prototype of a splinter class that records what it was handed.
#include "../PhysicBodies/VehiclePartTestSupport.h"

#include "Server/Objects/Base/AnimatedComplexPhysicObj.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/ResourceManager.h"
#include "core/XmlFile.h"
#include "models/AnimatedModelInstance.h"

#include <cmath>
#include <string>
#include <vector>

namespace test {

template <class Self, class Parent>
rtClass* TestRecord(const char* name)
{
    static rtClass record = {name, sizeof(Self), nullptr, &Parent::GetStaticClass, -1, nullptr, 0};
    return &record;
}

class TestComplex : public ComplexPhysicObj
{
public:
    static rtClass* GetStaticClass() { return TestRecord<TestComplex, ComplexPhysicObj>("TestComplex"); }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestComplex(const ComplexPhysicObjPrototypeInfo* info) : ComplexPhysicObj(info) {}
    void OnPartsGenerated() override { ++partsGenerated; }
    int partsGenerated = 0;
};

class TestComplexInfo : public ComplexPhysicObjPrototypeInfo
{
public:
    Obj* CreateObject() override { return new TestComplex(this); }
    bool CopyFrom(const PrototypeInfo& other) override
    {
        const ComplexPhysicObjPrototypeInfo* complex = dynamic_cast<const ComplexPhysicObjPrototypeInfo*>(&other);
        if (!complex)
            return false;
        ComplexPhysicObjPrototypeInfo::operator=(*complex);
        return true;
    }
    using ComplexPhysicObjPrototypeInfo::AttachRandomPart;
};

// A gun whose barrel is a node of the "barrel" model hung under its own.
class TestGunPart : public VehiclePart, public IGun
{
public:
    static rtClass* GetStaticClass() { return TestRecord<TestGunPart, VehiclePart>("TestGunPart"); }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestGunPart(const VehiclePartPrototypeInfo* info) : VehiclePart(info) {}
    void PostLoadStep2() override
    {
        VehiclePart::PostLoadStep2();
        if (GetNode() && !barrel)
        {
            barrel = CreateSgNodeAt(CStr("barrel"), CVector(0, 0, 1), Quaternion(), false);
            if (barrel)
                GetNode()->AddChild(barrel);
        }
    }
    int GetChargeSize() const override { return 1; }
    SgNode* GetBarrel() const override { return barrel; }
    void SetStopAngles(float lower, float upper) override
    {
        stopLower = lower;
        stopUpper = upper;
        ++limitCalls;
    }
    void SetBaseAngle(float angle) override { baseAngle = angle; }

    SgNode* barrel = nullptr;  // in the node's tree
    float stopLower = 0, stopUpper = 0, baseAngle = 0;
    int limitCalls = 0;
};

class TestGunInfo : public VehiclePartPrototypeInfo
{
public:
    Obj* CreateObject() override { return new TestGunPart(this); }
};

// A compound part whose sub-parts are guns.
class TestCompoundGun : public CompoundVehiclePart, public ICompoundGun
{
public:
    static rtClass* GetStaticClass() { return TestRecord<TestCompoundGun, CompoundVehiclePart>("TestCompoundGun"); }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestCompoundGun(const CompoundVehiclePartPrototypeInfo* info) : CompoundVehiclePart(info) {}
    int GetSubGunCount() const override { return int(GetParts().size()); }
    Obj* GetSubGun(int index) const override
    {
        int i = 0;
        for (const auto& entry : GetParts())
            if (i++ == index)
                return entry.second.Part;
        return nullptr;
    }
};

class TestCompoundGunInfo : public CompoundVehiclePartPrototypeInfo
{
public:
    Obj* CreateObject() override { return new TestCompoundGun(this); }
};

// A box-bodied simple object, base of the splinter and the aim target.
class TestSimpleInfo : public SimplePhysicObjPrototypeInfo
{
public:
    typedef Obj* (*Maker)(TestSimpleInfo*);
    explicit TestSimpleInfo(Maker maker) : m_maker(maker) { SetCollisionKind(SIMPLE_COLLISION_BOX); }
    Obj* CreateObject() override { return m_maker(this); }

private:
    Maker m_maker;
};

class TestSplinter : public SimplePhysicObj, public IVehicleSplinter
{
public:
    static rtClass* GetStaticClass() { return TestRecord<TestSplinter, SimplePhysicObj>("TestSplinter"); }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestSplinter(const SimplePhysicObjPrototypeInfo* info) : SimplePhysicObj(info) {}
    void TakeOverNode(SgNode* node, const ModelGeomInfo*, int count) override
    {
        takenNode = node;
        placements = count;
        if (GetPhysicBody())
            GetPhysicBody()->SetNode(node);
    }
    SgNode* takenNode = nullptr;  // the body's from then on
    int placements = -1;
};

class TestAimVehicle : public SimplePhysicObj, public IVehicle
{
public:
    static rtClass* GetStaticClass() { return TestRecord<TestAimVehicle, SimplePhysicObj>("TestAimVehicle"); }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestAimVehicle(const SimplePhysicObjPrototypeInfo* info) : SimplePhysicObj(info) {}
    void SetGamePositionOnGround(const CVector& position, bool) override { SetPosition(position); }
    CVector PickRandomPathPoint(float delay) override
    {
        lastDelay = delay;
        return pathPoint;
    }
    CVector GetSize() const override { return size; }
    CVector pathPoint{50, 0, 50};
    CVector size{2, 1, 4};
    float lastDelay = -1;
};

inline PrototypeInfo* CreateComplexTestInfo(const CStr& className)
{
    if (className == "TestComplex")
        return new TestComplexInfo;
    if (className == "AnimatedComplexPhysicObj")
        return new AnimatedComplexPhysicObjPrototypeInfo;
    if (className == "TestGunPart")
        return new TestGunInfo;
    if (className == "TestCompoundGun")
        return new TestCompoundGunInfo;
    if (className == "TestSplinter")
        return new TestSimpleInfo([](TestSimpleInfo* info) -> Obj* { return new TestSplinter(info); });
    if (className == "TestAimVehicle")
        return new TestSimpleInfo([](TestSimpleInfo* info) -> Obj* { return new TestAimVehicle(info); });
    return CreatePartInfo(className);
}

// Bone b of the model at the position, turned by the rotation.
inline void PlaceBone(AnimatedModel& model, int bone, const CVector& position, const Quaternion& rotation = Quaternion())
{
    model.m_bones[size_t(bone)].position = position;
    model.m_bones[size_t(bone)].rotation = rotation;
}

// Where the part stands in the object's frame: its geoms are shifted by the
// object's mass offset, since the body sits at the mass centre.
inline CVector PlaceInObject(const ComplexPhysicObj* object, const VehiclePart* part)
{
    return part->GetGeomOrigin() + object->GetMassCenterOffset();
}

inline Quaternion TurnAboutY(float angle)
{
    Quaternion q;
    q.FromAxisAngle(CVector(0, 1, 0), angle);
    return q;
}

// The message host that also keeps the nodes it made, newest last.
class NodeNotingHost : public MessageHost
{
public:
    SgNode* CreateNodeFromId(int id) override
    {
        SgNode* node = MessageHost::CreateNodeFromId(id);
        if (node)
            created.push_back(node);
        return node;
    }
    std::vector<SgNode*> created;  // not owned; valid only while their owners keep them
};

class ComplexLevelTest : public PartLevelTest
{
protected:
    ComplexLevelTest() : m_previousResources(g_ResourceManager)
    {
        for (rtClass* record : {TestComplex::GetStaticClass(), TestGunPart::GetStaticClass(),
                                TestCompoundGun::GetStaticClass(), TestSplinter::GetStaticClass(),
                                TestAimVehicle::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        RegisterComplexObjectClasses();
        SimplePhysicObj::RegisterPropertyNames();
        PrototypeManager::SetInfoFactory(CreateComplexTestInfo);
        resources.LoadResourceTypes(DataPath("resourcetypes.xml").c_str());
        g_ResourceManager = &resources;
        AddComplexModels();
        const std::string prototypes = DataPath("complex.xml");
        level->prototypes.LoadPrototypes(prototypes.c_str());
        level->prototypes.RefreshPrototypes(prototypes.c_str());
        messages.servers = host.servers;
        messages.world.scene = host.world.scene;
        messages.world.land = host.world.land;
        messages.game = host.game;
        m_previousHost = SetServerHost(&messages);
    }
    ~ComplexLevelTest() override
    {
        level->world.container->RemoveAllObjects(true);
        SetServerHost(m_previousHost);
        g_ResourceManager = m_previousResources;
    }

    static std::string DataPath(const char* name)
    {
        return std::string(PV_TEST_DATA) + "/Server/complex/" + name;
    }
    // The hull carries the turret 2 m up and the side part 3 m ahead, a
    // quarter turned; the turret carries the gun 1.5 m ahead, its turning
    // limits stored for the z axis.
    void AddComplexModels()
    {
        hullModel = &AddModel("hull");
        BuildGroupModel(*hullModel, {1}, {"root", "LP_TURRET", "LP_SIDE"});
        PlaceBone(*hullModel, 0, CVector(0, 0, 0));
        PlaceBone(*hullModel, 1, CVector(0, 2, 0));
        PlaceBone(*hullModel, 2, CVector(1, 0, 3), TurnAboutY(1.5707964f));
        turretModel = &AddModel("turret");
        BuildGroupModel(*turretModel, {1}, {"root", "LP_GUN", "LP_GUN2"});
        PlaceBone(*turretModel, 0, CVector(0, 0, 0));
        PlaceBone(*turretModel, 1, CVector(0, 0, 1.5f));
        PlaceBone(*turretModel, 2, CVector(0.5f, 0, 1.5f));
        JointLimit limit;
        limit.id = 1;
        limit.lower = CVector(0, 0, -1.0f);
        limit.upper = CVector(0, 0, 0.2f);
        turretModel->m_rotationLimits[1] = limit;
        for (const char* name : {"gun", "barrel", "box", "splinter", "ET_PS_HARD_BLOW"})
        {
            AnimatedModel& model = AddModel(name);
            BuildGroupModel(model, {1});
            PlaceBone(model, 0, CVector(0, 0, 0));
            blowModel = &model;
        }
    }

    TestComplex* Tank(const char* prototype = "tank") { return level->Create<TestComplex>(prototype); }
    template <class T = VehiclePart>
    T* Part(const char* prototype)
    {
        return level->Create<T>(prototype);
    }
    int Count() const { return level->world.container->size(); }
    int CountMessages(int type) const
    {
        int count = 0;
        for (const auto& message : messages.messages)
            count += message.type == type;
        return count;
    }
    std::vector<TestSplinter*> Splinters() const
    {
        std::vector<TestSplinter*> found;
        const ObjSlotTable& all = level->world.container->GetAllObjects();
        for (int slot = all.GetHead(); slot >= 0; slot = all.GetRecord(slot).m_next)
            if (TestSplinter* splinter = dynamic_cast<TestSplinter*>(all.GetRecord(slot).m_object))
                if (!splinter->IsRemoved())
                    found.push_back(splinter);
        return found;
    }

    ResourceManager resources;
    NodeNotingHost messages;
    AnimatedModel* hullModel = nullptr;
    AnimatedModel* turretModel = nullptr;
    AnimatedModel* blowModel = nullptr;  // the default blow effect's

private:
    ResourceManager* m_previousResources;
    ServerHost* m_previousHost = nullptr;
};

}  // namespace test
