#pragma once
// AnimatedModel: the engine's skeletal model, shared by every object that
// shows it.
//
// A model owns a bone hierarchy, meshes (static, attached rigidly to one
// bone, or skinned over up to four bones a vertex), animation sequences,
// material sets that re-texture the whole model, skin groups that switch
// meshes on and off, and collision data. The per-object state (pose, clock,
// deformed vertices) lives in AnimatedModelInstance.
//
// Lifetime: constructed empty, filled by exactly one load (LoadGAM, or the
// draft conversion), then used read-only by any number of instances; the
// owner calls Clear and destroys it. Mesh buffers and textures go through
// the render device set with SetRenderDevice; a verification model
// (m_noRenderResources) keeps all data in memory and makes no device call.
//
// Errors: loads answer false with a log line; a refused file leaves an empty
// model that holds no device resource. Misuse is an assertion.
//
// Sections of the implementation: AnimatedModel.cpp (data, Clear, action
// table, skin variants, queries), AnimatedModel_gam.cpp (the GAM file),
// AnimatedModel_skin.cpp (instances: bone matrices, skinning, skin numbers),
// AnimatedModel_textures.cpp (texture paths, texture and shader loads),
// AnimatedModel_actions.cpp (action names, bone lookup, bind pose, shader
// defaults), AnimatedModel_render.cpp (drawing meshes, material sets and
// their editing), AnimatedModel_debug.cpp (debug overlays, built with the
// scene library because it draws through the server host).

#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/Quaternion.h"
#include "core/stringqel.h"
#include "plugins/RenderDevice.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class AnimatedModelInstance;
struct SkinSelection;

template <class T>
using ModelVector = std::vector<T, KernelAllocator<T>>;

enum MeshType
{
    MESH_BONE_ATTACHED = 1,  // drawn with world × its bone's current matrix
    MESH_SKINNED = 2,        // deformed on the processor per instance
    MESH_STATIC = 4,         // drawn with the world matrix alone
};

// The vertex layouts a mesh can have; the code is the device's format code.
enum VertexFormat
{
    VERTEX_XYZ,
    VERTEX_XYZT1,
    VERTEX_XYZC,
    VERTEX_XYZWC,
    VERTEX_XYZWCT1,
    VERTEX_XYZNC,
    VERTEX_XYZCT1,
    VERTEX_XYZNT1,
    VERTEX_XYZNCT1,
    VERTEX_XYZNCT2,
    VERTEX_XYZNT2,
    VERTEX_XYZNT3,
    VERTEX_XYZCT1_UVW,
    VERTEX_XYZCT2_UVW,
    VERTEX_XYZCT2,
    VERTEX_XYZNT1T,
    VERTEX_XYZNCT1T,
    VERTEX_XYZNCT1_UV2_S1,
    VERTEX_STREAM_UV_S1,
    VERTEX_WATERTEST,
    VERTEX_GRASSTEST,
    VERTEX_IMPOSTORTEST,
    VERTEX_YNI,
    VERTEX_FORMAT_COUNT
};

// The names of VertexFormat, by code.
extern const char* const g_VertexFormatNames[VERTEX_FORMAT_COUNT];

const int kActionCount = 32;
const int kMaxInfluences = 4;
const int kBoneNameSize = 40;
const int kMeshNameSize = 40;
const int kSequenceNameSize = 28;

struct ModelBone
{
    char name[kBoneNameSize];  // zero-terminated
    int32_t id;                // equal to the bone's index
    int32_t parent;            // bone index, -1 for a root
    CVector position;          // rest position, relative to the parent
    Quaternion rotation;       // rest rotation x, y, z, w
};

struct SkinInfluence
{
    uint16_t bone;    // bone index, below the bone count
    float weight;     // share of this bone, 0 .. 1
    CVector position; // the vertex in the bone's space
    CVector normal;   // the normal in the bone's space
};

struct SkinVertex
{
    uint16_t count;  // influences used, 0 .. 4
    SkinInfluence influences[kMaxInfluences];
};

struct VertexComponent
{
    int32_t code;  // the draft layout's component code
    int32_t size;  // bytes
};

struct ModelMaterial;
typedef ModelVector<ModelMaterial> MaterialSet;

// One mesh of a model. Constructed empty; the model's loads fill it and
// Release frees it. Buffers exist only while their handle IsValid.
class ModelMesh
{
public:
    KERNEL_ALLOCATED

    ModelMesh();
    ~ModelMesh();
    ModelMesh(const ModelMesh&) = delete;
    ModelMesh& operator=(const ModelMesh&) = delete;

    // Frees the arrays and gives the buffers back to device (which may be
    // null when none were made).
    void Release(RenderDevice* device);
    // The mesh's material in a set (set 0 when the set index is outside);
    // a negative material index answers the first material of set 0; null
    // when the index lies past the set's materials.
    ModelMaterial* GetMaterial(int set) const;
    int GetTriangleCount() const { return static_cast<int>(m_triangleCount); }

    char m_name[kMeshNameSize];  // zero-terminated
    int32_t m_type = 0;          // MeshType: 1, 2 or 4
    int32_t m_bone = 0;          // followed bone; skinned meshes carry 0; -1: never drawn
    int32_t m_index = 0;         // own index in the model
    int32_t m_skinGroup = -1;    // the SkinGroup listing the mesh, -1 for none
    int32_t m_material = 0;      // index in every material set; negative: set 0's first
    ModelVector<MaterialSet>* m_materialSets = nullptr;  // the owning model's sets
    ModelVector<VertexComponent> m_components;          // draft layout only
    uint32_t m_stride = 0;        // bytes per vertex
    int32_t m_vertexFormat = 0;   // VertexFormat code
    int32_t m_vertexCount = 0;
    uint8_t* m_vertices = nullptr;  // system copy, model space, stride × count bytes
    int32_t m_drawVertexCount = 0;
    uint8_t* m_drawVertices = nullptr;  // drawn and saved; the system copy after a GAM load
    SkinVertex* m_skinVertices = nullptr;  // skinned meshes: one per vertex
    void* m_aux = nullptr;                 // owned, freed on release
    uint16_t* m_triangles = nullptr;       // three vertex indices a triangle
    uint32_t m_triangleCount = 0;
    uint16_t* m_drawIndices = nullptr;  // the triangles after a load
    int32_t m_drawIndexCount = 0;       // 3 × triangle count after a load
    int32_t m_word = -1;
    MeshBufferHandle m_vertexBuffer;  // static and bone-attached meshes
    MeshBufferHandle m_indexBuffer;
    void* m_auxArrays[3] = {nullptr, nullptr, nullptr};  // owned, freed on release
    int32_t m_auxWords[2] = {0, 0};
};

struct SequenceKey
{
    int16_t bone;         // bone index the key poses
    CVector position;     // relative to the parent
    Quaternion rotation;  // x, y, z, w
};

struct SequenceLink
{
    int16_t bone;       // the re-parented bone
    int32_t start;      // 0: applied when the sequence starts
    int16_t newParent;  // the bone's parent while the sequence plays, -1 for none
};

struct ModelSequence
{
    int16_t channelCount = 0;   // keys per frame
    int16_t frameCount = 0;
    int16_t ticksPerFrame = 0;  // advance time one frame lasts
    int16_t linkCount = 0;
    int16_t nextSequence = -1;  // the following sequence; -1 stops, own index loops
    int32_t actionId = 0;       // 0 .. 31 when its name is an action name
    char name[kSequenceNameSize] = {};  // zero-terminated, at most 24 from files
    ModelVector<SequenceLink> links;
    ModelVector<SequenceKey> keys;  // frame-major: frame × channelCount + channel

    const SequenceKey& Key(int frame, int channel) const { return keys[size_t(frame) * channelCount + channel]; }
};

struct MaterialTexture
{
    int32_t kind = 0;        // 0 .. 4; 3 is the environment cube map
    int32_t channel = 0;     // texture stage when no shader is used
    CStr name;               // file name
    int32_t textureId = -1;  // the device's id, -1 while not loaded
};

struct ModelMaterial
{
    float values[17] = {};           // handed to RenderDevice::SetMaterial without a shader
    CStr shaderName;                 // "data/shaders/" + name + ".fx"
    ShaderEffect* shader = nullptr;  // null while not loaded
    ModelVector<MaterialTexture> textures;

    // Gives back the shader and, with a device, the textures; every id is
    // -1 afterwards and the names stay, so the material can load again.
    void Release(RenderDevice* device);
};

struct SkinGroup
{
    CStr name;                         // at most 19 characters survive a GAM file
    ModelVector<int32_t> meshes;       // mesh indices
    int32_t maxSize = 0;               // largest variant, at most the mesh count
    int32_t minSize = 0;               // smallest variant, 0 .. maxSize
    ModelVector<ModelVector<int32_t>> variants;  // positions into meshes
};

struct CollisionPrimitive
{
    int32_t kind = 0;     // 0 box, 1 sphere, 2 capsule
    CVector position;     // model space
    Quaternion rotation;  // a capsule's axis: this, then a quarter turn about x
    CVector size;         // box edges; sphere radius in x; capsule radius x, length y
};

struct BonePart
{
    CollisionPrimitive primitive;
    int32_t bone = 0;  // the bone whose current matrix carries the part
};

struct JointLimit
{
    uint32_t id = 0;                                          // its key in the map
    CVector lower = CVector(-6.2831855f, -6.2831855f, -6.2831855f);  // radians
    CVector upper = CVector(6.2831855f, 6.2831855f, 6.2831855f);     // radians
};

struct CollisionTriangle
{
    uint16_t v[3];  // collision vertex indices
};

typedef std::map<uint32_t, JointLimit, std::less<uint32_t>, KernelAllocator<std::pair<const uint32_t, JointLimit>>>
    JointLimitMap;

class AnimatedModel
{
public:
    KERNEL_ALLOCATED

    AnimatedModel();
    ~AnimatedModel();
    AnimatedModel(const AnimatedModel&) = delete;
    AnimatedModel& operator=(const AnimatedModel&) = delete;

    // The device every model makes its buffers and textures with; null makes
    // none. Set once by the application frame (tests set a recording one).
    static void SetRenderDevice(RenderDevice* device);
    static RenderDevice* GetRenderDevice();

    // Releases everything the model owns; counts, flags and box stay.
    void Clear();

    // The GAM file when the console variable loadFromGAM is on, else the
    // draft file. chain: sequences follow the action table's next actions
    // instead of looping.
    bool Load(const CStr& path, bool chain);
    bool LoadGAM(const CStr& path, bool chain);
    bool SaveGAM(const CStr& path);
    // Reads a draft model file (DraftModelReader.cpp); a damaged or refused
    // file logs and leaves an empty model. chainActions as for Load.
    bool LoadFromDraft(const CStr& path, bool chainActions);
    // Writes the model as a draft model file (DraftModelWriter.cpp). A model
    // the format cannot hold (names longer than their fields, unstorable
    // components, skins of unequal size) is refused before the file is
    // touched; a failed write answers false and keeps the old file.
    bool Save(const CStr& path);

    // Fills the action table from the sequence names and sets every
    // sequence's next sequence (chain on: the action table's next action;
    // off: the sequence loops).
    void BuildActionTable(bool chain);
    // The draft conversion's last steps, in this order.
    void BuildSkinVariants();
    void UpdateSkinCount();
    void AssignMeshSkinGroups();

    // ---- skins (a SkinSelection lives with the object that shows the model)
    void SelectSkin(SkinSelection& selection) const;
    void EncodeSkin(SkinSelection& selection) const;
    void CollectSkinMeshes(SkinSelection& selection) const;

    // ---- instances
    // Brings the instance to the current frame; meshes null: all. Answers 1.
    int AnimateInstance(AnimatedModelInstance& instance, bool keepVertices, const ModelVector<ModelMesh*>* meshes);
    // A negative stamp forces the bone and every ancestor to be rebuilt.
    void UpdateBoneState(AnimatedModelInstance& instance, int stamp, int bone) const;
    void SkinInstanceMeshes(AnimatedModelInstance& instance, bool keepVertices,
                            const ModelVector<ModelMesh*>* meshes) const;
    // Writes the deformed position and normal into the first six floats of
    // every vertex of out (mesh stride apart); copies the draw vertices first
    // unless keep.
    void SkinMesh(const AnimatedModelInstance& instance, const ModelMesh& mesh, uint8_t* out, bool keep) const;

    // ---- textures and shaders
    // The table's path for the name, else folder + "\" + name; '/' become
    // '\', lower case.
    CStr ResolveTexturePath(const CStr& textureName) const;
    // Loads path into textureId with the kind's flags and texture states;
    // logs when the id stays -1. Nothing for a verification model.
    void LoadModelTexture(const CStr& path, int kind, int32_t& textureId) const;
    // Loads "data/shaders/" + name + ".fx" into an empty slot.
    void LoadMaterialShader(const CStr& shaderName, ShaderEffect*& shader) const;
    // Points the kind-3 textures of every material set at the current cube
    // map (g_CubeMapName, g_CubeMapPath): an entry of another name is
    // released and renamed, and reloaded when its set is loaded. Nothing
    // without m_hasEnvironmentMap.
    void RebindEnvironmentMaps();

    // ---- drawing and material sets (AnimatedModel_render.cpp)
    // A loading request: every set, or the listed ones.
    struct SkinRequest
    {
        bool all = true;
        std::set<int, std::less<int>, KernelAllocator<int>> indices;
    };
    // Puts the material on the device: with a shader, its textures bound to
    // the kind's parameter (8 .. 12) and the shader answered; without, the
    // fixed-function material and stages, and null.
    ShaderEffect* ApplyMaterial(const ModelMaterial* material) const;
    // The mesh's material of set 0 (set 0's first for a negative index).
    ShaderEffect* ApplyMeshMaterial(int mesh) const;
    // One mesh's geometry and draw; effect null draws fixed-function. A
    // mesh outside the model, or a dynamic lock without room, draws nothing.
    void RenderMesh(int mesh, const AnimatedModelInstance* instance, ShaderEffect* effect) const;
    // Every mesh whose bone is not negative, with set `set` (set 0 when
    // outside). Answers 1.
    int Render(const CMatrix& world, const AnimatedModelInstance* instance, int set, bool applyDefaults) const;
    // The listed meshes; materials, when given and not empty, is indexed
    // by mesh index. Answers 1.
    int RenderMeshList(const CMatrix& world, const AnimatedModelInstance* instance,
                       const ModelVector<ModelMesh*>& meshes, const ModelVector<ModelMaterial*>* materials) const;
    int RenderMeshes(const CMatrix& world, const AnimatedModelInstance* instance,
                     const ModelVector<ModelMesh*>& meshes, int set) const;
    // Loads or releases one set's shaders and textures; nothing outside.
    void LoadSkin(int set);
    void UnloadSkin(int set);
    // Exactly the requested sets hold render resources afterwards.
    void SetLoadedSkins(const SkinRequest& request);
    // Appends a loaded copy of set `source` (set 0 when outside).
    void AddSkin(int source);
    // Removes a set; the later sets (and loaded indices) move down one.
    void RemoveSkin(int set);
    // True when the new texture loaded; false also for indices outside.
    bool ReplaceTexture(const CStr& path, int set, int material, int texture);
    void AddTexture(int set, int material, const CStr& path, int kind, int channel);
    // True when the new shader was kept; false (old shader back) when it
    // did not load, a mesh cannot feed one of its passes, or the set or
    // material is outside.
    bool SetMaterialShader(const CStr& shaderName, int set, int material);

    // ---- debug drawing (AnimatedModel_debug.cpp, through the server host)
    void DrawLinkPoints(const CMatrix& world, const AnimatedModelInstance* instance,
                        const ModelVector<ModelMesh*>& visibleMeshes) const;
    void DrawSkeleton(const AnimatedModelInstance* instance) const;
    void DrawNormals(const CMatrix& world, const AnimatedModelInstance* instance) const;
    void DrawCollision(const CMatrix& world, uint32_t colour) const;
    void DrawBoneParts(const CMatrix& world, const AnimatedModelInstance* instance, uint32_t colour) const;

    // ---- queries
    const BonePart* GetPartRecord(int index) const;
    const CollisionPrimitive* GetCollisionPrimitive(int index) const;
    int GetMaterialCount() const;
    ModelMaterial* GetMaterial(int set, int index);
    int GetTextureId(int set, int material, int texture) const;

    // ---- actions and bind pose (AnimatedModel_actions.cpp)
    // The id of the first bone whose name equals name exactly; -1 for none.
    int GetBoneIdByName(const char* name) const;
    // Drops the name index the look-ups keep. Growing, shrinking or moving
    // m_bones is noticed by itself; renaming a bone in place, or refilling
    // the bones to the same count, must call this.
    void BonesChanged() { m_boneIndexValid = false; }
    // The bone's bind-pose matrix in model space: its rest matrix times its
    // ancestors' up to a root, in row-vector order. The identity for a bone
    // outside the model.
    CMatrix GetBoneMatrix(int bone) const;
    // out: the named bone's rest matrix (local) or bind-pose matrix; false
    // and the identity when no bone has the name.
    bool GetBoneMatrixByName(const char* name, bool local, CMatrix& out) const;
    // The action's sequence, which now continues with nextAction's sequence
    // when it ends (-1 for a negative nextAction: it holds its last frame).
    // Answers 0 and changes nothing without sequences or for an action
    // outside 0 .. 31; answers -1 when the model has no sequence for it.
    int SetNextSequence(int action, int nextAction);
    // The key-frame duration in milliseconds of the action's sequence; 0
    // without one or for an action outside 0 .. 31.
    int16_t GetActionFrameDuration(int action) const;
    // The action's sequence plays at the rate: the value goes into the
    // sequence's frame field (16 bits, as the model file fills it).
    // Nothing for an action outside 0 .. 31 or without a sequence.
    void SetActionFrameRate(int action, int rate);
    // want: the last frame (frame count - 1, at least 0) of the action's
    // sequence; 0 otherwise, without one or for an action outside 0 .. 31.
    int GetActionLastFrame(int action, bool want) const;
    int GetSequenceCount() const { return m_sequenceCount; }
    int GetMeshCount() const { return static_cast<int>(m_meshCount); }
    uint32_t GetSkinCount() const { return m_skinCount; }

    // ---- data, in the model's order
    ModelVector<CMatrix> m_inverseBindMatrices;  // model space into bone space, one per bone
    int16_t m_boneCount = 0;
    int16_t m_rigidMeshCount = 0;    // bone-attached meshes
    int16_t m_skinnedMeshCount = 0;
    int16_t m_staticMeshCount = 0;
    int16_t m_sequenceCount = 0;
    CStr m_fileName;  // the load path after its last '/', lower case
    CStr m_folder;    // the load path before its last '/', lower case
    bool m_keepAnimated = false;  // draft conversion: rigid meshes stay bone-attached
    bool m_draftOption = false;   // draft conversion's second flag
    ModelVector<ModelBone> m_bones;
    CMatrix m_rootMatrix;  // a negative bone's matrix and every bone's of a static instance
    ModelMesh* m_meshes = nullptr;  // m_meshCount meshes
    uint32_t m_meshCount = 0;
    bool m_noRenderResources = false;  // verification model
    ModelVector<ModelSequence> m_sequences;
    int16_t m_actionTable[kActionCount];  // sequence of each action id, -1 for none
    ModelVector<CVector> m_collisionVertices;
    ModelVector<CollisionTriangle> m_collisionTriangles;
    ModelVector<CollisionPrimitive> m_collisionPrimitives;
    ModelVector<BonePart> m_partRecords;
    JointLimitMap m_rotationLimits;
    ModelVector<MaterialSet> m_skins;  // the material sets
    bool m_loadAllSkins = true;        // every set's resources are loaded
    std::set<int, std::less<int>, KernelAllocator<int>> m_skinsToLoad;  // consulted while m_loadAllSkins is off
    bool m_hasEnvironmentMap = false;
    ModelVector<SkinGroup> m_meshGroups;  // the skin groups
    uint32_t m_skinCount = 1;             // product of the groups' variant counts, at least 1
    CVector m_boxMin = CVector(0, 0, 0);
    CVector m_boxMax = CVector(0, 0, 0);
    bool m_passable = false;  // the model's nodes are passable unless their world file says otherwise

private:
    // A bone's name as the index keys it: the field up to its terminator,
    // zero after it, so that equal keys are names strncmp finds equal.
    struct BoneNameKey
    {
        char name[kBoneNameSize];
        int32_t bone;  // index into m_bones
    };
    // The index of the first of the counted bones named name; -1 for none.
    // Looks the name up in a sorted index of the names, built on the first
    // look-up after the bones changed: models with many load points are
    // asked for each of them whenever their parts are placed.
    int FindBone(const char* name) const;

    // m_fileName and m_folder from a load path ('\\' read as '/').
    void TakeLoadPath(const CStr& path);
    bool IsSetLoaded(int set) const;
    // Clear, then the counts and box of an empty model.
    void MakeEmpty();

    // The bone name index and what it was built from.
    mutable ModelVector<BoneNameKey> m_boneIndex;
    mutable const ModelBone* m_boneIndexData = nullptr;
    mutable size_t m_boneIndexSize = 0;
    mutable int16_t m_boneIndexCount = 0;
    mutable bool m_boneIndexValid = false;
};

// One entry of the action-name table.
struct ActionName
{
    const char* name;  // null in the terminator
    int32_t id;        // equal to the entry's position; -1 in the terminator
};

// The 32 action names by id, then a terminator.
extern const ActionName g_ActionNameTable[kActionCount + 1];
// The action that follows each action when sequences chain (-1: none).
extern const int g_ActionNext[kActionCount];

// The id of the action with exactly this name; 0 when no action has it (so
// an unknown name and "STAND1" answer alike).
int GetAnimationIdByName(const char* name);
// The position of the action with exactly this name in the table; -1 when
// no action has it. For readers that must tell an unknown name apart.
int GetActionSlotByName(const char* name);

// Sets the default lighting, fog and time parameters that the effect has
// (ambient 16, diffuse 17, 19, fog 20, the timer's seconds 14) before a model
// is drawn with it. Nothing for a null effect.
void SetModelShaderDefaults(ShaderEffect* effect);

// Whether a mesh of vertex format `mesh` can feed a shader pass expecting
// format `pass` (both VertexFormat names): both hold "XYZ", the mesh's
// texture-set digits are not below the pass's, and every other letter the
// pass needs is in the mesh's name.
bool VertexFormatFeeds(const char* mesh, const char* pass);

// Sets the device's texture filters from the console variable
// g_texturesFilter (AnimatedModel_debug.cpp).
void ApplyTextureFilterSetting();
