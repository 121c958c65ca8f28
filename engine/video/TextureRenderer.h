#pragma once
// TextureRenderer: the sink a playing video's frames go to. The decoding
// thread copies each frame into a staging buffer of the texture's size
// (DoRenderSample); the main thread uploads it into the texture "$TexMedia"
// (Upload). The two meet only through the player's events g_textureFree
// (the staging buffer may be written) and g_frameReady (a new frame is in
// it), each side waiting at most 30 ms; the render device is used on the
// main thread only.
//
// CheckMediaType and SetMediaType run on the main thread before the source
// starts; the frame size and the texture are only read afterwards.

#include "video/VideoSource.h"

#include <atomic>
#include <vector>

class VideoHost;

// The texture of the playing video, -1 when there is none.
extern int g_videoTexture;

// The longest wait of either side of the hand-over.
const unsigned kVideoHandOverMs = 30;

class TextureRenderer : public VideoSink
{
public:
    explicit TextureRenderer(VideoHost* host);
    ~TextureRenderer() override;  // releases g_videoTexture
    TextureRenderer(const TextureRenderer&) = delete;
    TextureRenderer& operator=(const TextureRenderer&) = delete;

    // 32-bit frames in either row order with a video format, at most 4096
    // pixels a side.
    HRESULT CheckMediaType(const VideoMediaType* type) override;
    // Takes the frame size and creates the texture: each side the smallest
    // power of two that holds the frame, at least 2. E_FAIL when the device
    // makes no texture.
    HRESULT SetMediaType(const VideoMediaType* type) override;
    HRESULT DoRenderSample(const VideoSample* sample) override;

    // Main thread, after taking g_frameReady: the staging buffer into the
    // texture, row by row at the pitch the lock reports.
    void Upload();

    void GetVideoSize(int* width, int* height) const;
    // The texture's size as the render device reports it.
    void GetVideoTextureSize(int* width, int* height) const;
    // Samples left out: shorter than the frame, or arriving while the last
    // frame had not been drawn for 30 ms.
    int GetShortSamples() const { return m_shortSamples.load(); }
    int GetLateSamples() const { return m_lateSamples.load(); }

private:
    VideoHost* m_host;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_rowBytes = 0;
    bool m_topDown = false;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    std::vector<uint8_t> m_staging;  // m_textureHeight rows of m_textureWidth x 4 bytes
    std::atomic<int> m_shortSamples{0};
    std::atomic<int> m_lateSamples{0};
};
