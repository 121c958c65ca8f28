// DecalsServer: decal kinds, their marks in the nodes' pools, and the pass.
#include "scene/servers/DecalsServer.h"

#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "plugins/RenderDevice.h"
#include "scene/DecalPool.h"
#include "scene/NodeRecords.h"
#include "scene/SgNode.h"
#include "scene/servers/DescriptorFile.h"
#include "scene/servers/ProjectedPass.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

namespace {

// In member order: the root element's name, then the two log prefixes, to which the file's path is
// added.
const DescriptorTexts kTexts = {"Decal", "DecalsServer:: cannot load ", "DecalsServer:: decal descriptor missing in "};

// The node writes its pool pointer through the address passed in. A null node, or one that does
// not answer the property, gives null, which callers take as nothing to do.
DecalPool* PoolOf(SgNode* node)
{
    DecalPool* pool = nullptr;
    if (!node || !node->GetPropertyRaw(DECAL_PROP_POOL, &pool))
        return nullptr;
    return pool;
}

}  // namespace

DecalsServer::DecalsServer() : m_stats(FindOrAddServerGroup("decals")) {}

DecalsServer::~DecalsServer()
{
    // A Release made earlier does no harm, because it leaves the item list empty and this one
    // finds nothing to free.
    Release();
}

bool DecalsServer::Init()
{
    m_initialised = true;
    return true;
}

bool DecalsServer::Release()
{
    m_initialised = false;
    RenderDevice* device = ServerRenderDevice();
    // Each texture goes back to the device before its descriptor is deleted, as the id is stored
    // there. Without a device the descriptors are still deleted.
    DeleteDescriptors([device](DecalDescriptor& descriptor) {
        if (device)
            device->ReleaseTexture(&descriptor.textureId);
    });
    return true;
}

int DecalsServer::AddItem(const char* fileRef, const char* name)
{
    // The base class handles names already present and opens the file; the lambda only turns the
    // root element into a descriptor. It runs for new names only, so asking again for a known name
    // loads no second texture.
    return AddDescriptorItem(fileRef, name, kTexts, [](XmlNode* element) -> DecalDescriptor* {
        DecalDescriptor* descriptor = new DecalDescriptor;
        if (!descriptor)
            return nullptr;
        ReadFloatAttribute(descriptor->width, element, "width");
        ReadFloatAttribute(descriptor->height, element, "height");
        ReadFloatAttribute(descriptor->depth, element, "depth");
        CStr texture;
        XmlGetAttributeString(texture, element, "texture");
        // Without a device the item is still added, and its texture id stays -1.
        if (RenderDevice* device = ServerRenderDevice())
            descriptor->textureId = device->LoadTexture(texture.c_str(), 2);
        return descriptor;
    });
}

bool DecalsServer::SetItemParam(int id, int code, const void* value)
{
    StatTimer timer(m_stats);
    const DecalDescriptor* descriptor = GetDescriptor(id);
    const DecalParamRecord* record = static_cast<const DecalParamRecord*>(value);
    // The code is tested before the record is read, since value is known to be a DecalParamRecord
    // only for these two codes. A pool therefore implies a valid id, a record and a node that has
    // a pool.
    DecalPool* pool = descriptor && record && (code == DECAL_PARAM_ADD || code == DECAL_PARAM_RETARGET)
                          ? PoolOf(record->node)
                          : nullptr;
    if (pool && code == DECAL_PARAM_ADD)
    {
        const DecalAddRecord* add = static_cast<const DecalAddRecord*>(record->value);
        if (add && add->decal && add->target)
        {
            const float* f = add->decal;
            // The caller's nine floats give position, normal and axis, three each. The sizes come
            // from the item, so all decals of one kind added here are equally large.
            DecalDesc decal{CVector(f[0], f[1], f[2]), CVector(f[3], f[4], f[5]), CVector(f[6], f[7], f[8]),
                            descriptor->width, descriptor->height, descriptor->depth};
            pool->AddDecal(decal, *add->target);
        }
    }
    else if (pool && code == DECAL_PARAM_RETARGET)
    {
        if (const DecalTarget* target = static_cast<const DecalTarget*>(record->value))
            pool->RetargetDecals(*target);
    }
    return ResourceServer::SetItemParam(id, code, value);
}

// Negative ids are commands for the pass and are handled before the descriptor lookup. A caller
// sends -2, then the items, then -3.
void DecalsServer::RenderItem(int id, void* params)
{
    StatTimer timer(m_stats);
    RenderDevice* device = ServerRenderDevice();
    // Nothing is done for the precache request -4, as AddItem has already loaded the texture.
    if (!device || id == -4)
        return;
    if (id == -2)
    {
        device->SetTextureTransform(0, CMatrix::Identity(), 0);
        device->SetDeviceStateC(2);
        device->SetDeviceStateB(2);
        device->SetDeviceStateA(2);
        device->SetDeviceStateE(0);
        device->SetDeviceStateD(0);
        device->SetAlphaTestRef(0);
        device->SetSamplerState(0, 1, 4);
        device->SetSamplerState(0, 2, 4);
        device->SetSamplerState(1, 1, 0);
        device->SetSamplerState(1, 2, 0);
        return;
    }
    if (id == -3)
    {
        // The states are restored in the reverse of the order in which -2 set them: D, E, A, B, C.
        device->RestoreDeviceStateD();
        device->RestoreDeviceStateE();
        device->RestoreDeviceStateA();
        device->RestoreDeviceStateB();
        device->RestoreDeviceStateC();
        return;
    }
    const DecalDescriptor* descriptor = GetDescriptor(id);
    const NodeMatrixRecord* record = static_cast<const NodeMatrixRecord*>(params);
    DecalPool* pool = descriptor && record && record->matrix ? PoolOf(record->node) : nullptr;
    if (!pool)
        return;
    // The node's matrix applies to this draw alone; it is reset afterwards so that it does not
    // carry over to what is drawn next.
    device->SetWorldMatrix(*record->matrix);
    pool->Draw(descriptor->textureId);
    device->ResetWorldMatrix(1);
}

void DecalsServer::LoadItemRefs(ItemRefs& refs)
{
    AddItemsFromRefs(*this, refs, "DecalsServer: cannot read ");
}

ResourceServer* CreateDecalsServer()
{
    return new DecalsServer();
}
