/*
 * Manages what an animated model owns and the tables derived from its loaded data. Load picks one
 * of two loaders; the helpers here link actions to sequences, list the mesh combinations of each
 * skin group and count the resulting skins. Clear gives back render resources before it drops the
 * arrays that hold their handles, and MakeEmpty also resets the counts and tables. All models
 * share one render device, which may be null; device calls are skipped then.
 */
#include "models/AnimatedModel.h"

#include "core/Assert.h"
#include "core/Client.h"
#include "core/Log.h"
#include "core/PathFunctions.h"

#include <cstring>

const char* const g_VertexFormatNames[VERTEX_FORMAT_COUNT] = {
    "VERTEX_XYZ",         "VERTEX_XYZT1",        "VERTEX_XYZC",           "VERTEX_XYZWC",
    "VERTEX_XYZWCT1",     "VERTEX_XYZNC",        "VERTEX_XYZCT1",         "VERTEX_XYZNT1",
    "VERTEX_XYZNCT1",     "VERTEX_XYZNCT2",      "VERTEX_XYZNT2",         "VERTEX_XYZNT3",
    "VERTEX_XYZCT1_UVW",  "VERTEX_XYZCT2_UVW",   "VERTEX_XYZCT2",         "VERTEX_XYZNT1T",
    "VERTEX_XYZNCT1T",    "VERTEX_XYZNCT1_UV2_S1", "VERTEX_STREAM_UV_S1", "VERTEX_WATERTEST",
    "VERTEX_GRASSTEST",   "VERTEX_IMPOSTORTEST", "VERTEX_YNI",
};

// Entry j is the action that follows action j, or -1 for none. Action 4 leads to 10, and 10 leads
// to itself, so it repeats.
const int g_ActionNext[kActionCount] = {
    0, -1, 2, 3, 10, 10, 10, 0, -1, -1, 10, 11, -1, 0, -1, -1,
    0, 0,  0, 0, 0,  0,  0,  0, 0,  0,  0,  0,  0,  0, 0,  0,
};

namespace {

RenderDevice* s_device = nullptr;

}  // namespace

// ---- ModelMaterial

void ModelMaterial::Release(RenderDevice* device)
{
    if (shader)
        shader->Release();
    // Cleared, like the texture ids below, so that a second Release does not give anything back
    // twice.
    shader = nullptr;
    for (MaterialTexture& texture : textures)
    {
        if (device)
            device->ReleaseTexture(&texture.textureId);
        texture.textureId = -1;
    }
}

// ---- ModelMesh

ModelMesh::ModelMesh()
{
    memset(m_name, 0, sizeof m_name);
}

ModelMesh::~ModelMesh()
{
    Release(AnimatedModel::GetRenderDevice());
}

void ModelMesh::Release(RenderDevice* device)
{
    // The draw array may be the same memory as m_vertices. The comparison has to come before
    // either is freed, or the shared block would be freed twice; the indices below follow the same
    // rule.
    if (m_drawVertices != m_vertices)
        KFree(m_drawVertices);
    m_drawVertices = nullptr;
    m_drawVertexCount = 0;
    KFree(m_vertices);
    m_vertices = nullptr;
    KFree(m_skinVertices);
    m_skinVertices = nullptr;
    if (m_drawIndices != m_triangles)
        KFree(m_drawIndices);
    m_drawIndices = nullptr;
    m_drawIndexCount = 0;
    KFree(m_triangles);
    m_triangles = nullptr;
    KFree(m_aux);
    m_aux = nullptr;
    if (m_indexBuffer.IsValid() && device)
        device->ReleaseMeshIndexBuffer(&m_indexBuffer);
    // Meshes of other types do not release a vertex buffer here, even when the handle is valid.
    if ((m_type == MESH_STATIC || m_type == MESH_BONE_ATTACHED) && m_vertexBuffer.IsValid() && device)
        device->ReleaseMeshVertexBuffer(&m_vertexBuffer);
    for (void*& a : m_auxArrays)
    {
        KFree(a);
        a = nullptr;
    }
    m_components.clear();
}

// A set number out of range falls back to set 0, so with two sets, set 5 and material 1 give
// material 1 of set 0. A material number past the end of the chosen set gives null.
ModelMaterial* ModelMesh::GetMaterial(int set) const
{
    if (!m_materialSets || m_materialSets->empty())
        return nullptr;
    if (set < 0 || size_t(set) >= m_materialSets->size())
        set = 0;
    MaterialSet& materials = (*m_materialSets)[set];
    // A mesh without a material number takes the first material of set 0, whichever set was asked
    // for.
    if (m_material < 0)
    {
        MaterialSet& first = (*m_materialSets)[0];
        return first.empty() ? nullptr : &first[0];
    }
    return size_t(m_material) < materials.size() ? &materials[m_material] : nullptr;
}

// ---- AnimatedModel

void AnimatedModel::SetRenderDevice(RenderDevice* device)
{
    s_device = device;
}

RenderDevice* AnimatedModel::GetRenderDevice()
{
    return s_device;
}

AnimatedModel::AnimatedModel() : m_rootMatrix(CMatrix::Identity())
{
    for (int16_t& entry : m_actionTable)
        entry = -1;
}

AnimatedModel::~AnimatedModel()
{
    Clear();
}

void AnimatedModel::Clear()
{
    // A model marked as having no render resources passes null, so its meshes and materials make
    // no device calls.
    RenderDevice* device = m_noRenderResources ? nullptr : s_device;
    m_bones.clear();
    BonesChanged();
    // The test runs before the decrement, so the unsigned index stops after 0 and an empty model
    // skips the loop.
    for (uint32_t i = m_meshCount; i-- > 0;)
        m_meshes[i].Release(device);
    delete[] m_meshes;
    m_meshes = nullptr;
    m_meshCount = 0;
    m_sequences.clear();
    m_inverseBindMatrices.clear();
    // Has to run before m_skins is cleared, because the texture ids and shaders are reached only
    // through these materials.
    for (MaterialSet& set : m_skins)
        for (ModelMaterial& material : set)
            material.Release(device);
    m_meshGroups.clear();
    m_skinsToLoad.clear();
    m_skins.clear();
    m_rotationLimits.clear();
    m_partRecords.clear();
    m_collisionPrimitives.clear();
    m_collisionTriangles.clear();
    m_collisionVertices.clear();
    m_fileName = CStr();
    m_folder = CStr();
}

// Clear leaves the bone, sequence and skin counts, the action table and the box as they were, so
// they are reset here. The skin count becomes 1, as UpdateSkinCount gives for a model without
// groups.
void AnimatedModel::MakeEmpty()
{
    Clear();
    m_boneCount = m_rigidMeshCount = m_skinnedMeshCount = m_staticMeshCount = m_sequenceCount = 0;
    m_skinCount = 1;
    for (int16_t& entry : m_actionTable)
        entry = -1;
    m_boxMin = m_boxMax = CVector(0, 0, 0);
}

bool AnimatedModel::Load(const CStr& path, bool chain)
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    if (client && client->loadFromGAM.GetBool())
        return LoadGAM(path, chain);
    return LoadFromDraft(path, chain);
}

// ---- action table

void AnimatedModel::BuildActionTable(bool chain)
{
    // Gives each action the first sequence of the same name, or -1. This pass must finish before
    // the next one, which may look up any action.
    for (int k = 0; k < kActionCount; ++k)
    {
        m_actionTable[k] = -1;
        for (size_t i = 0; i < m_sequences.size(); ++i)
            if (strcmp(m_sequences[i].name, g_ActionNameTable[k].name) == 0)
            {
                m_actionTable[k] = static_cast<int16_t>(i);
                m_sequences[i].actionId = k;
                break;
            }
    }
    for (size_t s = 0; s < m_sequences.size(); ++s)
    {
        ModelSequence& sequence = m_sequences[s];
        if (!chain)
        {
            // Without chaining a sequence is followed by itself.
            sequence.nextSequence = static_cast<int16_t>(s);
            continue;
        }
        sequence.nextSequence = -1;
        // The first action that uses this sequence decides what follows. For action 4 that is the
        // sequence of action 10, which is -1 when the model has none.
        for (int j = 0; j < kActionCount; ++j)
            if (m_actionTable[j] == int(s))
            {
                if (g_ActionNext[j] >= 0)
                    sequence.nextSequence = m_actionTable[g_ActionNext[j]];
                break;
            }
    }
}

// ---- skin variants

namespace {

// Appends every combination of size m of the positions 0 .. n−1, in
// ascending lexicographic order.
void AppendCombinations(ModelVector<ModelVector<int32_t>>& variants, int n, int m)
{
    if (m <= 0 || m > n)
        return;
    ModelVector<int32_t> c(m);
    for (int i = 0; i < m; ++i)
        c[i] = i;
    for (;;)
    {
        variants.push_back(c);
        // The rightmost position below its limit n − m + i moves on, and
        // every position after it follows directly.
        int i = m - 1;
        // With n = 4 and m = 2 the limits are 2 and 3. From {0, 3} the last position is at its
        // limit, so the first moves to 1 and the last restarts at 2, giving {1, 2}.
        while (i >= 0 && c[i] >= n - m + i)
            --i;
        // Every position is at its limit, so the last combination has been added.
        if (i < 0)
            return;
        ++c[i];
        for (int j = i + 1; j < m; ++j)
            c[j] = c[j - 1] + 1;
    }
}

}  // namespace

// Lists the larger combinations first. Three meshes with sizes 0 to 2 give {0,1}, {0,2}, {1,2},
// {0}, {1}, {2} and the empty one, seven in all. The numbers are positions in group.meshes, not
// mesh numbers.
void AnimatedModel::BuildSkinVariants()
{
    for (SkinGroup& group : m_meshGroups)
    {
        group.variants.clear();
        int n = static_cast<int>(group.meshes.size());
        int top = group.maxSize < n ? group.maxSize : n;
        for (int m = top; m >= group.minSize && m > 0; --m)
            AppendCombinations(group.variants, n, m);
        // The loop stops above size 0, so the choice of showing no mesh is added here, once and
        // last.
        if (group.minSize <= 0)
            group.variants.push_back(ModelVector<int32_t>());
    }
}

void AnimatedModel::UpdateSkinCount()
{
    // A group without variants shows nothing, which is one (empty) variant;
    // counting it as zero would make every skin number meaningless.
    uint64_t count = 1;
    for (const SkinGroup& group : m_meshGroups)
    {
        uint64_t v = group.variants.empty() ? 1 : group.variants.size();
        // One variant is chosen per group independently, so the counts multiply: groups of 7 and 3
        // variants give 21 skins. Checking after each factor stops the 64-bit product before it
        // can grow further.
        count *= v;
        if (count > 0xFFFFFFFFu)
        {
            QEL_ASSERT(!"skin count of the model's skin groups overflows 32 bits");
            count = 0xFFFFFFFFu;
            break;
        }
    }
    m_skinCount = static_cast<uint32_t>(count);
}

// Needs the meshes and groups in place. Mesh numbers out of range are skipped, and a mesh listed
// in several groups ends up with the last one.
void AnimatedModel::AssignMeshSkinGroups()
{
    for (size_t g = 0; g < m_meshGroups.size(); ++g)
        for (int32_t mesh : m_meshGroups[g].meshes)
            if (mesh >= 0 && uint32_t(mesh) < m_meshCount)
                m_meshes[mesh].m_skinGroup = static_cast<int32_t>(g);
}

// ---- queries

const BonePart* AnimatedModel::GetPartRecord(int index) const
{
    return index >= 0 && size_t(index) < m_partRecords.size() ? &m_partRecords[index] : nullptr;
}

const CollisionPrimitive* AnimatedModel::GetCollisionPrimitive(int index) const
{
    return index >= 0 && size_t(index) < m_collisionPrimitives.size() ? &m_collisionPrimitives[index] : nullptr;
}

int AnimatedModel::GetMaterialCount() const
{
    // Counts set 0 only; other sets may differ in size, so GetMaterial checks against the set
    // asked for.
    return m_skins.empty() ? 0 : static_cast<int>(m_skins[0].size());
}

ModelMaterial* AnimatedModel::GetMaterial(int set, int index)
{
    // Unlike ModelMesh::GetMaterial, a bad set number gives null here and does not fall back to
    // set 0.
    if (set < 0 || size_t(set) >= m_skins.size() || index < 0 || size_t(index) >= m_skins[set].size())
        return nullptr;
    return &m_skins[set][index];
}

int AnimatedModel::GetTextureId(int set, int material, int texture) const
{
    if (set < 0 || size_t(set) >= m_skins.size() || material < 0 || size_t(material) >= m_skins[set].size())
        return -1;
    const ModelMaterial& m = m_skins[set][material];
    if (texture < 0 || size_t(texture) >= m.textures.size())
        return -1;
    return m.textures[texture].textureId;
}

bool AnimatedModel::IsSetLoaded(int set) const
{
    return m_loadAllSkins || m_skinsToLoad.count(set) != 0;
}

// The path is normalised first because only '/' is searched for. "data/models/tree.gam" gives the
// file name "tree.gam" and the folder "data/models", without the slash; a bare name leaves the
// folder empty.
void AnimatedModel::TakeLoadPath(const CStr& path)
{
    CStr normal = path;
    PathToSlashesLower(normal);
    int slash = normal.rfind('/');
    m_fileName = slash < 0 ? normal : normal.substr(slash + 1);
    m_folder = slash < 0 ? CStr() : normal.substr(0, slash);
}
