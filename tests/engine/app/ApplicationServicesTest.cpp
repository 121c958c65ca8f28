// The loading screen frame by frame on the recording device, the saved
// camera and cinematic state, music by name, the corner picture and the
// quality settings.
#include "FrameFixture.h"
#include "support/CommaLocale.h"

#include "Cinematic/Cinematic.h"
#include "core/ScreenQuads.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "scene/servers/MusicServer.h"

#include <algorithm>

using test::FrameFixture;

namespace {

// Text boxes are caught here instead of being drawn, so a test can check the loading screen's
// hint, which goes through DrawTextBox, apart from the plain texts in the device's log.
class LoadingApp : public test::FrameApp
{
public:
    explicit LoadingApp(RecordingRenderDevice& device) : FrameApp(device) {}
    void DrawTextBox(float x, float y, float w, float h, const CStr& text) override
    {
        // %g leaves out trailing zeros, so 125.0f comes out as "125". The text is appended outside
        // the format, so a percent sign in it stays as it is.
        boxes.push_back(StrFormat("%g %g %g %g ", x, y, w, h).c_str() + std::string(text.c_str()));
    }
    std::vector<std::string> boxes;
};

// One screen quad as drawn: its corners and texture coordinates.
struct Quad
{
    float left, top, right, bottom, uRight, vBottom;
    uint32_t colour;
};

class Services : public FrameFixture
{
protected:
    Services()
    {
        app.reset();
        // app owns the object; loading is a second pointer with the derived type, needed to reach
        // boxes, and is valid only as long as app keeps the object.
        loading = new LoadingApp(render);
        app.reset(loading);
        app->SetDevices(&render, nullptr, &sound);
        client = g_Kernel->GetClient();
        // Kept as a copy because the client outlives the test; the destructor puts the name back,
        // so that a test's "Empty" does not reach the next one.
        oldLevel = client->levFileName.GetText().c_str();
    }
    ~Services() override { client->levFileName.SetFromString(oldLevel.c_str(), true); }

    // The quads of the screen format, four vertices each (left-bottom,
    // left-top, right-bottom, right-top).
    std::vector<Quad> Quads() const
    {
        // The vertices of the buffer unlocks are joined in call order, so the quads come out in
        // the order they were drawn, whether a buffer held one quad or several.
        std::vector<ScreenVertex> v;
        for (const RecordedCall& call : render.Log().Calls())
            if (call.name == "UnlockBuffer")
            {
                std::vector<ScreenVertex> part = call.Array<ScreenVertex>(1);
                v.insert(v.end(), part.begin(), part.end());
            }
        std::vector<Quad> out;
        // Vertex 1 gives left and top, vertex 2 gives right, bottom and the far texture
        // coordinates; the colour is taken from vertex 0 alone. With 10 vertices k takes 0 and 4,
        // and the last two vertices are dropped.
        for (size_t k = 0; k + 3 < v.size(); k += 4)
            out.push_back({v[k + 1].x, v[k + 1].y, v[k + 2].x, v[k + 2].y, v[k + 2].u, v[k + 2].v, v[k].colour});
        return out;
    }
    std::vector<int> Textures() const
    {
        std::vector<int> out;
        for (const RecordedCall& call : render.Log().Calls())
            if (call.name == "SetTexture" && call.Int(0) == 0)
                out.push_back(int(call.Int(1)));
        return out;
    }

    LoadingApp* loading = nullptr;
    RecordingSoundDevice sound;
    Client* client = nullptr;
    std::string oldLevel;
};

// A text drawn centred on its point, as the log shows it.
std::string Centred(double x, double y, uint32_t colour, const char* text)
{
    CallLog log;
    // The expected line is formatted by a call log like the recorded one, so the comparison does
    // not depend on how floats or strings are printed.
    log.Add("Text").F(x).F(y).I(colour).T(text).I(1).I(-1);
    return log.Calls()[0].ToString();
}

void ExpectQuad(const Quad& q, float left, float top, float right, float bottom, float u, uint32_t colour)
{
    EXPECT_FLOAT_EQ(q.left, left);
    EXPECT_FLOAT_EQ(q.top, top);
    EXPECT_FLOAT_EQ(q.right, right);
    EXPECT_FLOAT_EQ(q.bottom, bottom);
    EXPECT_FLOAT_EQ(q.uRight, u);
    EXPECT_FLOAT_EQ(q.vBottom, 1.0f);
    EXPECT_EQ(q.colour, colour);
}

TEST_F(Services, AnUnpreparedLoadingScreenShowsTheBarAndTheLevelName)
{
    client->levFileName.SetFromString("Empty", true);
    EXPECT_TRUE(app->DrawLoadingScreen(0, nullptr));
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u) << "no picture is set";
    // At 0 percent the bar is still drawn, with its right edge on its left one at 292 and no width
    // of texture.
    ExpectQuad(quads[0], 292, 686, 292, 717, 0, 0xFFFFFFFFu);
    EXPECT_EQ(Texts(), std::vector<std::string>{test::Text(125, 410, 0xFFF5E6BDu, "Empty")})
        << "no centred text, the caption is the level's name";
    EXPECT_TRUE(loading->boxes.empty());
    std::vector<std::string> frame = Trace({"SetAlphaTestRef"});
    ASSERT_GE(frame.size(), 4u);
    EXPECT_EQ(frame.front(), "BeginScene() -> 1");
    EXPECT_EQ(frame[1], "Clear(1, 0)");
    EXPECT_EQ(frame.back(), "Present() -> 1");
    EXPECT_NE(std::find(frame.begin(), frame.end(), "SetAlphaTestRef(8)"), frame.end());
}

TEST_F(Services, AFullBarWithItsTextAndEveryPicture)
{
    Application::LoadingPictures& p = app->GetLoadingPictures();
    p.background = 11, p.fallbackFrame = 12, p.progressBar = 13, p.corner = 14;
    Application::LoadingScreenRecord& record = app->GetLoadingScreen();
    record.caption = "Town";
    record.subtitle = "Night";
    record.hint = "Drive on";
    EXPECT_TRUE(app->DrawLoadingScreen(100, "100%"));
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 4u);
    ExpectQuad(quads[0], 0, 0, 1024, 768, 1, 0xFFFFFFFFu);
    ExpectQuad(quads[1], 110, 87, 909, 624, 1, 0xFFFFFFFFu);
    ExpectQuad(quads[2], 292, 686, 760, 717, 1, 0xFFFFFFFFu);
    ExpectQuad(quads[3], 74, 48, 367, 341, 1, 0xFFFFFFFFu);
    EXPECT_EQ(Textures(), (std::vector<int>{11, 12, 13, 14}));
    // The percentage is centred on the bar: (292 + 760) / 2 = 526 and (686 + 717) / 2 = 701.5. The
    // caption set in the record takes the place of the level's name.
    EXPECT_EQ(Texts(), (std::vector<std::string>{Centred(526, 701.5, 0xFFFFFFFFu, "100%"),
                                                  test::Text(125, 410, 0xFFF5E6BDu, "Town"),
                                                  test::Text(125, 440, 0xFFF5E6BDu, "Night")}));
    // The hint carries its colour inside the text, as the prefix @fff5e6bd, the same value that
    // the caption and the subtitle get as a number.
    EXPECT_EQ(loading->boxes, std::vector<std::string>{"125 490 450 110 @fff5e6bdDrive on"});
}

TEST_F(Services, TheRecordsFramePictureComesBeforeTheFallback)
{
    app->GetLoadingPictures().fallbackFrame = 12;
    app->GetLoadingScreen().framePicture = 21;
    app->DrawLoadingScreen(50, nullptr);
    EXPECT_EQ(Textures(), (std::vector<int>{21, -1})) << "the frame, then the bar without a picture";
    // The full bar is 760 - 292 = 468 wide, so 50 percent gives 234. u stops at 0.5 as well, which
    // cuts the picture off instead of squeezing it.
    ExpectQuad(Quads()[1], 292, 686, 292 + 234, 717, 0.5f, 0xFFFFFFFFu);
    app->GetLoadingScreen().framePicture = -1;
}

TEST_F(Services, TheCornerPictureIsHalfTransparentInTheTopRightCorner)
{
    app->GetLoadingPictures().cornerPicture = 5;
    EXPECT_EQ(app->DrawCornerPicture(), 1);
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    ExpectQuad(quads[0], 924, 0, 1024, 100, 1, 0x80FFFFFFu);
    EXPECT_EQ(Textures(), std::vector<int>{5});
}

TEST_F(Services, SavedCameraAndCinematicStateReadBack)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_ELEMENT, "Save"));
    ASSERT_TRUE(doc->AppendChild(root.get()));
    CameraProperties& camera = app->GetCamera();
    camera.WorldOrigin = CVector(1, 2, 3);
    camera.RotYaw = 10;
    camera.FovX = 75.5f;
    camera.FovY = 50.25f;
    app->SaveState(doc.get(), root.get());
    // FirstChild makes this empty node stand for the child it finds. It refers to the document's
    // node and is no copy: the attribute removed through it further down is missing for the next
    // LoadState.
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, ""));
    ASSERT_TRUE(root->FirstChild(child.get(), "Camera"));
    EXPECT_STREQ(child->GetAttribute("FovX"), "75.500");
    EXPECT_STREQ(child->GetAttribute("FovY"), "50.250");
    EXPECT_STREQ(child->GetAttribute("WorldOrigin"), "1.000 2.000 3.000");
    EXPECT_TRUE(root->FirstChild(child.get(), "Cinematic")) << "the cinematic's node";

    // camera is a reference to the application's own camera, so this wipes the values just saved
    // and those checked below have to come from LoadState.
    camera = CameraProperties();
    app->LoadState(doc.get(), root.get());
    EXPECT_FLOAT_EQ(camera.FovX, 75.5f);
    EXPECT_FLOAT_EQ(camera.FovY, 50.25f);
    EXPECT_FLOAT_EQ(camera.WorldOrigin.z, 3.0f);
    EXPECT_FLOAT_EQ(camera.RotYaw, 10.0f);

    // Values the node does not hold are kept.
    ASSERT_TRUE(root->FirstChild(child.get(), "Camera"));
    child->RemoveAttribute("FovY");
    camera.FovY = 33.0f;
    app->LoadState(doc.get(), root.get());
    EXPECT_FLOAT_EQ(camera.FovY, 33.0f);
}

// A music server whose pieces are named by the test and whose plays are
// recorded.
class FakeMusic : public MusicServer
{
public:
    // The position in m_items is the id that RenderItem is given: "Intro" is 0 and "Battle" is 1.
    void Add(const char* name) { m_items.push_back(ResourceItem(nullptr, "", "", name)); }
    void RenderItem(int id, void* params) override
    {
        const MusicPlayParams* p = static_cast<const MusicPlayParams*>(params);
        plays.push_back(StrFormat("%d %d %d %d", id, p->flagA, p->flagB, p->result).c_str());
    }
    bool Release() override { return true; }
    std::vector<std::string> plays;
};

TEST_F(Services, MusicIsFoundByNameWithoutRegardToCase)
{
    // The test owns this server. The slot is set back to null after the delete, so the application
    // is not left with a pointer to it.
    FakeMusic* music = new FakeMusic;
    music->Add("Intro");
    music->Add("Battle");
    app->GetServers().music = music;
    for (bool on : {true, false})
    {
        test::CvarSwitch musicOn(&Client::mus_Enable, on);
        test::KernelLog log;
        EXPECT_TRUE(app->PlayMusic("battle", 1, 0));
        EXPECT_FALSE(app->PlayMusic("Finale", 0, 1));
        // The unknown name makes PlayMusic return false in both passes, but the error is logged
        // only while mus_Enable is on.
        EXPECT_EQ(log.Contains("Error: invalid music name: 'Finale'"), on);
    }
    // One play per pass: id 1, the flags 1 and 0 as passed, and result still at -1. With music off
    // the known piece is handed to the server all the same.
    EXPECT_EQ(music->plays, (std::vector<std::string>{"1 1 0 -1", "1 1 0 -1"}));
    delete music;
    app->GetServers().music = nullptr;
}

TEST_F(Services, StopMusicOnlyWhileMusicIsOn)
{
    {
        test::CvarSwitch musicOn(&Client::mus_Enable, true);
        app->StopMusic();
    }
    {
        test::CvarSwitch musicOff(&Client::mus_Enable, false);
        app->StopMusic();
    }
    // StopMusic is called twice but recorded once: with mus_Enable off the call does not reach the
    // sound device.
    EXPECT_EQ(sound.Log().Texts("StopMusic"), std::vector<std::string>{"StopMusic(0)"});
}

TEST_F(Services, QualitySettingsWriteUnforcedAndReadBack)
{
    ConsoleVar* vars[] = {&client->dsShadows, &client->lsViewDistanceDivider, &client->NPatchLevel};
    QualitySettings settings;
    settings.shadows = false;
    settings.viewDistanceDivider = 2.5f;
    settings.nPatchLevel = 1.25f;
    settings.Write();
    EXPECT_EQ(std::string(client->dsShadows.GetText().c_str()), "false");
    EXPECT_EQ(std::string(client->lsViewDistanceDivider.GetText().c_str()), "2.50");
    QualitySettings read;
    read.Read();
    EXPECT_FALSE(read.shadows);
    EXPECT_FLOAT_EQ(read.viewDistanceDivider, 2.5f);
    EXPECT_FLOAT_EQ(read.nPatchLevel, 1.25f);

    // Read-only variables keep their values: the writes are not forced.
    for (ConsoleVar* var : vars)
        var->m_flags |= CVAR_READONLY;
    QualitySettings::Reset();
    EXPECT_EQ(std::string(client->lsViewDistanceDivider.GetText().c_str()), "2.50");
    for (ConsoleVar* var : vars)
        var->m_flags &= ~CVAR_READONLY;
    // The same call that had no effect above now works, so the flag alone held it back. The
    // defaults are shadows on, divider 1 and N-patch level 0.
    QualitySettings::Reset();
    read.Read();
    EXPECT_TRUE(read.shadows);
    EXPECT_FLOAT_EQ(read.viewDistanceDivider, 1.0f);
    EXPECT_FLOAT_EQ(read.nPatchLevel, 0.0f);
    EXPECT_EQ(std::string(client->NPatchLevel.GetText().c_str()), "0.00");
}

TEST_F(Services, QualitySettingsWriteADecimalPointUnderAnyLocale)
{
    test::CommaLocale comma;
    // Without a comma locale in force the checks below would pass and show nothing, so the test
    // fails here and gives the reason.
    ASSERT_TRUE(comma.active()) << comma.why();
    QualitySettings settings;
    settings.shadows = true;
    settings.viewDistanceDivider = 2.5f;
    settings.nPatchLevel = 0.75f;
    settings.Write();
    // A print that follows the locale would give "2,50" here, and a parser that knows only the
    // point would read that as 2.
    EXPECT_EQ(std::string(client->lsViewDistanceDivider.GetText().c_str()), "2.50");
    EXPECT_EQ(std::string(client->NPatchLevel.GetText().c_str()), "0.75");
    QualitySettings read;
    read.Read();
    EXPECT_FLOAT_EQ(read.viewDistanceDivider, 2.5f);
    EXPECT_FLOAT_EQ(read.nPatchLevel, 0.75f);
    QualitySettings::Reset();
}

}  // namespace
