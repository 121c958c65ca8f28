#pragma once
// The device references of the texture ids that window classes keep: one
// per id held, taken on storing and given back on replacing or destroying.
// Negative ids and a missing device are ignored.

#include "plugins/RenderDevice.h"
#include "ui/Wnd.h"

inline void AddTextureRef(int id)
{
    RenderDevice* device = UiRenderDevice();
    if (device && id >= 0)
        device->AddRefTexture(id);
}

// id becomes -1.
inline void ReleaseTextureRef(int& id)
{
    RenderDevice* device = UiRenderDevice();
    if (device && id >= 0)
        device->ReleaseTexture(&id);
    id = -1;
}

// The device's answer for the file with the layouts' load flags (4), or -1.
inline int LoadUiTexture(const CStr& file)
{
    RenderDevice* device = UiRenderDevice();
    int id = device && !file.empty() ? device->LoadTexture(file.c_str(), 4) : -1;
    return id < 0 ? -1 : id;
}
