#pragma once
// A level for the composite and jointed objects: the physics level of the
// physical objects (world, container, a flat 4 x 4 landscape, 512 m wide),
// a scene graph, an animated models server whose items carry models built
// in the test and give every node a real instance, and the client's item
// ids and node creation answered from that server (an item's node is an
// SgGameUnitNode, as the application makes them).
//
// Prototypes beside the physics level's: "Member" (GeomObj), "composite"
// (CompositeObj), "RagDoll" and "brokenRope" (JointedObj).
#include "../PhysicBodies/ModelItemServer.h"
#include "PhysicTestSupport.h"

#include "core/Client.h"
#include "core/ClientItemsHost.h"
#include "scene/NodeRecords.h"
#include "scene/SceneClasses.h"
#include "scene/SceneGraph.h"
#include "scene/SgNode.h"
#include "scene/servers/ResourceServer.h"

#include "Server/Objects/Base/CompositeObj.h"
#include "models/AnimatedModelInstance.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace test {

// Items by name, each with the model the test built for it; every node of
// an item with a model gets an instance of it in its first user slot
// (property 1), as the real server keeps it.
class PiecesModelServer : public ModelItemServer
{
public:
    void UpdateItem(int, void*) override {}
    void OnNodeAdded(SgNode* node) override
    {
        OnNodeRemoved(node);
        auto found = models.find(node->m_itemId);
        if (found == models.end() || !found->second)
            return;
        AnimatedModelInstance* instance = new AnimatedModelInstance;
        instance->Init(found->second);
        node->m_userSlots[0] = reinterpret_cast<intptr_t>(instance);
    }
    void OnNodeRemoved(SgNode* node) override
    {
        delete reinterpret_cast<AnimatedModelInstance*>(node->m_userSlots[0]);
        node->m_userSlots[0] = 0;
    }

    std::map<int, AnimatedModel*> models;  // not owned

protected:
    // Answered for an item with an entry, even a null one.
    bool FindModel(int id, AnimatedModel*& model) override
    {
        auto found = models.find(id);
        model = found == models.end() ? nullptr : found->second;
        return found != models.end();
    }
};

// Item ids are the model server's item indices.
class PiecesItems : public ClientItemsHost
{
public:
    int GetItemId(const CStr& name) override { return server ? server->GetItemByName(name.c_str(), true) : -1; }
    CStr GetItemName(int id) override { return server ? server->GetItemName(id) : CStr(); }
    float GetGroundHeight(float, float) override { return 0; }
    float GetUnitProperty3008(int, int) override { return 0; }
    float GetUnitProperty3009(int, int) override { return 0; }

    ResourceServer* server = nullptr;
};

class PiecesHost : public RecordingGameHost
{
public:
    struct Box
    {
        CVector min, max;
        uint32_t colour;
    };
    SceneWorld* GetWorld() override { return &world; }
    SgNode* CreateNodeFromId(int id) override
    {
        if (id < 0)
            return nullptr;
        // As the game's client: the class name is made once.
        static const CStr kGameUnit("SgGameUnitNode");
        SgNode* node = dynamic_cast<SgNode*>(g_Kernel->New(kGameUnit));
        if (node)
            node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &id);
        return node;
    }
    void DrawBox(const CVector& min, const CVector& max, uint32_t colour) override
    {
        boxes.push_back({min, max, colour});
    }

    void DrawLine(const CVector& from, const CVector& to, uint32_t colour) override
    {
        lines.push_back({from, to, colour});
    }

    LevelWorld world;
    std::vector<Box> boxes;
    std::vector<Box> lines;  // from, to
};

inline PrototypeInfo* CreatePiecesInfo(const CStr& className)
{
    if (PrototypeInfo* info = CreateCompositePrototypeInfo(className))
        return info;
    return CreatePhysicInfo(className);
}

inline ModelBone MakeBone(const char* name, int id, int parent, const CVector& position,
                          const Quaternion& rotation = Quaternion())
{
    ModelBone bone;
    memset(bone.name, 0, sizeof bone.name);
    strncpy(bone.name, name, sizeof bone.name - 1);
    bone.id = id;
    bone.parent = parent;
    bone.position = position;
    bone.rotation = rotation;
    return bone;
}

// Bones and parts of a model built in the test.
class ModelBuilder
{
public:
    explicit ModelBuilder(AnimatedModel& model) : m_model(model) {}
    ModelBuilder& Bone(const char* name, int parent, const CVector& position, const Quaternion& rotation = Quaternion())
    {
        m_model.m_bones.push_back(MakeBone(name, int(m_model.m_bones.size()), parent, position, rotation));
        m_model.m_boneCount = int16_t(m_model.m_bones.size());
        return *this;
    }
    ModelBuilder& Part(int bone, const CVector& centre, const CVector& size, const Quaternion& rotation = Quaternion())
    {
        BonePart part;
        part.primitive.kind = 0;
        part.primitive.position = centre;
        part.primitive.rotation = rotation;
        part.primitive.size = size;
        part.bone = bone;
        m_model.m_partRecords.push_back(part);
        return *this;
    }
    ModelBuilder& Box(const CVector& min, const CVector& max)
    {
        m_model.m_boxMin = min;
        m_model.m_boxMax = max;
        return *this;
    }

private:
    AnimatedModel& m_model;
};

class PiecesLevel
{
public:
    // cells: collision cells a side, as PhysicsLevel's.
    explicit PiecesLevel(int cells = 4) : level(cells)
    {
        RegisterSceneClasses();
        RegisterCompositeClasses();
        m_previousFactory = PrototypeManager::SetInfoFactory(CreatePiecesInfo);
        LoadPrototypeText(level.prototypes,
                          "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
                          "<Prototype Class=\"GeomObj\" Name=\"Member\" />\n"
                          "<Prototype Class=\"CompositeObj\" Name=\"composite\" />\n"
                          "<Prototype Class=\"JointedObj\" Name=\"RagDoll\" />\n"
                          "<Prototype Class=\"JointedObj\" Name=\"brokenRope\" />\n"
                          "</Prototypes>\n");
        host.servers.animatedModels = &models;
        host.world.land = level.land;
        scene.reset(new SceneGraph);
        host.world.scene = scene.get();
        items.server = &models;
        m_previousItems = g_Kernel->GetClient()->m_itemsHost;
        g_Kernel->GetClient()->SetItemsHost(&items);
    }
    ~PiecesLevel()
    {
        // The objects' nodes go while the scene and the models still exist.
        level.world.container->RemoveAllObjects(true);
        g_Kernel->GetClient()->SetItemsHost(m_previousItems);
        host.world.scene = nullptr;
        scene.reset();
        host.servers.animatedModels = nullptr;
        PrototypeManager::SetInfoFactory(m_previousFactory);
    }
    PiecesLevel(const PiecesLevel&) = delete;
    PiecesLevel& operator=(const PiecesLevel&) = delete;

    // A model for a new item of that name; the level keeps it.
    AnimatedModel& AddModel(const char* name)
    {
        int item = models.AddItem("", name);
        m_models.emplace_back(new AnimatedModel);
        models.models[item] = m_models.back().get();
        return *m_models.back();
    }
    template <class T>
    T* Create(const char* prototype)
    {
        return level.Create<T>(prototype);
    }
    ObjContainer& Container() { return *level.world.container; }
    // The container's end of frame: queued removals are carried out.
    void EndFrame() { Container().ProcessQueues(); }
    bool Exists(int id) const { return level.world.container->GetEntityByObjId(id) != nullptr; }

    PhysicsLevel level;
    PiecesModelServer models;
    PiecesHost host;
    PiecesItems items;
    std::unique_ptr<SceneGraph> scene;

private:
    PrototypeManager::InfoFactory m_previousFactory = nullptr;
    ClientItemsHost* m_previousItems = nullptr;
    std::vector<std::unique_ptr<AnimatedModel>> m_models;
};

}  // namespace test
