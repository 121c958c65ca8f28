#pragma once
// DecalsServer: the resource server of decal kinds. An item is one kind of
// mark (its box sizes and its texture) read from a small "Decal" file; the
// marks themselves live in the DecalPool of each decals node, to which the
// server adds them, whose decals it moves onto a new surface, and which it
// draws with the kind's texture.
//
// Lifetimes: the server owns its descriptors and holds one reference on
// each kind's texture; Release (also from the destructor) frees both.
// Errors: a refused file answers -1 with a log line at level 18; a bad id,
// or a node without a pool, draws and adds nothing.
#include "core/KernelAlloc.h"
#include "scene/servers/DescriptorFile.h"

#include <cstdint>

class StatGroup;
struct DecalTarget;

// An item's payload.
struct DecalDescriptor
{
    KERNEL_ALLOCATED

    float width = 0.1f;    // across the decal's axis, world units; "width"
    float height = 0.1f;   // along the normal × axis, world units; "height"
    float depth = 0.1f;    // half the box's reach along the normal; "depth"
    int32_t textureId = -1;  // the device texture of "texture"
};

enum DecalParamCode
{
    DECAL_PROP_POOL = 0x2900,     // node property: the node's DecalPool*
    DECAL_PARAM_ADD = 0x2901,     // SetItemParam: DecalParamRecord, value a DecalAddRecord
    DECAL_PARAM_RETARGET = 0x2902,  // SetItemParam: DecalParamRecord, value a DecalTarget
};

// What the caller of a decals node's 0x2901 hands over.
struct DecalAddRecord
{
    const float* decal;          // nine floats: position, normal, axis
    const DecalTarget* target;   // the surface; its owner owns the decal
};

class DecalsServer : public DescriptorServer<DecalDescriptor>
{
public:
    DecalsServer();
    ~DecalsServer() override;

    bool Init() override;
    bool Release() override;
    int AddItem(const char* fileRef, const char* name) override;
    // 0x2901 adds a decal of the item's size to the node's pool, 0x2902
    // moves the pool's decals onto a new surface; every code then goes to
    // the base, so these two answer false.
    bool SetItemParam(int id, int code, const void* value) override;
    bool Notify(int) override { return true; }
    // -2 and -3 bracket the pass; an item id draws the node's pool of a
    // NodeMatrixRecord under the node's matrix.
    void RenderItem(int id, void* params) override;
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(ItemRefs& refs) override;


private:
    StatGroup* m_stats = nullptr;
};

ResourceServer* CreateDecalsServer();
