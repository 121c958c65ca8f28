#pragma once
// Mortar: the artillery gun. It aims along the launch direction that drops
// a shell of InitialVelocity onto the target under gravity (the flatter arc
// when the barrel reaches it) instead of at the target, and fires one
// MortarShell a shot.
#include "Server/Objects/Guns/Gun.h"

class MortarPrototypeInfo : public GunPrototypeInfo
{
public:
    MortarPrototypeInfo();
    // The gun's keys, then "InitialVelocity".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_initialVelocity = 50.0f;  // "InitialVelocity": launch speed, m/s
};

class Mortar : public Gun
{
    DECLARE_RTCLASS(Mortar)
public:
    explicit Mortar(const MortarPrototypeInfo* info);
    ~Mortar() override;

    MortarPrototypeInfo* GetPrototypeInfo() const override;
    // The gun's turning and aim test towards the ballistic aim point.
    void TurnToPoint(const CVector& point, float dt) override;
    bool IsAimedAt(const CVector& point) override;
    void Fire() override;

    // The unit launch direction from origin onto target at that speed;
    // current when the target is out of reach.
    CVector GetBallisticDirection(const CVector& current, const CVector& origin, const CVector& target, float speed);
    // How far from the target a shell of InitialVelocity at that azimuth and
    // elevation is after the time.
    float GetMissDistance(const CVector& origin, const CVector& target, float azimuth, float flightTime,
                          float elevation) const;
    // origin + 1000 × the ballistic direction from the barrel.
    CVector GetAimPoint(const CVector& point);

private:
    // An elevation of one flight-time solution, or the marker 1e10 for none.
    float SolveElevation(const CVector& origin, const CVector& target, float azimuth, float tSquared,
                         float horizontal, float speed) const;
};
