// Drawing of every particle kind, read from the recording device's calls.
#include "particles/ParticleHost.h"
#include "particles/ParticleIndexBuffers.h"
#include "particles/ParticlePools.h"
#include "particles/ParticleSystemInstance.h"
#include "particles/ParticleSystemKinds.h"
#include "ParticleTestSupport.h"
#include "core/QuadBatch.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using ptest::SystemPtr;

// One animated-model draw as the host was asked for it.
struct ModelDraw
{
    AnimatedModel* model;
    AnimatedModelInstance* instance;
    CMatrix local;
};

// Stands in for the game around the particles. Plain fields set what it answers, and lists and
// counters keep what it was asked, so a test sets the fields before Render or Update and reads the
// lists afterwards.
struct RecordingHost : ParticleHost
{
    QuadBatch* batch = nullptr;
    std::vector<ModelDraw> modelDraws;
    bool blocked = false;
    int rayTests = 0;
    bool landscape = false;
    std::vector<std::vector<float>> areas;  // centre x, z, half x, z
    std::vector<ParticleSplinterSpawn> splinters;
    bool spawnWorks = true;

    QuadBatch* GetQuadBatch() override { return batch; }
    bool IsRayBlocked(void*, const CVector&, const CVector&) override
    {
        // Counted before answering, so a test can tell a fresh ray test from a remembered result
        // by whether the number grew.
        ++rayTests;
        return blocked;
    }
    bool SpawnSplinter(const ParticleSplinterSpawn& s) override
    {
        // A refused spawn is not recorded, so an empty list stands for a host that created
        // nothing, not for one that was never asked.
        if (!spawnWorks)
            return false;
        splinters.push_back(s);
        return true;
    }
    void DrawAnimatedModel(AnimatedModel* model, AnimatedModelInstance* instance, const CMatrix& local) override
    {
        // The matrix comes by reference and is copied into the record, since the caller may reuse
        // it for the next particle.
        modelDraws.push_back({model, instance, local});
    }
    bool HasLandscape() override { return landscape; }
    int GetCellGridSize() override { return 64; }
    bool IsCellVisible(int, int) override { return true; }
    void DrawLandscapeArea(float cx, float cz, float hx, float hz, uint32_t, bool) override
    {
        areas.push_back({cx, cz, hx, hz});
    }
};

class Draw : public ptest::ParticleTest
{
protected:
    // Creating the index buffers logs device calls of its own, so the log is cleared last and each
    // test starts with an empty one.
    Draw()
    {
        CreateParticleIndexBuffers(&device);
        SetParticleHost(&host);
        device.Log().Clear();
    }
    // The instance gives back its device objects while the device is still there. The host is a
    // member of this fixture, so the global pointer to it must be taken away before it is
    // destroyed.
    ~Draw() override
    {
        inst.Release(&device);
        SetParticleHost(nullptr);
        ReleaseParticleIndexBuffers(&device);
    }
    // n particles at the points, world space, identity owner.
    void Emit(ParticleSystem& ps, const std::vector<CVector>& points)
    {
        // New particles go to the head of the instance's list, so the last point given ends up as
        // inst.firstParticle.
        for (const CVector& p : points)
            ps.EmitParticleAt(inst, p);
    }
    // Vertices of the nth UnlockBuffer call since the log was cleared, or an empty vector when
    // there was none. Callers therefore assert the size before they index.
    std::vector<TexturedVertex> Unlocked(size_t nth = 0)
    {
        const RecordedCall* c = device.Log().Find("UnlockBuffer", nth);
        return c ? c->Array<TexturedVertex>(1) : std::vector<TexturedVertex>();
    }

    RecordingHost host;
    ParticleSystemInstance inst;
    CMatrix world = CMatrix::Identity();
};

// Two hundred particles must share a single lock and a single draw. Each quad takes 4 vertices and
// 2 triangles, which makes 800 vertices and 400 primitives.
TEST_F(Draw, TwoHundredQuadsAreOneLockAndOneDraw)
{
    SystemPtr ps(CreateParticleSystem("Quad"));
    std::vector<CVector> points(200, CVector(1, 2, 3));
    Emit(*ps, points);
    ps->Render(world, inst);
    EXPECT_TRUE(inst.drawn);
    const std::vector<std::string> expected = {"SetAlphaTestRef(0)", "SetBlendMode(17, 0)", "SetTexture(0, -1, -1)",
                                               "SetCullMode(1, 0)"};
    std::vector<std::string> texts = device.Log().Texts();
    // The size is asserted before begin() + 4 is formed, which would be invalid on a shorter list.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4), expected);
    // The full list of names also rules out anything extra: a second lock, a draw for each quad or
    // a repeated state change would make it longer.
    EXPECT_EQ(device.Log().Names(), (std::vector<std::string>{"SetAlphaTestRef", "SetBlendMode", "SetTexture",
                                                              "SetCullMode", "GetCameraAxes", "GetDynamicBuffer",
                                                              "LockDynamicBuffer", "UnlockBuffer", "SetVertexBuffer",
                                                              "SetMeshIndexBuffer", "DrawIndexed"}));
    const RecordedCall* lock = device.Log().Find("LockDynamicBuffer");
    EXPECT_EQ(lock->Int(1), 800);
    const MeshBufferHandle& quads = GetParticleIndexBuffer(PIB_QUAD);
    const RecordedCall* index = device.Log().Find("SetMeshIndexBuffer");
    EXPECT_EQ(index->Int(0), quads.id);
    // The lock returns the place in the dynamic buffer where its vertices start. The same number
    // has to be passed on as the base for the indices, or the draw would use vertices from
    // elsewhere in that buffer.
    EXPECT_EQ(index->Int(2), lock->result);
    const RecordedCall* draw = device.Log().Find("DrawIndexed");
    EXPECT_EQ(draw->Int(0), 3);
    EXPECT_EQ(draw->Int(2), 800);
    EXPECT_EQ(draw->Int(3), quads.first);
    EXPECT_EQ(draw->Int(4), 400);
    EXPECT_TRUE(device.Log().Errors().empty());
    // Identity camera: B = (1, 0, 0), A = (0, 1, 0); corner 0 is -A - B.
    std::vector<TexturedVertex> v = Unlocked();
    ASSERT_EQ(v.size(), 800u);
    // The half size is 0.3, so around the centre (1, 2, 3) corner 0 lies at x 0.7 and y 1.7, and
    // the opposite corner 2 at x 1.3.
    EXPECT_FLOAT_EQ(v[0].x, 1 - 0.3f);
    EXPECT_FLOAT_EQ(v[0].y, 2 - 0.3f);
    EXPECT_FLOAT_EQ(v[2].x, 1 + 0.3f);
    EXPECT_FLOAT_EQ(v[1].v, 1.0f);
}

TEST_F(Draw, TheSharedBuffersHoldTheirIndexLists)
{
    // The fixture has already made the buffers and cleared the log. They are released and made
    // again so that the creation itself is recorded.
    ReleaseParticleIndexBuffers(&device);
    device.Log().Clear();
    CreateParticleIndexBuffers(&device);
    ASSERT_EQ(device.Log().Count("CreateMeshIndexBuffer"), 8u);
    // Room for 200 quads of 6 indices.
    EXPECT_EQ(device.Log().Find("CreateMeshIndexBuffer")->Int(0), 1200);
    for (int order = 1; order <= 8; ++order)
    {
        ASSERT_TRUE(GetParticleIndexBuffer(order).IsValid()) << order;
        // The orders start at 1 and the recorded unlocks at 0. The pairing rests on the buffers
        // being created in ascending order.
        std::vector<uint16_t> all = device.Log().Find("UnlockMeshIndexBuffer", size_t(order - 1))->Array<uint16_t>(2);
        ASSERT_GE(all.size(), 1200u);
        if (order == PIB_POLY || order == PIB_POLY1 || order == PIB_RAIN)
        {
            // These three hold a plain run 0, 1, 2 and so on. Rain needs 2 vertices for each of
            // 200 particles, hence 400; the other two are checked up to 800.
            int n = order == PIB_RAIN ? 400 : 800;
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(all[i], i) << order;
        }
        else
        {
            // The last quad of 200 too: b = 796.
            const uint16_t last[6] = {796, 797, 798, 798, 799, 796};
            // Each quad with first vertex b lists b, b + 1, b + 2 and b + 2, b + 3, b. For the
            // second quad b is 4; for the last it is 199 * 4 = 796, and its indices begin at 199 *
            // 6 = 1194.
            const uint16_t second[6] = {4, 5, 6, 6, 7, 4};
            for (int i = 0; i < 6; ++i)
            {
                EXPECT_EQ(all[6 + i], second[i]) << order;
                EXPECT_EQ(all[1194 + i], last[i]) << order;
            }
        }
    }
    // An order past the last buffer has to give an invalid handle.
    EXPECT_FALSE(GetParticleIndexBuffer(9).IsValid());
}

TEST_F(Draw, SpriteCornersAtAngleZero)
{
    SystemPtr ps(CreateParticleSystem("Sprite"));
    // Size key 0 is the size a particle is born with, so it must be set before Emit.
    ps->m_sizeKeys[0] = 2.0f;
    Emit(*ps, {CVector(0, 0, 0)});
    ps->Render(world, inst);
    std::vector<TexturedVertex> v = Unlocked();
    ASSERT_EQ(v.size(), 4u);
    // The corners spread over x and z with y at 0, so this sprite lies flat and does not turn to
    // the camera as the Quad does. Size 2 puts each corner 2 from the centre on both axes.
    const float expected[4][3] = {{2, 0, -2}, {2, 0, 2}, {-2, 0, 2}, {-2, 0, -2}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(v[i].x, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(v[i].y, expected[i][1], 1e-6) << i;
        EXPECT_NEAR(v[i].z, expected[i][2], 1e-6) << i;
    }
    EXPECT_EQ(device.Log().Find("SetCullMode")->Int(0), 0);
}

TEST_F(Draw, RainIsALineFadingToTransparent)
{
    SystemPtr ps(CreateParticleSystem("Rain"));
    ps->m_sizeKeys[0] = 2.0f;
    ps->m_colorKeys[0] = 0xFF336699u;
    Emit(*ps, {CVector(1, 0, 1)});
    ps->Render(world, inst);
    EXPECT_EQ(device.Log().Count("SetTexture"), 0u);
    ASSERT_NE(device.Log().Find("SetDeviceModeI"), nullptr);
    EXPECT_EQ(device.Log().Find("SetDeviceModeI")->Int(0), 0);
    std::vector<TexturedVertex> v = Unlocked();
    ASSERT_EQ(v.size(), 2u);
    // The line starts at the particle with its full colour and ends one size higher: y goes from 0
    // to 2 while x and z stay. The far end's colour is 0, alpha included, which makes the fade.
    EXPECT_FLOAT_EQ(v[0].y, 0);
    EXPECT_EQ(v[0].colour, 0xFF336699u);
    EXPECT_FLOAT_EQ(v[1].x, 1);
    EXPECT_FLOAT_EQ(v[1].y, 2);
    EXPECT_FLOAT_EQ(v[1].z, 1);
    EXPECT_EQ(v[1].colour, 0u);
    EXPECT_FLOAT_EQ(v[1].v, 1);
    const RecordedCall* draw = device.Log().Find("DrawIndexed");
    EXPECT_EQ(draw->Int(0), 1);
    EXPECT_EQ(draw->Int(2), 2);
    EXPECT_EQ(draw->Int(3), GetParticleIndexBuffer(PIB_RAIN).first);
    EXPECT_EQ(draw->Int(4), 1);
}

// Vertices come in pairs with the same u and with v of 1 and 0, and two pairs make a segment. With
// tiling 0 the segments continue each other, 0 to 0.25 and 0.25 to 0.5; with tiling 1 each runs
// from 0 to 1.
TEST_F(Draw, PolyTexTiling)
{
    const struct
    {
        int tiling;
        float u[4];
    } cases[] = {{0, {0, 0.25f, 0.25f, 0.5f}}, {1, {0, 1, 0, 1}}};
    for (const auto& c : cases)
    {
        SystemPtr ps(CreateParticleSystem("Poly"));
        ps->m_texTiling = c.tiling;
        Emit(*ps, {CVector(0, 0, 0), CVector(1, 0, 0), CVector(2, 0, 0), CVector(3, 0, 0)});
        device.Log().Clear();
        ps->Render(world, inst);
        EXPECT_EQ(device.Log().Find("LockDynamicBuffer")->Int(1), 12);
        std::vector<TexturedVertex> v = Unlocked();
        ASSERT_EQ(v.size(), 12u);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(v[2 * k].u, c.u[k]) << c.tiling << " " << k;
            EXPECT_FLOAT_EQ(v[2 * k + 1].u, c.u[k]) << c.tiling << " " << k;
            EXPECT_FLOAT_EQ(v[2 * k].v, 1);
            EXPECT_FLOAT_EQ(v[2 * k + 1].v, 0);
        }
        const RecordedCall* draw = device.Log().Find("DrawIndexed");
        EXPECT_EQ(draw->Int(0), 4);
        EXPECT_EQ(draw->Int(2), 8);
        // Eight strip vertices give 8 - 2 = 6 triangles.
        EXPECT_EQ(draw->Int(4), 6);
        // Both cases use the fixture's one instance. Without this, the second would draw the first
        // one's particles as well.
        inst.ReturnParticles();
    }
}

TEST_F(Draw, GlowQuadBelowTheHorizonOrBlockedDrawsNothing)
{
    SystemPtr ps(CreateParticleSystem("GlowQuad"));
    ps->m_updateXForm = true;
    Emit(*ps, {CVector(0, 0, 0)});
    CMatrix view;
    // The camera is 5 below the particle on y and looks straight up at it. The up vector is z
    // because y would be parallel to the view direction and leave the turn undefined.
    view.LookAt(CVector(0, -5, 0), CVector(0, 0, 0), CVector(0, 0, 1));
    device.SetViewMatrix(view);
    device.Log().Clear();
    ps->Render(world, inst);
    EXPECT_EQ(device.Log().Count("DrawIndexed"), 0u);
    // The local transform is set and taken back once even though nothing is drawn, so the early
    // way out must not leave a matrix on the stack.
    EXPECT_EQ(device.Log().Count("SetWorldMatrix"), 1u);
    EXPECT_EQ(device.Log().Count("ResetWorldMatrix"), 1u);
    EXPECT_TRUE(inst.drawn);

    // With this flag off, the same camera no longer stops the glow, and the ray test is reached.
    // The count of 1 below also shows that the first render made no ray test.
    ps->m_forv = false;
    host.blocked = true;
    device.Log().Clear();
    ps->Render(world, inst);
    EXPECT_EQ(device.Log().Count("DrawIndexed"), 0u);
    EXPECT_EQ(host.rayTests, 1);

    // Within the interval the cached answer stands.
    host.blocked = false;
    ps->Render(world, inst);
    EXPECT_EQ(host.rayTests, 1);
    EXPECT_EQ(device.Log().Count("DrawIndexed"), 0u);

    // Marking the cached answer as untested forces a new ray test without waiting for the
    // interval, and the unblocked host now lets the quad through.
    inst.glowTest.tested = false;
    device.Log().Clear();
    ps->Render(world, inst);
    EXPECT_EQ(device.Log().Count("DrawIndexed"), 1u);
    // One save and one restore: the state changed for the glow must not leak into later draws.
    EXPECT_EQ(device.Log().Count("SetDeviceStateC"), 1u);
    EXPECT_EQ(device.Log().Count("RestoreDeviceStateC"), 1u);
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(Draw, BlendModes)
{
    const struct
    {
        int mode;
        std::vector<std::string> calls;
    } cases[] = {
        {0, {"SetAlphaTestRef(0)", "SetBlendMode(15, 0)"}},
        {1, {"SetAlphaTestRef(1)", "SetBlendMode(2, 0)"}},
        {2, {"SetAlphaTestRef(0)", "SetBlendMode(17, 0)"}},
        {3, {"SetAlphaTestRef(0)", "SetBlendMode(26, 0)"}},
        {4, {}},
        {-1, {}},
    };
    // Modes 0 to 3 each make the same two calls with their own arguments, and mode 1 alone passes
    // 1 as the alpha reference. Values on either side, 4 and -1, leave the device untouched.
    for (const auto& c : cases)
    {
        SystemPtr ps(CreateParticleSystem("Quad"));
        ps->m_blendMode = c.mode;
        device.Log().Clear();
        ps->ApplyBlendMode(&device);
        EXPECT_EQ(device.Log().Texts(), c.calls) << c.mode;
    }
}

TEST_F(Draw, AWaitingInstanceIsMarkedDrawnAndDrawsNothing)
{
    for (const char* kind : {"Quad", "GlowQuad", "Sprite", "Poly", "Poly1", "Rain", "StripAll", "StripOne", "Skin",
                             "LandSprite", "Model", "PhysicModel"})
    {
        SystemPtr ps(CreateParticleSystem(kind));
        Emit(*ps, {CVector(0, 0, 0), CVector(1, 0, 0)});
        // Half of the delay has passed, so the instance is still waiting although it already holds
        // two particles.
        inst.startDelay = 1.0f;
        inst.waited = 0.5f;
        inst.drawn = false;
        device.Log().Clear();
        ps->Render(world, inst);
        if (std::string(kind) != "PhysicModel")
        {
            EXPECT_TRUE(inst.drawn) << kind;
        }
        // Asking for the camera position is the only device call allowed while waiting. No state
        // may be changed, since nothing would be drawn that needs it.
        for (const std::string& name : device.Log().Names())
            EXPECT_TRUE(name == "GetCameraPosition") << kind << " called " << name;
        // The loop shares one instance, so particles and delay are reset before the next kind.
        inst.ReturnParticles();
        inst.startDelay = inst.waited = 0;
    }
}

// Adds the quad batch that the strip kinds draw through. The host hands it out by pointer, so it
// is set once here and stays valid for the test body.
class Strips : public Draw
{
protected:
    Strips() : batch(&device) { host.batch = &batch; }
    // The vertices of the batch's flushes.
    std::vector<TexturedVertex> Flushed()
    {
        std::vector<TexturedVertex> all;
        // The batch may flush more than once, so the vertices of all unlocks are joined in order.
        // The loop ends when Find returns null.
        for (size_t i = 0; const RecordedCall* c = device.Log().Find("UnlockBuffer", i); ++i)
        {
            std::vector<TexturedVertex> v = c->Array<TexturedVertex>(1);
            all.insert(all.end(), v.begin(), v.end());
        }
        return all;
    }
    QuadBatch batch;
};

TEST_F(Strips, StripAllTrailOfFourSamples)
{
    SystemPtr ps(CreateParticleSystem("StripAll"));
    ps->m_trailLen = 8;
    // The particle is built by hand because its trail has to hold known samples. The instance's
    // list, its count and the null next pointer must then be set here too, which emitting would
    // have done.
    Particle* p = GetParticlePool().Acquire();
    p->position = CVector(0, 0, 10);
    p->origin = CVector(0, 0, 0);
    p->size = 1.0f;
    p->colour = 0xFFFFFFFFu;
    p->trail = GetTrailPool().Acquire();
    p->trailSamples = 4;
    for (int i = 0; i < 4; ++i)
    {
        ParticleSample& s = p->trail->samples[i];
        // The samples lie at (0, 0, 0), (1.5, 1, 2), (3, 0, 4) and (4.5, 1, 6). No two x values
        // are equal, so the vertices show which sample they came from.
        s.position = CVector(float(i) * 1.5f, float(i % 2), float(2 * i));
        s.origin = CVector(0, 0, 0);
        s.size = 0.5f;
        s.colour = 0x80FFFFFFu;
    }
    p->next = nullptr;
    inst.firstParticle = p;
    inst.count = 1;
    CMatrix view;
    view.LookAt(CVector(0, 20, 0), CVector(0, 0, 0), CVector(0, 0, 1));
    device.SetViewMatrix(view);
    device.Log().Clear();
    ps->Render(world, inst);
    std::vector<TexturedVertex> v = Flushed();
    ASSERT_EQ(v.size(), 16u);
    // Four samples and the particle itself make four segments, 16 vertices. Along the trail v
    // falls by 0.2 a segment, from 1.2 to 1.0 on the first and from 0.6 to 0.4 on the last.
    const float starts[4] = {1.2f, 1.0f, 0.8f, 0.6f};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(v[4 * k].v, starts[k], 1e-6) << k;
        EXPECT_NEAR(v[4 * k + 2].v, starts[k] - 0.2f, 1e-6) << k;
        EXPECT_FLOAT_EQ(v[4 * k].u, 0);
        EXPECT_FLOAT_EQ(v[4 * k + 1].u, 1);
    }
    // The newest sample is the far end of the first segment.
    EXPECT_NEAR((v[2].x + v[3].x) * 0.5f, 4.5f, 1e-5);
    // Neighbouring quads share an edge: vertices 2 and 3 of one are vertices 1 and 0 of the next.
    // The comparison is exact because even a small difference would open a crack in the strip.
    for (int k = 0; k + 1 < 4; ++k)
    {
        EXPECT_EQ(v[4 * k + 2].x, v[4 * (k + 1) + 1].x) << k;
        EXPECT_EQ(v[4 * k + 2].y, v[4 * (k + 1) + 1].y) << k;
        EXPECT_EQ(v[4 * k + 2].z, v[4 * (k + 1) + 1].z) << k;
        EXPECT_EQ(v[4 * k + 3].x, v[4 * (k + 1)].x) << k;
        EXPECT_EQ(v[4 * k + 3].z, v[4 * (k + 1)].z) << k;
    }
    // The batch is shared with other users, so no shader may be left set on it after the strip is
    // drawn.
    EXPECT_EQ(batch.GetShader(), nullptr);
}

TEST_F(Strips, StripOneThroughThreeParticles)
{
    SystemPtr ps(CreateParticleSystem("StripOne"));
    ps->m_texTiling = 0;
    Emit(*ps, {CVector(0, 0, 0), CVector(1, 0, 0), CVector(2, 0, 1)});
    CMatrix view;
    view.LookAt(CVector(0, 20, 0), CVector(0, 0, 0), CVector(0, 0, 1));
    device.SetViewMatrix(view);
    device.Log().Clear();
    ps->Render(world, inst);
    std::vector<TexturedVertex> v = Flushed();
    // Three particles make two segments of 4 vertices. The divisor for v is the number of
    // particles and not of segments: it goes from 0 to 1/3 and on to 2/3, never reaching 1.
    ASSERT_EQ(v.size(), 8u);
    EXPECT_NEAR(v[0].v, 0.0f, 1e-6);
    EXPECT_NEAR(v[2].v, 1.0f / 3, 1e-6);
    EXPECT_NEAR(v[4].v, 1.0f / 3, 1e-6);
    EXPECT_NEAR(v[6].v, 2.0f / 3, 1e-6);
    EXPECT_EQ(v[2].x, v[5].x);
    EXPECT_EQ(v[2].z, v[5].z);
    EXPECT_EQ(v[3].x, v[4].x);
    EXPECT_EQ(v[3].z, v[4].z);

    // One particle: nothing to join.
    inst.ReturnParticles();
    Emit(*ps, {CVector(0, 0, 0)});
    device.Log().Clear();
    ps->Render(world, inst);
    EXPECT_TRUE(Flushed().empty());
}

TEST(ProjectionTexMatrix, Goldens)
{
    const struct
    {
        float angle;
        CVector point;
        float u, v;
    } cases[] = {
        {0.0f, CVector(11, 0, 20), 1.0f, 0.5f},
        {0.0f, CVector(10, 0, 22), 0.5f, 1.0f},
        {0.0f, CVector(10, 50, 20), 0.5f, 0.5f},
        {0.3f, CVector(11, 0, 20), 0.9777f, 0.3522f},
    };
    for (const auto& c : cases)
    {
        // The scales are 0.5 for x and 0.25 for z, and the centre (10, 20) maps to 0.5, 0.5. Thus
        // x = 11 gives 0.5 + 0.5 = 1, and z = 22 gives 0.5 + 2 * 0.25 = 1, while a height of 50
        // changes nothing. The offset is scaled before it is turned: at angle 0.3 it yields 0.5 +
        // 0.5 * cos 0.3 = 0.9777 and 0.5 - 0.5 * sin 0.3 = 0.3522.
        CMatrix m = MakeProjectionTexMatrix(0.5f, 0.25f, 10, 20, c.angle);
        CVector uv = TransformPoint(c.point, m);
        EXPECT_NEAR(uv.x, c.u, 1e-4) << c.angle;
        EXPECT_NEAR(uv.y, c.v, 1e-4) << c.angle;
        EXPECT_NEAR(uv.z, 0.0f, 1e-6);
    }
}

TEST_F(Draw, LandSpriteOfSizeTenProjectsASquareOfSideEight)
{
    SystemPtr ps(CreateParticleSystem("LandSprite"));
    ps->m_sizeKeys[0] = 10.0f;
    Emit(*ps, {CVector(100, 0, 200), CVector(0, 0, 0)});
    inst.firstParticle->size = 0.0f;  // skipped, not divided by
    ps->Render(world, inst);
    EXPECT_TRUE(host.areas.empty());  // no landscape
    host.landscape = true;
    device.Log().Clear();
    ps->Render(world, inst);
    // One area for two particles: the one of size 0, at the head of the list, was left out and the
    // one at (100, 200) remains.
    ASSERT_EQ(host.areas.size(), 1u);
    EXPECT_FLOAT_EQ(host.areas[0][0], 100);
    EXPECT_FLOAT_EQ(host.areas[0][1], 200);
    // The projected side is 0.8 of the size: 10 gives 8, so the half extent is 4, and the texture
    // scale checked below is 1 / 8 = 0.125.
    EXPECT_FLOAT_EQ(host.areas[0][2], 4);
    EXPECT_FLOAT_EQ(host.areas[0][3], 4);
    const RecordedCall* proj = device.Log().Find("SetProjectedTexture");
    ASSERT_NE(proj, nullptr);
    EXPECT_FLOAT_EQ(float(proj->Float(1)), 0.125f);
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(Draw, SkinWithResetTimeFourShowsKeyFiveAtTimeOne)
{
    SystemPtr ps(CreateParticleSystem("Skin"));
    ps->m_enable = false;
    ps->m_emitter.resetTime = 4.0f;
    // The low byte of each colour is its key number, so the drawn colour tells which key was
    // chosen.
    for (int k = 0; k < 20; ++k)
        ps->m_colorKeys[k] = 0xFF000000u | uint32_t(k);
    uint8_t vertices[3 * 32] = {};
    float pos[3] = {1, 2, 3};
    // Three vertices of 32 bytes each. Only the second gets a position, at byte 32, so finding z =
    // 3 in v[1] shows that the stride was honoured.
    memcpy(vertices + 32, pos, sizeof pos);
    uint8_t* meshVertices[1] = {vertices};
    int32_t counts[1] = {3}, triangles[1] = {1};
    uint16_t indices[3] = {0, 1, 2};
    uint16_t* meshIndices[1] = {indices};
    // The instance only borrows these local arrays. They have to be in place before StartInstance,
    // which fills an index buffer from the indices, and they are detached again at the end.
    inst.meshVertices = meshVertices;
    inst.vertexCounts = counts;
    inst.triangleCounts = triangles;
    inst.meshIndices = meshIndices;
    inst.meshCount = 1;
    inst.vertexFormats.assign(1, 7);
    inst.vertexStrides.assign(1, 32);
    ps->StartInstance(inst);
    ASSERT_NE(inst.indexBufferIds, nullptr);
    ASSERT_GE(inst.indexBufferIds[0], 0);
    EXPECT_EQ(*device.GetIndices(inst.indexBufferIds[0]), (std::vector<uint16_t>{0, 1, 2}));
    inst.startDelay = 0;
    inst.time = 1.0f;
    device.Log().Clear();
    ps->Render(world, inst);
    std::vector<TexturedVertex> v = Unlocked();
    ASSERT_EQ(v.size(), 3u);
    // The 20 keys are spread over the reset time: at time 1 of 4 the key is 20 * 1 / 4 = 5.
    EXPECT_EQ(v[0].colour, 0xFF000005u);
    EXPECT_FLOAT_EQ(v[1].z, 3);
    ASSERT_NE(device.Log().Find("DrawIndexed"), nullptr);
    EXPECT_EQ(device.Log().Find("DrawIndexed")->Int(4), 1);
    // ResetTime 0: key 0, no division.
    ps->m_emitter.resetTime = 0.0f;
    device.Log().Clear();
    ps->Render(world, inst);
    EXPECT_EQ(Unlocked()[0].colour, 0xFF000000u);
    // The local arrays end with this function, but the fixture's destructor still releases the
    // instance afterwards. The pointers are cleared so that it does not find addresses of dead
    // arrays.
    inst.meshVertices = nullptr;
    inst.vertexCounts = inst.triangleCounts = nullptr;
    inst.meshIndices = nullptr;
    inst.meshCount = 0;
}

// Compares all 16 elements within 1e-5, as the matrices come out of trigonometry and products. The
// label names the matrix, since several are checked in one loop.
void ExpectMatrix(const CMatrix& actual, const CMatrix& expected, const std::string& what)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5f) << what << " [" << r << "][" << c << "]";
}

TEST_F(Draw, ModelDrawsTheModelAtEveryParticleTurnedAlongItsVelocity)
{
    SystemPtr ps = LoadText("Model", "<Model Name=\"data/models/none.gam\" />");
    ASSERT_TRUE(ps);
    auto* kind = dynamic_cast<ModelParticleSystem*>(ps.get());
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(kind->GetModel(), nullptr);
    ASSERT_NE(kind->GetModelInstance(), nullptr);
    // The owner is moved by 100 on x, so a draw that leaves out its transform, or applies it in
    // the wrong mode, ends up clearly elsewhere.
    CMatrix owner = CMatrix::Identity();
    owner.m[3][0] = 100;
    for (bool local : {false, true})
    {
        SCOPED_TRACE(local ? "local space" : "world space");
        // Drops the particles of the previous round, so that the count of 2 below holds in both.
        inst.Release(&device);
        ps->m_updateXForm = local;
        Emit(*ps, {CVector(1, 2, 3), CVector(4, 5, 6)});
        ASSERT_EQ(inst.count, 2u);
        inst.startDelay = 0;
        // Newest first: the particle born at (4, 5, 6), then the first.
        struct Want
        {
            CVector velocity, origin;
            float size;
        } want[2] = {{CVector(0, 0, 3), CVector(10, 0, 0), 2.0f}, {CVector(1, 1, 0), CVector(0, 20, 0), 0.5f}};
        int k = 0;
        for (Particle* p = inst.firstParticle; p; p = p->next, ++k)
        {
            // Velocity, origin and size are set after the particles are born, so the expected
            // matrices do not depend on the emitter's random ranges.
            p->velocity = want[k].velocity;
            p->origin = want[k].origin;
            p->size = want[k].size;
        }
        // Positions are read from the particles and not taken from the points given to Emit, so
        // the check covers the drawing alone and not how a birth stores its place.
        std::vector<CVector> positions;
        for (Particle* p = inst.firstParticle; p; p = p->next)
            positions.push_back(p->position);
        device.Log().Clear();
        host.modelDraws.clear();
        EXPECT_EQ(ps->Render(owner, inst), 1);
        EXPECT_TRUE(inst.drawn);

        std::vector<std::string> steps;
        std::vector<CMatrix> worlds;
        // Keeps only the matrix and cull calls, whose order is under test; other device calls may
        // come between them without failing it.
        for (const RecordedCall& call : device.Log().Calls())
            if (call.name == "SetWorldMatrix" || call.name == "ResetWorldMatrix" || call.name == "SetCullMode")
            {
                steps.push_back(call.ToString());
                if (call.name == "SetWorldMatrix")
                    worlds.push_back(call.Matrix(0));
            }
        std::vector<std::string> expectedSteps;
        // In local space the owner's matrix is pushed first and popped last, around the particles.
        // Each particle sets and resets its own in between, so the depth returns to where it was.
        if (local)
            expectedSteps.push_back("SetWorldMatrix");
        expectedSteps.push_back("SetCullMode(2, 0)");
        for (int i = 0; i < 2; ++i)
        {
            expectedSteps.push_back("SetWorldMatrix");
            expectedSteps.push_back("ResetWorldMatrix(1)");
        }
        if (local)
            expectedSteps.push_back("ResetWorldMatrix(1)");
        ASSERT_EQ(steps.size(), expectedSteps.size());
        // Only the beginning of each text is compared, because SetWorldMatrix also prints its
        // matrix. The values are checked from the worlds list below.
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(steps[i].substr(0, expectedSteps[i].size()), expectedSteps[i]) << i;

        ASSERT_EQ(host.modelDraws.size(), 2u);
        ASSERT_EQ(worlds.size(), local ? 3u : 2u);
        if (local)
            ExpectMatrix(worlds[0], owner, "the owner's transform");
        for (int i = 0; i < 2; ++i)
        {
            const ModelDraw& draw = host.modelDraws[size_t(i)];
            EXPECT_EQ(draw.model, kind->GetModel());
            EXPECT_EQ(draw.instance, kind->GetModelInstance());
            CMatrix scale = CMatrix::Identity();
            // The size goes into the matrix given to the host, while the world matrix holds only
            // the turn and the place.
            scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = want[i].size;
            ExpectMatrix(draw.local, scale, "scale " + std::to_string(i));
            CMatrix turn;
            turn.LookAt(CVector(0, 0, 0), want[i].velocity, CVector(0, 0, 1));
            // In local space the owner's matrix already places the particle, so its position is
            // used alone. In world space its origin is added: a position of (4, 5, 6) with the
            // origin (10, 0, 0) would be drawn at (14, 5, 6).
            const CVector at = local ? positions[size_t(i)] : want[i].origin + positions[size_t(i)];
            turn.m[3][0] = at.x;
            turn.m[3][1] = at.y;
            turn.m[3][2] = at.z;
            // In local space worlds[0] is the owner's matrix, so the particles' matrices start one
            // later.
            ExpectMatrix(worlds[size_t(i) + (local ? 1 : 0)], turn, "placement " + std::to_string(i));
        }
    }
    EXPECT_TRUE(device.OpenStacks().empty());
}

// For this kind a birth is handed to the host as a splinter, so the checks follow Update and the
// host's list, with no Render. Size keys 0 and 1 bound the scale, and key 2 is the mass at the
// smallest scale.
TEST_F(Draw, PhysicModelSpawnsSplinters)
{
    SystemPtr ps(CreateParticleSystem("PhysicModel"));
    ps->m_sizeKeys[0] = 0.5f;
    ps->m_sizeKeys[1] = 1.0f;
    ps->m_sizeKeys[2] = 20.0f;
    ps->m_emitter.emitLength = 0.1f;
    ps->m_emitter.emitAtPeriod = 50;
    ps->m_emitter.particleAgeMin = 2.7f;
    ps->m_emitter.particleAgeMax = 2.7f;
    ps->Update(inst, 0.01f, 1.0f);
    ASSERT_EQ(host.splinters.size(), 50u);
    for (const ParticleSplinterSpawn& s : host.splinters)
    {
        EXPECT_STREQ(s.prototype, "particleSplinter");
        // The age is cut to whole seconds before it becomes milliseconds: 2.7 gives 2000, and the
        // 0.6 used further down gives 0.
        EXPECT_EQ(s.lifetimeMs, 2000);
        EXPECT_GE(s.scale, 0.5f);
        EXPECT_LE(s.scale, 1.0f);
        // Mass grows with the cube of the scale relative to key 0: 20 at scale 0.5, and 20 * 2 * 2
        // * 2 = 160 at scale 1, which are the bounds checked below.
        EXPECT_NEAR(s.mass, 20.0f * std::pow(s.scale / 0.5f, 3.0f), 1e-3);
        EXPECT_GE(s.mass, 20.0f - 1e-3f);
        EXPECT_LE(s.mass, 160.0f + 1e-3f);
    }
    inst.Release(&device);
    // The emission lasts only 0.1, so the instance's clock is set back along with the release and
    // the burst starts again.
    inst.time = 0;
    ps->m_emitter.particleAgeMin = ps->m_emitter.particleAgeMax = 0.6f;
    host.splinters.clear();
    ps->Update(inst, 0.01f, 1.0f);
    ASSERT_FALSE(host.splinters.empty());
    EXPECT_EQ(host.splinters[0].lifetimeMs, 0);

    // Sizes of 0: the mass is size key 2.
    inst.Release(&device);
    inst.time = 0;
    // Size key 0 is the divisor in the mass ratio. At zero the ratio is not used and the mass
    // stays at key 2, that is 20.
    ps->m_sizeKeys[0] = 0.0f;
    host.splinters.clear();
    ps->Update(inst, 0.01f, 1.0f);
    ASSERT_FALSE(host.splinters.empty());
    EXPECT_FLOAT_EQ(host.splinters[0].mass, 20.0f);

    // No prototype: particles are born and nothing is spawned.
    inst.Release(&device);
    inst.time = 0;
    host.spawnWorks = false;
    host.splinters.clear();
    ps->Update(inst, 0.01f, 1.0f);
    // All 50 particles are still counted, so a refusal by the host must not undo the birth or stop
    // the burst.
    EXPECT_EQ(inst.count, 50u);
    EXPECT_TRUE(host.splinters.empty());
}

}  // namespace
