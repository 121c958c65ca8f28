// The application as the host of the libraries below: through a started
// application every host answers with the application's own members and
// objects, and after Shutdown none answers with an object that is gone.
#include "StartupFixture.h"

#include "Cinematic/Cinematic.h"
#include "console/ConsoleImp.h"
#include "core/Stackwalker.h"
#include "particles/ParticleHost.h"
#include "scene/servers/ServerHost.h"
#include "world/World.h"

#include <cstdio>

using test::StartupFixture;

namespace {

class Hosts : public StartupFixture
{
protected:
    // Null when the client's console is of another class, so a test asserts the result before
    // using it.
    ConsoleImp* Console() const { return dynamic_cast<ConsoleImp*>(g_Kernel->GetClient()->GetConsole()); }

    // What a crash report says of the sound system.
    static std::string SoundLine()
    {
        // The crash report is written to a stream, so it goes into a temporary file and is read
        // back as text. The rewind is required: C allows no read straight after a write on the
        // same stream without a repositioning or a flush.
        FILE* out = tmpfile();
        CONTEXT context;
        RtlCaptureContext(&context);
        Stackwalker::InitStackWalk(0);
        Stackwalker::ShowStackOfContext(&context, out);
        std::string text;
        rewind(out);
        char buffer[4096];
        // fread returns the bytes it got, so a short last piece is appended at its true length and
        // 0 ends the loop.
        while (size_t n = fread(buffer, 1, sizeof buffer, out))
            text.append(buffer, n);
        fclose(out);
        size_t at = text.find("mem used by sound:");
        // Cuts from the label up to the end of its line, or gives an empty string when the report
        // has no such line. If no newline follows, find gives npos, and the oversized length makes
        // substr take the rest.
        return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
    }
};

TEST_F(Hosts, TheServerHostAnswersWithTheApplicationsOwn)
{
    ASSERT_EQ(Init(), 1);
    ServerHost* host = GetServerHost();
    ASSERT_EQ(host, app->GetServerHost()) << "set by the application";
    EXPECT_EQ(host->GetRenderDevice(), &render);
    EXPECT_EQ(host->GetSoundDevice(), &sound);
    EXPECT_EQ(&host->GetServers(), &app->GetServers());
    EXPECT_NE(host->GetServers().animatedModels, nullptr) << "made at start-up";
    EXPECT_EQ(host->GetStatGroups(), &app->GetProfilers());
    EXPECT_EQ(host->GetStatistics(), &app->GetCounters());
    EXPECT_EQ(host->GetTimeStampFrequency(), 2400000000ll) << "the measured clock";
    EXPECT_EQ(host->GetString("startupText"), CStr("ready"));
    EXPECT_EQ(host->GetWorld(), nullptr) << "no game client";
    EXPECT_EQ(host->GetLevelName(), CStr());

    // Text of the 1024 x 768 layout is converted; debug text is drawn at
    // the pixels it names.
    render.SetScreenSize(2048, 1536);
    // 2048 / 1024 and 1536 / 768 are both 2, so a label at 100, 50 lands at 200, 100, while the
    // debug text stays at 100, 50.
    EXPECT_EQ(host->DrawText(100, 50, 0xFFFFFFFFu, "label", 0, -1), 4);
    EXPECT_EQ(host->DrawDebugText(100, 50, 0xFFFFFFFFu, "node", 0, -1), 4);
    EXPECT_EQ(app->texts, (std::vector<std::string>{"200 100 label 0", "100 50 node 0"}));

    render.Log().Clear();
    host->DrawTriangle(CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 1, 0), 0xFF00FF00u);
    EXPECT_FALSE(render.Log().Texts("DrawPrimitive").empty()) << "a collision cell's triangle is drawn";
    // Cleared again so that the single Present counted below can only come from Progress, which
    // shows its frame before it returns.
    render.Log().Clear();
    host->Progress(40, "loading");
    EXPECT_EQ(render.Log().Texts("Present").size(), 1u) << "one loading-screen frame";

    host->AddModelSoundName("engine_idle");
    // The same name a second time on purpose: the names are kept once each, so the size stays 1.
    host->AddModelSoundName("engine_idle");
    EXPECT_EQ(app->GetModelSoundNames().size(), 1u);
    host->SetZoom(2.0f);
    EXPECT_EQ(app->zooms, std::vector<float>{2.0f}) << "the application's set-zoom slot";
    EXPECT_EQ(host->GetDifficultyLevel(), 0);
    // Empties the ring of whatever start-up queued, so the count of 1 is this post alone. The quit
    // message is only queued, not dispatched, so the application does not act on it within the
    // test.
    app->FlushMessages();
    host->PostMessage(AM_QUIT, 0, 0, 0, 0, CStr(), AIParam());
    EXPECT_EQ(app->GetRing().GetCount(), 1u);
    CameraPath path;
    EXPECT_FALSE(host->CopyCameraPath("no_such_path", path));
}

TEST_F(Hosts, TheWorldsWeatherRequestsReachTheFrame)
{
    ASSERT_EQ(Init(), 1);
    World world;
    // The requests go through the WeatherHost base, the only side of the world that the weather
    // code sees. This world stands alone, with no game client, and its requests still reach the
    // application.
    WeatherHost& weather = world;
    weather.SetClearColor(0xFF102030u);
    EXPECT_EQ(app->GetClearColor(), 0xFF102030u) << "what RenderFrame clears with";
    EXPECT_FALSE(weather.SetPostEffect("Night")) << "the frame takes no post effect";
    weather.ResetPostEffect();
}

TEST_F(Hosts, TheParticlesDrawIntoTheApplicationsBatch)
{
    ASSERT_EQ(Init(), 1);
    ParticleHost* host = GetParticleHost();
    EXPECT_EQ(host, app->GetParticleHost());
    EXPECT_EQ(host->GetQuadBatch(), app->GetQuadBatch());
    app->GetCamera().WorldOrigin = CVector(3, 4, 5);
    EXPECT_FLOAT_EQ(host->GetFrameCameraPosition().y, 4.0f);
    QuadBatch* batch = host->GetQuadBatch();
    // The batch has to be opened before a quad can be taken from it. The log is cleared after the
    // quad is allocated, so the indexed draw found later comes from the flush.
    batch->BeginPrimitiveBatch(6);
    ASSERT_NE(batch->AllocBatchQuad24(), nullptr);
    render.Log().Clear();
    batch->FlushPrimitiveBatch();
    EXPECT_FALSE(render.Log().Texts("DrawIndexed").empty()) << "flushed on the device";
}

TEST_F(Hosts, TheConsoleDrawsThroughTheUiWhileTheUiLives)
{
    ConsoleImp* console = Console();
    ASSERT_NE(console, nullptr);
    // Start-up replaces the draw host and Shutdown leaves null. The console belongs to the
    // kernel's client and outlives this application, so the earlier host is remembered here and
    // put back at the end.
    ConsoleDrawHost* before = console->GetDrawHost();
    ASSERT_EQ(Init(), 1);
    EXPECT_EQ(console->GetDrawHost(), app->GetConsoleDrawHost());
    EXPECT_EQ(console->GetDrawHost()->GetRenderDevice(), &render);
    app->Shutdown();
    EXPECT_EQ(console->GetDrawHost(), nullptr);
    console->SetDrawHost(before);
}

TEST_F(Hosts, ACrashReportCarriesTheSoundFigureWhileASoundDeviceExists)
{
    EXPECT_EQ(SoundLine(), "");
    ASSERT_EQ(Init(), 1);
    // The label is 18 characters long, and only it is compared because the figure after it varies.
    // An empty line fails the check without throwing, since position 0 is valid in an empty
    // string.
    EXPECT_EQ(SoundLine().compare(0, 18, "mem used by sound:"), 0);
    app->Shutdown();
    EXPECT_EQ(SoundLine(), "");
}

TEST_F(Hosts, AfterShutdownNoHostAnswersWithAFreedObject)
{
    ASSERT_EQ(Init(), 1);
    ServerHost* host = GetServerHost();
    app->Shutdown();
    ASSERT_EQ(GetServerHost(), host) << "kept until the application goes";
    EXPECT_EQ(host->GetRenderDevice(), nullptr);
    EXPECT_EQ(host->GetSoundDevice(), nullptr);
    // The servers structure itself can still be reached after Shutdown; it is its slots, one by
    // one, that must have been set to null.
    for (int i = 0; i < SceneServers::kCount; ++i)
        EXPECT_EQ(*host->GetServers().Slot(i), nullptr);
    // 0 in place of the 4 that a started application gives: nothing was drawn.
    EXPECT_EQ(host->DrawDebugText(1, 2, 0, "x", 0, -1), 0);
    CameraPath path;
    EXPECT_FALSE(host->CopyCameraPath("any", path)) << "the cinematic is gone";
    host->Progress(10, "late");
    EXPECT_EQ(GetParticleHost()->GetQuadBatch(), app->GetQuadBatch());
    // Shutdown has to bear being called twice, since the test calls it by hand and again
    // afterwards.
    app->Shutdown();
    EXPECT_EQ(host->GetRenderDevice(), nullptr) << "a second Shutdown changes nothing";
    DestroyMainWindow();
    app.reset();
    // By now host points to an object that went with the application. It may only be compared, not
    // used.
    EXPECT_NE(GetServerHost(), host) << "cleared with the application";
}

}  // namespace
