#pragma once
// StaticModelsServer: the resource server of the scene's static models
// (buildings, rocks, trees), one GSModel per item, read from the "model"
// elements of StaticModels XML files, and the static scene that packs every
// model's vertices and indices into a few shared device buffers.
//
// Lifetimes: the server owns its models and their snapshots (kernel
// memory); Release and the destructor free both and the scene's buffers.
// The models it reads, with their vertices and indices, lie in one arena in
// load order (a model loaded anew through its pointer keeps its new data
// elsewhere); they are the server's to end, never to be deleted by others.
// The render device is the host's (ServerHost); without one, models load
// without textures and nothing is built or drawn.
//
// The static scene: buffers of at most 65536 vertices (32 bytes each) and
// 65536 16-bit indices, at most four vertex and six index buffers, models
// packed in item order and never split. A model larger than one buffer, or
// one that would need a fifth vertex or a seventh index buffer, is left out
// of the scene with a log line: it stays an item and is not drawn. Adding a
// model marks the scene stale; the next RenderItem rebuilds it.
//
// Errors surface as -1 or false and a log line; nothing past a table or a
// locked buffer is ever written.

#include "gsmodel/GSModelArena.h"
#include "scene/NodeRecords.h"
#include "scene/servers/ResourceServer.h"

#include <cstdint>
#include <vector>

class GSModel;
class RenderDevice;
class StatGroup;

// RenderItem's optional record for the pass ids -2 and -3.
struct StaticModelPassParams
{
    uint32_t keepBlendMode = 0;          // not 0: the pass leaves the blend mode alone
    int32_t samplers[4] = {4, 4, 16, 10};  // stage 0 states 1 and 2, stage 1 states 1 and 2
    bool tessellationAllowed = true;
};

// QueryItem 0x3000: the model's box into six floats (min x y z, max x y z).
struct StaticModelBoxQuery
{
    void* node = nullptr;
    float* box = nullptr;
};

// QueryItem 0x3003: the caller's buffers, sized with 0x3002.
struct StaticModelCollisionQuery
{
    float* vertices = nullptr;     // three floats per collision vertex
    uint16_t* triangles = nullptr;  // three indices per collision triangle
};

// QueryItem 0x3004: the position of the model's collision primitive part.
struct StaticModelPartQuery
{
    void* node = nullptr;
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
    int32_t part = 0;
};

enum StaticModelQuery
{
    STATIC_QUERY_BOX = 0x3000,
    STATIC_QUERY_COLLISION_COUNTS = 0x3002,
    STATIC_QUERY_COLLISION_MESH = 0x3003,
    STATIC_QUERY_PART = 0x3004,
    STATIC_QUERY_SNAPSHOT = 0x3007,
    STATIC_QUERY_MODEL = 0x4009,
};

// The item parameters the six flags of a "model" element fill.
enum StaticModelFlag
{
    STATIC_FLAG_SHADOW = 0,
    STATIC_FLAG_WINDWAVY = 1,
    STATIC_FLAG_TRANS = 2,
    STATIC_FLAG_TWOSIDED = 3,
    STATIC_FLAG_TESSELLATE = 4,
    STATIC_FLAG_TRACKLAND = 5,
};

class StaticModelsServer : public ResourceServer
{
public:
    static const int kMaxVertexBuffers = 4;
    static const int kMaxIndexBuffers = 6;
    static const int kBufferCapacity = 0x10000;  // vertices or indices per buffer
    static const int kVertexBytes = 32;
    static const int kVertexFormat = 7;

    // Where the scene put one model; vertexBuffer -1: not in the scene.
    struct Placement
    {
        int vertexBuffer = -1;
        int indexBuffer = -1;
        int firstVertex = 0;
        int firstIndex = 0;
    };

    StaticModelsServer();
    ~StaticModelsServer() override;

    bool Init() override;
    // Frees every model, snapshot and buffer; true.
    bool Release() override;
    // The first "model" of the StaticModels file behind fileRef whose "id"
    // equals name (case counts); -1 without a message when there is none.
    int AddItem(const char* fileRef, const char* name) override;
    bool QueryItem(int id, int code, void* out) override;
    bool Notify(int) override { return true; }
    // -2 / -3 begin and end a pass (params: StaticModelPassParams or null),
    // -4 precaches, a model id draws (params: StaticModelRenderRecord).
    void RenderItem(int id, void* params) override;
    // Every item as a "model" element; false (the old file kept) when the
    // file cannot be written.
    bool SaveServerFile(const char* fileName) override;
    // Replaces every item by the models the references name, all searched
    // in the file of the first reference.
    void LoadItemRefs(ItemRefs& refs) override;

    // Releases the scene's buffers and packs every item anew; false when a
    // model could not be prepared, a buffer could not be made or locked, or
    // there is no device (the scene then has no buffers until the next
    // change).
    bool BuildStaticScene();

    // ---- inspection
    bool IsSceneBuilt() const { return m_sceneBuilt; }
    bool GetTessellation() const { return m_tessellation; }
    int GetVertexBufferCount() const { return m_vertexBufferCount; }
    int GetIndexBufferCount() const { return m_indexBufferCount; }
    int GetVertexBufferId(int n) const { return n >= 0 && n < kMaxVertexBuffers ? m_vertexBuffers[n] : -1; }
    int GetIndexBufferId(int n) const { return n >= 0 && n < kMaxIndexBuffers ? m_indexBuffers[n] : -1; }
    // Null for a bad id.
    const Placement* GetPlacement(int id) const;
    GSModel* GetModel(int id) const;
    StatGroup* GetStats() const { return m_stats; }

private:
    // StaticModelsServer.cpp
    int ReadModel(XmlNode* element, const CStr& name, const CStr& xmlPath);
    unsigned char* ReadSnapshot(const CStr& modelFile) const;
    void FreeItems();
    XmlDocument* ReadModelsFile(const char* fileRef, CStr& path);
    void ReadReferencedModels(XmlNode* root, XmlNode* cursor, ItemRefs& refs, const CStr& path);

    // StaticModelsServer_scene.cpp
    // The buffers a fill has locked (-1 none) and their memory.
    struct SceneLocks
    {
        int vertexBuffer = -1;
        int indexBuffer = -1;
        unsigned char* vertices = nullptr;
        uint16_t* indices = nullptr;
    };
    enum SceneResult
    {
        SCENE_DONE,
        SCENE_NO_LOCK,
        SCENE_NOT_PREPARED,
        SCENE_RESIZED,  // a model's counts are not the ones it was placed by
        SCENE_FAILED,   // no device, or the buffers could not be made
    };
    void ReleaseBuffers();
    // The buffers released and every model without a place: no scene.
    void ClearScene();
    typedef std::vector<CStr, KernelAllocator<CStr>> Refusals;
    void PlaceModels(int& lastVertices, int& lastIndices, Refusals& refusals);
    bool CreateBuffers(RenderDevice* device, int lastVertices, int lastIndices);
    // Makes the placement's buffers the locked ones; false when a lock fails.
    bool LockFor(RenderDevice* device, const Placement& placement, SceneLocks& locks);
    SceneResult FillBuffers(RenderDevice* device);
    // Releases the buffers, places, creates and fills once.
    SceneResult BuildOnce();
    void AbandonScene(const CStr& reason);
    void BeginPass(RenderDevice* device, const StaticModelPassParams* pass);
    void EndPass(RenderDevice* device, const StaticModelPassParams* pass);
    void DrawModel(RenderDevice* device, int id, const StaticModelRenderRecord& params);
    void CheckTessellation(RenderDevice* device);

    typedef std::vector<unsigned char*, KernelAllocator<unsigned char*>> Snapshots;
    // A model's counts as it was read, one per item: the placement reads
    // them here rather than from every model's record.
    struct ModelSize
    {
        int64_t vertices = 0;
        int64_t indices = 0;
    };
    // All the scene keeps of one item, in one flat array in id order: the
    // build walks it and the arena the models lie in, and nothing else.
    struct SceneEntry
    {
        GSModel* model = nullptr;
        ModelSize size;  // the counts the model is placed by
        Placement placement;
    };
    typedef std::vector<SceneEntry, KernelAllocator<SceneEntry>> SceneEntries;
    static ModelSize SizeOf(const GSModel& model);

    int m_vertexBuffers[kMaxVertexBuffers] = {-1, -1, -1, -1};
    int m_indexBuffers[kMaxIndexBuffers] = {-1, -1, -1, -1, -1, -1};
    int m_currentVertexBuffer = 0;
    int m_currentIndexBuffer = 0;
    int m_vertexBufferCount = 0;
    int m_indexBufferCount = 0;
    bool m_sceneBuilt = true;
    Snapshots m_snapshots;
    SceneEntries m_scene;
    bool m_tessellation = true;
    StatGroup* m_stats = nullptr;
    // The models read, each followed by its vertices and indices.
    GSModelArena m_arena;
};

// The application's factory: a new server, null when the kernel has no
// memory for it.
ResourceServer* CreateStaticModelsServer();
