#pragma once
// PlasmaBunch: a shell that flies straight along its launch direction, its
// speed rising at Acceleration from the launch speed up to Velocity, until
// it touches something (the scene's shell-hit handling) or has flown
// FlyTime (it vanishes without a blast). Moved by its own update.
#include "Server/Objects/Base/Shell.h"
#include "Server/components/RangeEx.h"

class PlasmaBunchPrototypeInfo : public ShellPrototypeInfo
{
public:
    // The shell's keys (the collision kind a box of Size), then the bunch's.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    void PostLoad() override;
    Obj* CreateObject() override;

    float m_velocity = 1.0f;        // "Velocity": top speed, m/s
    float m_acceleration = 1.0f;    // "Acceleration": m/s²
    float m_flyTime = 1.0f;         // "FlyTime": longest flight, seconds
    CStr m_blastWavePrototypeName;  // "BlastWavePrototype": kept, the gun's wave is used
    int m_blastWavePrototypeId = -1;
};

class PlasmaBunch : public Shell
{
    DECLARE_RTCLASS(PlasmaBunch)
public:
    explicit PlasmaBunch(const PlasmaBunchPrototypeInfo* info);
    ~PlasmaBunch() override;

    PlasmaBunchPrototypeInfo* GetPrototypeInfo() const override;
    void Update(float frameTime, int updateMode) override;
    // After the shell's: "Velocity" (the speed) and "LifeTime", both through
    // their ranges; a missing key leaves its value.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // Clamped into [0, Velocity].
    void SetSpeed(float value) { m_speed.Value.Set(value); }
    float GetSpeed() const { return m_speed.Value.value; }
    float GetLifeTime() const { return m_lifeTime.Value.value; }

private:
    RangeEx m_speed;     // [0, Velocity], + Acceleration per second
    RangeEx m_lifeTime;  // seconds flown: [0, FlyTime]
};
