/*
 * Draws rectangles given in virtual units: each helper fetches the device, converts its own copies
 * of the coordinates to screen pixels in place, and passes them to the matching screen quad
 * routine. Colours, angles and texture coordinates go through unconverted.
 */
#include "ui/UiHost.h"

#include "plugins/RenderDevice.h"
#include "core/ScreenQuads.h"

void UiHost::DrawRect(float x0, float y0, float x1, float y1, uint32_t colour)
{
    RenderDevice* device = GetRenderDevice();
    if (!device)
        return;
    device->VirtualToScreen(&x0, &y0);
    device->VirtualToScreen(&x1, &y1);
    DrawScreenRect(*device, x0, y0, x1, y1, colour);
}

void UiHost::DrawTexturedRect(float left, float top, float uLeft, float vTop, float right, float bottom,
                              float uRight, float vBottom, uint32_t colour)
{
    RenderDevice* device = GetRenderDevice();
    if (!device)
        return;
    device->VirtualToScreen(&left, &top);
    device->VirtualToScreen(&right, &bottom);
    DrawScreenRectUV(*device, left, top, uLeft, vTop, right, bottom, uRight, vBottom, colour);
}

void UiHost::DrawRotatedSprite(float x, float y, float w, float h, uint32_t colour, float angle, float pivotX,
                               float pivotY, float texAngle, float texPivotU, float texPivotV)
{
    RenderDevice* device = GetRenderDevice();
    if (!device)
        return;
    device->VirtualToScreen(&x, &y);
    // Half sizes and pivot take the same conversion as a position, so this relies on
    // VirtualToScreen scaling without adding an offset.
    device->VirtualToScreen(&w, &h);
    device->VirtualToScreen(&pivotX, &pivotY);
    DrawScreenRotatedRect(*device, x, y, w, h, colour, angle, pivotX, pivotY, texAngle, texPivotU, texPivotV);
}
