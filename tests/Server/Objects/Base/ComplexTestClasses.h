#pragma once
// The complex objects' test classes, shared by their tests, fuzz target and
// bench: a complex object that counts its random generations, a gun part
// whose barrel is a node of the "barrel" model under its own, a compound
// gun, a splinter that records what it was handed, and a vehicle to aim at
// with a fixed path point and size.
#include "VehicleKindStub.h"
#include "Server/Objects/Base/AnimatedComplexPhysicObj.h"
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Objects/PhysicBodies/CompoundVehiclePart.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "core/Kernel.h"
#include "scene/SgAnimatedModelNode.h"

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
class TestMakerInfo : public SimplePhysicObjPrototypeInfo
{
public:
    typedef Obj* (*Maker)(TestMakerInfo*);
    explicit TestMakerInfo(Maker maker) : m_maker(maker) { SetCollisionKind(SIMPLE_COLLISION_BOX); }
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

class TestAimVehicle : public PhysicVehicleStub<SimplePhysicObj>
{
public:
    static rtClass* GetStaticClass() { return TestRecord<TestAimVehicle, SimplePhysicObj>("TestAimVehicle"); }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestAimVehicle(const SimplePhysicObjPrototypeInfo* info) : PhysicVehicleStub(info) {}
    void SetGamePositionOnGround(const CVector& position, bool) override { SetPosition(position); }
};

// The infos of the classes above; null for another class name.
inline PrototypeInfo* CreateComplexClassInfo(const CStr& className)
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
        return new TestMakerInfo([](TestMakerInfo* info) -> Obj* { return new TestSplinter(info); });
    if (className == "TestAimVehicle")
        return new TestMakerInfo([](TestMakerInfo* info) -> Obj* { return new TestAimVehicle(info); });
    if (className == "VehiclePart")
        return new VehiclePartPrototypeInfo;
    return nullptr;
}

// Their class records, those not yet registered, with the complex objects'.
inline void RegisterComplexTestClasses()
{
    for (rtClass* record : {VehiclePart::GetStaticClass(), CompoundVehiclePart::GetStaticClass(),
                            TestComplex::GetStaticClass(), TestGunPart::GetStaticClass(),
                            TestCompoundGun::GetStaticClass(), TestSplinter::GetStaticClass(),
                            TestAimVehicle::GetStaticClass()})
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
    RegisterComplexObjectClasses();
}

}  // namespace test
