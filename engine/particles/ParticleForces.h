#pragma once
// The timing and the forces of a particle system: the emitter
// (ParticleEmitter), the force functions (AxisFunc, EvalAxisFuncs) and the
// attractors (Attractor and its four kinds Space, Point, Rotate and Game).
//
// Ownership: a particle system owns its emitter by value and its attractors
// by pointer; attractors are made by CreateAttractor or LoadAttractorFromXml
// (kernel memory) and deleted through their virtual destructor.
//
// Errors: an unknown attractor class logs "Wrong class name: " and the name
// (level 18) and gives no attractor; missing XML elements and attributes
// keep their defaults without a message. Loading corrects the times:
// Phase and EmitLength at least 0, RepeatPeriod at least EmitLength.
//
// Random draws come from the particle generator (ParticleSystemRandom.h),
// one per random component, in component order x, y, z, and only when the
// force acts; callers keep the documented calling order so that an effect
// replays the same numbers.

#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstdint>

class XmlDocument;
class XmlNode;
struct AttractorDesc;
struct Particle;
struct ParticleSystemInstance;

// One component of a force or emission vector.
struct AxisFunc
{
    float min = 0.0f;    // lower bound (random) or amplitude (sine), units
    float max = 0.0f;    // upper bound (random); unused by the Cartesian sine
    float omega = 0.0f;  // radians per second: pi / period
    int32_t mode = 0;    // 1 sine; any other value random
};

enum AxisSystemMode
{
    AXIS_CARTESIAN = 0,  // each component on its own
    AXIS_POLAR = 1,      // length, azimuth and elevation in degrees
    AXIS_DIRECTION = 2,  // one value along the given direction (any mode above 1)
};

// The vector of three functions at time t (seconds) under a system mode.
CVector EvalAxisFuncs(int systemMode, const AxisFunc funcs[3], float t, const CVector& direction);

// How many particles are born when, how long they live and when they stop.
class ParticleEmitter
{
public:
    float emitAtPeriod = 10.0f;   // particles per second at EmitLength 1; the burst at EmitLength 0.1; >= 0
    float phase = 0.0f;           // seconds, one end of an instance's random start delay; >= 0
    float emitLength = 1.0f;      // seconds emitting in each repeat period; >= 0, 0 never emits
    float repeatPeriod = 1.0f;    // seconds, period of the emission window; >= emitLength
    uint32_t maxParticles = 200;  // the authored limit, 0..200; stored only (instances hold 200)
    float particleAgeMin = 1.0f;  // seconds, shortest particle life
    float particleAgeMax = 1.0f;  // seconds, longest particle life
    float resetTime = 0.0f;       // seconds of instance time after which the instance restarts; 0 never
    bool localStop = false;       // stopTime counts from each particle's birth
    float stopTime = 0.0f;        // seconds after which particles stop moving; 0 never
    float phaseMax = 0.0f;        // seconds, the other end of the start delay

    // Reads the attributes of an "Emitter" element (null or empty: nothing
    // changes but the corrections and the stop fields' defaults).
    void LoadFromXml(XmlNode* element);
    // Writes the attributes into the element the system's writer made.
    void SaveToXml(XmlNode* element) const;

    // Particles to create in a frame at instance time t (seconds) with
    // frame time dt: 0..200.
    int CountToEmit(double t, float dt) const;
    // Stops a particle's motion once stopTime has passed.
    void ApplyStop(Particle& particle, float t) const;
    // Whether time x lies in the emitting part of a repeat period.
    bool IsInWindow(double x) const;
    // For tools: sets the values with the corrections of loading.
    void Set(float ageMin, float ageMax, float maxCount, float rate, float phaseStart, float length, float period);

    // Loading's corrections of the three times.
    void CorrectTimes();
};

// Whether time x (seconds) lies in [0, length) of a period repeating every
// period seconds. A length of 0 (or NaN) is no window; a period below the
// length counts as the length, as loading would have corrected it.
bool IsInTimeWindow(double x, float length, float period);

// A particle count from a float value: NaN and values below 0 give 0,
// values above the instance capacity (200) give 200.
int ClampParticleCount(float value);

enum AttractorWorkMode
{
    ATTRACTOR_VELOCITY = 0,      // "vel"
    ATTRACTOR_ACCELERATION = 1,  // "accel"
    ATTRACTOR_POSITION = 2,      // "pos"
};

enum AttractorState
{
    ATTRACTOR_OFF = 0,
    ATTRACTOR_STATE_ACCELERATION = 1,
    ATTRACTOR_STATE_VELOCITY = 2,
    ATTRACTOR_STATE_POSITION = 3,
};

// A force acting on the particles or on the moving emitter during a
// repeating time window.
class Attractor
{
public:
    KERNEL_ALLOCATED

    Attractor();
    virtual ~Attractor();
    Attractor(const Attractor&) = delete;
    Attractor& operator=(const Attractor&) = delete;

    // Reads the "Attr" element; sets Enabled.
    virtual void LoadFromXml(XmlDocument* document, XmlNode* element) = 0;
    // Appends an "Attr" element to parent; nothing while not enabled.
    virtual void SaveToXml(XmlDocument* document, XmlNode* parent) const = 0;
    virtual void ReadDesc(const AttractorDesc& desc);
    virtual void WriteDesc(AttractorDesc& desc) const;
    // The matrix is the instance transform without its translation; orient
    // and scale are the system's Orient and ScaleParts.
    virtual void InitParticle(Particle& p, float t, const CMatrix& m, bool orient, float scale) = 0;
    virtual void InitEmitter(ParticleSystemInstance& inst, const CMatrix& m, bool orient, float scale) = 0;
    virtual void UpdateParticle(Particle& p, float t, const CMatrix& m, bool orient, float scale) = 0;
    virtual void UpdateEmitter(ParticleSystemInstance& inst, const CMatrix& m, bool orient, float scale) = 0;

    // State for instance time t: off outside the window or while disabled.
    void UpdateState(float t);
    // The window test alone.
    bool IsActiveAt(float t) const;

    // Tool accessors.
    void SetName(const CStr& name) { m_name = name; }
    const CStr& GetName() const { return m_name; }
    const CStr& GetClass() const { return m_class; }
    void SetClass(const CStr& name) { m_class = name; }
    void SetTimes(float phase, float emitLength, float repeatPeriod);
    void SetTimes(float phase, float emitLength, float repeatPeriod, bool localTime);
    void GetTimes(float& phase, float& emitLength, float& repeatPeriod) const;
    void SetModes(int workMode, int polar);
    void GetModes(int& workMode, int& polar) const;
    void SetWorkMode(int workMode) { m_workMode = workMode; }
    int GetWorkMode() const { return m_workMode; }
    void SetEmitterOn(bool on) { m_emitterOn = on; }
    bool GetEmitterOn() const { return m_emitterOn; }
    void SetPos(const CVector& pos) { m_pos = pos; }
    const CVector& GetPos() const { return m_pos; }

    CStr m_name;                  // the "Name" attribute
    CStr m_class;                 // the class name it was created by
    bool m_enabled = false;       // set by loading; disabled: State 0 and nothing saved
    float m_phase = 0.0f;         // seconds, start of the first window; >= 0
    float m_emitLength = 0.5f;    // seconds active in each window; >= 0, 0 never active
    float m_repeatPeriod = 4.0f;  // seconds, window period; >= emitLength
    bool m_localTime = false;     // "TimeMode" is not "global"; kept, no effect
    int32_t m_workMode = ATTRACTOR_ACCELERATION;  // 0 vel, 1 accel, 2 pos
    int32_t m_state = ATTRACTOR_OFF;              // 0..3, recomputed every frame
    bool m_emitterOn = false;     // acts on the emitter instead of the particles
    AxisFunc m_funcs[3];          // the force vector, units (per second, squared) by work mode
    CVector m_pos = CVector(0, 0, 0);  // centre of the Point kind, units
    int32_t m_polar = 0;          // system mode of the Space kind's functions: 0 cart, 1 polar, 2 direction
    int32_t m_interaction = 0;    // Game kind: non-zero switches the wind off

protected:
    // The common "Emitter" attributes.
    void LoadWorkMode(XmlNode* emitter);
    void LoadTimes(XmlNode* emitter);
    void LoadTimeMode(XmlNode* emitter);
    void LoadEmitterOn(XmlNode* emitter);
    // "Attr" with Name and Class, or null when the document cannot make it.
    XmlNode* NewAttrElement(XmlDocument* document) const;
    // Appends Emitter, then Force, to attr, and attr to parent.
    void AppendAttr(XmlNode* parent, XmlNode* attr, XmlNode* emitter, XmlNode* force) const;
    void SaveWindow(XmlNode* emitter) const;
};

// "Space": a vector force from three force functions.
class SpaceAttractor : public Attractor
{
public:
    void LoadFromXml(XmlDocument* document, XmlNode* element) override;
    void SaveToXml(XmlDocument* document, XmlNode* parent) const override;
    void ReadDesc(const AttractorDesc& desc) override;
    void InitParticle(Particle& p, float t, const CMatrix& m, bool orient, float scale) override;
    void InitEmitter(ParticleSystemInstance& inst, const CMatrix& m, bool orient, float scale) override;
    void UpdateParticle(Particle& p, float t, const CMatrix& m, bool orient, float scale) override;
    void UpdateEmitter(ParticleSystemInstance& inst, const CMatrix& m, bool orient, float scale) override;

private:
    CVector Force(float t, const CVector& direction, const CMatrix& m, bool orient, float scale) const;
};

// "Point": a radial force about Pos; particles that reach the centre die.
class PointAttractor : public Attractor
{
public:
    PointAttractor();
    void LoadFromXml(XmlDocument* document, XmlNode* element) override;
    void SaveToXml(XmlDocument* document, XmlNode* parent) const override;
    void ReadDesc(const AttractorDesc& desc) override;
    void WriteDesc(AttractorDesc& desc) const override;
    void InitParticle(Particle& p, float t, const CMatrix& m, bool orient, float scale) override;
    void InitEmitter(ParticleSystemInstance&, const CMatrix&, bool, float) override {}
    void UpdateParticle(Particle& p, float t, const CMatrix& m, bool orient, float scale) override;
    void UpdateEmitter(ParticleSystemInstance&, const CMatrix&, bool, float) override {}

    AxisFunc m_magnitude;  // the force's size, units (per second, squared); positive pushes away

private:
    float Magnitude(float t) const;
};

// "Rotate": spin of the particles or of the emitter.
class RotateAttractor : public Attractor
{
public:
    void LoadFromXml(XmlDocument* document, XmlNode* element) override;
    void SaveToXml(XmlDocument* document, XmlNode* parent) const override;
    void InitParticle(Particle& p, float t, const CMatrix& m, bool orient, float scale) override;
    void InitEmitter(ParticleSystemInstance& inst, const CMatrix& m, bool orient, float scale) override;
    void UpdateParticle(Particle& p, float t, const CMatrix& m, bool orient, float scale) override;
    void UpdateEmitter(ParticleSystemInstance& inst, const CMatrix& m, bool orient, float scale) override;
};

// Where the Game attractor finds the weather's wind. The weather manager
// implements it when it lands; until a host is set the wind is absent.
class ParticleWindHost
{
public:
    virtual ~ParticleWindHost() {}
    // The current weather's wind and its value before the last wind update;
    // false when there is no current weather.
    virtual bool GetWind(CVector& current, CVector& previous) = 0;
};

// "Game": particles carried by the weather's wind, whatever the window.
class GameAttractor : public Attractor
{
public:
    void LoadFromXml(XmlDocument* document, XmlNode* element) override;
    void SaveToXml(XmlDocument* document, XmlNode* parent) const override;
    void InitParticle(Particle& p, float t, const CMatrix& m, bool orient, float scale) override;
    void InitEmitter(ParticleSystemInstance&, const CMatrix&, bool, float) override {}
    void UpdateParticle(Particle& p, float t, const CMatrix& m, bool orient, float scale) override;
    void UpdateEmitter(ParticleSystemInstance&, const CMatrix&, bool, float) override {}

    // One host for every Game attractor; null: no wind.
    static void SetWindHost(ParticleWindHost* host);
    static ParticleWindHost* GetWindHost();
};

// "Space", "Point", "Rotate" or "Game" (case matters), with the defaults;
// null for another name (logged) or when memory runs out. A null name is
// the empty one.
Attractor* CreateAttractor(const CStr& className);
Attractor* CreateAttractor(const char* className);
// The attractor of an "Attr" element, loaded; null for an unknown class.
Attractor* LoadAttractorFromXml(XmlDocument* document, XmlNode* element);
