// Texture paths, texture loads by kind, and material shaders.
#include "models/AnimatedModel.h"
#include "models/ModelTextures.h"

#include "core/Log.h"

namespace {

// One SetTextureState call; LoadModelTexture replays a table of them, in order, on the texture it
// has just loaded.
struct TextureStateCall
{
    int state;
    float value;
};

}  // namespace

// A name found in ModelTextureTable takes the table's path as it stands, without the model's
// folder; other names are placed under m_folder.
CStr AnimatedModel::ResolveTexturePath(const CStr& textureName) const
{
    auto found = ModelTextureTable.find(textureName);
    CStr path = found != ModelTextureTable.end() ? found->second : m_folder + "\\" + textureName;
    PathToBackslashesLower(path);
    return path;
}

// textureId is written only when the kind is known and a device exists; otherwise the caller's
// value stays, so it should come in as -1 for a skipped load to be logged.
void AnimatedModel::LoadModelTexture(const CStr& path, int kind, int32_t& textureId) const
{
    if (m_noRenderResources)
        return;
    static const TextureStateCall kPlain[] = {{3, 1}, {4, 1}, {0, 4}};
    static const TextureStateCall kKind1[] = {{3, 1}, {4, 1}, {0, 5}};
    static const TextureStateCall kCube[] = {{3, 3}, {4, 3}, {5, 3}, {0, 4}};
    const TextureStateCall* calls = nullptr;
    int callCount = 0;
    int flags = 2;
    // A kind outside 0 to 4 leaves calls null, and nothing is loaded.
    if (kind == 0 || kind == 2 || kind == 4)
        calls = kPlain, callCount = 3;
    else if (kind == 1)
        calls = kKind1, callCount = 3, flags = 5;
    else if (kind == 3)
        calls = kCube, callCount = 4;
    RenderDevice* device = GetRenderDevice();
    if (calls && device)
    {
        textureId = device->LoadTexture(path.c_str(), flags);
        for (int i = 0; i < callCount; ++i)
            device->SetTextureState(textureId, calls[i].state, calls[i].value);
    }
    if (textureId == -1)
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Couldn't load texture ") + path + " for model " + m_fileName);
}

// A shader already set is kept, so repeated calls load it once; after a failed load it stays null
// and the next call tries again.
void AnimatedModel::LoadMaterialShader(const CStr& shaderName, ShaderEffect*& shader) const
{
    RenderDevice* device = GetRenderDevice();
    if (shader || m_noRenderResources || !device)
        return;
    CStr path = CStr("data/shaders/") + shaderName + ".fx";
    shader = device->LoadShader(path.c_str(), 1);
    if (shader)
        shader->PrepareEffect(1);
}

// Moves each kind 3 texture to the current cube map; sets that are not loaded only get the new
// name and id -1.
void AnimatedModel::RebindEnvironmentMaps()
{
    if (!m_hasEnvironmentMap)
        return;
    // A verification model holds no texture, so there is nothing to release.
    RenderDevice* device = m_noRenderResources ? nullptr : GetRenderDevice();
    for (size_t set = 0; set < m_skins.size(); ++set)
    {
        bool loadable = IsSetLoaded(static_cast<int>(set));
        for (ModelMaterial& material : m_skins[set])
            for (MaterialTexture& texture : material.textures)
            {
                // Skipping textures that already carry the name makes a second call with the same
                // cube map release and reload nothing.
                if (texture.kind != 3 || texture.name == g_CubeMapName)
                    continue;
                if (device)
                    device->ReleaseTexture(&texture.textureId);
                texture.name = g_CubeMapName;
                // Reset before the load, which may leave the id untouched.
                texture.textureId = -1;
                if (loadable)
                    LoadModelTexture(g_CubeMapPath, 3, texture.textureId);
            }
    }
}
