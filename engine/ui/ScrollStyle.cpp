/*
 * Reads the look of a scroll bar from an XML node: pane names, thumb texture and sizes. Read takes
 * the thumb texture from the device, and Release must be called with a device to give it back.
 */
#include "ui/ScrollStyle.h"

#include "core/NumberText.h"
#include "plugins/RenderDevice.h"
#include "ui/UiXmlRead.h"

namespace {

// "%f %f"; what does not read stays as it was.
void ReadPair(XmlNode* item, const char* name, float out[2])
{
    // "16 24" fills both values; "16" alone sets the first and leaves the second.
    CStr text = uixml::Text(item, name);
    const char* p = text.c_str();
    for (int i = 0; i < 2; ++i)
    {
        float value;
        if (ScanFloat(p, value) != 1)
            return;
        out[i] = value;
        // Past the number just read, to the white space before the next.
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            ++p;
    }
}

}  // namespace

ScrollStyle::ScrollStyle()
    : m_barPane("PaneScrollBarDefault"), m_prevPane("PaneScrollBtnPrevDefault"), m_nextPane("PaneScrollBtnNextDefault")
{
}

bool ScrollStyle::Read(XmlNode* item, RenderDevice* device)
{
    m_name = uixml::Text(item, "name");
    if (m_name.empty())
        return false;
    m_thumbTexture = uixml::Texture(device, item, "scrollThumb", uixml::WRAP_CLAMP, uixml::WRAP_CLAMP);
    // Without the attribute, the pane name set by the constructor stays; the two button panes work
    // alike.
    if (uixml::Has(item, "scrollBarPane"))
        m_barPane = uixml::Text(item, "scrollBarPane");
    if (uixml::Has(item, "scrollBtnPrevPane"))
        m_prevPane = uixml::Text(item, "scrollBtnPrevPane");
    if (uixml::Has(item, "scrollBtnNextPane"))
        m_nextPane = uixml::Text(item, "scrollBtnNextPane");
    m_barWidth = uixml::Float(item, "scrollBarWidth", 20.0f);
    ReadPair(item, "scrollThumbSize", m_thumbSize);
    ReadPair(item, "scrollBtnSize", m_buttonSize);
    m_space = uixml::Float(item, "scrollSpace", 0.0f);
    return true;
}

void ScrollStyle::Release(RenderDevice* device)
{
    if (m_thumbTexture >= 0 && device)
        device->ReleaseTexture(&m_thumbTexture);
    // Reset even without a device, so a second call releases nothing.
    m_thumbTexture = -1;
}

float ScrollStyle::GetWidth() const
{
    // The widest part decides: button 16, thumb 12 and bar 20 give 20.
    float width = m_buttonSize[0] > m_thumbSize[0] ? m_buttonSize[0] : m_thumbSize[0];
    return width > m_barWidth ? width : m_barWidth;
}
