/*
 * Puts one decoded video frame on the whole virtual screen. Draw waits for g_frameReady, uploads
 * the frame, renders it as a single rectangle in a scene of its own and presents it. Each path
 * past the wait ends by setting g_textureFree, so a frame taken is matched by one hand-back.
 */
#include "plugins/RenderDevice.h"
#include "video/VideoPlayer.h"
#include "win32/Sync.h"

namespace {

const int kClearFlags = RENDER_CLEAR_COLOUR | RENDER_CLEAR_DEPTH;
const uint32_t kBlack = 0xFF000000u;
const uint32_t kWhite = 0xFFFFFFFFu;
// The virtual screen the rectangle covers.
const float kScreenWidth = 1024.0f;
const float kScreenHeight = 768.0f;

}  // namespace

int VideoPlayer::Draw()
{
    if (!m_renderer || WaitForSingleObject(g_frameReady, kVideoHandOverMs) != WAIT_OBJECT_0)
        return 0;
    RenderDevice* device = m_host ? m_host->GetRenderDevice() : nullptr;
    m_renderer->Upload();
    // The staging buffer is handed back whatever happens to this frame, so
    // the decoding thread never waits for a frame that is not drawn.
    if (!device || !device->BeginScene())
    {
        SetEvent(g_textureFree);
        return 0;
    }
    device->Clear(kClearFlags, kBlack);
    device->SetDeviceStateC(0);
    device->SetDeviceStateE(0);
    device->SetDeviceStateA(0);
    device->SetTextureStageOp(0, 1, 1);
    device->SetTextureStageOp(0, 2, 0);
    device->SetTexture(0, g_videoTexture, -1.0);
    int textureWidth = 0, textureHeight = 0;
    device->GetTextureSize(g_videoTexture, &textureWidth, &textureHeight);
    int frameWidth = 0, frameHeight = 0;
    m_renderer->GetVideoSize(&frameWidth, &frameHeight);
    // A frame may fill only part of its texture: 640 pixels in a 1024-wide texture give u = 0.625.
    // A texture size of 0 gives 0 instead of a division by zero.
    float u = textureWidth > 0 ? float(frameWidth) / float(textureWidth) : 0.0f;
    float v = textureHeight > 0 ? float(frameHeight) / float(textureHeight) : 0.0f;
    // m_host cannot be null here, because device is only set through it.
    m_host->DrawTexturedRect(0.0f, 0.0f, 0.0f, 0.0f, kScreenWidth, kScreenHeight, u, v, kWhite);
    device->RestoreDeviceStateA();
    device->RestoreDeviceStateC();
    device->RestoreDeviceStateE();
    device->EndScene();
    device->Present();
    SetEvent(g_textureFree);
    return 1;
}
