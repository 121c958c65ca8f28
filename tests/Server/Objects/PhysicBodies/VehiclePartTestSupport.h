#pragma once
// The vehicle parts' fixture: the bodies' level and model scene, a decals
// server with one decal kind, the part classes registered, and models
// built in the test whose mesh groups are unit cubes: group g stands at
// (4g, 0, 0), holds one cube mesh per variant and its variant v shows mesh
// v of the group. Prototypes come from files under tests/data/parts, loaded
// in both passes.
#include "BodyTestSupport.h"
#include "PartModelSupport.h"

#include "Server/DynamicScene.h"
#include "Server/Modifier.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/PhysicBodies/CompoundVehiclePart.h"
#include "Server/Objects/PropertyIds.h"
#include "core/MatrixTransform.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgDecalsNode.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "core/Assert.h"
#include "core/KernelAlloc.h"
#include "models/AnimatedModel.h"
#include "scene/servers/DecalsServer.h"
#include "support/TestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace test {

// A concrete compound part, as the compound gun is.
class TestCompoundPart : public CompoundVehiclePart
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestCompoundPart", sizeof(TestCompoundPart), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestCompoundPart(const CompoundVehiclePartPrototypeInfo* info) : CompoundVehiclePart(info) {}

private:
    static rtClass* Base() { return CompoundVehiclePart::GetStaticClass(); }
};

class TestCompoundInfo : public CompoundVehiclePartPrototypeInfo
{
public:
    Obj* CreateObject() override { return new TestCompoundPart(this); }
};

// The model scene's host that also notes the engine messages.
class MessageHost : public test::ModelSceneHost
{
public:
    struct Message
    {
        int type;
        int p1;
        int others;
        std::string text;
    };
    void PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam&) override
    {
        messages.push_back({type, p1, p2 | p3 | p4, text.c_str()});
    }
    // Stands in for the fixture's host (its servers, world and game client)
    // as the current host; answers the previous one.
    ServerHost* TakeOver(const ModelSceneHost& from)
    {
        servers = from.servers;
        world.scene = from.world.scene;
        world.land = from.world.land;
        game = from.game;
        return SetServerHost(this);
    }
    std::vector<Message> messages;
};

inline PrototypeInfo* CreatePartInfo(const CStr& className)
{
    if (className == "VehiclePart")
        return new VehiclePartPrototypeInfo;
    if (className == "TestCompoundPart")
        return new TestCompoundInfo;
    return CreatePhysicInfo(className);
}

class PartLevelTest : public BodyLevelTest
{
protected:
    PartLevelTest() : m_previousFactory(PrototypeManager::SetInfoFactory(CreatePartInfo))
    {
        for (rtClass* record : {VehiclePart::GetStaticClass(), CompoundVehiclePart::GetStaticClass(),
                                TestCompoundPart::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        VehiclePart::RegisterPropertyNames();
        host.servers.decals = &decals;
        WriteFile(dir.file("mark.xml"), "<Decal width=\"0.4\" height=\"0.4\" depth=\"0.3\"/>");
        m_decalFile = "file:" + dir.file("mark.xml");
        decals.AddItem(m_decalFile.c_str(), "bullet_mark");
        decals.AddItem(m_decalFile.c_str(), "blast_mark");
        decals.RebuildNameIndex();
    }
    ~PartLevelTest() override
    {
        level->world.container->RemoveAllObjects(true);
        host.servers.decals = nullptr;
        PrototypeManager::SetInfoFactory(m_previousFactory);
    }

    // Both passes of the prototype file tests/data/parts/<name>, over the
    // models its prototypes name.
    void LoadParts(const char* name)
    {
        AddPartModels();
        const std::string path = std::string(PV_TEST_DATA) + "/parts/" + name;
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
    }
    void AddPartModels()
    {
        BuildGroupModel(AddModel("two"), {3, 3});
        BuildGroupModel(AddModel("three"), {2, 2, 2});
        AnimatedModel& ball = AddModel("ball");
        BuildGroupModel(ball, {2});
        ball.m_collisionPrimitives.front().kind = 1;
        ball.m_collisionPrimitives.front().size = CVector(0.5f, 0, 0);
        BuildGroupModel(AddModel("four"), {4});
        BuildGroupModel(AddModel("mixed"), {1, 3});
        BuildGroupModel(AddModel("variantless"), {0, 3});
        // Two lights on groups 0 and 1 (their intact variant only) and a
        // projector on group 2.
        BuildGroupModel(AddModel("lights"), {2, 2, 1}, {"root", "LP_LIGHT_L", "LP_LIGHT_R", "LP_PROJECTOR", "LP_GUN"},
                        {1, 0, 2, 0, 3});
    }
    VehiclePartPrototypeInfo* PartInfo(const char* name)
    {
        return dynamic_cast<VehiclePartPrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr(name)));
    }
    template <class T = VehiclePart>
    T* CreatePart(const char* prototype, const char* name = "")
    {
        return level->Create<T>(prototype, name);
    }

    TempDir dir;
    DecalsServer decals;

private:
    PrototypeManager::InfoFactory m_previousFactory;
    std::string m_decalFile;
};

inline const char* const kJadedNames[3] = {"ET_PS_VEH_PART_JADED_FIRE", "ET_PS_VEH_PART_JADED_SMOKE",
                                    "ET_PS_VEH_PART_JADED_SPARKLE"};

// Parts of placed models hit through their node's matrix, with the
// dynamic scene's decal names ("bullet_mark" after one the decals server
// does not hold) and, unless told otherwise, nodes for the burning effects.
class PartDamageTest : public PartLevelTest
{
protected:
    explicit PartDamageTest(bool withEffects = true) : m_previousScene(DynamicScene::GetInstance())
    {
        if (withEffects)
            for (const char* name : kJadedNames)
                AddModel(name);
        DynamicScene::SetInstance(&dynamicScene);
        dynamicScene.GetNamedEffectIndex(CStr("unknown_mark"));
        bulletMark = dynamicScene.GetNamedEffectIndex(CStr("bullet_mark"));
        LoadParts("parts.xml");
    }
    ~PartDamageTest() override { DynamicScene::SetInstance(m_previousScene); }

    // A part of the prototype, turned a quarter about y and placed away
    // from the origin, so that hits go through its node's matrix.
    VehiclePart* PlacedPart(const char* prototype)
    {
        VehiclePart* part = CreatePart(prototype);
        if (!part || !part->GetNode())
            return nullptr;
        part->SetPosition(CVector(60, 5, 70));
        part->SetRotation(Quaternion(0, 0.70710677f, 0, 0.70710677f));
        part->UpdateNodeTransform();
        return part;
    }
    // A shot straight down onto the top of group g's cube (model space),
    // the side picked by the axis.
    PartHitInfo ShotAtGroup(VehiclePart* part, int group, float loss, bool topSide = true)
    {
        const CMatrix world = composite::GetNodeWorldMatrix(part->GetNode());
        PartHitInfo hit;
        hit.m_hitPoint = TransformPoint(CVector(4.0f * float(group), 0.5f, 0), world);
        hit.m_hitDirection = TransformDirection(CVector(0, -3, 0), world);
        hit.m_hitAxis = TransformDirection(CVector(0, topSide ? 1.0f : -1.0f, 0), world);
        hit.m_durabilityLoss = loss;
        hit.m_decalId = bulletMark;
        return hit;
    }
    static uint32_t Variant(VehiclePart* part, int group) { return part->GetNode()->m_skinState.variants[size_t(group)]; }
    static int ChildCount(VehiclePart* part) { return part->GetNode()->GetChildCount(); }
    // The durability put at from (no listener), then changed by amount
    // through a "dur" modifier.
    static void Repair(VehiclePart* part, float from, float amount)
    {
        AIParam value;
        value.SetFloat(from);
        part->SetPropertyById(PropertyIds::Durability, value);
        value.SetFloat(amount);
        Modifier modifier;
        modifier.Set(CStr("dur"), MO_ADD, value);
        part->ApplyModifier(modifier);
    }

    DynamicScene dynamicScene;
    int bulletMark = -1;

private:
    DynamicScene* m_previousScene;
};

}  // namespace test
