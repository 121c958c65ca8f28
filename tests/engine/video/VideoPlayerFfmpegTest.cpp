#include "TestClip.h"
#include "TestSupport.h"
#include "VideoTestSupport.h"

#include <chrono>

namespace {

// The FFmpeg source behind the player, end to end: a lossless clip plays to
// its end, and every frame the player draws is exactly one of the clip's
// frames, in order.
TEST(VideoPlayerFfmpeg, ALosslessClipPlaysToItsEndAndEveryDrawnFrameIsExact)
{
    test::TempDir dir;
    std::string path = dir.file("clip.mkv");
    ASSERT_EQ(test::WriteTestClip(path, 64, 48, 10, 25), "");
    test::RecordingVideoHost host;
    VideoPlayer player;
    player.SetHost(&host);
    ASSERT_EQ(player.Play(path.c_str()), 1);
    int lastFrame = -1;
    int drawn = 0;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (player.PollEvents() && std::chrono::steady_clock::now() < giveUp)
    {
        if (!player.Draw())
            continue;
        ++drawn;
        std::vector<uint32_t> image = test::VideoTextureImage(host.device, 64, 48);
        ASSERT_EQ(image.size(), size_t(64 * 48));
        int frame = int((image[0] >> 16) & 0xFF);  // the pattern names its frame
        EXPECT_GT(frame, lastFrame);
        EXPECT_LT(frame, 10);
        EXPECT_TRUE(test::IsPattern(image, 64, 48, frame));
        lastFrame = frame;
    }
    EXPECT_FALSE(player.IsActive());  // the end of the stream, not the time-out
    EXPECT_GE(drawn, 1);
    EXPECT_EQ(host.device.GetLiveTextureCount(), 0u);
}

}  // namespace
