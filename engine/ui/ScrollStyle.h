#pragma once
// ScrollStyle: the look of a scroll bar (one Item of the theme's Scrolls
// section): a thumb texture, the names of the three panes it draws with,
// and its sizes. The thumb id, when not negative, holds one render-device
// reference.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

class RenderDevice;
class XmlNode;

class ScrollStyle
{
public:
    KERNEL_ALLOCATED

    ScrollStyle();
    ~ScrollStyle() = default;
    ScrollStyle(const ScrollStyle&) = delete;
    ScrollStyle& operator=(const ScrollStyle&) = delete;

    // False, with nothing loaded, when the name is missing or empty.
    bool Read(XmlNode* item, RenderDevice* device);
    void Release(RenderDevice* device);

    // The widest of the button, the thumb and the bar.
    float GetWidth() const;

    CStr m_name;
    int m_thumbTexture = -1;  // id, -1 for none
    CStr m_barPane;           // looked up when the bar draws
    CStr m_prevPane;
    CStr m_nextPane;
    float m_barWidth = 20.0f;         // units
    float m_thumbSize[2] = {0, 0};    // width, height, units
    float m_buttonSize[2] = {0, 0};   // width, height, units
    float m_space = 0.0f;             // gap between the buttons and the bar, units
};
