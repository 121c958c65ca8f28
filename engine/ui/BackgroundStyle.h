#pragma once
// BackgroundStyle: a pane's background, one texture tiled at its own size
// or stretched (one Item of the theme's Backgrounds section). A texture id
// that is not negative holds one render-device reference.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

class RenderDevice;
class XmlNode;

class BackgroundStyle
{
public:
    KERNEL_ALLOCATED

    BackgroundStyle() = default;
    ~BackgroundStyle() = default;
    BackgroundStyle(const BackgroundStyle&) = delete;
    BackgroundStyle& operator=(const BackgroundStyle&) = delete;

    // False, with nothing loaded, when the name is missing or empty.
    bool Read(XmlNode* item, RenderDevice* device);
    void Release(RenderDevice* device);

    CStr m_name;
    int m_repeatU = 0;    // non-zero: tiles horizontally, else stretches
    int m_repeatV = 0;    // non-zero: tiles vertically, else stretches
    int m_texture = -1;   // id, -1 for none
};
