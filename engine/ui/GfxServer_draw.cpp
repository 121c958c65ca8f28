// The UI server's drawing primitives: the clipped quad every UI drawing is
// built from, the flat fill and the textured rectangle with its state
// bracket.
#include "ui/GfxServer.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "plugins/RenderDevice.h"
#include "ui/UiHost.h"

namespace {

const int kSamplerAddressU = 1;
const int kSamplerAddressV = 2;
const int kSamplerUi = 4;
const int kStateSetTextured = 2;
const int kStateSetUi = 0;
const int kDrawModeFlat = 1;
const int kBlendAlpha = 2;
const int kBlendNone = 0;

}  // namespace

// Moves the rectangle to screen space, cuts it to the clip rectangle and cuts the texture
// coordinates in proportion, so a clipped picture is cropped and not squeezed. Example: x 0, width
// 100, u 0 to 1, clip from 25 to 75. The left cut gives 0 + 1/100 * 25 = 0.25 and the right cut 1
// - 1/100 * 25 = 0.75. Mirrored coordinates, 1 to 0, work the same way and give 0.75 to 0.25.
void GfxServer::DrawQuad(const WndDrawContext& ctx, const WndRect& rect, unsigned colour, float uLeft, float vTop,
                         float uRight, float vBottom)
{
    if (!m_host)
        return;
    const float L = ctx.screenRect.x + rect.x, T = ctx.screenRect.y + rect.y;
    const float R = L + rect.width, B = T + rect.height;
    const float CL = ctx.clipRect.x, CT = ctx.clipRect.y;
    const float CR = CL + ctx.clipRect.width, CB = CT + ctx.clipRect.height;

    // A quad clipped away entirely still goes on, as an empty rectangle at
    // the origin.
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    // The comparisons are strict, so a quad that merely touches the clip edge counts as
    // overlapping and ends up with no area.
    if (!(CL > R || L > CR || CT > B || T > CB))
    {
        left = L > CL ? L : CL;
        top = T > CT ? T : CT;
        right = R < CR ? R : CR;
        bottom = B < CB ? B : CB;
    }
    // Only a rectangle with both sides zero stops here. One with a single zero side goes on, which
    // is why each division below has its own check.
    if (rect.width == 0.0f && rect.height == 0.0f)
        return;

    // The coordinates follow the cut linearly, each from the values passed
    // in. A side of zero length has nothing to cut along.
    float u0 = uLeft, v0 = vTop, u1 = uRight, v1 = vBottom;
    if (rect.width != 0.0f)
    {
        if (left > L)
            u0 = uLeft + (uRight - uLeft) / rect.width * (left - L);
        if (R > right)
            u1 = uRight + (uLeft - uRight) / rect.width * (R - right);
    }
    if (rect.height != 0.0f)
    {
        if (top > T)
            v0 = vTop + (vBottom - vTop) / rect.height * (top - T);
        if (B > bottom)
            v1 = vBottom + (vTop - vBottom) / rect.height * (B - bottom);
    }
    m_host->DrawTexturedRect(left, top, u0, v0, right, bottom, u1, v1, MapColor(colour));
}

// The state set here is undone by the two restores at the end. DrawQuad can return early, but only
// to this method, so the restores run on every path past the device check.
void GfxServer::FillRect(const WndDrawContext& ctx, const WndRect& rect, unsigned colour)
{
    RenderDevice* device = Device();
    if (!device)
        return;
    device->BeginStateBlockACurrent();
    device->SetDeviceStateC(kStateSetUi);
    device->SetDeviceModeI(0);
    device->SetDrawMode(kDrawModeFlat);
    device->SetSamplerState(0, kSamplerAddressU, kSamplerUi);
    device->SetSamplerState(0, kSamplerAddressV, kSamplerUi);
    // The colour is mapped before its top byte is tested, because a palette index has a zero top
    // byte itself. Index 0 may stand for 0x90808080, which needs blending; a mapped colour such as
    // 0x00FF0000 is drawn without it.
    device->SetBlendMode((MapColor(colour) >> 24) != 0 ? kBlendAlpha : kBlendNone, 0);
    DrawQuad(ctx, rect, colour, 0.0f, 0.0f, 1.0f, 1.0f);
    device->RestoreDeviceStateC();
    device->RestoreDeviceStateA();
}

// Reads the alpha test reference from the client's setting, so g_Kernel and its client must exist
// before anything textured is drawn.
void GfxServer::OpenTexturedBracket(RenderDevice& device, int samplerValue)
{
    device.SetSamplerState(0, kSamplerAddressU, samplerValue);
    device.SetSamplerState(0, kSamplerAddressV, samplerValue);
    device.SetDeviceStateA(kStateSetTextured);
    device.SetAlphaTestRef(g_Kernel->GetClient()->alphaTestInterface.GetInt());
    device.SetDeviceStateC(kStateSetUi);
}

// The reference goes back to 0, not to its former value, so brackets must not be nested: closing
// an inner one would change the alpha test for the rest of the outer one.
void GfxServer::CloseTexturedBracket(RenderDevice& device)
{
    device.RestoreDeviceStateA();
    device.RestoreDeviceStateC();
    device.SetAlphaTestRef(0);
}

void GfxServer::DrawTextureUV(const WndDrawContext& ctx, const WndRect& rect, unsigned colour, int texture,
                              float uLeft, float vTop, float uRight, float vBottom)
{
    RenderDevice* device = Device();
    if (!device)
        return;
    OpenTexturedBracket(*device, kSamplerUi);
    device->SetTexture(0, texture, -1.0);
    // The size is needed only for negative far coordinates. With a texture 128 pixels wide, uRight
    // -32 becomes 32 / 128 = 0.25. The result is a position counted from 0, not from uLeft.
    int width = 0, height = 0;
    device->GetTextureSize(texture, &width, &height);
    // A negative far coordinate is a size in texture pixels; a texture
    // without pixels has no fraction to give.
    if (uRight < 0.0f)
        uRight = width > 0 ? -uRight / static_cast<float>(width) : 0.0f;
    if (vBottom < 0.0f)
        vBottom = height > 0 ? -vBottom / static_cast<float>(height) : 0.0f;
    DrawQuad(ctx, rect, colour, uLeft, vTop, uRight, vBottom);
    CloseTexturedBracket(*device);
}

void GfxServer::DrawTexture(const WndDrawContext& ctx, const WndRect& rect, unsigned colour, int texture)
{
    DrawTextureUV(ctx, rect, colour, texture, 0.0f, 0.0f, 1.0f, 1.0f);
}

float GfxServer::RepeatCount(RenderDevice& device, int texture, float length, bool horizontal)
{
    int width = 0, height = 0;
    device.GetTextureSize(texture, &width, &height);
    float w = static_cast<float>(width), h = static_cast<float>(height);
    // Lengths of UI rectangles are in virtual units, so the pixel size is converted before
    // dividing. A texture 64 units wide over a length of 160 gives 2.5 repeats.
    device.ScreenToVirtual(&w, &h);
    float size = horizontal ? w : h;
    return size > 0.0f ? length / size : 1.0f;
}

// Opens no bracket of its own: the caller opens one and can then draw many quads with different
// textures inside it.
void GfxServer::DrawTexturedQuad(RenderDevice& device, const WndDrawContext& ctx, int texture, const WndRect& rect,
                                 unsigned colour, float uLeft, float vTop, float uRight, float vBottom)
{
    device.SetTexture(0, texture, -1.0);
    DrawQuad(ctx, rect, colour, uLeft, vTop, uRight, vBottom);
}
