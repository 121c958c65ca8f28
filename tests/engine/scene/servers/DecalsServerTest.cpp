/*
 * Follows decals from descriptor files, through adding and moving them in a node's pool, to the
 * device calls of a drawing pass. Requests reach the server as small records that pair a payload
 * with a node, and their effect is read from the pool or the device log because SetItemParam
 * answers false even when it works. A second, parameterised suite creates the five drawing servers
 * through their factories and checks which statistics group times them.
 */
#include "DrawServersTestSupport.h"

#include "scene/DecalPool.h"
#include "scene/NodeRecords.h"
#include "scene/SgDecalsNode.h"
#include "scene/servers/DecalsServer.h"
#include "scene/servers/LightsServer.h"
#include "scene/servers/LsiServer.h"
#include "scene/servers/ProjectorsServer.h"
#include "scene/servers/SpritesServer.h"

namespace {

class DecalsServerTest : public test::DrawServersTest
{
protected:
    // A 4 x 4 square on y = 0 around the origin, both windings, so that
    // whichever side faces the decal is there.
    DecalTarget Square(Geom* owner, Geom* previous = nullptr)
    {
        // owner is the surface that new decals belong to. previous matters for the retarget
        // request, where it names the owner whose decals are to move.
        return DecalTarget{owner, 4, kTriangles, reinterpret_cast<const uint8_t*>(kVertices), 12, previous};
    }
    static constexpr float kVertices[12] = {-2, 0, -2, 2, 0, -2, 2, 0, 2, -2, 0, 2};
    // The last two triangles repeat the first two with two corners swapped: 0 1 2 becomes 0 2 1.
    static constexpr uint32_t kTriangles[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    // Made-up addresses, good for comparing owners and nothing else; code that read through them
    // would crash.
    Geom* const ownerA = reinterpret_cast<Geom*>(0x100);
    Geom* const ownerB = reinterpret_cast<Geom*>(0x200);

    DecalsServer decals;
};

// Before C++17 a static constexpr array that is used through a pointer, as in Square, also needs
// this definition outside the class, or linking fails.
constexpr float DecalsServerTest::kVertices[12];
constexpr uint32_t DecalsServerTest::kTriangles[12];

TEST_F(DecalsServerTest, AnElementWithoutAttributesGivesTheDefaultSizesAndAnUnnamedTexture)
{
    std::string ref = File("plain.xml", "<Decal/>");
    int id = decals.AddItem(ref.c_str(), "plain");
    ASSERT_EQ(0, id);
    const DecalDescriptor* d = decals.GetDescriptor(id);
    ASSERT_TRUE(d);
    EXPECT_FLOAT_EQ(0.1f, d->width);
    EXPECT_FLOAT_EQ(0.1f, d->height);
    EXPECT_FLOAT_EQ(0.1f, d->depth);
    const RecordedCall* load = host.device.Log().Find("LoadTexture");
    ASSERT_TRUE(load);
    EXPECT_EQ("", load->Text(0));
    EXPECT_EQ(2, load->Int(1));
    EXPECT_EQ(load->result, d->textureId);
    // The item's source is the plain path, without the "file:" that File puts in front of the
    // reference.
    EXPECT_EQ(dir.file("plain.xml"), decals.GetItemSource(id).c_str());
}

TEST_F(DecalsServerTest, OnlyTheGivenSizesChange)
{
    std::string ref = File("wide.xml", "<Decal width=\"2.5\" texture=\"data\\textures\\skid.tga\"/>");
    int id = decals.AddItem(ref.c_str(), "wide");
    const DecalDescriptor* d = decals.GetDescriptor(id);
    ASSERT_TRUE(d);
    EXPECT_FLOAT_EQ(2.5f, d->width);
    EXPECT_FLOAT_EQ(0.1f, d->height);
    EXPECT_FLOAT_EQ(0.1f, d->depth);
    // Adding the item makes a single device call. The path must arrive with its backslashes
    // unchanged.
    ASSERT_EQ(1u, Calls().size());
    const RecordedCall& load = host.device.Log().Calls()[0];
    EXPECT_EQ("LoadTexture", load.name);
    EXPECT_EQ("data\\textures\\skid.tga", load.Text(0));
    EXPECT_EQ(2, load.Int(1));
    EXPECT_EQ(load.result, d->textureId);
    // Names match regardless of case, and the match is found before any loading: the same id comes
    // back and the texture count stays at one.
    EXPECT_EQ(id, decals.AddItem(ref.c_str(), "WIDE")) << "a name already there answers its id";
    EXPECT_EQ(1u, host.device.Log().Count("LoadTexture"));
}

TEST_F(DecalsServerTest, RefusedFilesAnswerMinusOneWithTheirLogLines)
{
    // A Projector root is readable XML but the wrong kind of descriptor. All refusals must come
    // before a texture is requested, which the count below confirms.
    ExpectRefusedFiles(decals, "DecalsServer:: cannot load ", "DecalsServer:: decal descriptor missing in ",
                       "Projector", "DecalsServer: cannot read ");
    EXPECT_EQ(0, decals.GetItemCount());
    EXPECT_EQ(0u, host.device.Log().Count("LoadTexture"));
}

TEST_F(DecalsServerTest, AddingADecalHandsTheItemsSizesAndTheTargetToThePoolAndAnswersFalse)
{
    int id = decals.AddItem(File("mark.xml", "<Decal width=\"0.5\" height=\"0.75\" depth=\"0.2\"/>").c_str(), "mark");
    SgDecalsNode node;
    // Three vectors in a row: position (1, 0, 1), surface normal (0, 1, 0) and axis (1, 0, 0). The
    // point lies inside the square, which reaches from -2 to 2.
    const float placed[9] = {1, 0, 1, 0, 1, 0, 1, 0, 0};
    DecalTarget target = Square(ownerA);
    DecalAddRecord add{placed, &target};
    // The first field takes a different payload for each request: a DecalAddRecord for
    // DECAL_PARAM_ADD, a DecalTarget for DECAL_PARAM_RETARGET. Nothing checks the pairing when the
    // record is built, so record and request code must be kept matched by hand.
    DecalParamRecord record{&add, &node};
    EXPECT_FALSE(decals.SetItemParam(id, DECAL_PARAM_ADD, &record));
    ASSERT_EQ(1u, node.m_decals.GetRecords().size());
    const DecalRecord& made = node.m_decals.GetRecords().front();
    EXPECT_EQ(ownerA, made.owner);
    EXPECT_FLOAT_EQ(1, made.decal.position.x);
    EXPECT_FLOAT_EQ(1, made.decal.position.z);
    EXPECT_FLOAT_EQ(1, made.decal.normal.y);
    EXPECT_FLOAT_EQ(1, made.decal.axis.x);
    EXPECT_FLOAT_EQ(0.5f, made.decal.width);
    EXPECT_FLOAT_EQ(0.75f, made.decal.height);
    EXPECT_FLOAT_EQ(0.2f, made.decal.depth);

    // With a single item, id + 1 lies just past the end of the list.
    EXPECT_FALSE(decals.SetItemParam(id + 1, DECAL_PARAM_ADD, &record)) << "a bad id";
    EXPECT_EQ(1u, node.m_decals.GetRecords().size()) << "a bad id adds nothing";

    // Decals of another owner stay; those of the previous owner move, and
    // without a new surface to land on they are dropped.
    DecalTarget elsewhere = Square(nullptr, ownerB);
    DecalParamRecord keep{&elsewhere, &node};
    EXPECT_FALSE(decals.SetItemParam(id, DECAL_PARAM_RETARGET, &keep));
    EXPECT_EQ(1u, node.m_decals.GetRecords().size());
    DecalTarget gone = Square(nullptr, ownerA);
    DecalParamRecord move{&gone, &node};
    EXPECT_FALSE(decals.SetItemParam(id, DECAL_PARAM_RETARGET, &move));
    EXPECT_EQ(0u, node.m_decals.GetRecords().size());
}

TEST_F(DecalsServerTest, ANodeWithoutAPoolIsSkipped)
{
    int id = decals.AddItem(File("mark.xml", "<Decal width=\"0.5\" height=\"0.5\"/>").c_str(), "mark");
    SgNode plain;
    const float placed[9] = {1, 0, 1, 0, 1, 0, 1, 0, 0};
    DecalTarget target = Square(ownerA);
    DecalAddRecord add{placed, &target};
    DecalParamRecord record{&add, &plain};
    // Drops the texture load that AddItem recorded, so that an empty log proves that neither
    // request below touched the device.
    Clear();
    EXPECT_FALSE(decals.SetItemParam(id, DECAL_PARAM_ADD, &record));
    CMatrix m = CMatrix::Identity();
    NodeMatrixRecord draw{&m, &plain};
    decals.RenderItem(id, &draw);
    EXPECT_TRUE(Calls().empty());
}

// A pass runs in a fixed order: -2 sets the shared states, item ids draw single nodes, and -3
// gives the states back. Here -4 leaves no device calls behind.
TEST_F(DecalsServerTest, ThePassBracketsAndOneNodeIsDrawnUnderItsMatrix)
{
    int id = decals.AddItem(File("mark.xml", "<Decal width=\"0.5\" height=\"0.5\"/>").c_str(), "mark");
    int texture = decals.GetDescriptor(id)->textureId;
    SgDecalsNode node;
    const float placed[9] = {1, 0, 1, 0, 1, 0, 1, 0, 0};
    DecalTarget target = Square(ownerA);
    DecalAddRecord add{placed, &target};
    DecalParamRecord record{&add, &node};
    // The node needs a decal in its pool first, or there would be nothing to draw.
    decals.SetItemParam(id, DECAL_PARAM_ADD, &record);
    Clear();

    decals.RenderItem(-2, nullptr);
    EXPECT_EQ((std::vector<std::string>{"SetTextureTransform(0, [64 bytes], 0)", "SetDeviceStateC(2)",
                                        "SetDeviceStateB(2)", "SetDeviceStateA(2)", "SetDeviceStateE(0)",
                                        "SetDeviceStateD(0)", "SetAlphaTestRef(0)", "SetSamplerState(0, 1, 4)",
                                        "SetSamplerState(0, 2, 4)", "SetSamplerState(1, 1, 0)",
                                        "SetSamplerState(1, 2, 0)"}),
              Calls());
    // The text log shows the matrix merely as "[64 bytes]", so its content is checked here element
    // by element.
    const RecordedCall& transform = host.device.Log().Calls()[0];
    EXPECT_EQ(0, transform.Int(0));
    EXPECT_EQ(0, transform.Int(2));
    CMatrix identity = transform.Matrix(1);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(i == j ? 1.0f : 0.0f, identity.m[i][j]);

    CMatrix m = CMatrix::Identity();
    // Row 3 holds the translation, so this moves the node by 10 along x; the value must turn up in
    // the world matrix set before drawing.
    m.m[3][0] = 10;
    NodeMatrixRecord draw{&m, &node};
    Clear();
    decals.RenderItem(id, &draw);
    std::vector<std::string> names = host.device.Log().Names();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ("SetWorldMatrix", names.front());
    EXPECT_FLOAT_EQ(10, host.device.Log().Calls().front().Matrix(0).m[3][0]);
    EXPECT_EQ("ResetWorldMatrix(1)", Calls().back());
    const RecordedCall* bind = host.device.Log().Find("SetTexture");
    ASSERT_TRUE(bind) << "the pool draws with the kind's texture";
    EXPECT_EQ(texture, bind->Int(1));
    // Any of the three draw calls will do, so the pool may change its way of drawing without
    // breaking this test.
    EXPECT_GE(host.device.Log().Count("DrawIndexed") + host.device.Log().Count("DrawIndexedDynamic") +
                  host.device.Log().Count("DrawPrimitive"),
              1u);

    Clear();
    decals.RenderItem(-3, nullptr);
    decals.RenderItem(-4, nullptr);
    // The five device states come back in the reverse of the order in which -2 set them: C, B, A,
    // E, D, then D, E, A, B, C. The alpha reference and samplers are not touched here.
    EXPECT_EQ((std::vector<std::string>{"RestoreDeviceStateD()", "RestoreDeviceStateE()", "RestoreDeviceStateA()",
                                        "RestoreDeviceStateB()", "RestoreDeviceStateC()"}),
              Calls());
    EXPECT_TRUE(host.device.OpenStacks().empty());
    EXPECT_TRUE(host.device.Log().Errors().empty());

    Clear();
    decals.RenderItem(id + 1, &draw);
    EXPECT_TRUE(Calls().empty()) << "a bad id draws nothing";
}

TEST_F(DecalsServerTest, ReleaseGivesTheTexturesBack)
{
    int id = decals.AddItem(File("mark.xml", "<Decal texture=\"a.tga\"/>").c_str(), "mark");
    // Read before Release, which removes the items and their descriptors with them.
    int texture = decals.GetDescriptor(id)->textureId;
    ASSERT_EQ(1, host.device.GetTextureRefs(texture));
    decals.Release();
    EXPECT_EQ(0, host.device.GetTextureRefs(texture));
    EXPECT_EQ(0, decals.GetItemCount());
}

}  // namespace

namespace {

struct Kind
{
    // The caller owns the new server and must delete it.
    ResourceServer* (*create)();
    const char* group;  // "" for a server that times nothing
};

class DrawServerKinds : public test::DrawServersTest, public ::testing::WithParamInterface<Kind>
{
};

TEST_P(DrawServerKinds, AreMadeEmptyAndTimeTheirPassIntoTheirGroup)
{
    // Taken before creation, so that a server without a group can be shown to add none.
    uint32_t groupsBefore = host.groups.GetCount();
    ResourceServer* server = GetParam().create();
    ASSERT_TRUE(server);
    EXPECT_EQ(0, server->GetItemCount());
    EXPECT_FALSE(server->IsInitialised());
    StatGroup* group = nullptr;
    // The group is found by its name in the host's registry, where it must exist as soon as the
    // server has been created.
    for (uint32_t i = 0; i < host.groups.GetCount(); ++i)
        if (host.groups.GetGroup(i)->GetName() == GetParam().group)
            group = host.groups.GetGroup(i);
    if (*GetParam().group)
    {
        ASSERT_TRUE(group) << GetParam().group;
        // Creation alone must not start the timing. The stamp is still 0 here, and the first
        // RenderItem call, even a precache request, sets it.
        EXPECT_EQ(0, group->GetStartStamp());
        server->RenderItem(-4, nullptr);
        EXPECT_NE(0, group->GetStartStamp()) << "the precache request is timed too";
    }
    else
        EXPECT_EQ(groupsBefore, host.groups.GetCount());
    // No checks follow: the calls only have to return. Item 0 does not exist in an empty server,
    // so it must be turned away.
    server->RenderItem(-4, nullptr);
    server->RenderItem(0, nullptr);
    delete server;
}

// The group name need not resemble the server's: the lights are timed under "point lights". A new
// kind of server is covered by adding an entry here.
INSTANTIATE_TEST_SUITE_P(Servers, DrawServerKinds,
                         ::testing::Values(Kind{CreateDecalsServer, "decals"},
                                           Kind{CreateProjectorsServer, "projectors"},
                                           Kind{CreateLightsServer, "point lights"},
                                           Kind{CreateSpritesServer, "sprites"}, Kind{CreateLsiServer, ""}));

}  // namespace
