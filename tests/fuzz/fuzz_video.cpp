// Arbitrary bytes as a video file, played to its end through the FFmpeg
// source and the player into the recording device: whatever FFmpeg makes of
// them, the player must neither crash nor touch memory it does not own, and
// it ends idle.
#include "FuzzSupport.h"
#include "plugins/RecordingRenderDevice.h"
#include "video/FfmpegVideoSource.h"
#include "video/VideoPlayer.h"

#include <chrono>
#include <cstdlib>

namespace {

class FuzzVideoHost : public VideoHost
{
public:
    FuzzVideoHost() { device.SetRecording(false); }
    RenderDevice* GetRenderDevice() override { return &device; }
    void DrawTexturedRect(float, float, float, float, float, float, float, float, uint32_t) override {}

    RecordingRenderDevice device;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static FuzzVideoHost* host = [] {
        VideoPlayer::SetSourceFactory([] {
            FfmpegVideoSource* source = new FfmpegVideoSource;
            source->SetPaced(false);  // as fast as it decodes
            return std::unique_ptr<VideoSource>(source);
        });
        return new FuzzVideoHost;
    }();
    const std::string& path = FuzzFile("video");
    WriteFuzzFile(path, data, size);
    VideoPlayer player;
    player.SetHost(host);
    if (player.Play(path.c_str()) == 1)
    {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (player.PollEvents() && std::chrono::steady_clock::now() < giveUp)
            player.Draw();
    }
    player.Release();
    if (player.IsActive() || g_videoTexture != -1 || host->device.GetLiveTextureCount() != 0)
        abort();  // something of the video outlived it
    return 0;
}
