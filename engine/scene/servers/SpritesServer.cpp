// SpritesServer: ground sprite textures and their projected pass.
#include "scene/servers/SpritesServer.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "scene/SceneTerrain.h"
#include "plugins/RenderDevice.h"
#include "scene/NodeRecords.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/servers/DescriptorFile.h"
#include "scene/servers/ProjectedPass.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

namespace {

int AlphaTestWorld()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? client->alphaTestWorld.GetInt() : 32;
}

// The payload word holds the texture id.
int32_t TextureOf(const ResourceItem& item)
{
    // The id is stored in the pointer's own bits, so the payload must not be dereferenced or
    // deleted. A texture of -1 comes back as -1, because it is widened through the signed intptr_t
    // and narrowed again.
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(item.payload));
}

}  // namespace

SpritesServer::SpritesServer() : m_stats(FindOrAddServerGroup("sprites")) {}

SpritesServer::~SpritesServer()
{
    // Gives the textures back while this class's Release can still be called.
    Release();
}

bool SpritesServer::Init()
{
    m_initialised = true;
    return true;
}

bool SpritesServer::Release()
{
    m_initialised = false;
    if (RenderDevice* device = ServerRenderDevice())
        for (ResourceItem& item : m_items)
        {
            // A copy, because ReleaseTexture takes an address and the payload is a pointer, not an
            // int.
            int texture = TextureOf(item);
            device->ReleaseTexture(&texture);
        }
    m_items.clear();
    m_nameIndex.clear();
    return true;
}

int SpritesServer::GetTexture(int id) const
{
    return IsValidId(id) ? TextureOf(m_items[size_t(id)]) : -1;
}

// The name identifies an item: a known name answers its id before fileRef is looked at, so a
// different file under the same name does not replace the texture.
int SpritesServer::AddItem(const char* fileRef, const char* name)
{
    if (!fileRef || !name)
        return -1;
    int existing = GetItemByName(name, false);
    if (existing != -1)
        return existing;
    CStr path;
    if (!FileRefPath(*this, fileRef, path))
        return -1;
    int texture = -1;
    if (RenderDevice* device = ServerRenderDevice())
    {
        texture = device->LoadTexture(path.c_str(), 0);
        // A texture that did not load stays an item; it only has no states.
        if (texture >= 0)
        {
            device->SetTextureState(texture, 3, 3);
            device->SetTextureState(texture, 4, 3);
        }
    }
    m_items.push_back(ResourceItem(reinterpret_cast<void*>(intptr_t(texture)), path, path, CStr(name)));
    return GetItemCount() - 1;
}

void SpritesServer::RenderItem(int id, void* params)
{
    // Stops in its destructor, so whichever return is taken, the time is counted, including that
    // of the calls that open and close the pass.
    StatTimer timer(m_stats);
    RenderDevice* device = ServerRenderDevice();
    if (!device || id == -4)
        return;
    if (id == -2)
    {
        // Sets what the sprites of the pass share, so it must come before the first of them. Stage
        // 1 is left without a texture, and the alpha reference comes from the client's setting, or
        // is 32 without a client.
        SceneGraph::BeginProjectedPass();
        device->SetCullMode(1, 0);
        device->SetTexture(1, -1, -1.0);
        device->SetSamplerState(0, 1, 4);
        device->SetSamplerState(0, 2, 1);
        device->SetSamplerState(1, 1, 0);
        device->SetSamplerState(1, 2, 0);
        device->SetAlphaTestRef(AlphaTestWorld());
        device->SetBlendMode(91, 0);
        device->SetTextureTransform(0, CMatrix::Identity(), 0);
        return;
    }
    if (id == -3)
    {
        SceneGraph::EndProjectedPass();
        // Puts the alpha reference and blend mode back to 0, so that what is drawn after the pass
        // does not inherit the sprites' values.
        device->SetAlphaTestRef(0);
        device->SetBlendMode(0, 0);
        return;
    }
    const SpriteRenderRecord* record = static_cast<const SpriteRenderRecord*>(params);
    // Checked only here because the calls that open and close the pass use negative ids and need
    // no record.
    if (!IsValidId(id) || !record || !record->position)
        return;
    // The mode picks the blending and one sampler state of stage 0. These stay set on the device,
    // so each sprite's mode has to be applied before its draw.
    switch (record->mode)
    {
    case 0:
        device->SetBlendMode(91, 0);
        device->SetSamplerState(0, 1, 6);
        break;
    case 1:
        device->SetBlendMode(15, 0);
        device->SetSamplerState(0, 1, 4);
        break;
    case 2:
        device->SetBlendMode(2, 0);
        device->SetSamplerState(0, 1, 4);
        device->SetAlphaTestRef(1);
        break;
    default:
        // Drawn with the states of the previous sprite or the pass.
        break;
    }
    // The record's scales are enlarged by half: a scaleX of 2 is drawn as 3.
    const float scale[2] = {record->scaleX * 1.5f, record->scaleZ * 1.5f};
    device->SetTexture(0, GetTexture(id), -1.0);
    SceneWorld* world = ServerWorld();
    // The landscape does the drawing, since the sprite takes the shape of the ground; without a
    // world or a landscape the states are set but nothing appears.
    if (SceneTerrain* landscape = world ? world->GetLandscape() : nullptr)
        landscape->DrawSprite(static_cast<uint32_t>(record->colour), *record->position, scale, record->angle);
}

void SpritesServer::LoadItemRefs(ItemRefs& refs)
{
    AddItemsFromRefs(*this, refs, "DataServer: cannot read ");
}

ResourceServer* CreateSpritesServer()
{
    return new SpritesServer();
}
