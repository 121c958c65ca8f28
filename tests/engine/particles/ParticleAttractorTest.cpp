/*
 * Checks the particle attractors: how three axis functions become a vector, how attractors load
 * from and save to XML and binary records, and how they act on particles and emitters. Tests of
 * the effects call UpdateState with a time first, because the Init and Update methods, those of
 * the Game class aside, act by the state it chose; a changed work mode counts only after the next
 * UpdateState. Random draws come from one shared generator, which tests seed with
 * SetParticleRandomState before they check exact draws or count them.
 */
#include "particles/ParticleForces.h"
#include "particles/ParticleSystemDesc.h"
#include "particles/ParticleSystemInstance.h"
#include "ParticleTestSupport.h"

#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <cmath>
#include <cstring>

using ptest::ParticleTest;
using ptest::SystemPtr;

namespace {

// This is 1 / 65535, which brings a draw of 0 to 65535 into the range 0 to 1, both ends included.
const float kStep = 0.000015259022f;

struct DeleteAttractor
{
    void operator()(Attractor* a) const { delete a; }
};
// Owns what CreateAttractor returns; attractors taken from a loaded system stay with that system
// instead.
typedef std::unique_ptr<Attractor, DeleteAttractor> AttractorPtr;

// Mode 0 draws at random between min and max; mode 1 is a sine of omega times time and needs no
// draw.
AxisFunc Func(float min, float max, float omega = 0.0f, int mode = 0)
{
    AxisFunc f;
    f.min = min;
    f.max = max;
    f.omega = omega;
    f.mode = mode;
    return f;
}

// Both lives are 2, so a kill shows as a remaining life of 0 while a spared particle still has 2.
Particle ParticleAt(const CVector& position)
{
    Particle p;
    p.position = position;
    p.velocity = p.acceleration = p.angularVelocity = p.angularAcceleration = CVector(0, 0, 0);
    p.direction = CVector(0, 0, 1);
    p.remainingLife = p.totalLife = 2.0f;
    p.birthTime = 0.0f;
    return p;
}

void ExpectVector(const CVector& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// The attractors of one "Attr" element in a file.
class AttractorTest : public ParticleTest
{
protected:
    // The fixture keeps the system because the returned attractor belongs to it; use the pointer
    // only until the next LoadOne, which replaces the system. Null means that the element gave no
    // attractor.
    Attractor* LoadOne(const std::string& attr)
    {
        system = LoadText("Quad", attr);
        return system->GetAttractors().empty() ? nullptr : system->GetAttractors()[0];
    }
    // The element the attractor writes, as text of "name=value" lines.
    std::string Saved(const Attractor& a)
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> parent(doc->CreateNode(XML_NODE_ELEMENT, "PS"));
        // The parent itself is not described, so an attractor that writes nothing gives an empty
        // string.
        a.SaveToXml(doc.get(), parent.get());
        std::string out;
        Describe(doc.get(), parent.get(), out, 0);
        return out;
    }
    void Describe(XmlDocument* doc, XmlNode* node, std::string& out, int depth)
    {
        // One node serves as the cursor for all siblings; each recursion makes its own, so the
        // walk at this level keeps its place.
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
        for (bool more = node->FirstChild(child.get(), nullptr); more; more = child->NextSibling(child.get(), nullptr))
        {
            out += std::string(depth, ' ') + child->GetValue() + ":";
            ref_ptr<XmlAttribute> a(child->NewAttributeCursor());
            for (bool at = child->FirstAttribute(a.get()); at; at = a->Next(a.get()))
                out += std::string(" ") + a->GetName() + "=" + a->GetValue();
            out += "\n";
            Describe(doc, child.get(), out, depth + 1);
        }
    }

    SystemPtr system;
};

TEST_F(AttractorTest, CartesianFunctionsDrawInComponentOrder)
{
    // With 0 and 65535 as bounds, the result is the raw draw itself. State 0 steps to 2531011,
    // whose upper 16 bits are 38, and then to 505908858, whose upper bits are 7719; x takes the
    // first and y the second.
    AxisFunc f[3] = {Func(0, 65535), Func(0, 65535), Func(10, 20)};
    SetParticleRandomState(0);
    CVector v = EvalAxisFuncs(AXIS_CARTESIAN, f, 0.0f, CVector(0, 0, 0));
    EXPECT_FLOAT_EQ(v.x, 65535.0f * 38.0f * kStep);
    EXPECT_FLOAT_EQ(v.y, 65535.0f * 7719.0f * kStep);
    EXPECT_GE(v.z, 10.0f);
    EXPECT_LE(v.z, 20.0f);
    // Repeats the generator's step three times, one for each axis, to show that nothing else was
    // drawn.
    uint32_t state = 0;
    for (int i = 0; i < 3; ++i)
        state = state * 214013u + 2531011u;
    EXPECT_EQ(GetParticleRandomState(), state);
    // Sines draw nothing and use Min alone as amplitude.
    AxisFunc sines[3] = {Func(2, 99, 3.1415927f / 2, 1), Func(-1, 5, 3.1415927f, 1), Func(4, 4, 0, 1)};
    // At time 1 the first sine is sin(pi/2) = 1, giving Min, 2, and not Max, 99; the others are
    // sin(pi) and sin(0), so both come to zero.
    v = EvalAxisFuncs(AXIS_CARTESIAN, sines, 1.0f, CVector(0, 0, 0));
    ExpectVector(v, 2.0f, 0.0f, 0.0f);
    EXPECT_EQ(GetParticleRandomState(), state);
}

TEST_F(AttractorTest, PolarAnglesOfZeroGiveZeroWhateverTheLength)
{
    // Two zero angles mean no vector at all, not one of length 5 to 9 along some axis.
    AxisFunc f[3] = {Func(5, 9), Func(0, 0), Func(0, 0)};
    ExpectVector(EvalAxisFuncs(AXIS_POLAR, f, 0.0f, CVector(0, 0, 0)), 0, 0, 0, 0);
    // Length 2 at azimuth 90 and elevation 0 lies on x; elevation 90 on y.
    AxisFunc east[3] = {Func(2, 2), Func(90, 90), Func(0, 0)};
    ExpectVector(EvalAxisFuncs(AXIS_POLAR, east, 0.0f, CVector(0, 0, 0)), 2, 0, 0);
    AxisFunc up[3] = {Func(2, 2), Func(0, 0), Func(90, 90)};
    ExpectVector(EvalAxisFuncs(AXIS_POLAR, up, 0.0f, CVector(0, 0, 0)), 0, 2, 0);
    // A polar sine spans Min..Max with |sin|.
    AxisFunc sine[3] = {Func(1, 3, 3.1415927f / 2, 1), Func(0, 0), Func(90, 90)};
    // 1 + (3 - 1) * |sin(pi/2)| = 3, where the Cartesian sine would have given Min, 1.
    ExpectVector(EvalAxisFuncs(AXIS_POLAR, sine, 1.0f, CVector(0, 0, 0)), 0, 3, 0);
}

TEST_F(AttractorTest, TheDirectionModeScalesTheDirectionByOneDraw)
{
    AxisFunc f[3] = {Func(3, 3), Func(50, 60), Func(70, 80)};
    SetParticleRandomState(0);
    ExpectVector(EvalAxisFuncs(AXIS_DIRECTION, f, 0.0f, CVector(0, 1, 0)), 0, 3, 0);
    // One step from seed 0 gives this state, so the ranges of the other two functions were not
    // drawn from.
    EXPECT_EQ(GetParticleRandomState(), 2531011u);
}

TEST_F(AttractorTest, SpaceWithoutFuncModeKeepsPeriodTwo)
{
    // Omega is pi / period. Without FuncMode the periods 5 and 7 are not taken, so omega stays at
    // pi / 2 and the saved text shows 2.000 three times.
    Attractor* a = LoadOne("<Attr Name=\"s\" Class=\"Space\"><Emitter PeriodX=\"5\" PeriodY=\"7\" /></Attr>");
    ASSERT_TRUE(a);
    for (const AxisFunc& f : a->m_funcs)
    {
        EXPECT_FLOAT_EQ(f.omega, 3.1415927f / 2);
        EXPECT_EQ(f.mode, 0);
    }
    EXPECT_EQ(a->m_polar, AXIS_POLAR);  // no SystemMode
    EXPECT_TRUE(a->m_localTime);        // no TimeMode
    EXPECT_EQ(a->m_workMode, ATTRACTOR_ACCELERATION);
    EXPECT_FALSE(a->m_emitterOn);
    std::string saved = Saved(*a);
    EXPECT_NE(saved.find("PeriodX=2.000 PeriodY=2.000 PeriodZ=2.000"), std::string::npos) << saved;
}

TEST_F(AttractorTest, SpaceReadsItsModesAndPeriods)
{
    // The rows pin the fallbacks: PeriodY and PeriodZ follow PeriodX when absent, so PeriodX 4
    // alone gives pi / 4 on all axes. Values are matched exactly: "Cart" leaves the system polar,
    // and "yes" does not turn EmitterOn on.
    struct Case
    {
        const char* emitter;
        float omega[3];
        int mode, polar;
        bool localTime, emitterOn;
    } cases[] = {
        {"FuncMode=\"rnd\" PeriodX=\"4\"", {3.1415927f / 4, 3.1415927f / 4, 3.1415927f / 4}, 0, 1, true, false},
        {"FuncMode=\"sin\" PeriodX=\"4\" PeriodZ=\"1\"", {3.1415927f / 4, 3.1415927f / 4, 3.1415927f}, 1, 1, true,
         false},
        {"FuncMode=\"\" PeriodX=\"4\"", {3.1415927f / 2, 3.1415927f / 2, 3.1415927f / 2}, 0, 1, true, false},
        {"SystemMode=\"cart\" TimeMode=\"global\" EmitterOn=\"1\"", {3.1415927f / 2, 3.1415927f / 2, 3.1415927f / 2},
         0, 0, false, true},
        {"SystemMode=\"Cart\" TimeMode=\"local\" EmitterOn=\"yes\"", {3.1415927f / 2, 3.1415927f / 2, 3.1415927f / 2},
         0, 1, true, false},
    };
    for (const Case& c : cases)
    {
        Attractor* a = LoadOne(std::string("<Attr Class=\"Space\"><Emitter ") + c.emitter + " /></Attr>");
        ASSERT_TRUE(a) << c.emitter;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(a->m_funcs[i].omega, c.omega[i]) << c.emitter << " axis " << i;
            EXPECT_EQ(a->m_funcs[i].mode, c.mode) << c.emitter;
        }
        EXPECT_EQ(a->m_polar, c.polar) << c.emitter;
        EXPECT_EQ(a->m_localTime, c.localTime) << c.emitter;
        EXPECT_EQ(a->m_emitterOn, c.emitterOn) << c.emitter;
    }
}

TEST_F(AttractorTest, SpaceWithAnUnusablePeriodTakesTwoAndMovesFinitely)
{
    // A period of 0 would divide by zero, and 1e39 is beyond the range of a float. Like the
    // negative one, they fall back to 2 and are logged under the attractor's name.
    for (const char* period : {"0", "-3", "1e39"})
    {
        test::KernelLog log;
        Attractor* a = LoadOne(std::string("<Attr Name=\"w\" Class=\"Space\"><Force Min=\"1 1 1\" Max=\"2 2 2\" />"
                                           "<Emitter FuncMode=\"sin\" SystemMode=\"cart\" WorkMode=\"vel\" PeriodX=\"") +
                               period + "\" /></Attr>");
        ASSERT_TRUE(a) << period;
        for (const AxisFunc& f : a->m_funcs)
            EXPECT_FLOAT_EQ(f.omega, 3.1415927f / 2) << period;
        EXPECT_TRUE(log.Contains("Space attractor w: PeriodX")) << period;
        // UpdateState comes first, since in the off state the particle calls would do nothing and
        // the finite check would prove little.
        a->UpdateState(0.5f);
        Particle p = ParticleAt(CVector(0, 0, 0));
        a->InitParticle(p, 0.5f, CMatrix::Identity(), false, 1.0f);
        a->UpdateParticle(p, 0.5f, CMatrix::Identity(), false, 1.0f);
        for (float v : {p.velocity.x, p.velocity.y, p.velocity.z, p.acceleration.x, p.acceleration.y, p.acceleration.z})
            EXPECT_TRUE(std::isfinite(v)) << period;
    }
}

TEST_F(AttractorTest, SpaceActsByStateOnParticlesOrTheEmitter)
{
    SpaceAttractor a;
    a.m_enabled = true;
    a.m_polar = AXIS_CARTESIAN;
    a.m_funcs[0] = Func(1, 0, 3.1415927f / 2, 1);  // sin(pi/2 t): 1 at t = 1
    a.m_funcs[1] = Func(0, 0, 0, 1);
    a.m_funcs[2] = Func(0, 0, 0, 1);
    // An emit length equal to the repeat period leaves no gap, so the attractor is active at the
    // time 1 used below.
    a.m_emitLength = a.m_repeatPeriod = 10.0f;
    CMatrix turn = CMatrix::Identity();  // x onto y
    turn.m[0][0] = 0, turn.m[0][1] = 1, turn.m[1][0] = -1, turn.m[1][1] = 0;
    a.m_workMode = ATTRACTOR_VELOCITY;
    a.UpdateState(1.0f);
    ASSERT_EQ(a.m_state, ATTRACTOR_STATE_VELOCITY);
    Particle p = ParticleAt(CVector(0, 0, 0));
    // The bool asks for the matrix and the last argument is a scale: 1 * 2 goes to x unturned. The
    // next call adds 2 on y, as velocities accumulate.
    a.InitParticle(p, 1.0f, turn, false, 2.0f);
    ExpectVector(p.velocity, 2, 0, 0);
    a.InitParticle(p, 1.0f, turn, true, 2.0f);
    ExpectVector(p.velocity, 2, 2, 0);
    a.UpdateParticle(p, 1.0f, turn, false, 2.0f);  // acceleration state only
    ExpectVector(p.acceleration, 0, 0, 0);
    a.m_workMode = ATTRACTOR_POSITION;
    a.UpdateState(1.0f);
    a.InitParticle(p, 1.0f, turn, false, 1.0f);
    ExpectVector(p.position, 1, 0, 0);
    a.m_workMode = ATTRACTOR_ACCELERATION;
    a.UpdateState(1.0f);
    a.UpdateParticle(p, 1.0f, turn, false, 3.0f);
    ExpectVector(p.acceleration, 3, 0, 0);
    // On the emitter, particles are left alone and the instance time counts.
    a.m_emitterOn = true;
    ParticleSystemInstance inst;
    inst.time = 1.0f;
    a.UpdateParticle(p, 1.0f, turn, false, 3.0f);
    ExpectVector(p.acceleration, 3, 0, 0);
    a.UpdateEmitter(inst, turn, false, 1.0f);
    ExpectVector(inst.emitterAcceleration, 1, 0, 0);
    a.m_workMode = ATTRACTOR_VELOCITY;
    a.UpdateState(1.0f);
    // With the matrix applied, the sine's 1 along x lands on y.
    a.InitEmitter(inst, turn, true, 1.0f);
    ExpectVector(inst.emitterVelocity, 0, 1, 0);
}

TEST_F(AttractorTest, PointKillsAtItsCentreAndPushesByTheSignOfItsMagnitude)
{
    PointAttractor a;
    a.m_enabled = true;
    a.m_pos = CVector(1, 0, 0);
    a.m_magnitude = Func(3, 3);
    a.m_emitLength = a.m_repeatPeriod = 10.0f;
    CMatrix m = CMatrix::Identity();
    a.m_workMode = ATTRACTOR_VELOCITY;
    a.UpdateState(0.0f);
    SetParticleRandomState(0);
    // At 0.05 from the centre the particle is close enough to be killed instead of pushed.
    Particle near = ParticleAt(CVector(1.05f, 0, 0));
    a.InitParticle(near, 0.0f, m, false, 1.0f);
    EXPECT_EQ(near.remainingLife, 0.0f);
    EXPECT_EQ(GetParticleRandomState(), 0u);  // no magnitude drawn for a kill
    Particle far = ParticleAt(CVector(1, 2, 0));
    a.InitParticle(far, 0.0f, m, false, 2.0f);
    // The unit vector from the centre, times magnitude 3, times scale 2. The distance of 2 does
    // not weaken a velocity push.
    ExpectVector(far.velocity, 0, 6, 0, 1e-4f);
    EXPECT_EQ(far.remainingLife, 2.0f);
    a.m_magnitude = Func(-3, -3);
    Particle pulled = ParticleAt(CVector(1, 2, 0));
    a.InitParticle(pulled, 0.0f, m, false, 1.0f);
    ExpectVector(pulled.velocity, 0, -3, 0, 1e-4f);
    // A zero bound switches velocity and acceleration off, kills included.
    a.m_magnitude = Func(0, 3);
    Particle spared = ParticleAt(CVector(1, 0, 0));
    a.InitParticle(spared, 0.0f, m, false, 1.0f);
    EXPECT_EQ(spared.remainingLife, 2.0f);
    ExpectVector(spared.velocity, 0, 0, 0);
    // Acceleration falls with the square of the distance.
    a.m_magnitude = Func(8, 8);
    a.m_workMode = ATTRACTOR_ACCELERATION;
    a.UpdateState(0.0f);
    Particle accel = ParticleAt(CVector(1, 0, 2));
    a.UpdateParticle(accel, 0.0f, m, false, 1.0f);
    // The particle is 2 away on z, so 8 / (2 * 2) = 2.
    ExpectVector(accel.acceleration, 0, 0, 2, 1e-4f);
}

TEST_F(AttractorTest, PointInPositionModeMovesOrKillsWithoutTheBoundTest)
{
    PointAttractor a;
    a.m_enabled = true;
    a.m_pos = CVector(0, 0, 0);
    // In velocity mode this zero magnitude would spare the particle; position mode still kills at
    // the centre.
    a.m_magnitude = Func(0, 0);
    a.m_workMode = ATTRACTOR_POSITION;
    a.m_emitLength = a.m_repeatPeriod = 10.0f;
    a.UpdateState(0.0f);
    Particle centre = ParticleAt(CVector(0, 0, 0));
    a.InitParticle(centre, 0.0f, CMatrix::Identity(), false, 1.0f);
    EXPECT_EQ(centre.remainingLife, 0.0f);
    ExpectVector(centre.position, 0, 0, 0);
    a.m_magnitude = Func(1, 1);
    Particle off = ParticleAt(CVector(0, 0, 4));
    a.InitParticle(off, 0.0f, CMatrix::Identity(), false, 0.5f);
    // 4 + magnitude 1 * scale 0.5, outward along z.
    ExpectVector(off.position, 0, 0, 4.5f, 1e-4f);
}

TEST_F(AttractorTest, PointLoadsItsMagnitudeAndSavesItsElement)
{
    Attractor* a = LoadOne("<Attr Name=\"p\" Class=\"Point\"><Force Min=\"-2\" Max=\"5\" Pos=\"1 2 3\" />"
                           "<Emitter WorkMode=\"vel\" TimeMode=\"local\" EmitterOn=\"1\" Phase=\"1\" /></Attr>");
    auto* p = dynamic_cast<PointAttractor*>(a);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_magnitude.min, -2.0f);
    EXPECT_EQ(p->m_magnitude.max, 5.0f);
    EXPECT_FLOAT_EQ(p->m_magnitude.omega, 1.5707964f);
    ExpectVector(p->m_pos, 1, 2, 3, 0);
    EXPECT_EQ(p->m_workMode, ATTRACTOR_VELOCITY);
    EXPECT_FALSE(p->m_localTime);  // read, not applied
    EXPECT_FALSE(p->m_emitterOn);  // not read
    EXPECT_EQ(p->m_phase, 1.0f);
    // EmitLength and RepeatPeriod were not in the element and come out as the defaults, 0.5 and 4.
    EXPECT_EQ(Saved(*p), "Attr: Name=p Class=Point\n"
                         " Emitter: WorkMode=vel Phase=1.000 EmitLength=0.500 RepeatPeriod=4.000 TimeMode=global\n"
                         " Force: Min=-2.000 Max=5.000 Pos=1.000 2.000 3.000\n");
}

TEST_F(AttractorTest, RotateSpinsTheEmitterOrTheParticlesByState)
{
    Attractor* a = LoadOne("<Attr Name=\"r\" Class=\"Rotate\"><Force Min=\"1 2 3\" Max=\"1 2 3\" Pos=\"9 9 9\" />"
                           "<Emitter WorkMode=\"accel\" EmitterOn=\"1\" EmitLength=\"10\" RepeatPeriod=\"10\" /></Attr>");
    ASSERT_TRUE(a);
    // Rotate does not take Pos from the element, and the Force it saves has none.
    ExpectVector(a->m_pos, 0, 0, 0, 0);
    for (const AxisFunc& f : a->m_funcs)
        EXPECT_FLOAT_EQ(f.omega, 1.5707964f);
    a->m_polar = AXIS_POLAR;  // rotation is Cartesian whatever Polar holds
    CMatrix m = CMatrix::Identity();
    ParticleSystemInstance inst;
    Particle p = ParticleAt(CVector(0, 0, 0));
    a->UpdateState(0.5f);
    EXPECT_EQ(a->m_state, ATTRACTOR_STATE_ACCELERATION);
    // With the emitter switched on, the two particle calls must change nothing; the spin goes to
    // the emitter instead.
    a->UpdateParticle(p, 0.5f, m, true, 5.0f);
    a->InitParticle(p, 0.5f, m, true, 5.0f);
    a->UpdateEmitter(inst, m, true, 5.0f);
    ExpectVector(p.angularAcceleration, 0, 0, 0, 0);
    ExpectVector(p.angularVelocity, 0, 0, 0, 0);
    // The 1 2 3 of Force arrives unchanged although the scale passed is 5: rotation is not scaled.
    ExpectVector(inst.emitterAngularAcceleration, 1, 2, 3);
    a->m_workMode = ATTRACTOR_VELOCITY;
    a->UpdateState(0.5f);
    a->InitEmitter(inst, m, true, 5.0f);
    // In the velocity state the emitter's angles themselves are changed, whereas a particle gets
    // an angular velocity.
    ExpectVector(inst.emitterAngles, 1, 2, 3);
    a->m_emitterOn = false;
    a->InitParticle(p, 0.5f, m, true, 5.0f);
    ExpectVector(p.angularVelocity, 1, 2, 3);
    EXPECT_EQ(Saved(*a), "Attr: Name=r Class=Rotate\n"
                         " Emitter: WorkMode=vel Phase=0.000 EmitLength=10.000 RepeatPeriod=10.000 TimeMode=global "
                         "EmitterOn=0\n"
                         " Force: Min=1.000 2.000 3.000 Max=1.000 2.000 3.000\n");
}

TEST_F(AttractorTest, TheWindowDecidesTheState)
{
    SpaceAttractor a;
    a.m_enabled = true;
    // Active for 0.5 from time 1, and again every 2. Time 1.7 is 0.7 into the cycle and too late;
    // time 3.1 is 2.1 after the phase, which wraps to 0.1 and is active.
    a.SetTimes(1.0f, 0.5f, 2.0f);
    struct Case
    {
        float t;
        bool active;
    } cases[] = {{0.5f, false}, {1.0f, true}, {1.2f, true}, {1.7f, false}, {3.1f, true}, {3.6f, false}};
    for (const Case& c : cases)
    {
        a.UpdateState(c.t);
        EXPECT_EQ(a.m_state, c.active ? ATTRACTOR_STATE_ACCELERATION : ATTRACTOR_OFF) << c.t;
        EXPECT_EQ(a.IsActiveAt(c.t), c.active) << c.t;
    }
    // State numbers differ from work mode numbers, so the two cannot be compared directly; the
    // unknown mode 7 turns the attractor off.
    struct Mode
    {
        int workMode, state;
    } modes[] = {{0, 2}, {1, 1}, {2, 3}, {7, 0}};
    for (const Mode& m : modes)
    {
        a.SetWorkMode(m.workMode);
        a.UpdateState(1.0f);
        EXPECT_EQ(a.m_state, m.state) << m.workMode;
    }
    a.m_enabled = false;
    a.UpdateState(1.0f);
    EXPECT_EQ(a.m_state, ATTRACTOR_OFF);
    // IsActiveAt answers for the time window alone, while UpdateState also wants m_enabled.
    EXPECT_TRUE(a.IsActiveAt(1.0f));
}

TEST_F(AttractorTest, AnEmitLengthOfZeroIsNeverActive)
{
    Attractor* a = LoadOne("<Attr Class=\"Space\"><Emitter EmitLength=\"0\" RepeatPeriod=\"0\" /></Attr>");
    ASSERT_TRUE(a);
    for (float t : {0.0f, 0.001f, 1.0f, 100.0f})
    {
        a->UpdateState(t);
        EXPECT_EQ(a->m_state, ATTRACTOR_OFF) << t;
        EXPECT_FALSE(a->IsActiveAt(t)) << t;
    }
    // Corrections on loading.
    Attractor* b = LoadOne("<Attr Class=\"Space\"><Emitter Phase=\"-2\" EmitLength=\"3\" RepeatPeriod=\"1\" /></Attr>");
    // A negative phase becomes 0, and a repeat period shorter than the emit length is raised to
    // it, here from 1 to 3.
    EXPECT_EQ(b->m_phase, 0.0f);
    EXPECT_EQ(b->m_repeatPeriod, 3.0f);
}

TEST_F(AttractorTest, UnknownClassesAreRefusedWithTheirLogLine)
{
    // Class names are case sensitive, so "space" is refused where "Space" below is accepted.
    for (const char* name : {"space", "Magnet", ""})
    {
        test::KernelLog log;
        AttractorPtr a(CreateAttractor(name));
        EXPECT_FALSE(a) << name;
        EXPECT_TRUE(log.Contains(std::string("Wrong class name: ") + name)) << name;
    }
    for (const char* name : {"Space", "Point", "Rotate", "Game"})
    {
        AttractorPtr a(CreateAttractor(name));
        ASSERT_TRUE(a) << name;
        EXPECT_EQ(a->GetClass(), name);
        EXPECT_FALSE(a->m_enabled);
        EXPECT_EQ(a->m_emitLength, 0.5f);
        EXPECT_EQ(a->m_repeatPeriod, 4.0f);
        EXPECT_EQ(a->m_workMode, ATTRACTOR_ACCELERATION);
        // Not loaded: nothing is written.
        EXPECT_EQ(Saved(*a), "") << name;
    }
}

// Hands back fixed winds. The defaults differ by (0.01, 0, 0), so a velocity taken from the
// current wind can be told from one changed by the difference.
class FixedWind : public ParticleWindHost
{
public:
    bool GetWind(CVector& current, CVector& previous) override
    {
        current = m_current;
        previous = m_previous;
        return m_present;
    }
    CVector m_current = CVector(0.01f, 0, 0.01f);
    CVector m_previous = CVector(0, 0, 0.01f);
    bool m_present = true;
};

TEST_F(AttractorTest, GameCarriesParticlesWithTheWindUnlessItInteracts)
{
    Attractor* a = LoadOne("<Attr Name=\"g\" Class=\"Game\" Interaction=\"0\"><Emitter EmitLength=\"0\" /></Attr>");
    ASSERT_TRUE(a);
    CMatrix m = CMatrix::Identity();
    Particle p = ParticleAt(CVector(0, 0, 0));
    a->InitParticle(p, 0.0f, m, true, 1.0f);  // no weather yet
    ExpectVector(p.velocity, 0, 0, 0, 0);
    FixedWind wind;
    GameAttractor::SetWindHost(&wind);
    a->UpdateState(5.0f);  // the window plays no part
    a->InitParticle(p, 0.0f, m, true, 3.0f);
    ExpectVector(p.velocity, 0.01f, 0, 0.01f);
    a->UpdateParticle(p, 0.0f, m, true, 3.0f);
    // The update adds current minus previous wind, (0.01, 0, 0), to the velocity; the scale of 3
    // has no effect.
    ExpectVector(p.velocity, 0.02f, 0, 0.01f);
    wind.m_present = false;
    a->InitParticle(p, 0.0f, m, true, 3.0f);
    ExpectVector(p.velocity, 0.02f, 0, 0.01f);
    wind.m_present = true;
    a->m_interaction = 1;
    a->InitParticle(p, 0.0f, m, true, 3.0f);
    a->UpdateParticle(p, 0.0f, m, true, 3.0f);
    ExpectVector(p.velocity, 0.02f, 0, 0.01f);
    // The host is static and wind is local to this test, so it must be unhooked before wind goes
    // out of scope.
    GameAttractor::SetWindHost(nullptr);
    EXPECT_EQ(Saved(*a), "Attr: Class=Game Name=g Interaction=1\n");
}

TEST_F(AttractorTest, RecordsCarryEveryFieldOfEachKind)
{
    SystemPtr s = Load("full.xml");
    for (const Attractor* a : s->GetAttractors())
    {
        AttractorDesc d;
        // The filler makes untouched bytes visible, which the checks on the magnitude and the
        // padding rely on.
        d.Fill(0, AttractorDesc::kSize, 0x77);
        a->WriteDesc(d);
        AttractorPtr back(CreateAttractor(a->GetClass()));
        back->ReadDesc(d);
        // Comparing the saved text covers the fields that go to XML; m_state is not among them and
        // gets its own check.
        EXPECT_EQ(Saved(*back), Saved(*a)) << a->GetClass().c_str();
        EXPECT_EQ(back->m_state, a->m_state);
        // Only the Point writes the magnitude bytes.
        bool point = a->GetClass() == "Point";
        EXPECT_EQ(d.bytes[AttractorDesc::MAGNITUDE + 15] == 0x77, !point) << a->GetClass().c_str();
        EXPECT_EQ(d.bytes[101], 0x77);  // padding kept
    }
}

}  // namespace
