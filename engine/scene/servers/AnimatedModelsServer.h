#pragma once
// AnimatedModelsServer: the resource server of skeletal models. Every unit
// and creature shown in the world is an item here: one AnimatedModel with up
// to four lower levels of detail, a sound and attack frames per action, the
// effects its actions hang on bones, and the flat impostor drawn far away.
//
// Items are read from an "AnimatedModels" list file (see
// AnimatedModelsServer_load.cpp): a servers file names the models it wants
// and a load keeps, reloads or drops the items present to match it, so ids
// after a dropped item move down. Model nodes reach their item by id and get
// their animation state and attached effects from the server
// (AnimatedModelsServer_nodes.cpp). The impostor resources are in
// AnimatedModelsServer_impostorResources.cpp, the loaded-models report in
// AnimatedModelsServer_report.cpp. The scene graph's passes draw the nodes
// through RenderNodes, RenderNodeList and RenderShadows
// (AnimatedModelsServer_render.cpp); far nodes become impostors, whose
// pictures BuildImpostors takes (AnimatedModelsServer_impostors.cpp). The
// material of every drawn mesh comes from the MeshMaterialManager m_logos.
//
// Ownership: the server owns every item's payload (kernel memory) and its
// models; a node owns nothing of it but holds, through user words 1 and 2,
// the instance and the attached-effect list that the server made for it and
// frees in OnNodeRemoved. The attached effect nodes belong to the scene.
//
// The application frame's services (effect ids by name, nodes from ids, the
// set of model sound names, the render device, the statistics) come through
// ServerHost; without a host the server loads models and creates nothing.
#include "models/AnimatedModel.h"
#include "scene/servers/ResourceServer.h"

#include <cstdint>
#include <set>
#include <vector>

class AnimatedModelInstance;
class MeshMaterialManager;
class ShaderProgram;
class ShadowVolumes;
class StatGroup;
struct ModelElement;
struct ModelLinkRecord;
struct StatCounter;

// One "lp" of an action: an effect hung on a bone while the action plays.
struct AttachedEffect
{
    CStr m_boneName;
    CStr m_effectName;
    int32_t m_bone = -1;      // the bone's index in the model, -1 none of that name
    int32_t m_effectId = -1;  // packed server-item id, -1 until PostLoad resolves it
    bool m_restartOnAnimationChange = false;
    bool m_immediateRemove = true;
};

struct ModelAction
{
    ModelVector<AttachedEffect> m_effects;
    int32_t m_startAttackFrame = -1;  // -1: not given
    int32_t m_endAttackFrame = -1;
    int32_t m_skin = -1;
    int32_t m_cfg = -1;
};

typedef std::set<int, std::less<int>, KernelAllocator<int>> SkinIndexSet;

// The skins whose textures one reference loads.
struct SkinFilter
{
    bool m_all = true;
    SkinIndexSet m_skinIndices;
};

// The bones at which a node gets no attached effect (its property 8714).
typedef std::set<int32_t, std::less<int32_t>, KernelAllocator<int32_t>> BoneIndexSet;

const int kModelLevels = 5;

struct AnimatedModelItem
{
    KERNEL_ALLOCATED

    AnimatedModelItem();
    ~AnimatedModelItem();
    AnimatedModelItem(const AnimatedModelItem&) = delete;
    AnimatedModelItem& operator=(const AnimatedModelItem&) = delete;

    CStr m_sounds[kActionCount];
    int32_t m_soundLooped[kActionCount];
    // Loaded levels, contiguous: m_models[0 .. m_lodCount - 1] are set.
    AnimatedModel* m_models[kModelLevels];
    uint8_t m_lodCount = 0;
    bool m_useImpostors = false;
    int32_t m_impostorTexture = -1;
    int32_t m_impostorVertices = -1;
    int32_t m_impostorIndices = -1;
    float m_impostorBase = 0;
    ModelAction m_actions[kActionCount];
};

// One effect a node shows: the record's key and flags (copied, so that a
// later PostLoad or reload of the item never leaves the list pointing into
// freed records) and the effect's node, a child of the model node.
struct AttachedEffectEntry
{
    int32_t bone = -1;
    int32_t effectId = -1;
    bool restartOnAnimationChange = false;
    bool immediateRemove = true;
    SgNode* node = nullptr;
};

// A node's attached effects, sorted by bone, then effect id.
struct AttachedEffectList
{
    KERNEL_ALLOCATED

    ModelVector<AttachedEffectEntry> m_entries;
    AnimatedModelItem* m_item = nullptr;
};

// QueryItem 0x2209 (the node's forwarded 8713).
struct ActionFlagsQuery
{
    int32_t action = 0;
    uint8_t flags[4] = {0, 0, 0, 0};  // several frames, no effect, skin given, cfg given
};

// QueryItem 0x3008 and 0x3009.
struct ActionTimeQuery
{
    int32_t action = 0;
    float seconds = 0;
};

// One mesh queued by a pass: the mesh, the material it is drawn with, its
// node and the level of detail chosen.
struct MeshRenderRecord
{
    const ModelMesh* mesh;
    ModelMaterial* material;
    SgNode* node;
    AnimatedModel* model;
};

// One node queued to be drawn as an impostor.
struct ImpostorRecord
{
    SgNode* node;
    AnimatedModel* model;  // level 0
    AnimatedModelItem* item;
};

enum AnimatedModelCode
{
    AMODEL_PARAM_ACTION = 0x2200,          // effects, skin and cfg, then the action
    AMODEL_PARAM_ACTION_EFFECTS = 0x2204,  // effects, skin and cfg of one action
    AMODEL_PARAM_SET_ACTION = 0x2205,      // the instance plays the action
    AMODEL_PARAM_ACTION_LIST = 0x2206,     // effects, skins and cfgs of a list
    AMODEL_QUERY_ACTION_FLAGS = 0x2209,
    AMODEL_QUERY_BOX = 0x3000,
    AMODEL_QUERY_ANY = 0x3001,
    AMODEL_QUERY_SOUND_LOOPED = 0x3006,
    AMODEL_QUERY_ACTION_LENGTH = 0x3008,
    AMODEL_QUERY_ATTACK_START = 0x3009,
    AMODEL_QUERY_MESH_LINK = 0x4007,
    AMODEL_PARAM_FREE_MESH_LINK = 0x4008,
    AMODEL_QUERY_MODEL = 0x400A,
};

class AnimatedModelsServer : public ResourceServer
{
public:
    AnimatedModelsServer();
    ~AnimatedModelsServer() override;

    // The impostor programs; false (not initialised) when one is missing.
    bool Init() override;
    // Frees every item and both programs; true.
    bool Release() override;
    // One model of the list behind fileRef: one level, no impostor.
    int AddItem(const char* fileRef, const char* name) override;
    bool QueryItem(int id, int code, void* out) override;
    bool SetItemParam(int id, int code, const void* value) override;
    bool Notify(int) override { return true; }
    // Single items are not drawn; nodes go through RenderNodes.
    void RenderItem(int, void*) override {}
    void UpdateItem(int id, void* params) override;
    void OnNodeAdded(SgNode* node) override;
    void OnNodeRemoved(SgNode* node) override;
    bool SaveServerFile(const char*) override { return true; }
    // Resolves every attached effect's name to a packed id; drops unknown ones.
    void PostLoad() override;
    bool WriteReport(const char* fileName) override;
    void LoadItemRefs(ItemRefs& refs) override;

    // The named bone's matrix of the item's level-0 model (local: its rest
    // matrix); false for an unknown item or bone.
    bool GetModelBoneMatrix(const char* modelName, const CStr& boneName, CMatrix& out, bool localOnly) const;
    // The size of the item's level-0 box; (0, 0, 0) for an unknown name.
    void GetModelExtent(CVector& size, const char* modelName) const;

    // Parses a reference's "params" text.
    static SkinFilter ParseSkinFilter(const CStr& params);

    // ---- drawing (AnimatedModelsServer_render.cpp, _impostors.cpp)
    static const int kQueueSize = 5000;
    // The pass of pass.kind (0 main, 1 silhouette, 2 projector, 3 point
    // light, 4 contour) over the nodes; answers 1.
    int RenderNodes(SgNode** nodes, int count, NodePassParams pass) override;
    // Alpha-blended drawing, nearest node first; sorts nodes in place.
    void RenderNodeList(SgNode** nodes, int count) override;
    // The sun's stencil shadows of the nodes' static meshes; answers 1.
    int RenderShadows(SgNode** nodes, int count) override;
    // Takes the pictures of every item with an impostor; answers 0.
    int BuildImpostors() override;
    // Refreshes the shared shader values and marks them all to be pushed.
    void UpdateFrameConstants();
    // One mesh of the node's instance; effect null draws fixed-function.
    int DrawModelMesh(SgNode* node, const ModelMesh* mesh, ShaderEffect* effect);
    void DrawImpostorView(AnimatedModel* model, float angle, int left, int top);
    int DrawImpostorMesh(AnimatedModelInstance* instance, const ModelMesh* mesh, ShaderEffect* effect);
    // Which of the 25 pictures (14.4 degrees apart) faces the eye.
    static int ImpostorViewIndex(const CVector& eye, const CVector& position, const CMatrix& world);
    MeshMaterialManager* GetLogos() const { return m_logos; }
    // The queues of the last pass, in queue order.
    const ModelVector<MeshRenderRecord>& GetMeshQueue() const { return m_meshQueue; }
    const ModelVector<ImpostorRecord>& GetImpostorQueue() const { return m_impostorQueue; }
    ShadowVolumes* GetShadowVolumes() const { return m_shadows; }

    // ---- inspection
    AnimatedModelItem* GetItem(int id) const;
    ShaderProgram* GetImpostorVS() const { return m_impostorVS; }
    ShaderProgram* GetImpostorPS() const { return m_impostorPS; }
    StatGroup* GetStats() const { return m_stats; }

private:
    // AnimatedModelsServer_load.cpp
    AnimatedModelItem* ReadModel(XmlDocument* doc, XmlNode* element, const ModelElement& attributes,
                                 const SkinFilter* filter, uint32_t& readTime);
    void ReadActions(XmlDocument* doc, AnimatedModelItem* item, XmlNode* element);
    void LoadLevels(AnimatedModelItem* item, const CStr& file);
    int AppendItem(AnimatedModelItem* item, const ModelElement& attributes, const CStr& listPath, bool fromRefs);
    void KeepReferencedItems(ItemRefs& refs, const std::vector<SkinFilter>& filters, int& matched);
    bool ReadReferencedModels(ItemRefs& refs, const std::vector<SkinFilter>& filters, int pending,
                              uint32_t& readTime);

    // AnimatedModelsServer_nodes.cpp
    void SetNodeActions(SgNode* node, const int32_t* actions, int count);
    void MergeEffects(SgNode* node, AttachedEffectList& list, ModelVector<AttachedEffectEntry>& desired);
    void CreateAttached(SgNode* modelNode, AttachedEffectEntry& entry);
    void RemoveAttached(SgNode* node, bool immediate);
    bool FillMeshLink(ModelLinkRecord& record);

    // AnimatedModelsServer_impostorResources.cpp
    bool LoadImpostorPrograms();
    void BuildImpostor(AnimatedModelItem* item);
    void ReleaseImpostor(AnimatedModelItem* item);

    // AnimatedModelsServer.cpp
    void DestroyItem(AnimatedModelItem* item);
    AnimatedModel* LevelZero(int id) const;

    // AnimatedModelsServer_render.cpp, _impostors.cpp
    // The geometry of one mesh and its draw, the shared values pushed first.
    void DrawMeshGeometry(const AnimatedModelInstance* instance, const ModelMesh* mesh, ShaderEffect* effect);
    void PushSharedValues(ShaderEffect* effect);
    void PrepareRecord(const MeshRenderRecord& record, const NodePassParams& pass, ShaderEffect*& effect);
    // Queues the node with its four constants, worked out while the node
    // is at hand.
    void QueueImpostor(SgNode* node, AnimatedModelItem* item, const CVector& eye);
    void DrawImpostors(int count);
    AnimatedModelItem* NodeItem(SgNode* node) const;

    enum
    {
        kSharedFirst = 14,
        kSharedCount = 7
    };
    // The shared values by parameter id 14 .. 20 (x only for 14), and which
    // changed since they were last pushed.
    CVector m_shared[kSharedCount];
    bool m_sharedDirty[kSharedCount] = {};
    ModelVector<MeshRenderRecord> m_meshQueue;
    ModelVector<ImpostorRecord> m_impostorQueue;
    ModelVector<int32_t> m_meshOrder;
    ModelVector<int32_t> m_impostorOrder;
    struct ImpostorConstant
    {
        float v[4];
    };
    ModelVector<ImpostorConstant> m_impostorData;  // by queue position
    ModelVector<int32_t> m_impostorKeys;           // the node's item id, by queue position
    MeshMaterialManager* m_logos = nullptr;
    ShadowVolumes* m_shadows = nullptr;
    uint32_t m_shadowFlags = 0;  // cleared after each shadow pass
    // Items whose picture could not be taken: drawn as meshes until the
    // next build.
    std::set<const AnimatedModelItem*> m_failedImpostors;

    StatGroup* m_stats = nullptr;
    StatCounter* m_nodesCounter = nullptr;
    StatCounter* m_meshesCounter = nullptr;
    ShaderProgram* m_impostorVS = nullptr;
    ShaderProgram* m_impostorPS = nullptr;
};

// The application's factory: a new server, null when the kernel has no
// memory for it.
ResourceServer* CreateAnimatedModelsServer();
