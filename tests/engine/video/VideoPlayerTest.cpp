/*
 * Drives the player frame by frame with a synthetic source and a recording device, and checks the
 * texture, the picture and the device calls. Play opens the source and makes the texture, Step
 * delivers one frame by hand, Draw uploads and shows it, and PollEvents notices the end and
 * releases everything. One buffer passes between source and drawing: a frame must be drawn before
 * the next can be staged, or the next is dropped after a wait. Settings are read when Play makes
 * its source, so tests change them before that call.
 */
#include "TestSupport.h"
#include "VideoTestSupport.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "video/TextureRenderer.h"
#include "win32/Error.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using test::IsPattern;
using test::VideoPlayerFixture;

// A negative height only tells the row order, so the limit applies to its size without the sign:
// -4096 is taken and -4097 refused.
TEST(TextureRendererMediaType, ASideOfExactly4096IsTakenAndOneMoreIsNot)
{
    test::RecordingVideoHost host;
    TextureRenderer renderer(&host);
    struct Case
    {
        int width, height;
        HRESULT expected;
    } cases[] = {{4096, 480, S_OK},
                 {640, 4096, S_OK},
                 {640, -4096, S_OK},
                 {4096, -4096, S_OK},
                 {4097, 480, VFW_E_TYPE_NOT_ACCEPTED},
                 {640, 4097, VFW_E_TYPE_NOT_ACCEPTED},
                 {640, -4097, VFW_E_TYPE_NOT_ACCEPTED}};
    for (const Case& c : cases)
    {
        VideoMediaType type;
        type.major = VIDEO_MAJOR_VIDEO;
        type.subtype = VIDEO_SUBTYPE_RGB32;
        type.formatType = VIDEO_FORMAT_VIDEOINFO;
        type.width = c.width;
        type.height = c.height;
        EXPECT_EQ(c.expected, renderer.CheckMediaType(&type)) << c.width << " x " << c.height;
    }
}

// Each side grows to the next power of two, 640 to 1024 and 480 to 512. The lock therefore covers
// 1024 * 512 * 4 = 2097152 bytes, and the drawn part of the texture ends at 640 / 1024 = 0.625 and
// 480 / 512 = 0.9375.
TEST_F(VideoPlayerFixture, A640By480VideoGetsItsTextureAndIsDrawnAsOneFrame)
{
    settings.width = 640;
    settings.height = 480;
    EXPECT_EQ(player.Init(), 1);
    ASSERT_EQ(player.Play("intro.wmv"), 1);
    EXPECT_EQ(source->GetOpenedPath(), "intro.wmv");
    EXPECT_TRUE(player.IsActive());
    std::vector<std::string> made = host.device.Log().Texts();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0], "CreateTexture(\"$TexMedia\", 1024, 512, 5) -> 1");
    EXPECT_EQ(made[1], "SetTextureState(1, 3, 3)");
    EXPECT_EQ(made[2], "SetTextureState(1, 4, 3)");
    EXPECT_EQ(g_videoTexture, 1);

    ASSERT_TRUE(source->Step());
    // Drops the calls made by Play, so the list below holds those of a single frame.
    host.device.Log().Clear();
    EXPECT_EQ(player.PollEvents(), 1);
    ASSERT_EQ(player.Draw(), 1);
    std::vector<std::string> expected = {
        "LockTexture(1)",
        "UnlockTexture(1, [2097152 bytes])",
        "BeginScene() -> 1",
        "Clear(3, 4278190080)",
        "SetDeviceStateC(0)",
        "SetDeviceStateE(0)",
        "SetDeviceStateA(0)",
        "SetTextureStageOp(0, 1, 1)",
        "SetTextureStageOp(0, 2, 0)",
        "SetTexture(0, 1, -1)",
        "GetTextureSize(1)",
        "DrawTexturedRect(0, 0, 0, 0, 1024, 768, 0.625, 0.9375, 4294967295)",
        "RestoreDeviceStateA()",
        "RestoreDeviceStateC()",
        "RestoreDeviceStateE()",
        "EndScene()",
        "Present() -> 1",
    };
    // The whole list is compared, so an extra call or a changed order fails too; the device states
    // set before the drawing must be restored before EndScene.
    EXPECT_EQ(host.device.Log().Texts(), expected);
    EXPECT_TRUE(host.device.Log().Errors().empty());
    EXPECT_TRUE(host.device.OpenStacks().empty());
    EXPECT_TRUE(IsPattern(TextureImage(640, 480), 640, 480, 0));
    int w = 0, h = 0;
    player.GetRenderer()->GetVideoSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    player.GetRenderer()->GetVideoTextureSize(&w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 512);
}

// A side that is a power of two already is kept, as 64 is, while 65 goes up to 128 and 33 to 64. A
// side of 1 is raised to 2.
TEST_F(VideoPlayerFixture, TextureSidesArePowersOfTwoOfAtLeastTwo)
{
    struct Case
    {
        int width, height, textureWidth, textureHeight;
    } cases[] = {{1, 1, 2, 2}, {2, 3, 2, 4}, {64, 48, 64, 64}, {65, 33, 128, 64}, {800, 600, 1024, 1024}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        settings.width = c.width;
        settings.height = c.height;
        ASSERT_EQ(player.Play("v"), 1);
        // The log keeps growing over the rounds, so the newest creation is looked up by the count
        // less one: index 2 in the third round.
        const RecordedCall* created = host.device.Log().Find("CreateTexture", host.device.Log().Count("CreateTexture") - 1);
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->Int(1), c.textureWidth);
        EXPECT_EQ(created->Int(2), c.textureHeight);
        player.Stop();
    }
}

// Either row order, a source stride wider than the row, and a texture lock
// whose pitch is wider than the texture's row all land the image upright.
TEST_F(VideoPlayerFixture, FramesLandUprightWhateverTheRowOrderAndPitches)
{
    struct Case
    {
        bool bottomUp;
        int sourcePadding;
        int texturePadding;
    } cases[] = {{false, 0, 0}, {true, 0, 0}, {false, 20, 0}, {true, 0, 64}, {true, 8, 36}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.bottomUp << " " << c.sourcePadding << " " << c.texturePadding);
        settings.width = 40;
        settings.height = 30;
        settings.bottomUp = c.bottomUp;
        settings.rowPadding = c.sourcePadding;
        // Set before Play, which is where the texture gets made.
        host.device.SetTextureRowPadding(c.texturePadding);
        ASSERT_EQ(player.Play("v"), 1);
        EXPECT_EQ(source->GetFormat().height, c.bottomUp ? 30 : -30);  // a negative height: top-down rows
        ASSERT_TRUE(source->Step());
        player.Draw();
        int pitch = 0;
        host.device.GetTexturePixels(g_videoTexture, &pitch);
        // A 40 wide video gets a 64 wide texture at 4 bytes a pixel, so the pitch is 256 plus the
        // padding, 292 in the last case.
        EXPECT_EQ(pitch, 64 * 4 + c.texturePadding);
        EXPECT_TRUE(IsPattern(TextureImage(40, 30), 40, 30, 0));
        player.Stop();
    }
}

TEST_F(VideoPlayerFixture, AShortSampleIsDroppedCountedAndLogged)
{
    settings.frames = 3;
    // Frames count from 0, so of the three the middle one is too short.
    settings.shortFrame = 1;
    ASSERT_EQ(player.Play("v"), 1);
    ASSERT_TRUE(source->Step());
    ASSERT_EQ(player.Draw(), 1);
    ASSERT_TRUE(source->Step());  // the short one
    EXPECT_EQ(player.GetRenderer()->GetShortSamples(), 1);
    EXPECT_EQ(player.Draw(), 0);  // nothing new
    ASSERT_TRUE(source->Step());  // not held back by the dropped one
    ASSERT_EQ(player.Draw(), 1);
    // Pattern 2 shows that the picture went from frame 0 straight to frame 2.
    EXPECT_TRUE(IsPattern(TextureImage(64, 48), 64, 48, 2));
    // Opened only now because the warning is written once, when the player releases the video, and
    // not for each short frame.
    test::KernelLog log;
    player.Stop();
    EXPECT_TRUE(log.Contains("WARNING! VideoPlayer::Release -- 1 video frames were shorter than their format"));
}

TEST_F(VideoPlayerFixture, AFrameNotDrawnWithin30MsIsDroppedAndDrawWithoutAFrameDrawsNothing)
{
    settings.frames = 4;
    ASSERT_EQ(player.Play("v"), 1);
    ASSERT_TRUE(source->Step());  // frame 0 staged at once: the buffer starts free
    Clock::time_point start = Clock::now();
    ASSERT_TRUE(source->Step());  // frame 1 finds frame 0 not drawn
    // The source waits for the buffer before giving the frame up. Only the lower bound is checked,
    // as a busy machine may take longer.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_EQ(player.GetRenderer()->GetLateSamples(), 1);
    ASSERT_EQ(player.Draw(), 1);
    // The frame already staged wins: the late one is dropped and does not overwrite it.
    EXPECT_TRUE(IsPattern(TextureImage(64, 48), 64, 48, 0));

    host.device.Log().Clear();
    start = Clock::now();
    // Draw waits for a new frame as well, and without one it makes no device call at all, not even
    // to begin a scene.
    EXPECT_EQ(player.Draw(), 0);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_TRUE(host.device.Log().Calls().empty());

    ASSERT_TRUE(source->Step());  // frame 2: the buffer was handed back by the draw
    // Still 1, so frame 2 did not have to wait in vain.
    EXPECT_EQ(player.GetRenderer()->GetLateSamples(), 1);
    ASSERT_EQ(player.Draw(), 1);
    EXPECT_TRUE(IsPattern(TextureImage(64, 48), 64, 48, 2));
}

TEST_F(VideoPlayerFixture, TheEndOfTheStreamReleasesThePlayerAtOnce)
{
    settings.frames = 1;
    ASSERT_EQ(player.Play("v"), 1);
    ASSERT_TRUE(source->Step());
    EXPECT_EQ(player.PollEvents(), 1);
    EXPECT_EQ(player.Draw(), 1);
    // The end is only posted here. The player stays active until the next PollEvents reads it, and
    // that call does the release.
    EXPECT_FALSE(source->Step());  // posts the end
    EXPECT_EQ(player.PollEvents(), 0);
    EXPECT_FALSE(player.IsActive());
    EXPECT_EQ(player.GetRenderer(), nullptr);
    EXPECT_EQ(g_videoTexture, -1);
    EXPECT_EQ(host.device.GetLiveTextureCount(), 0u);
    EXPECT_EQ(g_frameReady, nullptr);
    EXPECT_EQ(g_textureFree, nullptr);
    // Both may be called again after the end, as a frame loop would, and go on answering 0.
    EXPECT_EQ(player.PollEvents(), 0);
    EXPECT_EQ(player.Draw(), 0);
}

TEST_F(VideoPlayerFixture, OtherEventsKeepThePlayerPlaying)
{
    settings.frames = 2;
    // Has the source post an event other than the end along with frame 0, which the first poll
    // then reads without stopping.
    settings.noticeFrame = 0;
    ASSERT_EQ(player.Play("v"), 1);
    ASSERT_TRUE(source->Step());
    EXPECT_EQ(player.PollEvents(), 1);
    EXPECT_TRUE(player.IsActive());
    EXPECT_EQ(player.PollEvents(), 1);
}

TEST_F(VideoPlayerFixture, StopAndStopIfPlayingReturnToIdle)
{
    ASSERT_EQ(player.Play("v"), 1);
    EXPECT_EQ(player.Stop(), 1);
    // The result is read after the release, so Stop must leave it in place.
    EXPECT_EQ(player.GetLastResult(), S_OK);
    EXPECT_FALSE(player.IsActive());
    EXPECT_EQ(player.PollEvents(), 0);
    EXPECT_EQ(host.device.GetLiveTextureCount(), 0u);

    ASSERT_EQ(player.Play("v"), 1);
    player.StopIfPlaying();
    EXPECT_FALSE(player.IsActive());
    player.StopIfPlaying();  // idle: nothing to do
    // Stopping an idle player answers 1 as well, so callers need not check first.
    EXPECT_EQ(player.Stop(), 1);
    EXPECT_FALSE(player.IsActive());
}

// One live texture and one release together show that the first video's texture was given back,
// not merely forgotten.
TEST_F(VideoPlayerFixture, APlayWhilePlayingReplacesTheVideo)
{
    ASSERT_EQ(player.Play("first"), 1);
    ASSERT_EQ(player.Play("second"), 1);
    EXPECT_EQ(source->GetOpenedPath(), "second");
    EXPECT_EQ(host.device.GetLiveTextureCount(), 1u);
    EXPECT_EQ(host.device.Log().Count("ReleaseTexture"), 1u);
}

// Each step of volume below 100 is worth 100, so 18 gives (18 - 100) * 100 = -8200 and 100 gives
// 0. With sound switched off the answer is -10000 whatever the volume says.
TEST_F(VideoPlayerFixture, VolumeFollowsTheSoundSwitches)
{
    Client* client = g_Kernel->GetClient();
    struct Case
    {
        const char* enable;
        const char* volume;
        long expected;
    } cases[] = {{"no", "100", -10000}, {"yes", "100", 0}, {"yes", "18", -8200}};
    settings.hasAudio = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.enable << " " << c.volume);
        // Both switches are set before Play, which passes the volume on to the source.
        client->snd_Enable.SetFromString(c.enable, true);
        client->snd_2dVolume.SetFromString(c.volume, true);
        ASSERT_EQ(player.Play("v"), 1);
        // Starts at a value no case expects, so a call that leaves it unwritten is noticed.
        long volume = 1;
        EXPECT_EQ(source->GetVolume(&volume), S_OK);
        EXPECT_EQ(volume, c.expected);
        player.Stop();
    }
    // The client is shared through the kernel, so the switches are set again for the tests that
    // follow.
    client->snd_Enable.SetFromString("yes", true);
    client->snd_2dVolume.SetFromString("18", true);
}

// The answer tells three situations apart: 0 without a video, E_NOTIMPL for a video without sound,
// and S_OK once the source has taken the value.
TEST_F(VideoPlayerFixture, SetVolumeAnswers)
{
    EXPECT_EQ(player.SetVolume(-100), 0);  // no video
    ASSERT_EQ(player.Play("v"), 1);
    EXPECT_EQ(player.SetVolume(-100), E_NOTIMPL);  // no audio stream
    // Whether there is an audio stream is settled when the video is opened, so the setting needs a
    // fresh Play to count.
    player.Stop();
    settings.hasAudio = true;
    ASSERT_EQ(player.Play("v"), 1);
    EXPECT_EQ(player.SetVolume(-100), S_OK);
    long volume = 0;
    source->GetVolume(&volume);
    EXPECT_EQ(volume, -100);
}

}  // namespace
