#pragma once
// The simple physical objects' fixture: the physic bodies' level (physics,
// container, 4 x 4 cells, models server, scene graph and node creation)
// with prototypes of a concrete simple object for each collision kind, and
// the falling-box scenario of a simple object.
//
// Prototypes: "crate" (kind 6, the model "crate", mass 8, trimesh allowed),
// "cube" (box of 2 m, mass 5), "ball" (sphere of 0.5 m), "beam" (ray),
// "light" (box of 1 m, no mass given) and "weightless" (box of 1 m, mass 0).
#include "../PhysicBodies/BodyTestSupport.h"

#include "Server/AIFrameTime.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "core/XmlAttributes.h"
#include "scene/SgAnimatedModelNode.h"
#include "support/TestSupport.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace test {

class TestSimple : public SimplePhysicObj
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestSimple", sizeof(TestSimple), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestSimple(const SimplePhysicObjPrototypeInfo* info) : SimplePhysicObj(info) {}

private:
    static rtClass* Base() { return SimplePhysicObj::GetStaticClass(); }
};

// The kind comes from the test's own key "TestKind", as a subclass sets
// its own.
class TestSimpleInfo : public SimplePhysicObjPrototypeInfo
{
public:
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override
    {
        if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
            return false;
        ReadIntAttribute(m_collisionKind, element, "TestKind");
        return true;
    }
    Obj* CreateObject() override { return new TestSimple(this); }
};

inline PrototypeInfo* CreateSimpleInfo(const CStr& className)
{
    if (className == "TestSimple")
        return new TestSimpleInfo;
    return CreatePhysicInfo(className);
}

class SimpleObjTest : public BodyLevelTest
{
protected:
    SimpleObjTest()
    {
        if (!g_Kernel->FindClass(CStr("TestSimple")))
            g_Kernel->RegisterClass(TestSimple::GetStaticClass());
        SimplePhysicObj::RegisterPropertyNames();
        AnimatedModel& crate = AddModel("crate");
        crate.m_boxMin = CVector(-1, 0, -2);
        crate.m_boxMax = CVector(1, 2, 2);
        PrototypeManager::SetInfoFactory(CreateSimpleInfo);
        LoadPrototypes(
            "<Prototypes>\n"
            "<Prototype Class=\"TestSimple\" Name=\"crate\" TestKind=\"6\" ModelFile=\"crate\" Mass=\"8\""
            " CollisionTrimeshAllowed=\"1\" />\n"
            "<Prototype Class=\"TestSimple\" Name=\"cube\" TestKind=\"1\" Size=\"2 2 2\" Mass=\"5\" />\n"
            "<Prototype Class=\"TestSimple\" Name=\"ball\" TestKind=\"2\" Radius=\"0.5\" />\n"
            "<Prototype Class=\"TestSimple\" Name=\"beam\" TestKind=\"4\" />\n"
            "<Prototype Class=\"TestSimple\" Name=\"light\" TestKind=\"1\" Size=\"1 1 1\" ModelFile=\"crate\" />\n"
            "<Prototype Class=\"TestSimple\" Name=\"weightless\" TestKind=\"1\" Size=\"1 1 1\" Mass=\"0\" />\n"
            "</Prototypes>\n");
    }
    ~SimpleObjTest() override { PrototypeManager::SetInfoFactory(CreatePhysicInfo); }

    // Both passes of the prototype files over the text.
    void LoadPrototypes(const std::string& text)
    {
        const std::string path = folder.file("prototypes.xml");
        WriteFile(path, text);
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
    }
    TestSimple* Make(const char* prototype, const CVector& at = CVector(64, 5, 64))
    {
        TestSimple* object = level->Create<TestSimple>(prototype);
        if (object)
            object->SetPosition(at);
        return object;
    }
    const SimplePhysicObjPrototypeInfo* Info(const char* prototype)
    {
        return static_cast<const SimplePhysicObjPrototypeInfo*>(
            level->prototypes.GetPrototypeInfo(level->prototypes.GetPrototypeId(CStr(prototype))));
    }

    TempDir folder;
};

// The falling box of a simple object: a 1 m boxy body of mass 1 dropped
// at (124, 1.5, 64) onto a floor of two still boxes (top at 0.5, one held by
// cell (0, 0), one by cell (1, 0)), pushed along +x so that it crosses from
// the first cell into the second, stepped and collided at 100 Hz.
// The hash covers the object's position and its node's (to the millimetre)
// and the cells its geom is linked to, after every step.
struct SimpleFallResult
{
    uint64_t hash = 1469598103934665603ull;
    bool nodeFollowed = true;   // the node stood where the object's model is, each step
    bool crossedCells = false;  // the links moved from cell (0, 0) to cell (1, 0)
    float restingY = 0;
};

inline SimpleFallResult RunSimpleFallingBoxScenario(PhysicsLevel& level, TestSimple* box, int steps)
{
    SimpleFallResult result;
    level.AddStaticBox(CVector(128, 1, 20), CVector(64, 0, 64), 0, 0);
    level.AddStaticBox(CVector(128, 1, 20), CVector(192, 0, 64), 1, 0);
    box->SetPosition(CVector(124, 1.5f, 64));
    box->SetLinearVelocity(CVector(10, 0, 0));
    box->LinkToCells();
    bool wasInFirst = false;
    AIFrameTime::Set(0.01f, 0);
    DynamicScene scene;
    for (int i = 0; i < steps; ++i)
    {
        scene.Collide(0.01f);
        scene.PhysicsStep(0.01f);
        level.land->UpdateCollisionCells();
        const CVector p = box->GetPosition();
        const CVector n = box->GetPhysicBody()->GetNode()->GetPosition();
        const CVector m = box->GetPhysicBody()->GetModelOrigin();
        result.nodeFollowed = result.nodeFollowed && (n - m).Length() < 0.001f;
        const bool inFirst = level.Cell(0, 0)->m_objectIds.count(box->GetId()) != 0;
        const bool inSecond = level.Cell(1, 0)->m_objectIds.count(box->GetId()) != 0;
        wasInFirst = wasInFirst || (inFirst && !inSecond);
        result.crossedCells = result.crossedCells || (wasInFirst && inSecond && !inFirst);
        for (float v : {p.x, p.y, p.z, n.x, n.y, n.z})
            HashValue(result.hash, int64_t(std::lround(v * 1000)));
        HashValue(result.hash, int64_t(inFirst) | int64_t(inSecond) << 1);
    }
    result.restingY = box->GetPosition().y;
    return result;
}

}  // namespace test
