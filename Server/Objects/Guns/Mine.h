#pragma once
// Mine: a rocket that does not fly. It falls to the ground (resting at the
// ground plus its Size y), arms itself TimeForActivation seconds after it
// was laid, explodes when an armed mine is touched (the scene's shell-hit
// handling asks GetMineState) and by itself TTL seconds after arming.
#include "Server/Objects/Guns/Rocket.h"

class MinePrototypeInfo : public RocketPrototypeInfo
{
public:
    // The rocket's keys, then "TTL" and "TimeForActivation".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_ttl = 100.0f;               // "TTL": seconds from arming to its own explosion
    float m_timeForActivation = 0.0f;   // "TimeForActivation": seconds from laying to arming
};

// MineState values.
enum MineStateValue
{
    MINE_NOT_ARMED = 0,
    MINE_ARMED = 1,
};

class Mine : public Rocket
{
    DECLARE_RTCLASS(Mine)
public:
    explicit Mine(const MinePrototypeInfo* info);
    ~Mine() override;

    MinePrototypeInfo* GetPrototypeInfo() const override;
    // The simple object's update, not the rocket's flight.
    void Update(float frameTime, int updateMode) override;
    // After the rocket's: "yVelocity", "MineState", "TL".
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    int GetMineState() const { return m_mineState; }
    float GetStateTime() const { return m_stateTime; }
    float GetVerticalSpeed() const { return m_yVelocity; }

private:
    float m_stateTime = 0.0f;  // "TL": seconds in the current state
    float m_yVelocity = 0.0f;  // up positive; not reset on landing
    int m_mineState = MINE_NOT_ARMED;
};
