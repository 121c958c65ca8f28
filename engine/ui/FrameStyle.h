#pragma once
// FrameStyle: the edge bars and corners of a pane, cut from textures (one
// Item of the theme's Frames section).
//
// Each texture id that is not negative holds one render-device reference,
// given back by Release. A style whose read fails has loaded nothing.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

class RenderDevice;
class XmlNode;

class FrameStyle
{
public:
    KERNEL_ALLOCATED

    // The texture slots, in the order of the file's attributes.
    enum Texture
    {
        BAR_LEFT,
        BAR_TOP,
        BAR_RIGHT,
        BAR_BOTTOM,
        CORNER_TL,
        CORNER_TR,
        CORNER_BL,
        CORNER_BR,
        TAB_CORNER_TL,
        TAB_CORNER_TR,
        TAB_CORNER_BL,
        TAB_CORNER_BR,
        TEXTURE_COUNT
    };

    FrameStyle();
    ~FrameStyle();
    FrameStyle(const FrameStyle&) = delete;
    FrameStyle& operator=(const FrameStyle&) = delete;

    // False, with nothing loaded, when the name is missing or empty.
    bool Read(XmlNode* item, RenderDevice* device);
    // Gives back every texture reference and sets the ids to -1.
    void Release(RenderDevice* device);

    CStr m_name;
    int m_textures[TEXTURE_COUNT];  // ids, -1 for none
    int m_barRepeat = 0;            // non-zero: bars tile along their length
    int m_barTexWidth = 0;          // thickness of the bars, units
    int m_barUsedWidth = 0;         // part of the thickness the edge covers (width x ratio, truncated)
    int m_cornerSize = 0;           // side of the square corners, units
    int m_roundCornerSize = 0;      // side of the tab pane's round corners, units
};
