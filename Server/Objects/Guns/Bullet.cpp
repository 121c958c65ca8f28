#include "Server/Objects/Guns/Bullet.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/Guns/ShellClassRecord.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Server.h"
#include "ode/OdeLayer.h"
#include "scene/ParticleNodeServices.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(Bullet, Shell)

namespace {

const int kTracerHitProperty = 9474;
const int kTracerSegmentProperty = 9475;
const uint32_t kBulletLineColour = 0xFFFFFFFF;

// One segment record for every tracer: the particle node copies the points
// at once, so a single static buffer serves every bullet.
ParticlePoints& TracerSegment(const CVector& from, const CVector& to)
{
    static CVector points[2];
    static ParticlePoints segment = {points, 2};
    points[0] = from;
    points[1] = to;
    return segment;
}

// Whether the tree under root holds the node (found by address).
bool NodeTreeHolds(const SgNode* root, const SgNode* node)
{
    if (!root)
        return false;
    for (Object* child = root->GetFirstChild(); child; child = child->GetNextSibling())
        if (child == node || NodeTreeHolds(dynamic_cast<const SgNode*>(child), node))
            return true;
    return false;
}

}  // namespace

bool BulletPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ShellPrototypeInfo::LoadFromXML(doc, element))
        return false;
    SetCollisionKind(SIMPLE_COLLISION_RAY);
    return true;
}

Obj* BulletPrototypeInfo::CreateObject()
{
    return new Bullet(this);
}

Bullet::Bullet(const BulletPrototypeInfo* info) : Shell(info)
{
    // The ray answers for the bullet itself in every contact.
    dGeomID carrier = nullptr;
    if (dGeomID ray = FindShellRay(*this, carrier))
        OdeLayer::dGeomSetObjectData(ray, this);
    if (carrier)
        OdeLayer::dGeomSetObjectData(carrier, this);
    // Only the bullet pass looks at the ray.
    DisableBody();
    DisableCollision(true);
}

Bullet::~Bullet()
{
    // EndEffectNode stops every emitter of the tree and lets the scene
    // finish it. A tracer whose barrel went first went with it.
    if (SgNode* tracer = LiveTracer())
        EndEffectNode(tracer);
    m_tracer = nullptr;
}

SgNode* Bullet::LiveTracer() const
{
    if (!m_tracer)
        return nullptr;
    const Gun* gun = dynamic_cast<const Gun*>(GetGun());
    // Compared by address only: the pointer may name freed memory.
    return gun && NodeTreeHolds(gun->GetBarrel(), m_tracer) ? m_tracer : nullptr;
}

BulletPrototypeInfo* Bullet::GetPrototypeInfo() const
{
    return static_cast<BulletPrototypeInfo*>(Obj::GetPrototypeInfo());
}

dGeomID Bullet::GetRay() const
{
    dGeomID carrier = nullptr;
    return FindShellRay(*this, carrier);
}

void Bullet::SetRayLength(float length)
{
    if (dGeomID ray = GetRay())
        OdeLayer::dGeomRaySetLength(ray, length);
}

float Bullet::GetRayLength() const
{
    dGeomID ray = GetRay();
    return ray ? float(dGeomRayGetLength(ray)) : 0.0f;
}

CVector Bullet::GetDirection()
{
    dGeomID carrier = nullptr;
    dGeomID ray = FindShellRay(*this, carrier);
    if (!ray)
        return Shell::GetDirection();
    dVector3 start, direction;
    dGeomRayGet(ray, start, direction);
    if (carrier == ray)
        return CVector(float(direction[0]), float(direction[1]), float(direction[2]));
    // An inner ray's direction is its transform's.
    const dReal* r = dGeomGetRotation(carrier);
    return CVector(float(r[0] * direction[0] + r[1] * direction[1] + r[2] * direction[2]),
                   float(r[4] * direction[0] + r[5] * direction[1] + r[6] * direction[2]),
                   float(r[8] * direction[0] + r[9] * direction[1] + r[10] * direction[2]));
}

void Bullet::SetDirection(const CVector& direction)
{
    // The ray points along the body's +Z. Turning keeps the origin, so the
    // body is placed twice over; its ray is told once, where it ends up.
    OdeLayer::BodyMoveHold hold(GetBody());
    Shell::SetDirection(direction);
}

void Bullet::Update(float frameTime, int updateMode)
{
    Shell::Update(frameTime, updateMode);
    StatTimer timer(GetServerTimer(SERVER_TIMER_BULLETS));
    if (SgNode* tracer = LiveTracer())
    {
        const CVector from = GetPosition();
        ParticlePoints& segment = TracerSegment(from, from + GetDirection() * GetRayLength());
        SetPropertyOnNodeTree(tracer, kTracerSegmentProperty, &segment);
    }
    DynamicScene::CollideShellAlongRay(this);
    if (!IsRemoved())
        Remove();
}

void Bullet::SetTracerHit(const CVector& point)
{
    SgNode* tracer = LiveTracer();
    if (!tracer)
        return;
    ParticlePoints& segment = TracerSegment(GetPosition(), point);
    SetPropertyOnNodeTree(tracer, kTracerHitProperty, &segment);
}

void Bullet::SyncNode()
{
    ServerHost* host = GetServerHost();
    if (!host)
        return;
    const CVector from = GetPosition();
    host->DrawLine(from, from + GetDirection() * GetRayLength(), kBulletLineColour);
}
