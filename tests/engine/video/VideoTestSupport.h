#pragma once
// The video player's test host: a recording render device, the textured
// rectangle recorded into the device's log as "DrawTexturedRect", and a
// source factory that makes synthetic sources and keeps the last one.

#include "plugins/RecordingRenderDevice.h"
#include "video/SyntheticVideoSource.h"
#include "video/VideoPlayer.h"

#include <gtest/gtest.h>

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

    // The texture's content as rows of pixels, the frame's part only.
    std::vector<uint32_t> TextureImage(int width, int height)
    {
        int pitch = 0;
        const std::vector<uint8_t>* bytes = host.device.GetTexturePixels(g_videoTexture, &pitch);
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

    SyntheticVideoSettings settings;
    SyntheticVideoSource* source = nullptr;
    RecordingVideoHost host;
    VideoPlayer player;
};

// Whether the image is the synthetic pattern of frame f.
inline ::testing::AssertionResult IsPattern(const std::vector<uint32_t>& image, int width, int height, int f)
{
    if (image.size() != size_t(width) * height)
        return ::testing::AssertionFailure() << "image of " << image.size() << " pixels";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (image[size_t(y) * width + x] != SyntheticPixel(f, x, y))
                return ::testing::AssertionFailure() << "frame " << f << " differs at (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace test
