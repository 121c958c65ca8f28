// Texture paths, texture loads by kind, and material shaders.
#include "AnimatedModel.h"
#include "ModelTextures.h"

#include "core/Log.h"

namespace {

struct TextureStateCall
{
    int state;
    float value;
};

}  // namespace

// The table is searched with the name exactly as given, before slashes and case are changed, and a
// hit replaces the whole path, folder included. Otherwise Skin/Body.dds in folder Models becomes
// models\skin\body.dds.
CStr AnimatedModel::ResolveTexturePath(const CStr& textureName) const
{
    auto found = ModelTextureTable.find(textureName);
    CStr path = found != ModelTextureTable.end() ? found->second : m_folder + "\\" + textureName;
    char* s = const_cast<char*>(path.c_str());
    for (char* p = s; *p; ++p)
        if (*p == '/')
            *p = '\\';
    path.MakeLower();
    return path;
}

// textureId is left as passed when the kind is outside 0 to 4 or there is no device; if it is then
// -1, the error is logged just as for a failed load.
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

void AnimatedModel::LoadMaterialShader(const CStr& shaderName, ShaderEffect*& shader) const
{
    RenderDevice* device = GetRenderDevice();
    // A shader already set is kept, so repeated calls load it once. After a failed load it is
    // still null, without a log line here, and the next call tries again.
    if (shader || m_noRenderResources || !device)
        return;
    CStr path = CStr("data/shaders/") + shaderName + ".fx";
    shader = device->LoadShader(path.c_str(), 1);
    if (shader)
        shader->PrepareEffect(1);
}
