// Effect, light, sound and marker nodes: property ranges, re-registration,
// the particles and sound life cycle, sprite phase and angle, load points,
// boxes and the XML forms.
#include "NodesTestSupport.h"

#include "../NodeXmlSupport.h"
#include "../../../core/XmlTestSupport.h"
#include "core/Client.h"
#include "core/Serialization.h"
#include "scene/ParticleNodeServices.h"
#include "scene/SgLinesNode.h"
#include "scene/SgLoadpointNode.h"
#include "scene/SgParticlesNode.h"
#include "scene/SgPointLightSourceNode.h"
#include "scene/SgProjectorNode.h"
#include "scene/SgSoundSourceNode.h"
#include "scene/SgSpriteNode.h"

#include <cmath>
#include <cstring>

namespace {

using Calls = std::vector<std::string>;

// A particles server: the recording server plus the node services.
class ParticlesServer : public test::RecordingServer, public ParticleNodeServices
{
public:
    // Only the whole part of x is logged, enough to tell which point came through.
    void EmitAt(SgNode*, const CVector& p) override { calls.push_back("EmitAt " + std::to_string(int(p.x))); }
    void PlaceParticles(SgNode*, const ParticlePoints& p) override
    {
        calls.push_back("PlaceParticles " + std::to_string(p.count));
    }
    void EmitAtPoints(SgNode*, const ParticlePoints& p) override
    {
        calls.push_back("EmitAtPoints " + std::to_string(p.count));
    }
    ParticleSystemInstance* ResetNodeInstance(SgNode*) override
    {
        // The call is logged and no instance is returned, so a restart leaves the node without one
        // from here.
        calls.push_back("ResetNodeInstance");
        return nullptr;
    }
    // The tests set live by hand to steer what a node learns about its remaining particles.
    int GetLiveCount(SgNode*) override { return live; }
    void SetParticleLimit(SgNode*, int limit) override { calls.push_back("SetParticleLimit " + std::to_string(limit)); }
    int live = 0;
};

class EffectNodesTest : public test::NodesTest
{
protected:
    // Each server gets one item, which takes id 0. Particles nodes talk to the server of this
    // fixture and the other kinds to the shared recording server, so their calls land in separate
    // logs.
    EffectNodesTest()
    {
        servers.AddItem("file:a", "Fire");
        particles.AddItem("file:p", "Smoke");
        nodesHost.servers.particles = &particles;
    }

    // Adds a node and gives it an item, then empties both call logs, so that a test sees only what
    // it causes itself and not the registration.
    template <class T>
    T* AddItem(const char* name, int32_t item = 0)
    {
        T* node = Add<T>(name);
        node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &item);
        Reset();
        particles.calls.clear();
        return node;
    }

    ParticlesServer particles;
};

TEST_F(EffectNodesTest, EachKindListsItsIds)
{
    struct Case
    {
        SgNode* node;
        std::set<int> own;
    };
    SgParticlesNode p;
    SgProjectorNode j;
    SgPointLightSourceNode l;
    SgSoundSourceNode s;
    SgLinesNode n;
    SgSpriteNode r;
    SgLoadpointNode d;
    const Case cases[] = {{&p, {4360, 9472}}, {&j, {4360, 10241}},   {&l, {4360, 8448, 8449, 8450}},
                          {&s, {4360}},       {&n, {4360, 9984, 9985}}, {&r, {4360, 9216, 9217, 9218, 9219, 9220, 9221}},
                          {&d, {}}};
    for (const Case& c : cases)
    {
        // The four ids in expected are common to all kinds; each case adds the ids of its own
        // kind. The sets are compared whole, so an extra id fails as well as a missing one.
        std::set<int> ids, expected{0, 1, 2, 4353};
        expected.insert(c.own.begin(), c.own.end());
        c.node->GetPropertyIds(ids);
        EXPECT_EQ(ids, expected) << c.node->GetClassName();
    }
    int32_t item = 3;
    // The load point does not list 4360 and refuses to have it set, unlike the other kinds here.
    EXPECT_FALSE(d.SetPropertyRaw(4360, &item));
}

TEST_F(EffectNodesTest, ItemChangeReRegistersParticlesAfterAndSoundAround)
{
    SgParticlesNode* p = Add<SgParticlesNode>("p");
    SgSoundSourceNode* s = Add<SgSoundSourceNode>("s");
    EXPECT_EQ(p->m_registrations, 3u);
    EXPECT_EQ(s->m_registrations, 2u);
    particles.calls.clear();
    Reset();
    // Logs the item id that the node carries at the moment of each call. That shows the order:
    // removal still sees −1 and the new registration already sees 4.
    struct Probe : test::RecordingServer
    {
        SgNode* node = nullptr;
        void OnNodeRemoved(SgNode* n) override { calls.push_back("OnNodeRemoved " + std::to_string(n->m_itemId)); }
        void OnNodeAdded(SgNode* n) override { calls.push_back("OnNodeAdded " + std::to_string(n->m_itemId)); }
    } probe;
    nodesHost.servers.sounds = &probe;
    int32_t item = 4;
    EXPECT_TRUE(s->SetPropertyRaw(4360, &item));
    EXPECT_EQ(probe.calls, (Calls{"OnNodeRemoved -1", "OnNodeAdded 4"}));
    // The probe is local to this test, so the shared server is put back as soon as the sound node
    // is done.
    nodesHost.servers.sounds = &servers;
    EXPECT_TRUE(p->SetPropertyRaw(4360, &item));
    // This log holds names and not item ids, so it shows that the node was removed and added
    // again, but not which item it had at either call.
    EXPECT_EQ(particles.calls, (Calls{"OnNodeRemoved p", "OnNodeAdded p"}));
    EXPECT_EQ(p->m_itemId, 4);
    particles.calls.clear();
    int32_t meshes = 2;
    // A change of 9472 registers the node again just as a new item does.
    EXPECT_TRUE(p->SetPropertyRaw(9472, &meshes));
    EXPECT_EQ(particles.calls, (Calls{"OnNodeRemoved p", "OnNodeAdded p"}));
}

TEST_F(EffectNodesTest, RangeWordsAreStoredAndReadAsTheirBits)
{
    SgProjectorNode projector;
    SgPointLightSourceNode light;
    SgLinesNode lines;
    SgSpriteNode sprite;
    struct Case
    {
        SgNode* node;
        int id;
        int32_t start;
    };
    float ten = 10.0f;
    int32_t tenBits;
    // The raw properties move 32-bit words, so a float is compared by its bits: 10.0 is
    // 0x41200000, which reads as 1092616192.
    memcpy(&tenBits, &ten, 4);
    const Case cases[] = {{&projector, 10241, tenBits}, {&light, 8448, -1}, {&light, 8449, tenBits},
                          {&light, 8450, -1},           {&lines, 9984, -1}, {&lines, 9985, 5},
                          {&sprite, 9216, 0},           {&sprite, 9217, -1}, {&sprite, 9218, 0},
                          {&sprite, 9219, 1500},        {&sprite, 9220, 0},  {&sprite, 9221, 1}};
    for (const Case& c : cases)
    {
        // The odd starting number makes a read that writes nothing fail the comparison.
        int32_t read = 12345;
        EXPECT_TRUE(c.node->GetPropertyRaw(c.id, &read)) << c.id;
        EXPECT_EQ(read, c.start) << c.id;
        // The value differs for each id. If two ids of one node shared a word, the later one would
        // no longer show its start value when its turn comes.
        int32_t v = 0x7654321 + c.id;
        EXPECT_TRUE(c.node->SetPropertyRaw(c.id, &v));
        EXPECT_TRUE(c.node->GetPropertyRaw(c.id, &read));
        EXPECT_EQ(read, v) << c.id;
    }
    int32_t v = 1;
    // The first id past the end of each kind's range must be refused.
    EXPECT_FALSE(projector.SetPropertyRaw(10242, &v));
    EXPECT_FALSE(lines.SetPropertyRaw(9986, &v));
    EXPECT_FALSE(sprite.SetPropertyRaw(9222, &v));
}

TEST_F(EffectNodesTest, ProjectorBoxComesFromTheServerWhileItsOwnRangeIsKept)
{
    SgProjectorNode* projector = AddItem<SgProjectorNode>("j");
    SgPointLightSourceNode* light = AddItem<SgPointLightSourceNode>("l");
    float range = 3.0f;
    projector->SetPropertyRaw(10241, &range);
    float answer = 7.0f;
    int32_t bits;
    memcpy(&bits, &answer, 4);
    // The server's answers are kept as integers, so the range of 7 is passed as the bits of the
    // float. Both ids get it, one for each of the two kinds.
    servers.answers = {{10241, bits}, {8449, bits}};
    for (SgNode* node : {static_cast<SgNode*>(projector), static_cast<SgNode*>(light)})
    {
        node->UpdateBoundingBox();
        // The box runs from −7 to 7, the server's range, even though the projector's own property
        // was set to 3.
        EXPECT_EQ(node->m_box.v[0], -7.0f);
        EXPECT_EQ(node->m_box.v[5], 7.0f);
    }
    float read = 0;
    projector->GetPropertyRaw(10241, &read);
    EXPECT_EQ(read, 3.0f);
    // Without an item there is nobody to ask, and the box shrinks to a point; the node's own range
    // of 3 does not step in.
    projector->m_itemId = -1;
    projector->UpdateBoundingBox();
    EXPECT_EQ(projector->m_box.v[5], 0.0f);
}

TEST_F(EffectNodesTest, BoxesOfTheFixedKinds)
{
    SgLinesNode lines;
    lines.UpdateBoundingBox();
    // The box holds the three minima and then the three maxima. The lines are flat along z and the
    // sprite along y.
    const float linesBox[6] = {-5, -5, -1, 5, 5, 1};
    SgSpriteNode sprite;
    sprite.UpdateBoundingBox();
    const float spriteBox[6] = {-5, -1, -5, 5, 1, 5};
    SgSoundSourceNode sound;
    sound.UpdateBoundingBox();
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(lines.m_box.v[i], linesBox[i]);
        EXPECT_EQ(sprite.m_box.v[i], spriteBox[i]);
        EXPECT_EQ(sound.m_box.v[i], i < 3 ? -200.0f : 200.0f);
    }
    // The ray starts at z −500 and runs straight through the box of ±200, yet the answer is −1: a
    // sound source cannot be hit.
    EXPECT_EQ(sound.IntersectRay(CVector(0, 0, -500), CVector(0, 0, 1), nullptr, nullptr), -1.0f);
}

TEST_F(EffectNodesTest, ParticlesUpdateOnlyAfterADrawOrWhileFinishingEveryHalfSecond)
{
    SgParticlesNode* p = AddItem<SgParticlesNode>("p");
    SetFrame(20);
    // Frame 19 is the one just before the current frame 20, which still counts as drawn, so the
    // update passes on the 30 it was given.
    p->m_drawnFrame = 19;
    EXPECT_EQ(p->Update(30, 1000), 1);
    EXPECT_EQ(particles.calls, (Calls{"UpdateItem 0 30"}));
    particles.calls.clear();
    // Last drawn 15 frames ago and not finishing: the update is skipped and does not move the last
    // update time.
    p->m_drawnFrame = 5;
    EXPECT_EQ(p->Update(30, 1100), 0);
    p->m_finishing = true;
    // A finishing node that is not drawn waits for half a second since its last update at 1000:
    // 1499 is 499 later and too early, 1500 is 500 later and runs.
    EXPECT_EQ(p->Update(30, 1499), 0);
    EXPECT_TRUE(particles.calls.empty());
    EXPECT_EQ(p->Update(30, 1500), 1);
    // The server gets the whole 500 that went by, not the 30 of this call, so the skipped time is
    // made up for.
    EXPECT_EQ(particles.calls, (Calls{"UpdateItem 0 500"}));
    EXPECT_EQ(p->m_lastUpdateTime, 1500);
    p->m_finishing = false;
}

TEST_F(EffectNodesTest, ParticlesFinishRunOutAndCountIdleChecks)
{
    SgParticlesNode* p = AddItem<SgParticlesNode>("p");
    EXPECT_TRUE(p->IsFinished());  // no instance
    // The handle just has to be non-zero for the node to count as having an instance; the server
    // in this test does not look at it.
    intptr_t handle = 1;
    p->SetPropertyRaw(1, &handle);
    particles.live = 3;
    EXPECT_FALSE(p->IsFinished());
    particles.live = 0;
    // With an instance but no live particles, two checks still answer no and the third says yes,
    // so a short moment without particles does not end the effect.
    EXPECT_FALSE(p->IsFinished());
    EXPECT_FALSE(p->IsFinished());
    EXPECT_TRUE(p->IsFinished());
    p->Finish();
    p->Restart();
    CVector at(4, 0, 0);
    CVector points[2];
    ParticlePoints list{points, 2};
    p->SetPropertyRaw(9473, &at);
    p->SetPropertyRaw(9474, &list);
    p->SetPropertyRaw(9475, &list);
    // Finish turns into a particle limit of 0, so no new particles come, and Restart into a reset
    // of the instance. The three properties after that go to one service call each.
    EXPECT_EQ(particles.calls, (Calls{"SetParticleLimit 0", "ResetNodeInstance", "EmitAt 4", "PlaceParticles 2",
                                      "EmitAtPoints 2"}));
    // The handle points to no real instance, so it is taken out before the node is torn down.
    handle = 0;
    p->SetPropertyRaw(1, &handle);
}

TEST_F(EffectNodesTest, SoundVolumeGoesToTheVoiceAndPlayAsksTheServer)
{
    SgSoundSourceNode* s = AddItem<SgSoundSourceNode>("s");
    int32_t voice = 7, base = 200;
    s->SetPropertyRaw(9729, &voice);
    s->SetPropertyRaw(9731, &base);
    nodesHost.sound.Log().Clear();
    float half = 0.5f;
    EXPECT_TRUE(s->SetPropertyRaw(9732, &half));
    const RecordedCall* call = nodesHost.sound.Log().Find("SetVoiceVolume");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->Int(0), 7);
    // The property is a factor on the base volume: 0.5 × 200 = 100 goes to voice 7.
    EXPECT_EQ(call->Int(1), 100);
    int32_t play = 1;
    Reset();
    // Setting the play property asks the server at once, without waiting for the next time the
    // node is drawn.
    EXPECT_TRUE(s->SetPropertyRaw(9733, &play));
    EXPECT_EQ(servers.calls, (Calls{"RenderItem 0"}));
    ASSERT_TRUE(Switch(&Client::snd_Enable, false));
    nodesHost.sound.Log().Clear();
    // With sound switched off the property is still accepted, but nothing reaches the voice.
    EXPECT_TRUE(s->SetPropertyRaw(9732, &half));
    EXPECT_EQ(nodesHost.sound.Log().Find("SetVoiceVolume"), nullptr);
    // Already the first check answers yes, since a node that cannot sound must not keep its owner
    // waiting.
    EXPECT_TRUE(s->IsFinished());
}

TEST_F(EffectNodesTest, SoundIsFinishedAfterTwoChecksOnceItsVoiceStops)
{
    SgSoundSourceNode* s = AddItem<SgSoundSourceNode>("s");
    // The first check answers no even without a voice, which gives a sound just created the time
    // to get one.
    EXPECT_FALSE(s->IsFinished());
    EXPECT_TRUE(s->IsFinished());  // second check, no voice
    int voice = nodesHost.sound.PlaySound(nodesHost.sound.LoadSound("a.wav", 0, nullptr, 0, 255), 1);
    s->SetPropertyRaw(9729, &voice);
    // The two checks are used up by now, so the answer hangs on the voice alone. The device is
    // asked for the expected value, so the test holds whether or not it reports the voice as
    // playing.
    EXPECT_EQ(s->IsFinished(), !nodesHost.sound.IsVoicePlaying(voice));
}

TEST_F(EffectNodesTest, SoundFinishMovesToTheEndPartOnceThenOnlyStopsLooping)
{
    SgSoundSourceNode* s = AddItem<SgSoundSourceNode>("s");
    int32_t voice = 3;
    s->SetPropertyRaw(9729, &voice);
    // The two queries tell whether the later parts exist: 12323 stands for part 2 and 12322 for
    // part 1. With both present the node goes to part 2.
    servers.answers = {{12323, 1}, {12322, 1}};
    nodesHost.sound.Log().Clear();
    s->Finish();
    EXPECT_EQ(s->m_part, 2);
    EXPECT_EQ(servers.calls, (Calls{"QueryItem 0 12323", "QueryItem 0 12322", "RenderItem 0", "RenderItem 0"}));
    // The end part must play through once, so looping is turned off and a new play request is
    // raised.
    EXPECT_EQ(s->m_words.looped, 0);
    EXPECT_EQ(s->m_words.playRequest, 1);
    EXPECT_EQ(nodesHost.sound.Log().Count("SetVoiceLoop"), 1u);
    // This empties the server's calls but not the sound log, which is why the loop count below
    // reaches 2 and not 1.
    Reset();
    s->Finish();
    EXPECT_EQ(s->m_part, 2);
    // A second Finish still asks both questions, but the node is already in part 2, so nothing is
    // rendered again and the part does not start over.
    EXPECT_EQ(servers.calls, (Calls{"QueryItem 0 12323", "QueryItem 0 12322"}));
    EXPECT_EQ(nodesHost.sound.Log().Count("SetVoiceLoop"), 2u);
    // With only a second part: part 1.
    SgSoundSourceNode* t = AddItem<SgSoundSourceNode>("t");
    servers.answers = {{12323, 0}, {12322, 1}};
    t->Finish();
    EXPECT_EQ(t->m_part, 1);
}

TEST_F(EffectNodesTest, SpritePhaseAndAngle)
{
    SgSpriteNode sprite;
    sprite.m_words.timeStarted = 2000;
    sprite.m_words.period = 1500;
    sprite.m_words.looped = 0;
    // 3000 have passed since the start at 2000, which is 3000 / 1500 = 2 periods. Without looping
    // the phase is held at 1.
    EXPECT_FLOAT_EQ(sprite.Phase(5000), 1.0f);
    sprite.m_words.looped = 1;
    // Looped, the phase counts on past 1 and is not wrapped here.
    EXPECT_FLOAT_EQ(sprite.Phase(5000), 2.0f);
    // A period of zero or less gives phase 0, which also keeps the division away from zero.
    sprite.m_words.period = 0;
    EXPECT_FLOAT_EQ(sprite.Phase(5000), 0.0f);
    sprite.m_words.period = -20;
    EXPECT_FLOAT_EQ(sprite.Phase(5000), 0.0f);
    sprite.m_words.spinPeriod = 4000;
    // The angle follows the time itself and not the time since the start: 5000 is 1000 into its
    // second turn of 4000, a quarter turn or 1.5708. Counting from 2000 would give three quarters.
    EXPECT_NEAR(sprite.Angle(5000), 1.5707963f, 1e-6);
    sprite.m_words.spinPeriod = 0;
    EXPECT_NEAR(sprite.Angle(5000), 0.0f, 1e-6);
    // A quarter turn about the height axis gives no roll angle either way;
    // one about z shows in the third angle.
    sprite.m_rotation = Quaternion(0, 0, 0.7071068f, 0.7071068f);
    // The size of the angle is compared without its sign, so either direction of roll passes.
    EXPECT_NEAR(std::fabs(sprite.Angle(5000)), 1.5707963f, 1e-5);
}

TEST_F(EffectNodesTest, SpriteRecordCarriesScaleAngleColourModeAndPhase)
{
    SgSpriteNode* sprite = AddItem<SgSpriteNode>("r");
    sprite->SetScale(CVector(2, 1, 4));
    // The record takes the world values, so the transforms have to be brought up to date after the
    // change of scale.
    scene->GetRoot()->UpdateXForms(false, true);
    sprite->m_words.colour = 0x11223344;
    sprite->m_words.mode = 3;
    SetTime(3000);
    SpriteRenderRecord seen{};
    // The record is copied while the call is running, and the hook is removed afterwards because
    // it refers to a local variable.
    servers.renderRecord = [&](void* p) { seen = *static_cast<SpriteRenderRecord*>(p); };
    EXPECT_TRUE(sprite->Render(0, CMatrix::Identity(), 10, 3000));
    servers.renderRecord = nullptr;
    EXPECT_EQ(seen.position, &sprite->m_worldPosition);
    // The record carries reciprocals of eight times the scale: 1 / (8 × 2) = 1/16 along x and 1 /
    // (8 × 4) = 1/32 along z.
    EXPECT_FLOAT_EQ(seen.scaleX, 1 / 16.0f);
    EXPECT_FLOAT_EQ(seen.scaleZ, 1 / 32.0f);
    EXPECT_EQ(seen.colour, 0x11223344);
    EXPECT_EQ(seen.mode, 3);
    // Start time and period were left at their defaults, so 3000 / 1500 gives 2.
    EXPECT_FLOAT_EQ(seen.phase, 2.0f);
}

TEST_F(EffectNodesTest, EachKindDrawsThroughItsServerOnlyWithAnItem)
{
    SgProjectorNode* j = Add<SgProjectorNode>("j");
    SgLinesNode* n = Add<SgLinesNode>("n");
    SgSoundSourceNode* s = Add<SgSoundSourceNode>("s");
    Reset();
    for (SgNode* node : {static_cast<SgNode*>(j), static_cast<SgNode*>(n), static_cast<SgNode*>(s)})
        EXPECT_FALSE(node->Render(0, CMatrix::Identity(), 10, 1000)) << node->GetClassName();
    EXPECT_TRUE(servers.calls.empty());
    int32_t item = 0;
    n->SetPropertyRaw(4360, &item);
    n->SetPosition(CVector(1, 2, 3));
    scene->GetRoot()->UpdateXForms(false, true);
    LinesRenderRecord seen{};
    servers.renderRecord = [&](void* p) { seen = *static_cast<LinesRenderRecord*>(p); };
    EXPECT_TRUE(n->Render(0, CMatrix::Identity(), 10, 1000));
    servers.renderRecord = nullptr;
    // Size 5 and colour −1 are the start values of properties 9985 and 9984, as neither was set.
    EXPECT_EQ(seen.size, 5);
    EXPECT_EQ(seen.colour, -1);
    // The translation stands in the fourth row of the matrix, so its third element is the z of 3.
    EXPECT_FLOAT_EQ(seen.matrix.m[3][2], 3.0f);
}

// Answers a marker query with the marker's number as x, so a test can read from the position which
// marker was asked for. Other queries go on to the recording server.
struct MarkerServer : test::RecordingServer
{
    bool QueryItem(int id, int code, void* out) override
    {
        if (code != NODE_QUERY_MARKER)
            return RecordingServer::QueryItem(id, code, out);
        NodeMarkerQuery* q = static_cast<NodeMarkerQuery*>(out);
        q->position = CVector(float(q->marker), 5, 0);
        return true;
    }
};

TEST_F(EffectNodesTest, LoadPointFollowsItsParentsMarkerWhileTheParentUpdates)
{
    MarkerServer markers;
    markers.AddItem("file:m", "Model");
    // The server pointer is shared by all box nodes. It is set back at the end of the test, before
    // the local server goes away.
    test::BoxNode::s_server = &markers;
    test::BoxNode* parent = Add<test::BoxNode>("parent");
    int32_t item = 0;
    parent->SetPropertyRaw(4360, &item);
    // A value found nowhere else, so that its later appearance in the point shows it was taken
    // over from the parent.
    parent->m_updateFrom = 777;
    SgLoadpointNode* point = Add<SgLoadpointNode>("point", parent);
    EXPECT_FALSE(point->GetSaveFlag());
    EXPECT_EQ(point->m_registrations, uint32_t(SGNODE_REGISTERED_UPDATING));
    EXPECT_EQ(point->Update(10, 1000), 0);  // no marker index
    // A load point uses its item id as the marker number. It is written directly because the
    // property is refused for this kind; while it is −1 the update does nothing and returns 0.
    point->m_itemId = 2;
    EXPECT_EQ(point->Update(10, 1000), 1);
    EXPECT_EQ(point->GetPosition().x, 2.0f);
    EXPECT_EQ(point->GetPosition().y, 5.0f);
    EXPECT_EQ(point->m_updateFrom, 777);
    // A parent without item: its origin.
    parent->m_itemId = -1;
    // Losing the parent's item still counts as an update: the point returns to the parent's origin
    // and does not keep the last marker position.
    EXPECT_EQ(point->Update(10, 1000), 1);
    EXPECT_EQ(point->GetPosition().x, 0.0f);
    test::BoxNode::s_server = &server;
    ExpectValid();
}

// ---------------------------------------------------------------------------
// XML

using test::ReadChild;
using test::SaveNode;

TEST_F(EffectNodesTest, EachKindSavesReadsAndSavesTheSame)
{
    // Attributes left out here must also stay out when saved: the looped flag is written in c,
    // where it is 0, but not in d. The large numbers in e lie beyond the signed range and check
    // that the words are saved unsigned.
    const char* texts[] = {
        "<Node name=\"a\" class=\"SgParticlesNode\" id=\"Smoke\" psNumEmitterMesh=\"3\"/>",
        "<Node name=\"b\" class=\"SgParticlesOpaqueNode\" psNumEmitterMesh=\"-1\"/>",
        "<Node name=\"c\" class=\"SgSoundSourceNode\" id=\"Fire\" looped=\"0\"/>",
        "<Node name=\"d\" class=\"SgSoundSourceNode\" id=\"Fire\"/>",
        "<Node name=\"e\" class=\"SgSpriteNode\" id=\"Fire\" sprColor=\"4294967295\" sprAngularSpeed=\"4000\" "
        "sprIfps=\"2147483648\" sprTimeStarted=\"12\" sprMode=\"2\" sprLooped=\"0\"/>",
        "<Node name=\"f\" class=\"SgProjectorNode\" id=\"Fire\"/>",
        "<Node name=\"g\" class=\"SgPointLightSourceNode\" id=\"Fire\"/>",
        "<Node name=\"h\" class=\"SgLinesNode\" id=\"Fire\"/>",
    };
    for (const char* text : texts)
    {
        SgNode* node = ReadChild(scene->GetRoot(), text);
        ASSERT_NE(node, nullptr) << text;
        // The first save is compared with the text itself, so an attribute lost in reading cannot
        // go unnoticed by being lost twice.
        std::string first = test::NodeTag(SaveNode(node));
        EXPECT_EQ(first, test::NodeTag(text));
        // The node is renamed and taken out of the tree so that the second read does not meet a
        // node of the same name. Once removed it belongs to the test, which deletes it below.
        node->SetName("again");
        scene->GetRoot()->RemoveChild(node);
        SgNode* again = ReadChild(scene->GetRoot(), std::string(text));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(test::NodeTag(SaveNode(again)), first);
        delete node;
    }
}

TEST_F(EffectNodesTest, SpriteFieldsReadAsDecimalsCutTo32Bits)
{
    // 4294967296 is 2 to the power 32, so its low 32 bits are 0. 3000000000 fits into 32 bits but
    // not into a signed word, where it is held as −1294967296.
    SgNode* node = ReadChild(scene->GetRoot(), "<Node name=\"s\" class=\"SgSpriteNode\" sprColor=\"-1\" "
                                               "sprIfps=\"4294967296\" sprMode=\"3000000000\"/>");
    ASSERT_NE(node, nullptr);
    SgSpriteNode* sprite = static_cast<SgSpriteNode*>(node);
    EXPECT_EQ(sprite->m_words.colour, -1);
    EXPECT_EQ(sprite->m_words.period, 0);
    EXPECT_EQ(static_cast<uint32_t>(sprite->m_words.mode), 3000000000u);
    EXPECT_EQ(sprite->m_words.looped, 1);  // absent: unchanged
    std::string saved = test::NodeTag(SaveNode(sprite));
    // Saving writes the words unsigned, so the −1 that was read comes back as 4294967295: the
    // value is the same, the text is not.
    EXPECT_NE(saved.find("sprColor=\"4294967295\""), std::string::npos);
    EXPECT_NE(saved.find("sprMode=\"3000000000\""), std::string::npos);
}

}  // namespace
