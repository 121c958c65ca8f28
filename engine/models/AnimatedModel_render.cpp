// Drawing a model's meshes for one instance, and the render resources of
// its material sets: which sets hold shaders and textures, and the editing
// operations on sets, textures and shaders.
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "models/ModelTextures.h"

#include "core/Log.h"

#include <cstring>
#include <string>

namespace {

// Where a texture of each kind goes: the shader's parameter, and the
// stage's colour operation without a shader.
const int kKindParameter[5] = {8, 10, 12, 9, 11};
// Both tables are indexed by the texture's kind, so they must stay the same length and in step
// with the range ValidKind accepts. Kind 2, for example, gives shader parameter 12, or colour
// operation 17 when there is no shader.
const int kKindColourOp[5] = {4, 0, 17, 0, 0};

bool ValidKind(int kind)
{
    return kind >= 0 && kind < 5;
}

CStr FileNameOf(const CStr& path)
{
    // Paths may mix both separators, so the later of the two wins: in "a/b\c.dds" the slash is at
    // 1 and the backslash at 3, which leaves "c.dds". With neither present the cut is negative and
    // the whole path is returned.
    int slash = path.rfind('/'), backslash = path.rfind('\\');
    int cut = slash > backslash ? slash : backslash;
    return cut < 0 ? path : path.substr(cut + 1);
}

// An out-of-range code gives an empty name. VertexFormatFeeds finds no "XYZ" in it and answers
// false, so an unknown format never counts as a match.
const char* FormatName(int code)
{
    return code >= 0 && code < VERTEX_FORMAT_COUNT ? g_VertexFormatNames[code] : "";
}

// Cuts the texture-set digits off text: from the first of '1', '2', '3'
// (tried in that order) to the end.
std::string CutDigits(std::string& text)
{
    for (char digit : {'1', '2', '3'})
    {
        size_t at = text.find(digit);
        if (at != std::string::npos)
        {
            // The digits are returned and also removed from the caller's string: "NT2" returns "2"
            // and leaves "NT". Whatever follows the digit goes with it.
            std::string digits = text.substr(at);
            text.erase(at);
            return digits;
        }
    }
    return std::string();
}

}  // namespace

// Tells whether a mesh's vertices supply all that a shader pass reads, by comparing the format
// names after "XYZ". The mesh may carry more than the pass needs, but not less, so the order of
// the arguments matters.
bool VertexFormatFeeds(const char* mesh, const char* pass)
{
    std::string a = mesh ? mesh : "", b = pass ? pass : "";
    size_t inA = a.find("XYZ"), inB = b.find("XYZ");
    if (inA == std::string::npos || inB == std::string::npos)
        return false;
    std::string sa = a.substr(inA + 3), sb = b.substr(inB + 3);
    // Both suffixes lose their digits here, so the letter loop below compares letters only. With
    // "XYZNT2" for the mesh and "XYZNT1" for the pass, the digits are "2" and "1", which passes,
    // and then N and T are looked up in "NT". A pass without digits accepts any mesh digits.
    std::string db = CutDigits(sb);
    std::string da = CutDigits(sa);
    if (!db.empty() && (da.empty() || da.compare(db) < 0))
        return false;
    // Only the presence of each letter counts, not its position or how often it occurs.
    for (char c : sb)
        if (sa.find(c) == std::string::npos)
            return false;
    return true;
}

// Sets the device or the shader up for the material and returns the shader to draw with. Null
// means the caller draws without one, which covers a fixed-function material as well as a missing
// material or device.
ShaderEffect* AnimatedModel::ApplyMaterial(const ModelMaterial* material) const
{
    RenderDevice* device = GetRenderDevice();
    if (!material || !device)
        return nullptr;
    if (material->shader)
    {
        device->PrepareShaderMaterial(material->shader);
        // The parameter is chosen by kind and not by list position, so of two loaded textures of
        // the same kind the later one replaces the earlier.
        for (const MaterialTexture& texture : material->textures)
            if (texture.textureId >= 0 && ValidKind(texture.kind))
                material->shader->SetParameterTexture(kKindParameter[texture.kind], texture.textureId);
        return material->shader;
    }
    RenderMaterial values;
    // The values are copied as raw bytes, so a size change in either structure has to stop the
    // build instead of overrunning the copy.
    static_assert(sizeof values == sizeof material->values, "seventeen floats");
    std::memcpy(&values, material->values, sizeof values);
    device->SetMaterial(values);
    for (size_t i = 0; i < material->textures.size(); ++i)
    {
        const MaterialTexture& texture = material->textures[i];
        if (texture.textureId < 0)
            continue;
        // The stage is the entry's position in the list. An entry without a texture is skipped but
        // still uses up its number, so the entries after it keep their stages.
        int stage = static_cast<int>(i);
        device->SetTexture(stage, texture.textureId, -1.0);
        device->SetTexCoordIndex(stage, 0, texture.channel);
        device->SetTextureStageOp(stage, 1, ValidKind(texture.kind) ? kKindColourOp[texture.kind] : 0);
    }
    return nullptr;
}

ShaderEffect* AnimatedModel::ApplyMeshMaterial(int mesh) const
{
    if (mesh < 0 || uint32_t(mesh) >= m_meshCount)
        return nullptr;
    return ApplyMaterial(m_meshes[mesh].GetMaterial(0));
}

// Draws one mesh with the state ApplyMaterial has already set; the effect passed in should be the
// one it returned. The mesh type decides where the vertices come from and whether a bone matrix is
// applied.
void AnimatedModel::RenderMesh(int meshIndex, const AnimatedModelInstance* instance, ShaderEffect* effect) const
{
    RenderDevice* device = GetRenderDevice();
    if (!device || meshIndex < 0 || uint32_t(meshIndex) >= m_meshCount)
        return;
    const ModelMesh& mesh = m_meshes[meshIndex];
    int baseVertex = mesh.m_vertexBuffer.first;
    switch (mesh.m_type)
    {
    case MESH_BONE_ATTACHED:
        // The push saves the model's world matrix, so that the bone's matrix affects this mesh
        // alone. The matching pop at the end tests the same mesh type, and no return may be added
        // between the two.
        device->PushWorldMatrix();
        device->MultiplyWorldMatrix(instance ? instance->GetBoneMatrix(mesh.m_bone) : m_rootMatrix);
        device->SetMeshVertexBuffer(mesh.m_vertexBuffer);
        device->SetMeshIndexBuffer(mesh.m_indexBuffer, baseVertex);
        break;
    case MESH_SKINNED:
    {
        // Vertices skinned for this instance come first; without them the mesh's own
        // m_drawVertices stand in, so a model can be drawn with no instance at all.
        const uint8_t* source = instance ? instance->GetMeshVertices(meshIndex) : nullptr;
        if (!source)
            source = mesh.m_drawVertices;
        int buffer = device->GetDynamicBuffer(mesh.m_vertexFormat);
        // The lock overwrites baseVertex with the place given to this mesh in the dynamic buffer.
        // The index buffer must therefore be set after it, or the indices would be offset by the
        // static buffer's start. When the lock fails the mesh is not drawn.
        void* room = device->LockDynamicBuffer(buffer, mesh.m_vertexCount, &baseVertex, 0);
        if (!room)
            return;
        if (source)
            std::memcpy(room, source, size_t(mesh.m_vertexCount) * mesh.m_stride);
        device->UnlockBuffer(buffer);
        device->SetVertexBuffer(buffer);
        device->SetMeshIndexBuffer(mesh.m_indexBuffer, baseVertex);
        break;
    }
    default:
        device->SetMeshVertexBuffer(mesh.m_vertexBuffer);
        device->SetMeshIndexBuffer(mesh.m_indexBuffer, baseVertex);
        break;
    }
    // The list holds three indices per triangle, so 36 indices draw 12 triangles; a remainder
    // would be dropped by the division.
    int triangles = mesh.m_drawIndexCount / 3;
    if (effect)
        device->DrawIndexedRange(RENDER_TRIANGLE_LIST, effect, 0, mesh.m_vertexCount, mesh.m_indexBuffer.first,
                                 triangles);
    else
        device->DrawIndexedDynamic(RENDER_TRIANGLE_LIST, 0, mesh.m_vertexCount, mesh.m_indexBuffer.first, triangles);
    if (mesh.m_type == MESH_BONE_ATTACHED)
        device->PopWorldMatrix();
}

int AnimatedModel::Render(const CMatrix& world, const AnimatedModelInstance* instance, int set,
                          bool applyDefaults) const
{
    RenderDevice* device = GetRenderDevice();
    if (!device)
        return 1;
    device->SetWorldMatrix(world);
    for (uint32_t i = 0; i < m_meshCount; ++i)
    {
        const ModelMesh& mesh = m_meshes[i];
        // A mesh with a negative bone is not drawn, and the check comes first so that no material
        // is applied for it.
        if (mesh.m_bone < 0)
            continue;
        ShaderEffect* effect = ApplyMaterial(mesh.GetMaterial(set));
        if (applyDefaults)
            SetModelShaderDefaults(effect);
        RenderMesh(static_cast<int>(i), instance, effect);
    }
    device->ResetWorldMatrix(1);
    return 1;
}

namespace {

// The listed meshes that hang on a bone, each with the material materialOf
// answers for it and the shader defaults, under the world matrix.
template <class MaterialOf>
int DrawMeshes(const AnimatedModel& model, const CMatrix& world, const AnimatedModelInstance* instance,
               const ModelVector<ModelMesh*>& meshes, MaterialOf materialOf)
{
    // A missing device still returns 1, as in Render, so the result does not tell whether anything
    // was drawn.
    RenderDevice* device = AnimatedModel::GetRenderDevice();
    if (!device)
        return 1;
    device->SetWorldMatrix(world);
    for (ModelMesh* mesh : meshes)
    {
        if (!mesh || mesh->m_bone < 0)
            continue;
        ShaderEffect* effect = model.ApplyMaterial(materialOf(*mesh));
        SetModelShaderDefaults(effect);
        model.RenderMesh(mesh->m_index, instance, effect);
    }
    device->ResetWorldMatrix(1);
    return 1;
}

}  // namespace

int AnimatedModel::RenderMeshList(const CMatrix& world, const AnimatedModelInstance* instance,
                                  const ModelVector<ModelMesh*>& meshes,
                                  const ModelVector<ModelMaterial*>* materials) const
{
    // A null list and an empty one mean the same: all meshes use their set 0 material.
    bool listed = materials && !materials->empty();
    return DrawMeshes(*this, world, instance, meshes, [&](const ModelMesh& mesh) -> const ModelMaterial* {
        if (!listed)
            return mesh.GetMaterial(0);
        // A list shorter than the mesh indices leaves the rest on set 0.
        size_t at = size_t(mesh.m_index);
        // The material list is indexed by the mesh's index in the model, not by its place in the
        // mesh list. Mesh 5 takes entry 5, and with a list of three it falls back to set 0. A null
        // entry is passed on as it is.
        return mesh.m_index >= 0 && at < materials->size() ? (*materials)[at] : mesh.GetMaterial(0);
    });
}

int AnimatedModel::RenderMeshes(const CMatrix& world, const AnimatedModelInstance* instance,
                                const ModelVector<ModelMesh*>& meshes, int set) const
{
    return DrawMeshes(*this, world, instance, meshes, [set](const ModelMesh& mesh) { return mesh.GetMaterial(set); });
}

// ---- material sets

void AnimatedModel::LoadSkin(int set)
{
    if (set < 0 || size_t(set) >= m_skins.size())
        return;
    MaterialSet& materials = m_skins[size_t(set)];
    // Set 0 determines how many materials are handled; the second bound in the loop covers a set
    // that is shorter.
    size_t count = m_skins[0].size();
    for (size_t i = 0; i < count && i < materials.size(); ++i)
    {
        ModelMaterial& material = materials[i];
        // A material without a shader name draws fixed-function, as the
        // loaders leave it.
        if (!material.shader && !material.shaderName.empty())
        {
            LoadMaterialShader(material.shaderName, material.shader);
            if (material.shader)
            {
                int passes = material.shader->GetPassCount();
                for (int j = 0; j < passes; ++j)
                {
                    ShaderPassInfo info = {};
                    if (!material.shader->GetPassInfo(j, &info))
                        continue;
                    for (uint32_t m = 0; m < m_meshCount; ++m)
                    {
                        const ModelMesh& mesh = m_meshes[m];
                        // A mismatch is only logged and the shader stays in use. The test is plain
                        // inequality of the format codes, stricter than VertexFormatFeeds, which
                        // SetMaterialShader uses to accept or refuse a shader.
                        if (mesh.m_material != static_cast<int32_t>(i) || mesh.m_vertexFormat == info.vertexFormat)
                            continue;
                        KLOG(LOG_LEVEL_INFO, CStr("Achtung!!! Incompatible vertex types of ") + mesh.m_name + " and " +
                                                 material.shaderName + " found loading skin " + StrFormat("%d", set) +
                                                 " material " + StrFormat("%d", static_cast<int>(i)));
                    }
                }
            }
        }
        for (MaterialTexture& texture : material.textures)
        {
            // Textures already loaded are kept, as is a shader above, so loading a set twice
            // fetches only what is missing.
            if (texture.textureId >= 0)
                continue;
            if (texture.kind == 3)
            {
                // Kind 3 always takes the shared cube map: the entry's own name is overwritten and
                // no longer available afterwards.
                texture.name = g_CubeMapName;
                LoadModelTexture(g_CubeMapPath, 3, texture.textureId);
            }
            else
                LoadModelTexture(ResolveTexturePath(texture.name), texture.kind, texture.textureId);
        }
    }
}

void AnimatedModel::UnloadSkin(int set)
{
    if (set < 0 || size_t(set) >= m_skins.size())
        return;
    RenderDevice* device = GetRenderDevice();
    MaterialSet& materials = m_skins[size_t(set)];
    size_t count = m_skins[0].size();
    // Only the materials' resources are released. The set stays in m_skins, so the numbers of the
    // other sets do not change.
    for (size_t i = 0; i < count && i < materials.size(); ++i)
        materials[i].Release(device);
}

void AnimatedModel::SetLoadedSkins(const SkinRequest& request)
{
    if (request.all && m_loadAllSkins)
        return;
    for (size_t i = 0; i < m_skins.size(); ++i)
    {
        int set = static_cast<int>(i);
        // Only differences cause work: with sets 0 and 1 loaded and 1 and 2 requested, 0 is
        // unloaded, 2 is loaded and 1 is left alone.
        bool requested = request.all || request.indices.count(set) != 0;
        bool loaded = IsSetLoaded(set);
        if (requested && !loaded)
            LoadSkin(set);
        else if (!requested && loaded)
            UnloadSkin(set);
    }
    m_loadAllSkins = request.all;
    m_skinsToLoad.clear();
    m_skinsToLoad.insert(request.indices.begin(), request.indices.end());
}

void AnimatedModel::AddSkin(int source)
{
    if (m_skins.empty())
        return;
    // An invalid source index falls back to set 0 instead of failing.
    if (source < 0 || size_t(source) >= m_skins.size())
        source = 0;
    MaterialSet copy = m_skins[size_t(source)];
    RenderDevice* device = GetRenderDevice();
    for (ModelMaterial& material : copy)
    {
        // The copy's references belong to the source set; the new set gets
        // resources of its own.
        material.shader = nullptr;
        if (device && !m_noRenderResources)
        {
            CStr path = CStr("data/shaders/") + material.shaderName + ".fx";
            material.shader = device->LoadShader(path.c_str(), 1);
        }
        for (MaterialTexture& texture : material.textures)
        {
            texture.textureId = -1;
            LoadModelTexture(ResolveTexturePath(texture.name), texture.kind, texture.textureId);
        }
    }
    m_skins.push_back(copy);
}

void AnimatedModel::RemoveSkin(int set)
{
    bool inside = set >= 0 && size_t(set) < m_skins.size();
    if (!inside)
        return;
    RenderDevice* device = GetRenderDevice();
    // The resources are released before the erase, while the materials holding the references
    // still exist.
    for (ModelMaterial& material : m_skins[size_t(set)])
        material.Release(device);
    m_skins.erase(m_skins.begin() + set);
    // The loaded indices name sets by position: those after the removed set
    // move down with it, and the removed one is gone.
    std::set<int, std::less<int>, KernelAllocator<int>> renumbered;
    // Removing set 2 from the indices 0, 2 and 3 leaves 0 and 2, where the new 2 is the former set
    // 3.
    for (int index : m_skinsToLoad)
        if (index < set)
            renumbered.insert(index);
        else if (index > set)
            renumbered.insert(index - 1);
    m_skinsToLoad.swap(renumbered);
}

bool AnimatedModel::ReplaceTexture(const CStr& path, int set, int material, int texture)
{
    ModelMaterial* target = GetMaterial(set, material);
    if (!target || texture < 0 || size_t(texture) >= target->textures.size())
        return false;
    MaterialTexture& entry = target->textures[size_t(texture)];
    // The old texture is released before its id is overwritten, since the id is the reference to
    // it. There is no way back: if the new file fails to load, the entry keeps the new name and
    // the result is false.
    if (RenderDevice* device = GetRenderDevice())
        device->ReleaseTexture(&entry.textureId);
    entry.textureId = -1;
    LoadModelTexture(path, entry.kind, entry.textureId);
    entry.name = FileNameOf(path);
    return entry.textureId >= 0;
}

void AnimatedModel::AddTexture(int set, int material, const CStr& path, int kind, int channel)
{
    ModelMaterial* target = GetMaterial(set, material);
    if (!target)
        return;
    MaterialTexture texture;
    texture.name = FileNameOf(path);
    texture.kind = kind;
    texture.channel = channel;
    RenderDevice* device = m_noRenderResources ? nullptr : GetRenderDevice();
    // The entry is added even when nothing was loaded. Its id of -1 makes ApplyMaterial skip it
    // and lets a later LoadSkin try again from the stored file name.
    texture.textureId = device ? device->LoadTexture(path.c_str(), 2) : -1;
    target->textures.push_back(texture);
}

// Swaps the material's shader and keeps the new one only if it loads and each pass whose
// information can be read is fed by all meshes using this material. Otherwise the former shader
// name is restored and the result is false.
bool AnimatedModel::SetMaterialShader(const CStr& shaderName, int set, int material)
{
    ModelMaterial* target = GetMaterial(set, material);
    if (!target)
        return false;
    // The name is saved because the old shader's reference is given up before the new one is
    // tried; going back means loading it again by name.
    CStr oldName = target->shaderName;
    if (target->shader)
        target->shader->Release();
    target->shader = nullptr;
    target->shaderName = shaderName;
    LoadMaterialShader(shaderName, target->shader);
    bool kept = target->shader != nullptr;
    if (kept)
    {
        int passes = target->shader->GetPassCount();
        for (int j = 0; j < passes && kept; ++j)
        {
            ShaderPassInfo info = {};
            if (!target->shader->GetPassInfo(j, &info))
                continue;
            for (uint32_t m = 0; m < m_meshCount && kept; ++m)
                if (m_meshes[m].m_material == material &&
                    !VertexFormatFeeds(FormatName(m_meshes[m].m_vertexFormat), FormatName(info.vertexFormat)))
                    kept = false;
        }
    }
    if (kept)
        return true;
    // The shader is null here if loading failed, and set if a mesh format was refused; in the
    // second case its reference must be released before the old shader takes its place.
    if (target->shader)
        target->shader->Release();
    target->shader = nullptr;
    target->shaderName = oldName;
    LoadMaterialShader(oldName, target->shader);
    return false;
}
