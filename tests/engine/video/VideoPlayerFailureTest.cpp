/*
 * Checks that a video which cannot be played leaves the player idle and explains itself in the
 * log. Failures are brought about at successive points: no source at all, real files that cannot
 * be opened or hold no picture, a synthetic source told which step to fail, and a device that
 * refuses the texture. Each test ends in the same idle check. The source factory belongs to the
 * class and not to a player, so the fixture resets it after each test.
 */
#include "TestClip.h"
#include "TestSupport.h"
#include "VideoTestSupport.h"

#include <string>
#include <vector>

namespace {

using test::RecordingVideoHost;

// After a failed Play nothing it made is left: no source, texture or
// events, and PollEvents (called every frame) answers 0.
void ExpectIdle(VideoPlayer& player, RecordingVideoHost& host)
{
    EXPECT_FALSE(player.IsActive());
    EXPECT_EQ(player.PollEvents(), 0);
    EXPECT_EQ(player.Draw(), 0);
    EXPECT_EQ(player.GetRenderer(), nullptr);
    // -1 stands for no texture. The device's own count is checked as well, since the global could
    // be reset while the texture lives on.
    EXPECT_EQ(g_videoTexture, -1);
    EXPECT_EQ(host.device.GetLiveTextureCount(), 0u);
    EXPECT_EQ(g_frameReady, nullptr);
    EXPECT_EQ(g_textureFree, nullptr);
}

class VideoPlayerFailure : public ::testing::Test
{
protected:
    VideoPlayerFailure() { player.SetHost(&host); }
    // The factory outlives the player and may hold a reference to a test's local settings, so it
    // must not stay set for the next test.
    ~VideoPlayerFailure() override { VideoPlayer::SetSourceFactory(nullptr); }

    // Declared before the player so that it is destroyed after it; the player keeps a pointer to
    // this host.
    RecordingVideoHost host;
    VideoPlayer player;
};

TEST_F(VideoPlayerFailure, NoSourceAnswersEFail)
{
    VideoPlayer::SetSourceFactory([] { return std::unique_ptr<VideoSource>(); });
    test::KernelLog log;
    // Only a missing source is answered with E_FAIL. The later failures in this file are answered
    // with 0, so a caller cannot test for one value alone.
    EXPECT_EQ(player.Play("v"), E_FAIL);
    EXPECT_TRUE(log.Contains("Could not create the video source! hr = 80004005"));
    ExpectIdle(player, host);
}

TEST_F(VideoPlayerFailure, FilesThatDoNotPlayLogTheStepAndTheReason)
{
    test::TempDir dir;
    test::WriteSilentWave(dir.file("sound.wav"));
    test::WriteJunk(dir.file("junk.wmv"));
    struct Case
    {
        std::string file;
        std::string line;
        const char* reason;
    } cases[] = {
        {dir.file("missing.wmv"), "Could not load specified video file: " + dir.file("missing.wmv") + " (hr = 80004005)",
         "No such file or directory"},
        {dir.file("sound.wav"), "FAILED(hr=80004005) in RenderOutputPins( g_pGB, g_pReader )",
         "the file has no video stream"},
        {dir.file("junk.wmv"), "Could not load specified video file: " + dir.file("junk.wmv") + " (hr = 80004005)",
         "Invalid data found"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Made anew for each file, so the two lines counted below belong to this Play only.
        test::KernelLog log;
        EXPECT_EQ(player.Play(c.file.c_str()), 0);
        std::vector<std::string> lines = log.Since();
        // Exactly two lines: first the step that failed with its result code, then the reason in
        // words.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find(c.reason), std::string::npos) << lines[1];
        ExpectIdle(player, host);
    }
}

TEST_F(VideoPlayerFailure, SourceStepsThatFailLogAndRelease)
{
    SyntheticVideoSettings settings;
    // The settings are captured by reference, so the values each case writes below reach the
    // source that the next Play makes.
    VideoPlayer::SetSourceFactory([&settings] { return std::unique_ptr<VideoSource>(new SyntheticVideoSource(settings)); });
    struct Case
    {
        HRESULT open;
        HRESULT openVideo;
        VideoSubtype subtype;
        // 5000 is over the largest side the renderer takes, 4096, so it is refused with the same
        // code as the unsuitable subtype.
        int width;
        const char* line;
    } cases[] = {
        {E_FAIL, S_OK, VIDEO_SUBTYPE_RGB32, 64, "Could not load specified video file: v (hr = 80004005)"},
        {S_OK, E_FAIL, VIDEO_SUBTYPE_RGB32, 64, "FAILED(hr=80004005) in RenderOutputPins( g_pGB, g_pReader )"},
        {S_OK, S_OK, VIDEO_SUBTYPE_OTHER, 64, "FAILED(hr=8004022a) in RenderOutputPins( g_pGB, g_pReader )"},
        {S_OK, S_OK, VIDEO_SUBTYPE_RGB32, 5000, "FAILED(hr=8004022a) in RenderOutputPins( g_pGB, g_pReader )"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        settings.openResult = c.open;
        settings.openVideoResult = c.openVideo;
        settings.subtype = c.subtype;
        settings.width = c.width;
        test::KernelLog log;
        EXPECT_EQ(player.Play("v"), 0);
        std::vector<std::string> lines = log.Since();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
        ExpectIdle(player, host);
    }
}

TEST_F(VideoPlayerFailure, ATextureTheDeviceCannotMakeFailsThePlay)
{
    VideoPlayer::SetSourceFactory([] { return std::unique_ptr<VideoSource>(new SyntheticVideoSource({})); });
    // Opening the source and its video succeeds here; the failure comes only when the player asks
    // the device for its texture by this name.
    host.device.FailLoad("$TexMedia");
    test::KernelLog log;
    EXPECT_EQ(player.Play("v"), 0);
    EXPECT_TRUE(log.Contains("FAILED(hr=80004005) in RenderOutputPins( g_pGB, g_pReader )"));
    EXPECT_TRUE(log.Contains("the video texture cannot be made"));
    ExpectIdle(player, host);
}

}  // namespace
