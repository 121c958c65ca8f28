/*
 * Loads one frame style from its XML item and gives its textures back. Read takes the name first
 * and stops before any texture is loaded if there is none; it then reads the measures and loads
 * the twelve textures in enum order. The ids share one convention, -1 for an empty slot, which
 * construction sets up and Release restores. The destructor has no device and releases nothing, so
 * Release must run before the style is deleted.
 */
#include "ui/FrameStyle.h"

#include "plugins/RenderDevice.h"
#include "ui/UiXmlRead.h"

namespace {

const char* const kTextureAttributes[FrameStyle::TEXTURE_COUNT] = {
    "bar_l",     "bar_t",     "bar_r",            "bar_b",            "corner_tl",        "corner_tr",
    "corner_bl", "corner_br", "tabbtn_corner_tl", "tabbtn_corner_tr", "tabbtn_corner_bl", "tabbtn_corner_br",
};

}  // namespace

FrameStyle::FrameStyle()
{
    for (int& id : m_textures)
        id = -1;
}

FrameStyle::~FrameStyle() {}

bool FrameStyle::Read(XmlNode* item, RenderDevice* device)
{
    m_name = uixml::Text(item, "name");
    if (m_name.empty())
        return false;
    // The repeat flag decides the bars' wrapping, so it is read first.
    m_barRepeat = uixml::Int(item, "barRepeat", 0);
    m_barTexWidth = uixml::Int(item, "barTexWidth", 0);
    float ratio = uixml::Float(item, "barUsedWidthRatio", 1.0f);
    // The cast drops the fraction: a width of 15 with a ratio of 0.5 gives 7.5, stored as 7.
    m_barUsedWidth = static_cast<int>(static_cast<float>(m_barTexWidth) * ratio);
    m_cornerSize = uixml::Int(item, "cornerSize", 0);
    m_roundCornerSize = uixml::Int(item, "roundCornerSize", 0);

    int along = m_barRepeat ? uixml::WRAP_REPEAT : uixml::WRAP_CLAMP;
    for (int i = 0; i < TEXTURE_COUNT; ++i)
    {
        int wrapU = uixml::WRAP_CLAMP, wrapV = uixml::WRAP_CLAMP;
        if (i == BAR_LEFT || i == BAR_RIGHT)
            wrapV = along;
        else if (i == BAR_TOP || i == BAR_BOTTOM)
            wrapU = along;
        m_textures[i] = uixml::Texture(device, item, kTextureAttributes[i], wrapU, wrapV);
    }
    return true;
}

void FrameStyle::Release(RenderDevice* device)
{
    for (int& id : m_textures)
    {
        if (id >= 0 && device)
            device->ReleaseTexture(&id);
        id = -1;
    }
}
