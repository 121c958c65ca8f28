/*
 * Takes decoded 32-bit frames into system memory and copies them from there to a texture.
 * SetMediaType must succeed first, since it fixes the frame size, the row order and the staging
 * buffer that the other steps rely on. DoRenderSample then fills the buffer on the decoding
 * thread, and Upload empties it on the main thread. The two events decide which thread may touch
 * the buffer, so no lock guards it.
 */
#include "video/TextureRenderer.h"

#include "plugins/RenderDevice.h"
#include "video/VideoHost.h"
#include "video/VideoPlayer.h"
#include "win32/Sync.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

int g_videoTexture = -1;

namespace {

const int kLargestSide = 4096;
const int kTextureFormat = 5;

// The smallest power of two, from 2 up, that holds the given pixels: 640 gives 1024, 480 gives 512
// and 4096 stays 4096.
int TextureSide(int pixels)
{
    int side = 2;
    while (side < pixels)
        side *= 2;
    return side;
}

}  // namespace

TextureRenderer::TextureRenderer(VideoHost* host) : m_host(host) {}

TextureRenderer::~TextureRenderer()
{
    RenderDevice* device = m_host ? m_host->GetRenderDevice() : nullptr;
    if (device && g_videoTexture >= 0)
        device->ReleaseTexture(&g_videoTexture);
}

HRESULT TextureRenderer::CheckMediaType(const VideoMediaType* type)
{
    if (!type)
        return E_POINTER;
    if (type->formatType != VIDEO_FORMAT_VIDEOINFO)
        return E_INVALIDARG;
    if (type->major != VIDEO_MAJOR_VIDEO || type->subtype != VIDEO_SUBTYPE_RGB32)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // The height may be negative, which marks rows stored top first, so its size is tested without
    // the sign.
    if (type->width <= 0 || type->width > kLargestSide || type->height == 0 || std::abs(type->height) > kLargestSide)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT TextureRenderer::SetMediaType(const VideoMediaType* type)
{
    HRESULT accepted = CheckMediaType(type);
    if (FAILED(accepted))
        return accepted;
    m_frameWidth = type->width;
    m_frameHeight = std::abs(type->height);
    m_rowBytes = m_frameWidth * 4;
    m_topDown = type->height < 0;
    m_textureWidth = TextureSide(m_frameWidth);
    m_textureHeight = TextureSide(m_frameHeight);
    // The staging rows are as wide as the texture, not the frame. A 640 x 480 video gets 1024 x 4
    // x 512 = 2097152 bytes, zeroed so that the unused margin is black.
    m_staging.assign(size_t(m_textureWidth) * 4 * m_textureHeight, 0);
    RenderDevice* device = m_host ? m_host->GetRenderDevice() : nullptr;
    if (!device)
        return E_FAIL;
    // A texture left from an earlier format is released before its handle is overwritten.
    if (g_videoTexture >= 0)
        device->ReleaseTexture(&g_videoTexture);
    g_videoTexture = device->CreateTexture("$TexMedia", m_textureWidth, m_textureHeight, kTextureFormat);
    if (g_videoTexture < 0)
        return E_FAIL;
    device->SetTextureState(g_videoTexture, 3, 3);
    device->SetTextureState(g_videoTexture, 4, 3);
    return S_OK;
}

HRESULT TextureRenderer::DoRenderSample(const VideoSample* sample)
{
    // Checked before the wait, so a sample that is left out keeps the
    // staging buffer free for the next one.
    size_t needed = m_frameHeight > 0 ? size_t(m_frameHeight - 1) * size_t(sample ? sample->stride : 0) + m_rowBytes
                                      : 0;
    // The last row needs only its pixels, not its padding. For 640 x 480 with a stride of 2560,
    // needed is 479 x 2560 + 2560 = 1228800 bytes. A left-out sample still answers S_OK, so the
    // source carries on.
    if (!sample || !sample->data || sample->stride < m_rowBytes || sample->length < needed || m_frameHeight <= 0)
    {
        m_shortSamples.fetch_add(1);
        return S_OK;
    }
    // A successful wait also resets the event, which gives this thread the staging buffer until it
    // is signalled again.
    if (WaitForSingleObject(g_textureFree, kVideoHandOverMs) != WAIT_OBJECT_0)
    {
        m_lateSamples.fetch_add(1);
        return S_OK;
    }
    const size_t pitch = size_t(m_textureWidth) * 4;
    for (int row = 0; row < m_frameHeight; ++row)
    {
        // Staging rows run from top to bottom. In a bottom-up frame of 480 rows, row 0 comes from
        // source row 479.
        int from = m_topDown ? row : m_frameHeight - 1 - row;
        memcpy(m_staging.data() + row * pitch, sample->data + size_t(from) * sample->stride, m_rowBytes);
    }
    // Signalled only after the last row is copied, so the main thread cannot take a half-written
    // frame.
    SetEvent(g_frameReady);
    return S_OK;
}

void TextureRenderer::Upload()
{
    RenderDevice* device = m_host ? m_host->GetRenderDevice() : nullptr;
    if (!device || g_videoTexture < 0)
        return;
    int pitch = 0;
    uint8_t* texture = static_cast<uint8_t*>(device->LockTexture(g_videoTexture, &pitch));
    if (!texture)
        return;
    // A device whose pitch is narrower than the frame's row gets what fits.
    size_t rowBytes = pitch > 0 ? std::min(size_t(m_rowBytes), size_t(pitch)) : 0;
    const size_t stagingPitch = size_t(m_textureWidth) * 4;
    // Only the frame's area is written; the texture beyond it is left alone. The two pitches may
    // differ, hence the copy row by row.
    for (int row = 0; row < m_frameHeight && rowBytes > 0; ++row)
        memcpy(texture + size_t(row) * pitch, m_staging.data() + row * stagingPitch, rowBytes);
    device->UnlockTexture(g_videoTexture);
}

void TextureRenderer::GetVideoSize(int* width, int* height) const
{
    if (width)
        *width = m_frameWidth;
    if (height)
        *height = m_frameHeight;
}

void TextureRenderer::GetVideoTextureSize(int* width, int* height) const
{
    // Without a device or texture the size is reported as 0 x 0.
    int w = 0, h = 0;
    RenderDevice* device = m_host ? m_host->GetRenderDevice() : nullptr;
    if (device && g_videoTexture >= 0)
        device->GetTextureSize(g_videoTexture, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}
