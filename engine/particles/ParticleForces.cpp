// Attractors: the force functions, the base class (window, XML helpers,
// cache record, factory) and the four kinds.
//
//   EvalAxisFuncs
//   Attractor: state and window, common XML, record
//   SpaceAttractor, PointAttractor, RotateAttractor, GameAttractor
//   CreateAttractor, LoadAttractorFromXml
#include "particles/ParticleForces.h"

#include "particles/ParticleSystemDesc.h"
#include "particles/ParticleSystemInstance.h"
#include "particles/ParticleSystemRandom.h"
#include "particles/ParticleSystemText.h"

#include "core/Log.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <cmath>
#include <cstring>

using namespace pstext;

namespace {

// Computes the pushes that attractors give to particles and to the emitter itself, and carries
// attractor settings between XML, a flat record and live objects. CreateAttractor picks the
// subclass from a class text, and LoadFromXml or ReadDesc then fills it. UpdateState turns the
// settings and a time into m_state, on which the space, point and rotate kinds act: their Init
// calls serve the velocity and position modes, their Update calls the acceleration mode. For space
// and rotate, m_emitterOn decides whether the particles or the emitter are pushed. The game kind
// does not look at m_state and adds wind from one host pointer shared by all its objects.
const float kPi = 3.1415927f;
const float kHalfPi = 1.5707964f;
const float kDegrees = 0.017453292f;
// Within this distance of a point attractor a particle's life is ended instead of being pushed. It
// also bounds the inverse-square force: at the edge LengthSq is about 0.01, so the acceleration is
// at most about 100 times the magnitude, before scale.
const float kKillRadius = 0.1f;

// In sine mode the value swings between min and -min and max is not used. With omega = pi / 2 it
// is 0 at t = 0, min at t = 1 and -min at t = 3. In any other mode t is ignored and each call
// draws a new random value.
float EvalCartesian(const AxisFunc& f, float t)
{
    return f.mode == 1 ? std::sin(t * f.omega) * f.min : RandomRange(f.min, f.max);
}

// The absolute sine keeps the value between min and max, where EvalCartesian swings through zero.
// With omega = pi / 2, min 1 and max 5 it gives 1 at t = 0, 5 at t = 1 and 1 again at t = 2, so it
// repeats twice as often as the plain sine.
float EvalRanged(const AxisFunc& f, float t)
{
    return f.mode == 1 ? f.min + std::fabs(std::sin(t * f.omega)) * (f.max - f.min) : RandomRange(f.min, f.max);
}

// Gives the texts LoadWorkMode recognises, so the two must change together. A mode that is neither
// velocity nor position is written as "accel".
const char* WorkModeText(int mode)
{
    return mode == ATTRACTOR_VELOCITY ? "vel" : mode == ATTRACTOR_POSITION ? "pos" : "accel";
}

// Min and Max of three functions from two vectors.
void ReadFuncRanges(XmlNode* force, AxisFunc funcs[3])
{
    // The vectors start from the present ranges, which are what the reads below are given as
    // defaults. Nothing here orders the two ends, so Min may end up above Max.
    CVector lo(funcs[0].min, funcs[1].min, funcs[2].min);
    CVector hi(funcs[0].max, funcs[1].max, funcs[2].max);
    ReadVector(force, "Min", lo);
    ReadVector(force, "Max", hi);
    funcs[0].min = lo.x, funcs[1].min = lo.y, funcs[2].min = lo.z;
    funcs[0].max = hi.x, funcs[1].max = hi.y, funcs[2].max = hi.z;
}

void WriteFuncRanges(XmlNode* force, const AxisFunc funcs[3])
{
    WriteVector(force, "Min", CVector(funcs[0].min, funcs[1].min, funcs[2].min));
    WriteVector(force, "Max", CVector(funcs[0].max, funcs[1].max, funcs[2].max));
}

// Not owned: nothing here deletes the host. It stays null until SetWindHost is called, so each use
// tests it first.
ParticleWindHost* g_windHost = nullptr;

}  // namespace

// Evaluates the three functions as x, y, z, as distance and two angles in degrees, or, for any
// other system mode, as one length along direction. That last form uses only funcs[0] and gives
// zero when the caller passes a zero direction, as the emitter calls do.
CVector EvalAxisFuncs(int systemMode, const AxisFunc funcs[3], float t, const CVector& direction)
{
    if (systemMode == AXIS_CARTESIAN)
    {
        // Separate statements fix the order of the random draws as x, y, z. C++ leaves the order
        // of evaluating constructor arguments open, so folding these calls into the return could
        // hand the draws to different axes.
        float x = EvalCartesian(funcs[0], t);
        float y = EvalCartesian(funcs[1], t);
        float z = EvalCartesian(funcs[2], t);
        return CVector(x, y, z);
    }
    if (systemMode == AXIS_POLAR)
    {
        float d = EvalRanged(funcs[0], t);
        float a = EvalRanged(funcs[1], t);
        float e = EvalRanged(funcs[2], t);
        // Two angles of exactly zero mean no force, whatever the distance; the three values have
        // been drawn by then, so the random sequence moves on just the same.
        if (a == 0.0f && e == 0.0f)
            return CVector(0, 0, 0);
        a *= kDegrees;
        e *= kDegrees;
        // The second function is the angle around the y axis, counted from +z, and the third is
        // the height above the xz plane. Distance 2 with angles 90 and 0 gives about (2, 0, 0);
        // with angles 0 and 90 it gives about (0, 2, 0).
        return CVector(d * std::sin(a) * std::cos(e), d * std::sin(e), d * std::cos(a) * std::cos(e));
    }
    return direction * EvalRanged(funcs[0], t);
}

// ---- Attractor: state and window

Attractor::Attractor() {}

Attractor::~Attractor() {}

bool Attractor::IsActiveAt(float t) const
{
    // The phase is taken off in double precision, so a large t loses less of its fraction before
    // the window test.
    return IsInTimeWindow(static_cast<double>(t) - m_phase, m_emitLength, m_repeatPeriod);
}

// Must run for the current time before the Init and Update calls, because they test m_state and
// not the window or the enabled flag themselves.
void Attractor::UpdateState(float t)
{
    // Off is set first, so a disabled attractor, a time outside the window and an unknown work
    // mode all end in the same state.
    m_state = ATTRACTOR_OFF;
    if (!m_enabled || !IsActiveAt(t))
        return;
    if (m_workMode == ATTRACTOR_ACCELERATION)
        m_state = ATTRACTOR_STATE_ACCELERATION;
    else if (m_workMode == ATTRACTOR_VELOCITY)
        m_state = ATTRACTOR_STATE_VELOCITY;
    else if (m_workMode == ATTRACTOR_POSITION)
        m_state = ATTRACTOR_STATE_POSITION;
}

// Keeps the window consistent: no negative phase or length, and a period no shorter than the
// length. Times of -1, 3 and 2 are stored as 0, 3 and 3.
void Attractor::SetTimes(float phase, float emitLength, float repeatPeriod)
{
    m_phase = phase < 0.0f ? 0.0f : phase;
    m_emitLength = emitLength < 0.0f ? 0.0f : emitLength;
    // Compared with the stored length, which is already clamped, so the period cannot be negative
    // either: a length of -5 and a period of -2 both become 0.
    m_repeatPeriod = repeatPeriod < m_emitLength ? m_emitLength : repeatPeriod;
}

void Attractor::SetTimes(float phase, float emitLength, float repeatPeriod, bool localTime)
{
    SetTimes(phase, emitLength, repeatPeriod);
    m_localTime = localTime;
}

void Attractor::GetTimes(float& phase, float& emitLength, float& repeatPeriod) const
{
    phase = m_phase;
    emitLength = m_emitLength;
    repeatPeriod = m_repeatPeriod;
}

// Neither value is checked. A new work mode shows in m_state only after the next UpdateState, and
// a system mode that is neither cartesian nor polar makes EvalAxisFuncs push along the given
// direction.
void Attractor::SetModes(int workMode, int polar)
{
    m_workMode = workMode;
    m_polar = polar;
}

void Attractor::GetModes(int& workMode, int& polar) const
{
    workMode = m_workMode;
    polar = m_polar;
}

// ---- Attractor: common XML

void Attractor::LoadWorkMode(XmlNode* emitter)
{
    const char* text = Attr(emitter, "WorkMode");
    if (!text)
        return;
    if (!strcmp(text, "vel"))
        m_workMode = ATTRACTOR_VELOCITY;
    else if (!strcmp(text, "accel"))
        m_workMode = ATTRACTOR_ACCELERATION;
    else if (!strcmp(text, "pos"))
        m_workMode = ATTRACTOR_POSITION;
}

void Attractor::LoadTimes(XmlNode* emitter)
{
    // The present values serve as starting points, and the result goes through SetTimes, so times
    // from XML are clamped like those set from code.
    float phase = m_phase, length = m_emitLength, period = m_repeatPeriod;
    ReadFloat(emitter, "Phase", phase);
    ReadFloat(emitter, "EmitLength", length);
    ReadFloat(emitter, "RepeatPeriod", period);
    SetTimes(phase, length, period);
}

void Attractor::LoadTimeMode(XmlNode* emitter)
{
    const char* text = Attr(emitter, "TimeMode");
    // Only the exact text "global" turns local time off; a missing attribute or any other text
    // means local.
    m_localTime = !text || strcmp(text, "global") != 0;
}

void Attractor::LoadEmitterOn(XmlNode* emitter)
{
    const char* text = Attr(emitter, "EmitterOn");
    // A missing or empty attribute keeps the present flag. Any other text than "1" clears it.
    if (HasText(text))
        m_emitterOn = !strcmp(text, "1");
}

// May return null, which the savers test before use. They put the raw pointer straight into a
// ref_ptr, which then manages its reference.
XmlNode* Attractor::NewAttrElement(XmlDocument* document) const
{
    XmlNode* attr = document->CreateNode(XML_NODE_ELEMENT, "Attr");
    if (attr)
    {
        attr->SetAttribute("Name", m_name.c_str());
        attr->SetAttribute("Class", m_class.c_str());
    }
    return attr;
}

// The emitter goes in before the force, and the finished element joins the parent last. Either
// child may be null and is then left out, but parent and attr must exist.
void Attractor::AppendAttr(XmlNode* parent, XmlNode* attr, XmlNode* emitter, XmlNode* force) const
{
    if (emitter)
        attr->AppendChild(emitter);
    if (force)
        attr->AppendChild(force);
    parent->AppendChild(attr);
}

void Attractor::SaveWindow(XmlNode* emitter) const
{
    WriteFloat(emitter, "Phase", m_phase);
    WriteFloat(emitter, "EmitLength", m_emitLength);
    WriteFloat(emitter, "RepeatPeriod", m_repeatPeriod);
}

// ---- Attractor: record

void Attractor::ReadDesc(const AttractorDesc& desc)
{
    m_name = desc.GetText(AttractorDesc::NAME, AttractorDesc::kNameField);
    // The factory has usually set the class from this very record: keep
    // that text rather than make it again.
    char className[AttractorDesc::kNameField];
    desc.CopyText(AttractorDesc::CLASS_NAME, AttractorDesc::kNameField, className, sizeof className);
    if (m_class != className)
        m_class = className;
    m_enabled = desc.GetFlag(AttractorDesc::ENABLED);
    m_phase = desc.GetFloat(AttractorDesc::PHASE);
    m_emitLength = desc.GetFloat(AttractorDesc::EMIT_LENGTH);
    m_repeatPeriod = desc.GetFloat(AttractorDesc::REPEAT_PERIOD);
    m_localTime = desc.GetInt(AttractorDesc::LOCAL_TIME) != 0;
    m_workMode = desc.GetInt(AttractorDesc::WORK_MODE);
    m_state = desc.GetInt(AttractorDesc::STATE);
    m_emitterOn = desc.GetFlag(AttractorDesc::EMITTER_ON);
    // The three functions lie 16 apart, at FUNCS, FUNCS + 16 and FUNCS + 32; WriteDesc uses the
    // same spacing.
    for (int i = 0; i < 3; ++i)
        m_funcs[i] = desc.GetAxisFunc(AttractorDesc::FUNCS + 16 * i);
    m_pos = desc.GetVector(AttractorDesc::POS);
    m_polar = desc.GetInt(AttractorDesc::POLAR);
    m_interaction = desc.GetInt(AttractorDesc::INTERACTION);
}

// The counterpart of Attractor::ReadDesc: a field added to one needs the same slot and type in the
// other, or it is lost or misread on the way back.
void Attractor::WriteDesc(AttractorDesc& desc) const
{
    desc.SetText(AttractorDesc::NAME, AttractorDesc::kNameField, m_name.c_str());
    desc.SetText(AttractorDesc::CLASS_NAME, AttractorDesc::kNameField, m_class.c_str());
    desc.SetFlag(AttractorDesc::ENABLED, m_enabled);
    desc.SetFloat(AttractorDesc::PHASE, m_phase);
    desc.SetFloat(AttractorDesc::EMIT_LENGTH, m_emitLength);
    desc.SetFloat(AttractorDesc::REPEAT_PERIOD, m_repeatPeriod);
    desc.SetInt(AttractorDesc::LOCAL_TIME, m_localTime ? 1 : 0);
    desc.SetInt(AttractorDesc::WORK_MODE, m_workMode);
    desc.SetInt(AttractorDesc::STATE, m_state);
    desc.SetFlag(AttractorDesc::EMITTER_ON, m_emitterOn);
    for (int i = 0; i < 3; ++i)
        desc.SetAxisFunc(AttractorDesc::FUNCS + 16 * i, m_funcs[i]);
    desc.SetVector(AttractorDesc::POS, m_pos);
    desc.SetInt(AttractorDesc::POLAR, m_polar);
    desc.SetInt(AttractorDesc::INTERACTION, m_interaction);
}

// ---- SpaceAttractor

namespace {

const char* const kPeriodNames[3] = {"PeriodX", "PeriodY", "PeriodZ"};

// A period the sine mode can divide by: 0, negative or not finite gives
// velocities of NaN, so such a period becomes 2 with a line in the log.
float UsablePeriod(float period, const CStr& name, int axis)
{
    // NaN fails the comparison and infinity fails isfinite, so only a finite period above zero is
    // passed through.
    if (period > 0.0f && std::isfinite(period))
        return period;
    KLOG(LOG_LEVEL_INFO, CStr("Space attractor ") + name + ": " + kPeriodNames[axis] + " " +
                             Fixed3(period) + " is not a positive period, 2 is taken");
    return 2.0f;
}

}  // namespace

void SpaceAttractor::LoadFromXml(XmlDocument* document, XmlNode* element)
{
    m_name = Attr(element, "Name") ? Attr(element, "Name") : "";
    m_enabled = true;
    ref_ptr<XmlNode> force = ChildElement(document, element, "Force");
    ref_ptr<XmlNode> emitter = ChildElement(document, element, "Emitter");
    ReadFuncRanges(force.get(), m_funcs);
    const char* funcMode = Attr(emitter.get(), "FuncMode");
    // Missing, empty and "rnd" all choose random values; any other text chooses the sine.
    int mode = !HasText(funcMode) || !strcmp(funcMode, "rnd") ? 0 : 1;
    // Each period defaults to the one of the axis before it, and is read
    // only when FuncMode is given.
    float period = 2.0f;
    for (int i = 0; i < 3; ++i)
    {
        // The order of the two tests matters: without FuncMode no period is read and all three
        // stay at 2. With only PeriodX="4" the Y and Z axes take 4 as well, and a refused PeriodX
        // hands its replacement 2 on in the same way.
        if (HasText(funcMode) && ReadFloat(emitter.get(), kPeriodNames[i], period))
            period = UsablePeriod(period, m_name, i);
        m_funcs[i].mode = mode;
        // A period is half a sine cycle: for period 2, omega is about 1.571, so the plain sine
        // needs 4 time units for a full swing while its absolute value repeats every 2.
        m_funcs[i].omega = kPi / period;
    }
    LoadWorkMode(emitter.get());
    const char* system = Attr(emitter.get(), "SystemMode");
    // Only "cart" selects the cartesian system; a missing attribute or any other text means polar.
    m_polar = system && !strcmp(system, "cart") ? AXIS_CARTESIAN : AXIS_POLAR;
    LoadEmitterOn(emitter.get());
    LoadTimeMode(emitter.get());
    LoadTimes(emitter.get());
}

void SpaceAttractor::ReadDesc(const AttractorDesc& desc)
{
    // The base must read first, since the check below needs the name and the omegas it fills in.
    // Each omega is turned back into a period, checked and inverted again: an omega of 0 gives an
    // infinite period, which is replaced by 2, so omega becomes about 1.571.
    Attractor::ReadDesc(desc);
    // The record keeps pi / period.
    for (int i = 0; i < 3; ++i)
        m_funcs[i].omega = kPi / UsablePeriod(kPi / m_funcs[i].omega, m_name, i);
}

void SpaceAttractor::SaveToXml(XmlDocument* document, XmlNode* parent) const
{
    // A disabled attractor is not written at all, and since loading sets m_enabled to true, the
    // XML holds no flag for it.
    if (!m_enabled)
        return;
    ref_ptr<XmlNode> attr(NewAttrElement(document));
    ref_ptr<XmlNode> force = NewElement(document, "Force");
    ref_ptr<XmlNode> emitter = NewElement(document, "Emitter");
    // Nothing has been attached yet, so a failed node creation leaves the parent unchanged.
    if (!attr || !force || !emitter)
        return;
    WriteFuncRanges(force.get(), m_funcs);
    emitter->SetAttribute("SystemMode", m_polar == AXIS_CARTESIAN ? "cart" : "polar");
    // One text stands for all three axes, as LoadFromXml gives them the same mode.
    emitter->SetAttribute("FuncMode", m_funcs[0].mode == 1 ? "sin" : "rnd");
    emitter->SetAttribute("WorkMode", WorkModeText(m_workMode));
    // Undoes the pi / period of loading: an omega of about 1.571 is written as 2. A zero omega
    // would break this division, which is why both loading paths go through UsablePeriod.
    WriteFloat(emitter.get(), "PeriodX", kPi / m_funcs[0].omega);
    WriteFloat(emitter.get(), "PeriodY", kPi / m_funcs[1].omega);
    WriteFloat(emitter.get(), "PeriodZ", kPi / m_funcs[2].omega);
    SaveWindow(emitter.get());
    emitter->SetAttribute("TimeMode", m_localTime ? "local" : "global");
    emitter->SetAttribute("EmitterOn", m_emitterOn ? "1" : "0");
    AppendAttr(parent, attr.get(), emitter.get(), force.get());
}

// Rotates the value by m only when orient is set, then applies scale. In random mode each call
// draws afresh, so two particles at the same t get different forces.
CVector SpaceAttractor::Force(float t, const CVector& direction, const CMatrix& m, bool orient, float scale) const
{
    CVector v = EvalAxisFuncs(m_polar, m_funcs, t, direction);
    if (orient)
        v = TransformDirection(v, m);
    return v * scale;
}

// Serves the two one-time modes; the acceleration mode is left to UpdateParticle. With m_emitterOn
// set, the particles get nothing from this attractor directly.
void SpaceAttractor::InitParticle(Particle& p, float t, const CMatrix& m, bool orient, float scale)
{
    if (m_emitterOn)
        return;
    if (m_state == ATTRACTOR_STATE_VELOCITY)
        p.velocity += Force(t, p.direction, m, orient, scale);
    else if (m_state == ATTRACTOR_STATE_POSITION)
        p.position += Force(t, p.direction, m, orient, scale);
}

void SpaceAttractor::InitEmitter(ParticleSystemInstance& inst, const CMatrix& m, bool orient, float scale)
{
    // The emitter has no direction of its own here, so a zero vector is passed and the
    // along-direction system adds nothing. Position mode has no effect on an emitter.
    if (m_emitterOn && m_state == ATTRACTOR_STATE_VELOCITY)
        inst.emitterVelocity += Force(inst.time, CVector(0, 0, 0), m, orient, scale);
}

void SpaceAttractor::UpdateParticle(Particle& p, float t, const CMatrix& m, bool orient, float scale)
{
    // Added to what is there, so the accelerations of several attractors sum up.
    if (!m_emitterOn && m_state == ATTRACTOR_STATE_ACCELERATION)
        p.acceleration += Force(t, p.direction, m, orient, scale);
}

void SpaceAttractor::UpdateEmitter(ParticleSystemInstance& inst, const CMatrix& m, bool orient, float scale)
{
    if (m_emitterOn && m_state == ATTRACTOR_STATE_ACCELERATION)
        inst.emitterAcceleration += Force(inst.time, CVector(0, 0, 0), m, orient, scale);
}

// ---- PointAttractor

PointAttractor::PointAttractor() {}

void PointAttractor::LoadFromXml(XmlDocument* document, XmlNode* element)
{
    m_name = Attr(element, "Name") ? Attr(element, "Name") : "";
    m_enabled = true;
    ref_ptr<XmlNode> force = ChildElement(document, element, "Force");
    ref_ptr<XmlNode> emitter = ChildElement(document, element, "Emitter");
    ReadFloat(force.get(), "Min", m_magnitude.min);
    ReadFloat(force.get(), "Max", m_magnitude.max);
    m_magnitude.omega = kHalfPi;
    // Mode 0 makes Magnitude draw a random value between Min and Max; omega is not used in this
    // mode.
    m_magnitude.mode = 0;
    ReadVector(force.get(), "Pos", m_pos);
    LoadWorkMode(emitter.get());
    LoadTimes(emitter.get());
}

void PointAttractor::SaveToXml(XmlDocument* document, XmlNode* parent) const
{
    if (!m_enabled)
        return;
    ref_ptr<XmlNode> attr(NewAttrElement(document));
    ref_ptr<XmlNode> force = NewElement(document, "Force");
    ref_ptr<XmlNode> emitter = NewElement(document, "Emitter");
    if (!attr || !force || !emitter)
        return;
    WriteFloat(force.get(), "Min", m_magnitude.min);
    WriteFloat(force.get(), "Max", m_magnitude.max);
    WriteVector(force.get(), "Pos", m_pos);
    emitter->SetAttribute("WorkMode", WorkModeText(m_workMode));
    SaveWindow(emitter.get());
    emitter->SetAttribute("TimeMode", m_localTime ? "local" : "global");
    AppendAttr(parent, attr.get(), emitter.get(), force.get());
}

// The magnitude has a slot of its own beside the base fields, and WriteDesc below fills the same
// one.
void PointAttractor::ReadDesc(const AttractorDesc& desc)
{
    Attractor::ReadDesc(desc);
    m_magnitude = desc.GetAxisFunc(AttractorDesc::MAGNITUDE);
}

void PointAttractor::WriteDesc(AttractorDesc& desc) const
{
    Attractor::WriteDesc(desc);
    desc.SetAxisFunc(AttractorDesc::MAGNITUDE, m_magnitude);
}

float PointAttractor::Magnitude(float t) const
{
    return EvalRanged(m_magnitude, t);
}

void PointAttractor::InitParticle(Particle& p, float t, const CMatrix&, bool, float scale)
{
    // In velocity mode a zero at either end of the range switches the attractor off, kill radius
    // included. Position mode has no such test.
    bool velocity = m_state == ATTRACTOR_STATE_VELOCITY && m_magnitude.min != 0.0f && m_magnitude.max != 0.0f;
    bool position = m_state == ATTRACTOR_STATE_POSITION;
    if (!velocity && !position)
        return;
    // Points from the attractor to the particle, so a positive magnitude pushes away and a
    // negative one pulls in.
    CVector d = p.position - m_pos;
    if (d.Length() < kKillRadius)
    {
        // Ends the particle without a push, and before Magnitude is called, so no random number is
        // spent on it.
        p.remainingLife = 0.0f;
        return;
    }
    float m = Magnitude(t);
    if (velocity)
        p.velocity += d.GetNormalized() * m * scale;
    else
        p.position += d * (1.0f / std::sqrt(d.LengthSq() + VECTOR_NORMALIZE_EPSILON)) * m * scale;
}

void PointAttractor::UpdateParticle(Particle& p, float t, const CMatrix&, bool, float scale)
{
    // As with velocity in InitParticle, a zero at either end of the range stops both the force and
    // the kill test.
    if (m_state != ATTRACTOR_STATE_ACCELERATION || m_magnitude.min == 0.0f || m_magnitude.max == 0.0f)
        return;
    CVector d = p.position - m_pos;
    if (d.Length() < kKillRadius)
    {
        p.remainingLife = 0.0f;
        return;
    }
    float m = Magnitude(t);
    // Falls off with the square of the distance: magnitude 8 at distance 2 gives an acceleration
    // of 2 before scale. The radius test above keeps the divisor away from zero.
    p.acceleration += d.GetNormalized() * (m / d.LengthSq()) * scale;
}

// ---- RotateAttractor

void RotateAttractor::LoadFromXml(XmlDocument* document, XmlNode* element)
{
    m_name = Attr(element, "Name") ? Attr(element, "Name") : "";
    m_enabled = true;
    ref_ptr<XmlNode> force = ChildElement(document, element, "Force");
    ref_ptr<XmlNode> emitter = ChildElement(document, element, "Emitter");
    ReadFuncRanges(force.get(), m_funcs);
    // There is no sine choice for rotation in the XML: mode 0 makes each axis a random draw
    // between its Min and Max.
    for (AxisFunc& f : m_funcs)
    {
        f.omega = kHalfPi;
        f.mode = 0;
    }
    m_pos = CVector(0, 0, 0);
    LoadWorkMode(emitter.get());
    LoadEmitterOn(emitter.get());
    LoadTimes(emitter.get());
}

void RotateAttractor::SaveToXml(XmlDocument* document, XmlNode* parent) const
{
    if (!m_enabled)
        return;
    ref_ptr<XmlNode> attr(NewAttrElement(document));
    ref_ptr<XmlNode> force = NewElement(document, "Force");
    ref_ptr<XmlNode> emitter = NewElement(document, "Emitter");
    if (!attr || !force || !emitter)
        return;
    WriteFuncRanges(force.get(), m_funcs);
    emitter->SetAttribute("WorkMode", WorkModeText(m_workMode));
    SaveWindow(emitter.get());
    emitter->SetAttribute("TimeMode", m_localTime ? "local" : "global");
    emitter->SetAttribute("EmitterOn", m_emitterOn ? "1" : "0");
    AppendAttr(parent, attr.get(), emitter.get(), force.get());
}

// The range is used as plain x, y and z components; the matrix, the orient flag and the scale do
// not affect rotation.
void RotateAttractor::InitParticle(Particle& p, float t, const CMatrix&, bool, float)
{
    if (!m_emitterOn && m_state == ATTRACTOR_STATE_VELOCITY)
        p.angularVelocity += EvalAxisFuncs(AXIS_CARTESIAN, m_funcs, t, CVector(0, 0, 0));
}

void RotateAttractor::InitEmitter(ParticleSystemInstance& inst, const CMatrix&, bool, float)
{
    // Unlike a particle, which receives an angular velocity, the emitter has its angles changed
    // directly.
    if (m_emitterOn && m_state == ATTRACTOR_STATE_VELOCITY)
        inst.emitterAngles += EvalAxisFuncs(AXIS_CARTESIAN, m_funcs, inst.time, CVector(0, 0, 0));
}

void RotateAttractor::UpdateParticle(Particle& p, float t, const CMatrix&, bool, float)
{
    if (!m_emitterOn && m_state == ATTRACTOR_STATE_ACCELERATION)
        p.angularAcceleration += EvalAxisFuncs(AXIS_CARTESIAN, m_funcs, t, CVector(0, 0, 0));
}

void RotateAttractor::UpdateEmitter(ParticleSystemInstance& inst, const CMatrix&, bool, float)
{
    if (m_emitterOn && m_state == ATTRACTOR_STATE_ACCELERATION)
        inst.emitterAngularAcceleration += EvalAxisFuncs(AXIS_CARTESIAN, m_funcs, inst.time, CVector(0, 0, 0));
}

// ---- GameAttractor

void GameAttractor::SetWindHost(ParticleWindHost* host)
{
    g_windHost = host;
}

ParticleWindHost* GameAttractor::GetWindHost()
{
    return g_windHost;
}

void GameAttractor::LoadFromXml(XmlDocument*, XmlNode* element)
{
    m_enabled = true;
    if (const char* name = Attr(element, "Name"))
        m_name = name;
    // Reset before reading, so that zero, the value that turns the wind on, is the default handed
    // to the read.
    m_interaction = 0;
    ReadDecimalInt(element, "Interaction", m_interaction);
}

void GameAttractor::SaveToXml(XmlDocument* document, XmlNode* parent) const
{
    if (!m_enabled)
        return;
    ref_ptr<XmlNode> attr = NewElement(document, "Attr");
    if (!attr)
        return;
    attr->SetAttribute("Class", m_class.c_str());
    attr->SetAttribute("Name", m_name.c_str());
    WriteInt(attr.get(), "Interaction", m_interaction);
    parent->AppendChild(attr.get());
}

void GameAttractor::InitParticle(Particle& p, float, const CMatrix&, bool, float)
{
    CVector current, previous;
    // A new particle gets the whole wind once. Neither m_state nor the time window is consulted,
    // and nothing is added without a host or when GetWind returns false.
    if (m_interaction == 0 && g_windHost && g_windHost->GetWind(current, previous))
        p.velocity += current;
}

void GameAttractor::UpdateParticle(Particle& p, float, const CMatrix&, bool, float)
{
    CVector current, previous;
    // Only the change of wind is added, as the particle already carries the earlier wind. Born in
    // a wind of 5 and updated when it rises to 7, it gains 2 and carries 7 in all; adding the full
    // wind here would speed it up at each update.
    if (m_interaction == 0 && g_windHost && g_windHost->GetWind(current, previous))
        p.velocity += current - previous;
}

// ---- factory

Attractor* CreateAttractor(const char* className)
{
    const char* name = className ? className : "";
    // The class text is taken from the literal that matched: the same text,
    // without measuring the caller's buffer again.
    Attractor* made = nullptr;
    const char* kind = nullptr;
    // Each test assigns kind before comparing, and the chain stops at the first match, so kind is
    // left holding the text that matched.
    if (!strcmp(name, kind = "Space"))
        made = new SpaceAttractor;
    else if (!strcmp(name, kind = "Point"))
        made = new PointAttractor;
    else if (!strcmp(name, kind = "Rotate"))
        made = new RotateAttractor;
    else if (!strcmp(name, kind = "Game"))
        made = new GameAttractor;
    else
    {
        KLOG(LOG_LEVEL_INFO, CStr("Wrong class name: ") + CStr(name));
        return nullptr;
    }
    if (made)
        made->m_class = kind;
    return made;
}

Attractor* CreateAttractor(const CStr& className)
{
    return CreateAttractor(className.c_str());
}

// Returns a filled object that the caller owns, or null when the Class attribute is missing or
// unknown. Its m_state is not worked out here, so UpdateState has to follow before the attractor
// is applied.
Attractor* LoadAttractorFromXml(XmlDocument* document, XmlNode* element)
{
    const char* name = Attr(element, "Class");
    Attractor* attractor = CreateAttractor(name);
    if (!attractor)
        return nullptr;
    attractor->LoadFromXml(document, element);
    attractor->m_class = name ? name : "";
    return attractor;
}
