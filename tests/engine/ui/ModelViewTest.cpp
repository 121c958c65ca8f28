// Model-view windows: the render target and its size, the crop of the final
// drawing, the view attributes in layouts, the rigid inverse, and the draws
// of the scene-node array, the model array and the model window as the
// recording device sees them.
#include "LayoutTestSupport.h"

#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "FileFixtures.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"
#include "support/TestSupport.h"
#include "ui/ModelArrayWnd.h"
#include "ui/ModelView.h"
#include "ui/ModelWnd.h"
#include "ui/SgNodeArrayWnd.h"
#include "ui/uiSerialization.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace layouttest;

namespace {

// Checks windows that draw models into a texture and then draw that texture on the screen. The
// fixture points the scene host and AnimatedModel at one recording device and builds a small
// model. A typical test creates a window, clears the logs, draws, and then reads the calls,
// matrices and quads the device recorded; scene nodes report their names to a recording server
// instead. The host and the device are global settings, so the fixture puts the previous ones
// back. A texture count taken at setup lets tests check that windows released what they held.
typedef std::vector<std::string> Lines;

// Lets a matrix be written as its four rows. The raw copy relies on CMatrix::m being sixteen
// floats stored row after row, as the array parameter is.
CMatrix Rows(const float (&r)[4][4])
{
    CMatrix m;
    memcpy(m.m, r, sizeof m.m);
    return m;
}

// The offset goes in the fourth row, so points are row vectors and in a product A * B the left
// matrix acts first. The expected products further down depend on that order.
CMatrix Translation(float x, float y, float z)
{
    CMatrix m = CMatrix::Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Compares element by element, so a failure names the row and column that differ. The default
// tolerance leaves room for rounding in sines and matrix products.
void ExpectMatrix(const CMatrix& expected, const CMatrix& actual, float tolerance = 1e-4f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(expected.m[i][j], actual.m[i][j], tolerance) << "element " << i << " " << j;
}

// ---- scene side: a host over the UI's device, a world with a scene graph,
// a server that records the nodes it is asked to draw

class DrawLogServer : public ResourceServer
{
public:
    int AddItem(const char*, const char*) override { return -1; }
    bool Notify(int) override { return true; }
    void RenderItem(int id, void*) override { lines.push_back("item " + std::to_string(id)); }
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(ItemRefs&) override {}
    // Records the names in the order given, one line per node, and reports all of them as drawn.
    // The lines pile up over several draws.
    int RenderNodes(SgNode** nodes, int count, NodePassParams) override
    {
        for (int i = 0; i < count; ++i)
            lines.push_back(nodes[i]->GetName().c_str());
        return count;
    }
    Lines lines;
};

class ViewWorld : public SceneWorld
{
public:
    int GetLandSize() override { return 16; }
    CVector GetSunDirection() override { return CVector(0, -1, 0); }
    SceneTerrain* GetLandscape() override { return nullptr; }
    SceneGraph* GetSceneGraph() override { return scene; }
    // Borrowed: the fixture owns the graph and sets this back to null before destroying it.
    SceneGraph* scene = nullptr;
};

class ViewSceneHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return device; }
    SceneWorld* GetWorld() override { return &world; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }
    // Borrowed from the fixture's UI host, while the world and the servers below are part of this
    // object.
    RenderDevice* device = nullptr;
    ViewWorld world;
    SceneServers servers;
};

// An animated-model node drawn through the recording server.
class ModelNode : public SgAnimatedModelNode
{
public:
    // The server is borrowed and has to outlive the node. Overriding GetServer is what sends the
    // node's drawing to the log.
    ModelNode(const char* name, ResourceServer* s) : server(s) { SetName(name); }
    ResourceServer* GetServer() override { return server; }
    ResourceServer* server;
};

// A node of another kind, with a server of its own.
class PlainNode : public SgNode
{
public:
    PlainNode(const char* name, ResourceServer* s) : server(s) { SetName(name); }
    ResourceServer* GetServer() override { return server; }
    ResourceServer* server;
};

// ---- models built in the test

// One bone; sequence 0 is action 0 ("STAND1"): four key frames of 100 ms
// that loop. Two skin groups: group 0 shows mesh 0 or mesh 1, group 1
// nothing or mesh 2, so four skins. The meshes follow no bone (-1), so the
// mesh drawing draws none of them.
void BuildModel(AnimatedModel& model)
{
    ModelBone bone;
    memset(bone.name, 0, sizeof bone.name);
    strcpy(bone.name, "root");
    bone.id = 0;
    // A parent of -1 marks the root, which has no bone above it.
    bone.parent = -1;
    bone.position = CVector(0, 0, 0);
    bone.rotation = Quaternion();
    model.m_bones.push_back(bone);
    model.m_boneCount = 1;
    // One matrix per bone, so the length has to agree with m_boneCount.
    model.m_inverseBindMatrices.assign(1, CMatrix::Identity());
    ModelSequence s;
    strcpy(s.name, "STAND1");
    s.channelCount = 1;
    s.frameCount = 4;
    s.ticksPerFrame = 100;
    // Each frame holds one key per channel, here 1 x 4 = 4 keys. The bone sits at x = f in frame
    // f, so the four poses differ.
    for (int f = 0; f < 4; ++f)
    {
        SequenceKey key;
        key.bone = 0;
        key.position = CVector(float(f), 0, 0);
        key.rotation = Quaternion();
        s.keys.push_back(key);
    }
    model.m_sequences.push_back(s);
    model.m_sequenceCount = 1;
    // Comes after the sequence has been added, since the table is built from the sequences the
    // model holds.
    model.BuildActionTable(false);
    model.m_meshes = new ModelMesh[3];
    model.m_meshCount = 3;
    for (int i = 0; i < 3; ++i)
    {
        model.m_meshes[i].m_index = i;
        model.m_meshes[i].m_bone = -1;
    }
    // Variants index the group's own mesh list, not the model's. In the second group variant {0}
    // therefore means mesh 2, and the empty variant shows nothing.
    SkinGroup g0;
    g0.meshes = {0, 1};
    g0.variants = {{0}, {1}};
    SkinGroup g1;
    g1.meshes = {2};
    g1.variants = {{}, {0}};
    model.m_meshGroups = {g0, g1};
    // The product of the variant counts, 2 x 2 = 4. Skin numbers run from 0 to 3, and the tests
    // that ask for 7 or 9 expect 3.
    model.m_skinCount = 4;
}

// Holds the scene side and the model for the tests. The windows are locals of the test bodies, so
// they are gone before this destructor runs and the global device and host change back.
class ModelViewTest : public LayoutFixture
{
protected:
    ModelViewTest()
    {
        sceneHost.device = &host.render;
        m_previousHost = SetServerHost(&sceneHost);
        // The graph is made after the host is installed and destroyed before the host is taken
        // out, so this host is in place for its whole life.
        scene.reset(new SceneGraph);
        sceneHost.world.scene = scene.get();
        m_previousDevice = AnimatedModel::GetRenderDevice();
        AnimatedModel::SetRenderDevice(&host.render);
        BuildModel(model);
        // Taken after the model and the scene exist, so that LeftNoTexture measures just what the
        // test body creates.
        m_liveTextures = host.render.GetLiveTextureCount();
        // Drops the calls made during setup; a test that doesn't clear the logs itself starts
        // counting from here.
        ClearLogs();
    }
    ~ModelViewTest() override
    {
        AnimatedModel::SetRenderDevice(m_previousDevice);
        // Cleared before the graph is destroyed, so the world doesn't hand out a dangling pointer
        // in between.
        sceneHost.world.scene = nullptr;
        scene.reset();
        SetServerHost(m_previousHost);
    }

    // The names of the device's calls from the start of the drawing into
    // the target to its end (the image and the pane come before, the
    // target's quad after).
    Lines ViewCalls() const
    {
        // Both end calls are included, and only the first drawing is returned. If no
        // EndRenderToTexture was recorded, the result runs from the begin call to the end of the
        // log, which the test of a failing render-to-texture makes use of.
        Lines out;
        bool inside = false;
        for (const RecordedCall& c : host.render.Log().Calls())
        {
            // Once set, the flag stays set, so the begin call itself and the calls after it are
            // collected.
            inside = inside || c.name == "BeginRenderToTexture";
            if (inside)
                out.push_back(c.name);
            if (c.name == "EndRenderToTexture")
                break;
        }
        return out;
    }
    // The target has no file name to show up under, so its handle is given the name "target" for
    // comparing quads.
    std::vector<uitest::Quad> DrawnWithTarget(int target) const
    {
        uitest::TextureNames known;
        known[target] = "target";
        return uitest::Quads(host.render, known);
    }
    bool LeftNoTexture() const { return host.render.GetLiveTextureCount() == m_liveTextures; }

    ViewSceneHost sceneHost;
    std::unique_ptr<SceneGraph> scene;
    DrawLogServer server;
    AnimatedModel model;
    size_t m_liveTextures = 0;

private:
    ServerHost* m_previousHost = nullptr;
    RenderDevice* m_previousDevice = nullptr;
};

// ---- the shared frame

TEST(RenderTargetSize, IsThePowerOfTwoAboveTheLargerSideWithinItsBounds)
{
    // The side is the next power of two strictly above the larger side, kept between 32 and 512.
    // So 63 gives 64 but 64 gives 128, 20 is raised to 32 and 600 is held at 512. The case 63.6
    // gives 128, as 64 does: the fraction is not simply dropped.
    struct Case
    {
        float w, h;
        int side;
    } cases[] = {
        {64, 10, 128}, {10, 63, 64}, {20, 20, 32}, {600, 100, 512}, {63.6f, 5, 128},
        {31, 31, 32},  {0, 0, 32},   {256, 511, 512}, {512, 512, 512},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.side, RenderTargetSizeForRect(WndRect(0, 0, c.w, c.h))) << c.w << " x " << c.h;
}

TEST(MakeInverseTransform, UndoesARotationAboutYWithATranslation)
{
    // A quarter turn about y, then moved by (5, 0, 0).
    CMatrix m = Rows({{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {5, 0, 0, 1}});
    // For a rotation with a translation the inverse is the transposed rotation, with the
    // translation turned by it and negated. Here (5, 0, 0) turned back becomes (0, 0, 5), hence -5
    // in the fourth row.
    CMatrix inverse = MakeInverseTransform(m);
    ExpectMatrix(Rows({{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, -5, 1}}), inverse);
    // Matrix products depend on their order, so the inverse is checked from both sides.
    ExpectMatrix(CMatrix::Identity(), inverse * m);
    ExpectMatrix(CMatrix::Identity(), m * inverse);
    // Any angle: cos 0.7 and sin 0.7.
    float c = std::cos(0.7f), s = std::sin(0.7f);
    CMatrix turn = Rows({{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {5, 0, 0, 1}});
    ExpectMatrix(CMatrix::Identity(), MakeInverseTransform(turn) * turn);
}

TEST_F(ModelViewTest, CreateMakesASquareTargetForTheWindowOrHoldsTheOneGiven)
{
    std::unique_ptr<ModelWnd> own(new ModelWnd);
    // The first -1 stands for no image and the last for no given target, so the window makes its
    // own. A style of 0 turns into 0x340, while the WS_VISIBLE passed further down is kept as it
    // is.
    EXPECT_EQ(1, own->Create(-1, 0, WndRect(10, 10, 64, 30), 9, -1));
    EXPECT_EQ(uint32_t(0x340), own->GetStyle());
    EXPECT_EQ(9, own->GetId());
    const RecordedCall* made = host.render.Log().Find("CreateRenderTexture");
    ASSERT_TRUE(made);
    EXPECT_EQ("", made->Text(0));
    // The larger side of the 64 by 30 rectangle is 64, and the power of two above it is 128.
    EXPECT_EQ(128, made->Int(1));
    EXPECT_EQ(128, made->Int(2));
    EXPECT_EQ(0, made->Int(3));
    EXPECT_EQ(made->result, own->GetRenderTarget());
    EXPECT_EQ(1, host.render.GetTextureRefs(own->GetRenderTarget()));

    // The test holds one reference from creating the texture and the window adds its own, which
    // makes the 2 expected below.
    int shared = host.render.CreateRenderTexture("", 64, 64, 0);
    std::unique_ptr<SgNodeArrayWnd> given(new SgNodeArrayWnd);
    EXPECT_EQ(1, given->Create(-1, WS_VISIBLE, WndRect(0, 0, 30, 30), 2, shared));
    EXPECT_EQ(uint32_t(WS_VISIBLE), given->GetStyle());
    EXPECT_EQ(shared, given->GetRenderTarget());
    EXPECT_EQ(2, host.render.GetTextureRefs(shared));
    // Set again to itself: still one reference of the window's.
    EXPECT_EQ(1, given->SetRenderTarget(shared));
    EXPECT_EQ(2, host.render.GetTextureRefs(shared));
    // The window moves to the other target: the old one falls back to the test's single reference,
    // and the new one is held by both windows.
    EXPECT_EQ(1, given->SetRenderTarget(own->GetRenderTarget()));
    EXPECT_EQ(1, host.render.GetTextureRefs(shared));
    EXPECT_EQ(2, host.render.GetTextureRefs(own->GetRenderTarget()));
    // Both windows give up their references here. The shared texture survives on the test's own,
    // which has to be released by hand before the count can match.
    given.reset();
    own.reset();
    EXPECT_EQ(1, host.render.GetTextureRefs(shared));
    host.render.ReleaseTexture(&shared);
    EXPECT_TRUE(LeftNoTexture());
}

TEST_F(ModelViewTest, CreateByNameKeepsOneReferenceOnTheImage)
{
    std::unique_ptr<ModelArrayWnd> window(new ModelArrayWnd);
    EXPECT_EQ(1, window->Create(CStr("photo.tga"), 0, WndRect(0, 0, 40, 40), 3, -1));
    EXPECT_STREQ("photo.tga", window->GetImageName().c_str());
    int image = window->GetImageTexture();
    ASSERT_GE(image, 0);
    // The window is the sole holder of the image, so destroying it must free both image and
    // target.
    EXPECT_EQ(1, host.render.GetTextureRefs(image));
    EXPECT_EQ(0u, host.render.Log().Count("SetTextureState"));
    window.reset();
    EXPECT_TRUE(LeftNoTexture());
}

TEST_F(ModelViewTest, ATargetThatCannotBeMadeLeavesImageAndPaneOnly)
{
    // Render targets are created under this name, as the log check in the Create test shows, so
    // the target fails while photo.tga still loads.
    host.render.FailLoad("");
    std::unique_ptr<ModelWnd> window(new ModelWnd);
    // The result 0 reports the missing target, yet the window itself counts as created and can be
    // drawn.
    EXPECT_EQ(0, window->Create(CStr("photo.tga"), 0, WndRect(0, 0, 50, 50), 1, -1));
    EXPECT_TRUE(window->IsCreated());
    EXPECT_EQ(-1, window->GetRenderTarget());
    window->SetPaneName(CStr("defaultWnd"));
    window->SetPaneFlags(1);
    window->SetModel(&model);
    window->GetInstance()->SetSequence(0);
    ClearLogs();
    // With a working target, 250 ms would take the sequence to frame 2, so a frame of 0 after the
    // draw shows that the step was left out.
    clock.Advance(250);
    window->Draw(ContextOf(window.get()));
    // The animation step lies inside the target's drawing: no step.
    EXPECT_EQ(0, window->GetInstance()->m_frame);
    for (const RecordedCall& c : host.render.Log().Calls())
        EXPECT_TRUE(c.name != "SetProjectionMatrix" && c.name != "SetWorldMatrix") << c.ToString();
    std::vector<uitest::Quad> quads = Drawn();
    // The image comes first and the pane lies over it; there is no third quad for the target.
    ASSERT_EQ(2u, quads.size());
    EXPECT_EQ("photo.tga", quads[0].texture);
    EXPECT_EQ("plain.tga", quads[1].texture);
}

TEST_F(ModelViewTest, TheTargetIsCroppedEvenlyToTheWindowsShape)
{
    // The square target is cut to the window's proportions, the same amount off both ends. For 200
    // by 100 half the height is shown: (1 - 100/200) / 2 = 0.25 is cut at the top and at the
    // bottom, so v runs from 0.25 to 0.75 while u keeps its full range.
    struct Case
    {
        float w, h;
        float u0, v0, u1, v1;
    } cases[] = {
        {200, 100, 0, 0.25f, 1, 0.75f},
        {100, 200, 0.25f, 0, 0.75f, 1},
        {80, 80, 0, 0, 1, 1},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<ModelWnd> window(new ModelWnd);
        window->Create(-1, 0, WndRect(0, 0, c.w, c.h), 1, -1);
        window->SetWndColor(0xff445566u);
        // Without a model the target would not be drawn at all, and there would be no quad to
        // compare.
        window->SetModel(&model);
        ClearLogs();
        window->Draw(ContextOf(window.get()));
        // No image: only the target is drawn.
        EXPECT_EQ((std::vector<uitest::Quad>{{"target", 0, 0, c.w, c.h, c.u0, c.v0, c.u1, c.v1, 0xff445566u}}),
                  DrawnWithTarget(window->GetRenderTarget()))
            << c.w << " x " << c.h;
    }
}

TEST_F(ModelViewTest, TheViewProjectionAndLightAreTheFixedOnes)
{
    std::unique_ptr<SgNodeArrayWnd> window(new SgNodeArrayWnd);
    window->Create(-1, 0, WndRect(0, 0, 64, 64), 1, -1);
    // Writing the window first gives an element with its usual attributes, so the read below
    // changes only the three view values set here.
    ref_ptr<XmlNode> element = Write(window.get());
    element->SetAttribute("ModelTranslation", "1 2 30");
    element->SetAttribute("ModelScale", "2 3 4");
    element->SetAttribute("ModelRotation", "0 0 0");
    ASSERT_TRUE(window->ReadFromXmlNode(doc.get(), element.get()));
    ModelNode node("model", &server);
    window->AddNode(&node, CMatrix::Identity(), false);
    ClearLogs();
    window->Draw(ContextOf(window.get()));

    ExpectMatrix(CMatrix::Identity(), host.render.Log().Find("SetViewMatrix")->Matrix(0));
    // Half of a 45 degree angle of view is pi / 8, which makes f about 2.414. The depth terms fit
    // a near plane of 1 and a far plane of 1000: 1000 / 999 = 1.001001.
    float f = 1.0f / std::tan(3.14159265f / 8.0f);
    ExpectMatrix(Rows({{f, 0, 0, 0}, {0, f, 0, 0}, {0, 0, 1.001001f, 1}, {0, 0, -1.001001f, 0}}),
                 host.render.Log().Find("SetProjectionMatrix")->Matrix(0), 1e-5f);
    // The node stands at the origin: its world matrix is W, the scale with
    // x and z negated, then the translation.
    ExpectMatrix(Rows({{-2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, -4, 0}, {1, 2, 30, 1}}),
                 host.render.Log().Find("SetWorldMatrix")->Matrix(0));
    const RecordedCall* light = host.render.Log().Find("SetLight");
    ASSERT_TRUE(light);
    EXPECT_EQ(0, light->Int(0));
    std::vector<RenderLight> record = light->Array<RenderLight>(1);
    ASSERT_EQ(1u, record.size());
    EXPECT_EQ(2, record[0].type);
    EXPECT_EQ(-1.0f, record[0].position.x);
    EXPECT_EQ(-1.0f, record[0].position.y);
    EXPECT_EQ(-1.0f, record[0].position.z);
    EXPECT_EQ(-1.0f, record[0].direction.x);
    EXPECT_EQ(-1.0f, record[0].direction.y);
    EXPECT_EQ(-1.0f, record[0].direction.z);
    EXPECT_EQ(1000.0f, record[0].range);
    EXPECT_EQ(1, host.render.Log().Find("EnableLighting")->Int(0));
    EXPECT_EQ(0, host.render.Log().Find("EnableLighting")->Int(1));
    EXPECT_EQ(0, host.render.Log().Find("EnableLight")->Int(0));
    EXPECT_EQ(1, host.render.Log().Find("EnableLight")->Int(1));
    // The node was declared after the window and is destroyed before it, so the window has to drop
    // its entry first.
    window->Clear();
}

// ---- layouts

TEST_F(ModelViewTest, ARotationWrittenAndReadBackIsTheSameQuaternion)
{
    std::unique_ptr<ModelWnd> window(new ModelWnd);
    window->Create(-1, 0, WndRect(0, 0, 100, 50), 1, -1);
    ref_ptr<XmlNode> element = Write(window.get());
    // The three numbers are the angles about x, y and z, in radians. They are all different and
    // not zero, so a swapped axis or a wrong sign shows up in the matrix.
    element->SetAttribute("ModelRotation", "0.3 1.2 -0.5");
    ASSERT_TRUE(window->ReadFromXmlNode(doc.get(), element.get()));

    // The matrix read is the one of angles A = 1.2, B = 0.3, C = -0.5.
    float sA = std::sin(1.2f), cA = std::cos(1.2f), sB = std::sin(0.3f), cB = std::cos(0.3f);
    float sC = std::sin(-0.5f), cC = std::cos(-0.5f);
    // With row vectors this is the turn about y, then x, then z. The middle row's last element is
    // sin B alone, so an angle of 0.3 about x gives 0.296 there.
    CMatrix expected = Rows({{cA * cC - sA * sB * sC, sA * sB * cC + cA * sC, -sA * cB, 0},
                             {-cB * sC, cB * cC, sB, 0},
                             {sA * cC + cA * sB * sC, -cA * sB * cC + sA * sC, cA * cB, 0},
                             {0, 0, 0, 1}});
    const Quaternion& q = window->GetView().m_modelRotation;
    CMatrix read;
    read.SetFromQuaternionAndPosition(q, CVector(0, 0, 0));
    ExpectMatrix(expected, read);

    ref_ptr<XmlNode> written = Write(window.get());
    // The window stores a quaternion, so writing has to work the angles out again. They are
    // written with three decimals, which is why the quaternions below are compared to within
    // 0.001.
    EXPECT_EQ("0.300 1.200 -0.500", AttributesOf(written.get())["ModelRotation"]);
    std::unique_ptr<ModelWnd> back(new ModelWnd);
    ASSERT_TRUE(back->ReadFromXmlNode(doc.get(), written.get()));
    const Quaternion& r = back->GetView().m_modelRotation;
    // The same rotation: the same quaternion up to its sign.
    float sign = QuaternionDot(q, r) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(q.x, sign * r.x, 1e-3f);
    EXPECT_NEAR(q.y, sign * r.y, 1e-3f);
    EXPECT_NEAR(q.z, sign * r.z, 1e-3f);
    EXPECT_NEAR(q.w, sign * r.w, 1e-3f);
}

TEST_F(ModelViewTest, AbsentRotationIsTheIdentityAbsentScaleAndTranslationStay)
{
    std::unique_ptr<ModelArrayWnd> window(new ModelArrayWnd);
    window->Create(-1, 0, WndRect(0, 0, 100, 50), 1, -1);
    ref_ptr<XmlNode> element = Write(window.get());
    element->SetAttribute("ModelRotation", "0.5 0.5 0.5");
    element->SetAttribute("ModelScale", "2 3 4");
    element->SetAttribute("ModelTranslation", "5 6 7");
    // The first read gives all three attributes values that differ from the defaults; the second,
    // without them, shows which are reset and which are kept.
    ASSERT_TRUE(window->ReadFromXmlNode(doc.get(), element.get()));
    element->RemoveAttribute("ModelRotation");
    element->RemoveAttribute("ModelScale");
    element->RemoveAttribute("ModelTranslation");
    ASSERT_TRUE(window->ReadFromXmlNode(doc.get(), element.get()));
    const ModelView& view = window->GetView();
    EXPECT_NEAR(0.0f, view.m_modelRotation.x, 1e-6f);
    EXPECT_NEAR(0.0f, view.m_modelRotation.y, 1e-6f);
    EXPECT_NEAR(0.0f, view.m_modelRotation.z, 1e-6f);
    // A quaternion and its negative are the same rotation, so w may be 1 or -1.
    EXPECT_NEAR(1.0f, std::fabs(view.m_modelRotation.w), 1e-6f);
    EXPECT_EQ(2.0f, view.m_modelScale.x);
    EXPECT_EQ(3.0f, view.m_modelScale.y);
    EXPECT_EQ(4.0f, view.m_modelScale.z);
    EXPECT_EQ(7.0f, view.m_modelTranslation.z);
    Attributes a = AttributesOf(Write(window.get()).get());
    // Zeros, of either sign.
    CVector angles(1, 1, 1);
    // Parsed instead of compared as text, because a negative zero prints as -0.000 and would fail
    // against 0.000.
    ASSERT_EQ(3, sscanf(a["ModelRotation"].c_str(), "%f %f %f", &angles.x, &angles.y, &angles.z));
    EXPECT_EQ(0.0f, angles.x);
    EXPECT_EQ(0.0f, angles.y);
    EXPECT_EQ(0.0f, angles.z);
    EXPECT_EQ("2.000 3.000 4.000", a["ModelScale"]);
    EXPECT_EQ("5.000 6.000 7.000", a["ModelTranslation"]);
}

TEST_F(ModelViewTest, ReadingAlwaysReplacesTheRenderTarget)
{
    // A 32-pixel target is smaller than a 300 by 100 window would get by itself, so the size of
    // its replacement tells the two apart.
    int given = host.render.CreateRenderTexture("", 32, 32, 0);
    std::unique_ptr<SgNodeArrayWnd> window(new SgNodeArrayWnd);
    window->Create(-1, 0, WndRect(0, 0, 300, 100), 1, given);
    // After this the window holds the sole reference, and the count must reach 0 when reading
    // replaces the target.
    host.render.ReleaseTexture(&given);
    int first = window->GetRenderTarget();
    EXPECT_EQ(1, host.render.GetTextureRefs(first));
    ref_ptr<XmlNode> element = Write(window.get());
    // Cleared so that the CreateRenderTexture found below is the one made by reading.
    ClearLogs();
    ASSERT_TRUE(window->ReadFromXmlNode(doc.get(), element.get()));
    int second = window->GetRenderTarget();
    EXPECT_NE(first, second);
    EXPECT_EQ(0, host.render.GetTextureRefs(first));
    EXPECT_EQ(1, host.render.GetTextureRefs(second));
    // Sized for the rectangle read.
    EXPECT_EQ(512, host.render.Log().Find("CreateRenderTexture")->Int(1));
    // The size is the same this time, and the target is replaced all the same.
    ASSERT_TRUE(window->ReadFromXmlNode(doc.get(), element.get()));
    EXPECT_EQ(0, host.render.GetTextureRefs(second));
    EXPECT_EQ(1, host.render.GetTextureRefs(window->GetRenderTarget()));
    window.reset();
    EXPECT_TRUE(LeftNoTexture());
}

TEST_F(ModelViewTest, LayoutsCreateTheThreeClassesByName)
{
    std::unique_ptr<Wnd> dialog(LoadDialog(CStr(LayoutPath("modelviews.xml").c_str())));
    ASSERT_TRUE(dialog);
    struct Case
    {
        const char* name;
        const char* className;
        // Expected side of the square target, which follows from the rectangle in the layout.
        int side;
    } cases[] = {
        {"nodes", "SgNodeArrayWnd", 128},
        {"models", "ModelArrayWnd", 128},
        {"model", "ModelWnd", 32},
    };
    for (const Case& c : cases)
    {
        Object* child = dialog->FindChild(CStr(c.name));
        ASSERT_TRUE(child) << c.name;
        EXPECT_STREQ(c.className, child->GetClassName());
        // Stays -1 if the child is none of the three classes, and the assertion after the casts
        // then stops the test.
        int target = -1;
        if (auto* w = dynamic_cast<SgNodeArrayWnd*>(child))
            target = w->GetRenderTarget();
        else if (auto* w = dynamic_cast<ModelArrayWnd*>(child))
            target = w->GetRenderTarget();
        else if (auto* w = dynamic_cast<ModelWnd*>(child))
            target = w->GetRenderTarget();
        ASSERT_GE(target, 0) << c.name;
        int width = 0, height = 0;
        host.render.GetTextureSize(target, &width, &height);
        EXPECT_EQ(c.side, width) << c.name;
        EXPECT_EQ(c.side, height) << c.name;
    }
    auto* nodes = static_cast<SgNodeArrayWnd*>(dialog->FindChild(CStr("nodes")));
    EXPECT_EQ(2.0f, nodes->GetView().m_modelScale.y);
    auto* models = static_cast<ModelArrayWnd*>(dialog->FindChild(CStr("models")));
    EXPECT_EQ(10.0f, models->GetView().m_modelTranslation.z);
    auto* one = static_cast<ModelWnd*>(dialog->FindChild(CStr("model")));
    EXPECT_STREQ("photo.tga", one->GetImageName().c_str());
    dialog.reset();
    EXPECT_TRUE(LeftNoTexture());
}

// ---- cloning

TEST_F(ModelViewTest, CloningIsRefusedAndAParentClonesWithoutThem)
{
    // Has to be in place before the Clone calls, because each refusal raises an assertion that is
    // counted here.
    test::AssertRecorder asserts;
    std::unique_ptr<Wnd> parent(new Wnd);
    parent->Create(CStr(), WS_VISIBLE, WndRect(0, 0, 200, 200), 1);
    auto* modelWnd = new ModelWnd;
    modelWnd->Create(-1, 0, WndRect(0, 0, 50, 50), 2, -1);
    modelWnd->SetModel(&model);
    auto* arrayWnd = new ModelArrayWnd;
    arrayWnd->Create(-1, 0, WndRect(0, 0, 50, 50), 3, -1);
    arrayWnd->AddModel(&model, CMatrix::Identity());
    auto* nodesWnd = new SgNodeArrayWnd;
    nodesWnd->Create(-1, 0, WndRect(0, 0, 50, 50), 4, -1);
    auto* plain = new Wnd;
    plain->Create(CStr(), WS_VISIBLE, WndRect(0, 0, 10, 10), 5);
    // The casts give the list a single element type. Once added, the windows belong to the parent
    // and go when it is reset.
    for (Wnd* child : {static_cast<Wnd*>(modelWnd), static_cast<Wnd*>(arrayWnd), static_cast<Wnd*>(nodesWnd), plain})
        parent->AddChild(child);

    EXPECT_EQ(nullptr, modelWnd->Clone());
    EXPECT_EQ(nullptr, arrayWnd->Clone());
    EXPECT_EQ(nullptr, nodesWnd->Clone());
    // Checked before the parent is cloned, so the count covers just the three direct calls.
    EXPECT_EQ(3u, asserts.expressions().size());
    EXPECT_TRUE(asserts.Saw("false"));

    std::unique_ptr<Object> copy(parent->Clone());
    ASSERT_TRUE(copy);
    // The three refused windows are left out without making the parent's clone fail; the plain
    // child, id 5, is what remains.
    ASSERT_EQ(1, copy->GetChildCount());
    EXPECT_EQ(5, static_cast<Wnd*>(copy->GetFirstChild())->GetId());
    copy.reset();
    parent.reset();
    EXPECT_TRUE(LeftNoTexture());
}

// ---- scene-node array

TEST_F(ModelViewTest, AnEmptyNodeListLeavesTheTargetUntouched)
{
    std::unique_ptr<SgNodeArrayWnd> window(new SgNodeArrayWnd);
    window->Create(CStr("photo.tga"), 0, WndRect(0, 0, 60, 40), 1, -1);
    ClearLogs();
    window->Draw(ContextOf(window.get()));
    // With no entries the drawing into the target isn't even begun, so the image is the single
    // quad.
    EXPECT_EQ(0u, host.render.Log().Count("BeginRenderToTexture"));
    std::vector<uitest::Quad> quads = Drawn();
    ASSERT_EQ(1u, quads.size());
    EXPECT_EQ("photo.tga", quads[0].texture);

    // Cleared after a draw: the same.
    ModelNode node("model", &server);
    window->AddNode(&node, CMatrix::Identity(), false);
    window->Draw(ContextOf(window.get()));
    EXPECT_EQ((Lines{"model"}), server.lines);
    window->Clear();
    EXPECT_EQ(0u, window->GetNodeCount());
    ClearLogs();
    window->Draw(ContextOf(window.get()));
    EXPECT_EQ(0u, host.render.Log().Count("BeginRenderToTexture"));
    EXPECT_EQ(1u, Drawn().size());
}

TEST_F(ModelViewTest, ANodeOfAnotherKindShowsOnlyItsModelDescendants)
{
    // plain (at x 10) > model (at x 12), plain > inner plain > deep model.
    auto* plain = new PlainNode("plain", &server);
    auto* child = new ModelNode("child", &server);
    auto* inner = new PlainNode("inner", &server);
    auto* deep = new ModelNode("deep", &server);
    // The tree owns its nodes: deleting the top one at the end removes the others.
    plain->AddChild(child);
    plain->AddChild(inner);
    inner->AddChild(deep);
    // World matrices are set by hand and are not worked out from the parents, so the child's x of
    // 12 is its full world position.
    plain->m_worldMatrix = Translation(10, 0, 0);
    child->m_worldMatrix = Translation(12, 0, 0);
    inner->m_worldMatrix = Translation(10, 5, 0);
    deep->m_worldMatrix = Translation(10, 5, 3);
    std::unique_ptr<SgNodeArrayWnd> window(new SgNodeArrayWnd);
    window->Create(-1, 0, WndRect(0, 0, 64, 64), 1, -1);

    // Passing false leaves the descendants out, and a node of this kind isn't drawn itself, so
    // nothing reaches the server.
    window->AddNode(plain, Translation(0, 1, 0), false);
    window->Draw(ContextOf(window.get()));
    EXPECT_TRUE(server.lines.empty());

    window->Clear();
    window->AddNode(plain, Translation(0, 1, 0), true);
    ClearLogs();
    window->Draw(ContextOf(window.get()));
    // The inner plain node is not drawn, but the walk still goes through it to the model below.
    EXPECT_EQ((Lines{"child", "deep"}), server.lines);
    // Drawn at world = (own world)^-1 · (own world · plain's inverse · L):
    // plain's inverse, the placement and W = diag(-1, 1, -1).
    CMatrix w = Rows({{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}});
    // Both draws get the same matrix because each model's own world position is applied by the
    // model, not here. The child at x = 12 thus lands at 12 - 10 = 2, rises by the placement to y
    // = 1 and is mirrored to (-2, 1, 0).
    CMatrix expected = Translation(-10, 1, 0) * w;
    ASSERT_EQ(2u, host.render.Log().Count("SetWorldMatrix"));
    ExpectMatrix(expected, host.render.Log().Find("SetWorldMatrix", 0)->Matrix(0));
    ExpectMatrix(expected, host.render.Log().Find("SetWorldMatrix", 1)->Matrix(0));
    // The window keeps pointers to the nodes, so its entries go before the tree is deleted.
    window->Clear();
    delete plain;
}

TEST_F(ModelViewTest, ANodeAddedTwiceIsDrawnTwiceAtItsTwoPlacements)
{
    ModelNode node("model", &server);
    std::unique_ptr<SgNodeArrayWnd> window(new SgNodeArrayWnd);
    window->Create(-1, 0, WndRect(0, 0, 64, 64), 1, -1);
    // Entries are kept per call and not per node, so the same pointer may stand in the list twice
    // with different placements.
    window->AddNode(&node, Translation(1, 0, 0), false);
    window->AddNode(&node, Translation(0, 0, 2), false);
    ClearLogs();
    window->Draw(ContextOf(window.get()));
    EXPECT_EQ((Lines{"model", "model"}), server.lines);
    ASSERT_EQ(2u, host.render.Log().Count("SetWorldMatrix"));
    // W negates x and z: the placement x = 1 arrives as -1, and z = 2 in the second draw as -2.
    EXPECT_FLOAT_EQ(-1.0f, host.render.Log().Find("SetWorldMatrix", 0)->Matrix(0).m[3][0]);
    EXPECT_FLOAT_EQ(-2.0f, host.render.Log().Find("SetWorldMatrix", 1)->Matrix(0).m[3][2]);
    window->Clear();
}

TEST_F(ModelViewTest, TheNodeDrawIsBracketedAsTheFrameSays)
{
    ModelNode node("model", &server);
    std::unique_ptr<SgNodeArrayWnd> window(new SgNodeArrayWnd);
    window->Create(-1, 0, WndRect(0, 0, 64, 64), 1, -1);
    window->AddNode(&node, CMatrix::Identity(), false);
    ClearLogs();
    window->Draw(ContextOf(window.get()));
    // State D is set before C and restored after it, so the two nest. Both are back before the
    // drawing into the target ends.
    EXPECT_EQ((Lines{"BeginRenderToTexture", "Clear", "SetViewMatrix", "SetDeviceStateD", "SetDeviceStateC",
                     "SetProjectionMatrix", "SetLight", "EnableLighting", "EnableLight", "SetWorldMatrix",
                     "ResetWorldMatrix", "RestoreDeviceStateC", "RestoreDeviceStateD", "EndRenderToTexture"}),
              ViewCalls());
    EXPECT_EQ(window->GetRenderTarget(), host.render.Log().Find("BeginRenderToTexture")->Int(0));
    EXPECT_EQ(1, host.render.Log().Find("BeginRenderToTexture")->Int(1));
    EXPECT_EQ(3, host.render.Log().Find("Clear")->Int(0));
    EXPECT_EQ(0, host.render.Log().Find("Clear")->Int(1));
    EXPECT_EQ(0, host.render.Log().Find("SetDeviceStateD")->Int(0));
    EXPECT_EQ(1, host.render.Log().Find("SetDeviceStateC")->Int(0));
    // Whatever state the draw pushed has been popped again; a state left behind would leak into
    // the windows drawn next.
    EXPECT_TRUE(host.render.OpenStacks().empty());
    window->Clear();
}

// ---- model array

TEST_F(ModelViewTest, ModelArrayEntriesTakeSkinsAndInstancesOfTheirOwn)
{
    std::unique_ptr<ModelArrayWnd> window(new ModelArrayWnd);
    window->Create(-1, 0, WndRect(0, 0, 64, 64), 1, -1);
    // A null model is refused and leaves no empty entry behind.
    EXPECT_FALSE(window->AddModel(nullptr, CMatrix::Identity()));
    EXPECT_EQ(0u, window->GetModelCount());
    ASSERT_TRUE(window->AddModel(&model, Translation(1, 0, 0)));
    ASSERT_TRUE(window->AddModel(&model, Translation(0, 2, 0)));
    ASSERT_EQ(2u, window->GetModelCount());
    // Each entry has its own instance even for the same model, so changing one doesn't move the
    // other.
    EXPECT_NE(window->GetInstance(0), window->GetInstance(1));
    // On action 0 from its first frame.
    EXPECT_EQ(&model.m_sequences[0], window->GetInstance(0)->m_sequence);
    EXPECT_EQ(0, window->GetInstance(0)->m_frame);
    // Skin 0: group 0 shows mesh 0, group 1 nothing.
    EXPECT_EQ(0u, window->GetSkin(0)->skinNumber);
    EXPECT_EQ(1u, window->GetSkin(0)->meshes.size());
    EXPECT_EQ(&model.m_meshes[0], window->GetSkin(0)->meshes[0]);

    // Skin 3 is group 0's second and group 1's second variant; 9 is clamped to 3.
    window->SetModelSkin(1, 9);
    EXPECT_EQ(3u, window->GetSkin(1)->skinNumber);
    ASSERT_EQ(2u, window->GetSkin(1)->meshes.size());
    EXPECT_EQ(&model.m_meshes[1], window->GetSkin(1)->meshes[0]);
    EXPECT_EQ(&model.m_meshes[2], window->GetSkin(1)->meshes[1]);
    // An index equal to the count changes nothing.
    window->SetModelSkin(2, 1);
    EXPECT_EQ(0u, window->GetSkin(0)->skinNumber);
    EXPECT_EQ(3u, window->GetSkin(1)->skinNumber);
    EXPECT_EQ(nullptr, window->GetSkin(2));

    ClearLogs();
    // Enough time for two frames in the model window, whereas the array takes no animation step
    // when it draws.
    clock.Advance(250);
    window->Draw(ContextOf(window.get()));
    // Two draws, each at its placement times W; the poses stand still.
    ASSERT_EQ(2u, host.render.Log().Count("SetWorldMatrix"));
    EXPECT_FLOAT_EQ(-1.0f, host.render.Log().Find("SetWorldMatrix", 0)->Matrix(0).m[3][0]);
    // W leaves y alone, so the 2 arrives unchanged.
    EXPECT_FLOAT_EQ(2.0f, host.render.Log().Find("SetWorldMatrix", 1)->Matrix(0).m[3][1]);
    EXPECT_EQ(0, window->GetInstance(0)->m_frame);
    EXPECT_EQ(0, window->GetInstance(1)->m_frame);
}

TEST_F(ModelViewTest, AnEntryWhoseInstanceCannotBeMadeIsNotAdded)
{
    std::unique_ptr<ModelArrayWnd> window(new ModelArrayWnd);
    window->Create(-1, 0, WndRect(0, 0, 64, 64), 1, -1);
    ASSERT_TRUE(window->AddModel(&model, CMatrix::Identity()));
    {
        // Makes an allocation fail inside this block, so the second AddModel can't get its
        // instance. The failure ends with the block.
        test::FailAllocation fail(1);
        EXPECT_FALSE(window->AddModel(&model, CMatrix::Identity()));
    }
    EXPECT_EQ(1u, window->GetModelCount());
    // No half-made entry remains: the skin list stops at one entry just like the models, and the
    // draw below makes a single pass.
    EXPECT_EQ(nullptr, window->GetSkin(1));
    ClearLogs();
    window->Draw(ContextOf(window.get()));
    EXPECT_EQ(1u, host.render.Log().Count("SetWorldMatrix"));
}

TEST_F(ModelViewTest, AfterClearTheArrayTakesNewModelsOnTheSameTarget)
{
    std::unique_ptr<ModelArrayWnd> window(new ModelArrayWnd);
    window->Create(-1, 0, WndRect(0, 0, 64, 64), 1, -1);
    int target = window->GetRenderTarget();
    window->AddModel(&model, CMatrix::Identity());
    // Removes the entries but keeps the render target, which the draw at the end goes on using.
    window->Clear();
    EXPECT_EQ(0u, window->GetModelCount());
    ClearLogs();
    window->Draw(ContextOf(window.get()));
    EXPECT_EQ(0u, host.render.Log().Count("BeginRenderToTexture"));
    ASSERT_TRUE(window->AddModel(&model, CMatrix::Identity()));
    ClearLogs();
    window->Draw(ContextOf(window.get()));
    EXPECT_EQ(0u, host.render.Log().Count("CreateRenderTexture"));
    EXPECT_EQ(target, host.render.Log().Find("BeginRenderToTexture")->Int(0));
    EXPECT_EQ(target, window->GetRenderTarget());
}

TEST_F(ModelViewTest, TheModelArrayDrawFollowsItsOrder)
{
    std::unique_ptr<ModelArrayWnd> window(new ModelArrayWnd);
    window->Create(-1, 0, WndRect(0, 0, 64, 64), 1, -1);
    window->AddModel(&model, CMatrix::Identity());
    ClearLogs();
    window->Draw(ContextOf(window.get()));
    // The order itself is what is tested, since a state set too late would miss the drawing. The
    // eight texture stages are reset after the states and before the projection is pushed.
    Lines expected = {"BeginRenderToTexture", "Clear", "SetViewMatrix", "SetDeviceStateD", "SetDeviceStateC",
                      "SetDeviceStateB", "SetAlphaTestRef", "SetDeviceStateA"};
    for (int stage = 0; stage < 8; ++stage)
        expected.push_back("ResetTextureStage");
    // The restores aren't a plain reversal: C and D come first, then the projection, then B and A
    // in the order they were set.
    for (const char* name : {"PushProjection", "SetProjectionMatrix", "SetLight", "EnableLighting", "EnableLight",
                             "SetWorldMatrix", "ResetWorldMatrix", "RestoreDeviceStateC", "RestoreDeviceStateD",
                             "PopProjection", "RestoreDeviceStateB", "RestoreDeviceStateA", "EndRenderToTexture"})
        expected.push_back(name);
    EXPECT_EQ(expected, ViewCalls());
    EXPECT_EQ(2, host.render.Log().Find("SetDeviceStateB")->Int(0));
    EXPECT_EQ(1, host.render.Log().Find("SetAlphaTestRef")->Int(0));
    EXPECT_EQ(0, host.render.Log().Find("SetDeviceStateA")->Int(0));
    for (int stage = 0; stage < 8; ++stage)
        EXPECT_EQ(stage, host.render.Log().Find("ResetTextureStage", size_t(stage))->Int(0));
    EXPECT_EQ(1, host.render.Log().Find("ResetWorldMatrix")->Int(0));
    EXPECT_TRUE(host.render.OpenStacks().empty());
}

// ---- model window

TEST_F(ModelViewTest, ADrawAdvancesTheInstanceByTheRealTimeSinceTheLastDraw)
{
    // Construction reads the clock; game time runs at half speed, which the
    // window does not follow.
    g_Kernel->GetTimer()->m_timeScale = 0.5f;
    // The time of construction is the starting point for the first step, so the window must be
    // made before the clock is moved.
    std::unique_ptr<ModelWnd> window(new ModelWnd);
    window->Create(-1, 0, WndRect(0, 0, 64, 64), 1, -1);
    window->SetModel(&model);
    window->GetInstance()->SetSequence(0);
    // At half speed game time moves by 125 ms, which would reach frame 1. Frame 2 below therefore
    // proves that real time is used.
    clock.Advance(250);
    window->Draw(ContextOf(window.get()));
    // 250 ms over frames of 100 ms: frame 2, 50 ms left.
    EXPECT_EQ(2, window->GetInstance()->m_frame);
    // m_timeLeft counts down what remains of the current frame: 250 - 2 x 100 = 50 ms of frame 2
    // have passed, and 100 - 50 = 50 are left.
    EXPECT_EQ(50, window->GetInstance()->m_timeLeft);
    EXPECT_EQ(g_Kernel->GetTimer()->m_realTime, window->GetLastAnimTime());
    // Drawn again without time passing: no step.
    window->Draw(ContextOf(window.get()));
    EXPECT_EQ(2, window->GetInstance()->m_frame);
    EXPECT_EQ(50, window->GetInstance()->m_timeLeft);
    // 50 ms reach the last key frame, where the sequence loops to frame 0;
    // 30 ms of it pass.
    clock.Advance(80);
    window->Draw(ContextOf(window.get()));
    EXPECT_EQ(0, window->GetInstance()->m_frame);
    // Of the 80 ms, 50 finish frame 2 and the other 30 count against frame 0: 100 - 30 = 70. The
    // last key frame takes no time of its own, so one round lasts 300 ms.
    EXPECT_EQ(70, window->GetInstance()->m_timeLeft);
    // The timer belongs to the kernel, not to the window, so the scale is set back for whatever
    // runs next.
    g_Kernel->GetTimer()->m_timeScale = 1.0f;
}

TEST_F(ModelViewTest, SkinsNeedAModelAndANullModelReleasesTheInstance)
{
    std::unique_ptr<ModelWnd> window(new ModelWnd);
    window->Create(CStr("photo.tga"), 0, WndRect(0, 0, 64, 64), 1, -1);
    // With no model there are no variants to choose from, so the request has no effect and the
    // skin stays empty.
    window->SetSkin(2);
    EXPECT_EQ(0u, window->GetSkin().skinNumber);
    EXPECT_TRUE(window->GetSkin().meshes.empty());
    EXPECT_EQ(1, window->SetModel(&model));
    ASSERT_TRUE(window->GetInstance());
    EXPECT_EQ(1u, window->GetSkin().meshes.size());
    window->SetSkin(7);
    // Clamped to the last skin, which shows meshes 1 and 2.
    EXPECT_EQ(3u, window->GetSkin().skinNumber);
    EXPECT_EQ(2u, window->GetSkin().meshes.size());

    // A null model is a valid request here and returns 1; it removes the instance and leaves the
    // window with its image.
    EXPECT_EQ(1, window->SetModel(nullptr));
    EXPECT_EQ(nullptr, window->GetInstance());
    EXPECT_EQ(nullptr, window->GetModel());
    ClearLogs();
    window->Draw(ContextOf(window.get()));
    EXPECT_EQ(0u, host.render.Log().Count("BeginRenderToTexture"));
    std::vector<uitest::Quad> quads = Drawn();
    ASSERT_EQ(1u, quads.size());
    EXPECT_EQ("photo.tga", quads[0].texture);
}

TEST_F(ModelViewTest, TheModelWindowDrawFollowsItsOrder)
{
    std::unique_ptr<ModelWnd> window(new ModelWnd);
    window->Create(-1, 0, WndRect(0, 0, 64, 64), 1, -1);
    window->SetModel(&model);
    ClearLogs();
    window->Draw(ContextOf(window.get()));
    // The light and projection come before the view here, while the model array sets the view
    // first and the light last. The closing calls are the same in both.
    Lines expected = {"BeginRenderToTexture", "Clear", "SetLight", "EnableLighting", "EnableLight",
                      "PushProjection", "SetProjectionMatrix", "SetViewMatrix", "SetDeviceStateD",
                      "SetDeviceStateC", "SetDeviceStateB", "SetAlphaTestRef", "SetDeviceStateA"};
    for (int stage = 0; stage < 8; ++stage)
        expected.push_back("ResetTextureStage");
    for (const char* name : {"SetWorldMatrix", "ResetWorldMatrix", "RestoreDeviceStateC", "RestoreDeviceStateD",
                             "PopProjection", "RestoreDeviceStateB", "RestoreDeviceStateA", "EndRenderToTexture"})
        expected.push_back(name);
    EXPECT_EQ(expected, ViewCalls());
    // The world matrix is W itself: the default view turns x and z.
    ExpectMatrix(Rows({{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}),
                 host.render.Log().Find("SetWorldMatrix")->Matrix(0));
    EXPECT_TRUE(host.render.OpenStacks().empty());
}

TEST_F(ModelViewTest, AFailingRenderToTextureShowsImageAndPaneOnly)
{
    std::unique_ptr<ModelWnd> window(new ModelWnd);
    window->Create(CStr("photo.tga"), 0, WndRect(0, 0, 64, 64), 1, -1);
    window->SetModel(&model);
    window->GetInstance()->SetSequence(0);
    host.render.SetRenderToTextureWorks(false);
    ClearLogs();
    // 150 ms would reach frame 1 if the step were taken, so frame 0 shows that it was skipped
    // together with the drawing.
    clock.Advance(150);
    window->Draw(ContextOf(window.get()));
    EXPECT_EQ(0, window->GetInstance()->m_frame);
    // ViewCalls finds no end call here and returns the rest of the log, so a single entry means
    // that nothing at all followed the failed begin, not even EndRenderToTexture.
    EXPECT_EQ((Lines{"BeginRenderToTexture"}), ViewCalls());
    std::vector<uitest::Quad> quads = Drawn();
    ASSERT_EQ(1u, quads.size());
    EXPECT_EQ("photo.tga", quads[0].texture);
    host.render.SetRenderToTextureWorks(true);
}

}  // namespace
