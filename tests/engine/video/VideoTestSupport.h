#pragma once
// The video player's test host: a recording render device, the textured
// rectangle recorded into the device's log as "DrawTexturedRect", and a
// source factory that makes synthetic sources and keeps the last one.

#include "VideoPattern.h"
#include "plugins/RecordingRenderDevice.h"
#include "video/SyntheticVideoSource.h"
#include "video/VideoPlayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace test {

class RecordingVideoHost : public VideoHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    void DrawTexturedRect(float left, float top, float uLeft, float vTop, float right, float bottom, float uRight,
                          float vBottom, uint32_t colour) override
    {
        device.Log().Add("DrawTexturedRect").F(left).F(top).F(uLeft).F(vTop).F(right).F(bottom).F(uRight).F(vBottom).I(
            colour);
    }

    RecordingRenderDevice device;
};

// The video texture's content as top-down rows of pixels, the frame's
// part only; empty when there is no such texture.
inline std::vector<uint32_t> VideoTextureImage(const RecordingRenderDevice& device, int width, int height)
{
    int pitch = 0;
    const std::vector<uint8_t>* bytes = device.GetTexturePixels(g_videoTexture, &pitch);
    std::vector<uint32_t> image;
    if (!bytes || bytes->size() < size_t(pitch) * height)
        return image;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint32_t pixel;
            memcpy(&pixel, bytes->data() + size_t(y) * pitch + x * 4, 4);
            image.push_back(pixel);
        }
    return image;
}

// Every Play of the test makes a synthetic source of the settings.
class VideoPlayerFixture : public ::testing::Test
{
protected:
    VideoPlayerFixture()
    {
        settings.stepped = true;
        VideoPlayer::SetSourceFactory([this] {
            SyntheticVideoSource* made = new SyntheticVideoSource(settings);
            source = made;
            return std::unique_ptr<VideoSource>(made);
        });
        player.SetHost(&host);
    }
    ~VideoPlayerFixture() override
    {
        player.Release();
        VideoPlayer::SetSourceFactory(nullptr);
    }

    std::vector<uint32_t> TextureImage(int width, int height) { return VideoTextureImage(host.device, width, height); }

    SyntheticVideoSettings settings;
    SyntheticVideoSource* source = nullptr;
    RecordingVideoHost host;
    VideoPlayer player;
};

}  // namespace test
