// The application's video player in the frame: a playing video is the whole
// frame, the end of the stream gives the game's frame back in the frame
// that takes it, a released key with code 1 skips the video, and the player
// goes with the application.
#include "FrameFixture.h"

#include "plugins/AppMessage.h"
#include "video/SyntheticVideoSource.h"
#include "video/VideoPlayer.h"

#include <algorithm>

namespace {

using test::FrameFixture;

class AppVideo : public FrameFixture
{
protected:
    AppVideo()
    {
        settings.stepped = true;
        settings.frames = 1;
        VideoPlayer::SetSourceFactory([this] {
            SyntheticVideoSource* made = new SyntheticVideoSource(settings);
            source = made;
            return std::unique_ptr<VideoSource>(made);
        });
        // Init's step, which these tests do not run.
        app->CreateVideoPlayer();
    }
    ~AppVideo() override { VideoPlayer::SetSourceFactory(nullptr); }

    // Plays the video and stages its first frame.
    void StartVideo()
    {
        ASSERT_NE(app->GetVideoPlayer(), nullptr);
        ASSERT_EQ(app->GetVideoPlayer()->Play("intro.wmv"), 1);
        ASSERT_TRUE(source->Step());
        render.Log().Clear();
    }
    bool Contains(const std::vector<std::string>& calls, const std::string& call)
    {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    static AppMessage KeyUp(int word)
    {
        AppMessage m;
        AppMessage::MakeKey(m, AM_KEY_UP, word, 0, 0.0);
        return m;
    }

    SyntheticVideoSettings settings;
    SyntheticVideoSource* source = nullptr;
};

TEST_F(AppVideo, APlayingVideoIsTheWholeFrame)
{
    StartVideo();
    app->RenderFrame();
    EXPECT_TRUE(app->IsVideoPlaying());
    // No timer step, no game hook: the video's scene only.
    std::vector<std::string> expected = {"BeginScene() -> 1", "Clear(3, 4278190080)", "EndScene()", "Present() -> 1"};
    EXPECT_EQ(Trace(), expected);
    std::vector<std::string> all = render.Log().Texts();
    EXPECT_TRUE(Contains(all, "SetTexture(0, " + std::to_string(g_videoTexture) + ", -1)"));
    EXPECT_EQ(render.Log().Count("UnlockTexture"), 1u);
}

TEST_F(AppVideo, TheEndOfTheStreamGivesTheGamesFrameInTheSameFrame)
{
    StartVideo();
    app->RenderFrame();
    ASSERT_TRUE(app->IsVideoPlaying());
    EXPECT_FALSE(source->Step());  // the end of the stream is posted
    render.Log().Clear();
    app->RenderFrame();
    EXPECT_FALSE(app->IsVideoPlaying());
    EXPECT_FALSE(app->GetVideoPlayer()->IsActive());
    EXPECT_EQ(g_videoTexture, -1);
    std::vector<std::string> trace = Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), "BeginFrameStats()");
    EXPECT_TRUE(Contains(trace, "PrepareFrame()"));
    EXPECT_TRUE(Contains(trace, "RenderScene(0)"));
    EXPECT_EQ(trace.back(), "Present() -> 1");
}

TEST_F(AppVideo, AReleasedKeyWithCode1SkipsTheVideo)
{
    settings.frames = 100;
    StartVideo();
    app->RenderFrame();
    ASSERT_TRUE(app->IsVideoPlaying());
    app->HandleMessage(KeyUp(2));
    EXPECT_TRUE(app->GetVideoPlayer()->IsActive());  // another key plays on
    EXPECT_EQ(app->HandleMessage(KeyUp(1)), 1);
    EXPECT_FALSE(app->GetVideoPlayer()->IsActive());
    EXPECT_EQ(g_videoTexture, -1);
    render.Log().Clear();
    app->RenderFrame();
    EXPECT_FALSE(app->IsVideoPlaying());
    EXPECT_TRUE(Contains(Trace(), "PrepareFrame()"));
}

TEST_F(AppVideo, ThePlayerGoesWithTheApplicationAndStopsItsVideo)
{
    settings.frames = 100;
    StartVideo();
    int texture = g_videoTexture;
    ASSERT_GE(texture, 0);
    app.reset();
    EXPECT_EQ(render.GetTextureRefs(texture), 0);
    EXPECT_EQ(g_videoTexture, -1);
    EXPECT_EQ(g_frameReady, nullptr);
    EXPECT_EQ(g_textureFree, nullptr);
}

}  // namespace
