#pragma once
// MortarShell: a shell on the analytic ballistic curve from its launch
// point and velocity (gravity 9.81 along -y), so a saved shell goes on along
// the same curve. It explodes into its blast wave when the collision
// handling reports a contact, and vanishes without one after FlyTime.
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Shell.h"
#include "Server/components/RangeEx.h"

class MortarShellPrototypeInfo : public ShellPrototypeInfo
{
public:
    // The shell's keys (the collision kind a box of Size), then "FlyTime"
    // and "BlastWavePrototype".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // An unknown blast wave is the critical error.
    void PostLoad() override;
    Obj* CreateObject() override;

    float m_flyTime = 1.0f;         // "FlyTime": longest flight, seconds
    CStr m_blastWavePrototypeName;  // "BlastWavePrototype": empty for none
    int m_blastWavePrototypeId = -1;
};

class MortarShell : public Shell, public IMortarShell
{
    DECLARE_RTCLASS(MortarShell)
public:
    explicit MortarShell(const MortarShellPrototypeInfo* info);
    ~MortarShell() override;

    MortarShellPrototypeInfo* GetPrototypeInfo() const override;
    void Update(float frameTime, int updateMode) override;
    // After the shell's: "LifeTime", "InitialVelocity", "InitialPosition";
    // a missing key leaves its member.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // The blast wave at the shell's place; the caller removes the shell.
    void Explode() override;
    // The point of the curve after t seconds.
    CVector PositionAt(float t) const;

    void SetInitialVelocity(const CVector& velocity) { m_initialVelocity = velocity; }
    void SetInitialPosition(const CVector& position) { m_initialPosition = position; }
    const CVector& GetInitialPosition() const { return m_initialPosition; }
    const CVector& GetInitialVelocity() const { return m_initialVelocity; }
    float GetLifeTime() const { return m_lifeTime.Value.value; }

private:
    RangeEx m_lifeTime;  // seconds flown: [0, FlyTime]
    CVector m_initialVelocity{0, 0, 0};
    CVector m_initialPosition{0, 0, 0};
};
