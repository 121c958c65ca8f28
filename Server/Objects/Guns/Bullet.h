#pragma once
// Bullet: a hit-scan shell. One ray of the gun's firing range from the
// bullet's position along its direction; its first update hands the ray to
// the scene's continuous hit test and removes the bullet. It takes part in
// no landscape cell and no rigid-body step.
//
// The tracer node (when the launcher gave one) hangs on the gun's barrel;
// the bullet's destruction ends the effect. The barrel's tree owns the
// node: a gun that goes first takes it along, so the bullet touches it only
// while it is still found under the live gun's barrel.
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Shell.h"

class SgNode;

class BulletPrototypeInfo : public ShellPrototypeInfo
{
public:
    // The shell's keys; the collision kind is always a ray.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;
};

class Bullet : public Shell, public IBullet
{
    DECLARE_RTCLASS(Bullet)
public:
    explicit Bullet(const BulletPrototypeInfo* info);
    ~Bullet() override;

    BulletPrototypeInfo* GetPrototypeInfo() const override;
    // The tracer's segment, the scene's pass along the ray, then removal.
    void Update(float frameTime, int updateMode) override;
    void UpdateNodeTransform() override {}
    // The ray as a white line through the host's line drawing.
    void SyncNode() override;
    CVector GetDirection() override;
    void SetDirection(const CVector& direction) override;
    void LinkToCells() override {}
    void UnlinkFromCells() override {}
    void RefreshCellLinks() override {}
    GeomCellRect GetCellRect() override { return GeomCellRect(); }

    void SetRayLength(float length);
    float GetRayLength() const;
    // A node in the firing gun's barrel tree.
    void SetTracer(SgNode* node) { m_tracer = node; }
    SgNode* GetTracer() const { return m_tracer; }
    // The tracer's end moves to the hit (property 9474 over its tree).
    void SetTracerHit(const CVector& point) override;
    // The ray geom itself (inside its transform, if any); null without one.
    dGeomID GetRay() const;
    void SetFirePoint(uint32_t index) { m_firePoint = index; }
    uint32_t GetFirePoint() const { return m_firePoint; }

private:
    // The tracer while the gun's barrel still holds it; null otherwise.
    SgNode* LiveTracer() const;

    SgNode* m_tracer = nullptr;  // in the barrel's tree
    uint32_t m_firePoint = 0;    // the gun's barrel number at the shot
};
