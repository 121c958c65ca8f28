// What the animated models server prepares for impostors: the two shader
// programs every impostor is drawn with and, per item that asks for one, a
// ring of 60 quads, their index buffer and the texture the pictures of the
// model are taken into. The pictures themselves and the drawing belong to
// the model renderer.
//
// A quad vertex is five floats: x, y, the quad number, u, v. The quads all
// stand on the model's box bottom, as wide as the box's diagonal in the
// ground plane and as high as the box.
#include "scene/servers/AnimatedModelsServer.h"

#include "plugins/RenderDevice.h"
#include "scene/servers/ServerHost.h"

#include <cmath>
#include <cstring>

namespace {

const int kQuads = 60;
const int kVertices = kQuads * 4;
const int kIndices = kQuads * 6;
const int kImpostorFormat = 21;
const int kTextureSide = 256;

}  // namespace

bool AnimatedModelsServer::LoadImpostorPrograms()
{
    RenderDevice* device = ServerRenderDevice();
    if (!device)
        return false;
    // A second Init must not lose the programs of the first.
    if (m_impostorVS)
        m_impostorVS->Release();
    if (m_impostorPS)
        m_impostorPS->Release();
    m_impostorPS = nullptr;
    m_impostorVS = device->LoadShaderProgram("data/shaders/impostorTest_vs11.vs", "ImpostorVS", 0);
    if (!m_impostorVS)
        return false;
    m_impostorPS = device->LoadShaderProgram("data/shaders/impostorTest_ps11.ps", "ImpostorPS", 3);
    return m_impostorPS != nullptr;
}

void AnimatedModelsServer::BuildImpostor(AnimatedModelItem* item)
{
    AnimatedModel* model = item ? item->m_models[0] : nullptr;
    RenderDevice* device = ServerRenderDevice();
    if (!model || !device)
        return;
    const CVector& lo = model->m_boxMin;
    const CVector& hi = model->m_boxMax;
    float dx = hi.x - lo.x, dz = hi.z - lo.z;
    float h = hi.y - lo.y;
    float r = std::sqrt(dz * dz + dx * dx) * 0.5f;
    item->m_impostorBase = lo.y;

    item->m_impostorVertices = device->CreateResource(kImpostorFormat, kVertices, CStr("Impostors"), 0);
    if (item->m_impostorVertices >= 0)
    {
        if (float* v = static_cast<float*>(device->LockVertexBuffer(item->m_impostorVertices, kVertices, nullptr, 0)))
        {
            for (int i = 0; i < kQuads; ++i)
            {
                const float quad[4][5] = {{-r, 0, float(i), 0, 1}, {-r, h, float(i), 0, 0},
                                          {r, 0, float(i), 1, 1},  {r, h, float(i), 1, 0}};
                std::memcpy(v + i * 20, quad, sizeof quad);
            }
            device->UnlockBuffer(item->m_impostorVertices);
        }
    }
    else
        item->m_impostorVertices = -1;

    item->m_impostorIndices = device->CreateIndexBuffer(kIndices, 0);
    if (item->m_impostorIndices >= 0)
    {
        if (uint16_t* index = device->LockIndexBuffer(item->m_impostorIndices, kIndices, nullptr, 0))
        {
            for (int i = 0; i < kQuads; ++i)
            {
                uint16_t b = static_cast<uint16_t>(4 * i);
                const uint16_t six[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1),
                                         uint16_t(b + 3)};
                std::memcpy(index + i * 6, six, sizeof six);
            }
            device->UnlockIndexBuffer(item->m_impostorIndices);
        }
    }
    else
        item->m_impostorIndices = -1;

    CStr name = CStr("$ImpostorTex.") + model->m_fileName;
    item->m_impostorTexture = device->CreateTexture(name.c_str(), kTextureSide, kTextureSide, 1);
    if (item->m_impostorTexture >= 0)
    {
        device->SetTextureState(item->m_impostorTexture, 3, 3);
        device->SetTextureState(item->m_impostorTexture, 4, 3);
        device->SetTextureState(item->m_impostorTexture, 0, 1);
    }
    else
        item->m_impostorTexture = -1;
}

void AnimatedModelsServer::ReleaseImpostor(AnimatedModelItem* item)
{
    if (!item || !item->m_useImpostors)
        return;
    RenderDevice* device = ServerRenderDevice();
    if (!device)
        return;
    if (item->m_impostorVertices >= 0)
        device->ReleaseVertexBuffer(&item->m_impostorVertices);
    if (item->m_impostorIndices >= 0)
        device->ReleaseIndexBuffer(&item->m_impostorIndices);
    if (item->m_impostorTexture >= 0)
        device->ReleaseTexture(&item->m_impostorTexture);
    item->m_impostorVertices = item->m_impostorIndices = item->m_impostorTexture = -1;
}
