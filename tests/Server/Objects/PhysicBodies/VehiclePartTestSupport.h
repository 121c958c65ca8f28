#pragma once
// The vehicle parts' fixture: the bodies' level and model scene, a decals
// server with one decal kind, the part classes registered, and models
// built in the test whose mesh groups are unit cubes: group g stands at
// (4g, 0, 0), holds one cube mesh per variant and its variant v shows mesh
// v of the group. Prototypes come from files under tests/data/parts, loaded
// in both passes.
#include "BodyTestSupport.h"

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

inline PrototypeInfo* CreatePartInfo(const CStr& className)
{
    if (className == "VehiclePart")
        return new VehiclePartPrototypeInfo;
    if (className == "TestCompoundPart")
        return new TestCompoundInfo;
    return CreatePhysicInfo(className);
}

// A unit cube mesh (stride 12, outward triangles) about the centre.
inline void MakeCubeMesh(ModelMesh& mesh, int index, const CVector& c, int bone = 0)
{
    static const float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                        {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    static const uint16_t faces[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                       3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    std::snprintf(mesh.m_name, sizeof(mesh.m_name), "mesh%d", index);
    mesh.m_index = index;
    mesh.m_bone = bone;
    mesh.m_type = 1;
    mesh.m_stride = 12;
    mesh.m_vertexCount = 8;
    float* v = static_cast<float*>(KAlloc(8 * 12));
    for (int k = 0; k < 8; ++k)
    {
        v[3 * k] = c.x + 0.5f * corners[k][0];
        v[3 * k + 1] = c.y + 0.5f * corners[k][1];
        v[3 * k + 2] = c.z + 0.5f * corners[k][2];
    }
    mesh.m_vertices = reinterpret_cast<uint8_t*>(v);
    mesh.m_triangles = static_cast<uint16_t*>(KAlloc(sizeof(faces)));
    std::memcpy(mesh.m_triangles, faces, sizeof(faces));
    mesh.m_triangleCount = 12;
}

// Groups with the given variant counts (0: a group without variants, with
// one mesh); bones[0] is the root, the others are load points, and
// meshBones gives a mesh's bone by its index (missing: the root).
inline void BuildGroupModel(AnimatedModel& model, const std::vector<int>& variantCounts,
                            const std::vector<std::string>& bones = {"root"},
                            const std::vector<int>& meshBones = {})
{
    int total = 0;
    for (int count : variantCounts)
        total += count > 0 ? count : 1;
    model.m_meshes = new ModelMesh[size_t(total)];
    model.m_meshCount = uint32_t(total);
    int mesh = 0;
    for (size_t g = 0; g < variantCounts.size(); ++g)
    {
        SkinGroup group;
        group.name = CStr("G") + CStr(int(g));
        const int meshes = variantCounts[g] > 0 ? variantCounts[g] : 1;
        for (int v = 0; v < meshes; ++v, ++mesh)
        {
            const int bone = size_t(mesh) < meshBones.size() ? meshBones[size_t(mesh)] : 0;
            MakeCubeMesh(model.m_meshes[mesh], mesh, CVector(4.0f * float(g), 0, 0), bone);
            group.meshes.push_back(mesh);
            if (v < variantCounts[g])
                group.variants.push_back(ModelVector<int32_t>(1, v));
        }
        group.maxSize = group.minSize = 1;
        model.m_meshGroups.push_back(group);
    }
    for (size_t b = 0; b < bones.size(); ++b)
    {
        ModelBone bone{};
        std::snprintf(bone.name, sizeof(bone.name), "%s", bones[b].c_str());
        bone.id = int32_t(b);
        bone.parent = b ? 0 : -1;
        model.m_bones.push_back(bone);
    }
    model.m_boneCount = int16_t(bones.size());
    model.AssignMeshSkinGroups();
    model.UpdateSkinCount();
    CollisionPrimitive box;
    box.kind = 0;
    box.position = CVector(2, 0, 0);
    box.size = CVector(6, 1, 1);
    model.m_collisionPrimitives.push_back(box);
    model.m_boxMin = CVector(-0.5f, -0.5f, -0.5f);
    model.m_boxMax = CVector(4.0f * float(variantCounts.size()) - 3.5f, 0.5f, 0.5f);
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
