#pragma once
// LightsServer: the resource server of point lights (lamps, fires, muzzle
// flashes). An item is a "Light" descriptor file: reach, colour, lifetime.
// Drawing one light lights this frame's visible landscape cells within its
// reach, their roads and the animated models its sphere meets, with the
// scene graph's light shaders, as the projectors server does with its cone.
// Init also loads the landscape's seven lens-flare textures.
//
// Lifetimes: the server owns its descriptors and one reference on each
// flare texture while initialised; Release (also from the destructor)
// frees both, and a second Init gives the held flares back first.
// Errors: a refused file answers -1 with a log line at level 18; a bad id
// draws nothing.
#include "core/KernelAlloc.h"
#include "scene/servers/ProjectorsServer.h"
#include "scene/servers/DescriptorFile.h"

#include <cstdint>

class StatGroup;

// An item's payload.
struct LightDesc
{
    KERNEL_ALLOCATED

    int32_t radius = 10;                 // reach, world units; "Radius" read as "%d"
    float colour[3] = {1.0f, 1.0f, 1.0f};  // red, green, blue 0 ... 1; "Color" as "%f %f %f"
    float ttl = -1.0f;                   // lifetime; "Ttl", kept, not used here
};

enum LightQueryCode
{
    LIGHT_QUERY_RADIUS = 0x2101,  // float: the item's radius
};

class LightsServer : public DescriptorServer<LightDesc>
{
public:
    static const int kFlareCount = 7;

    LightsServer();
    ~LightsServer() override;

    bool Init() override;
    bool Release() override;
    int AddItem(const char* fileRef, const char* name) override;
    bool QueryItem(int id, int code, void* out) override;
    bool Notify(int) override { return true; }
    // -2 and -3 bracket the pass; an item id draws one light of a
    // LightRenderRecord (the light sits at the matrix's fourth row; the
    // record's own radius is not read).
    void RenderItem(int id, void* params) override;
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(ItemRefs& refs) override;

    // The lens-flare textures: 0 ... 5 the sprites, 6 the glow.
    int GetFlareTexture(int index) const;

    static ProjectedPassStats& FrameStats();

private:
    void DrawLight(const LightDesc& descriptor, const CMatrix& node);
    void ReleaseFlares();

    StatGroup* m_stats = nullptr;
};

ResourceServer* CreateLightsServer();
