/*
 * Loads one background description from an XML item into a texture id and later gives that texture
 * back to the device.
 */
#include "ui/BackgroundStyle.h"

#include "plugins/RenderDevice.h"
#include "ui/UiXmlRead.h"

bool BackgroundStyle::Read(XmlNode* item, RenderDevice* device)
{
    m_name = uixml::Text(item, "name");
    if (m_name.empty())
        return false;
    m_repeatU = uixml::Int(item, "bgRepeatU", 0);
    m_repeatV = uixml::Int(item, "bgRepeatV", 0);
    m_texture = uixml::Texture(device, item, "file", m_repeatU ? uixml::WRAP_REPEAT : uixml::WRAP_CLAMP,
                               m_repeatV ? uixml::WRAP_REPEAT : uixml::WRAP_CLAMP);
    return true;
}

void BackgroundStyle::Release(RenderDevice* device)
{
    if (m_texture >= 0 && device)
        device->ReleaseTexture(&m_texture);
    // Reset even without a device, so a second call releases nothing.
    m_texture = -1;
}
