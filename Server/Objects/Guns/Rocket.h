#pragma once
// Rocket: a homing shell that flies kinematically. It accelerates to its
// Velocity, keeps the launching vehicle's velocity for a second and loses
// it over the next, turns towards its target on a circle of at least
// MinTurningRadius, stretches its collision box over the way flown each
// frame, and when FlyTime is up falls on as a physical body. The scene's
// shell-hit handling makes it explode; the mine derives from it.
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Shell.h"
#include "Server/components/RangeEx.h"

class RocketPrototypeInfo : public ShellPrototypeInfo
{
public:
    // The shell's keys; the collision kind is a box of Size.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The blast wave by name (an unknown one is logged and stays -1).
    void PostLoad() override;
    Obj* CreateObject() override;

    float m_velocity = 1.0f;          // "Velocity": top speed, m/s
    float m_acceleration = 1.0f;      // "Acceleration": m/s²
    float m_minTurningRadius = 1.0f;  // "MinTurningRadius": metres
    float m_flyTime = 1.0f;           // "FlyTime": seconds of homing flight
    CStr m_blastWavePrototypeName;    // "BlastWavePrototype": empty for none
    int m_blastWavePrototypeId = -1;
};

class Rocket : public Shell, public IRocket
{
    DECLARE_RTCLASS(Rocket)
public:
    explicit Rocket(const RocketPrototypeInfo* info);
    ~Rocket() override;

    RocketPrototypeInfo* GetPrototypeInfo() const override;
    void Update(float frameTime, int updateMode) override;
    // The simple object's body set up, then taken out of the stepping again
    // while the rocket flies: its update moves it, and the world's gravity
    // would pull it down under its own flight.
    void PostLoadStep1() override;
    // After the shell's keys: "Velocity", "LifeTime", "InitialDirection",
    // "InitVelDir", "InitVelValue", "TargetObjId".
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // The prototype's blast wave at the rocket's place; the caller removes
    // the rocket.
    void Explode() override;
    // What scales the push of a hit; no prototype key sets it.
    float GetPushCoeff() const { return 1.0f; }
    // The inherited velocity: its length and its direction (zero below
    // 0.001).
    void SetVelocity(const CVector& velocity);
    void SetAngleLimit(bool on) { m_withAngleLimit = on; }
    void SetTargetId(int id) { m_targetObjId = id; }
    void SetInitialDirection(const CVector& direction) { m_initialDirection = direction; }

    int GetTargetId() const { return m_targetObjId; }
    float GetSpeed() const { return m_velocity.Value.value; }
    float GetLifeTime() const { return m_lifeTime.Value.value; }
    float GetInitVelValue() const { return m_initVelValue; }
    const CVector& GetInitVelDir() const { return m_initVelDir; }
    const CVector& GetInitialDirection() const { return m_initialDirection; }
    bool IsWithAngleLimit() const { return m_withAngleLimit; }
    bool IsFalling() const { return !(m_lifeTime.Value.value < m_lifeTime.Max.value); }

protected:
    // One turn towards the target; the time the arc took (0 without one).
    float Home(const CVector& direction, float dt);

    int m_targetObjId = -1;
    RangeEx m_velocity;  // speed: [0, Velocity], + Acceleration per second
    RangeEx m_lifeTime;  // seconds flown: [0, FlyTime]
    float m_minTurningRadius;
    CVector m_initialDirection{0, 0, 1};
    CVector m_initVelDir{0, 0, 0};
    float m_initVelValue = 0.0f;
    bool m_withAngleLimit = true;
};
