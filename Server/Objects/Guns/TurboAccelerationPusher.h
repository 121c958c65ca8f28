#pragma once
// TurboAccelerationPusher: a gun whose shot gives its own vehicle a burst
// of engine power: the vehicle's turbo time and factor are set anew (not
// added) from AccelerationTime and AccelerationValue.
#include "Server/Objects/Guns/Gun.h"

class TurboAccelerationPusherPrototypeInfo : public GunPrototypeInfo
{
public:
    // The gun's keys, then "AccelerationValue" and "AccelerationTime".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_accelerationValue = 1.0f;  // "AccelerationValue": drive factor while it lasts
    float m_accelerationTime = 0.0f;   // "AccelerationTime": seconds
};

class TurboAccelerationPusher : public Gun
{
    DECLARE_RTCLASS(TurboAccelerationPusher)
public:
    explicit TurboAccelerationPusher(const TurboAccelerationPusherPrototypeInfo* info);
    ~TurboAccelerationPusher() override;
    // Without a vehicle above it the shot has no effect.
    void Fire() override;
};
