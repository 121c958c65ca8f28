/*
 * Finds the object that lies nearest in angle to the line from the camera towards the cursor.
 * Update has to run first: it stores the origin, axis, length and tangent that the scoring reads.
 * FindTarget then walks the visible collision cells, turns their ids into candidates and scores
 * the geoms of each, handing the best score down so that weaker geoms drop out before the costly
 * tests. The sphere and the ray are shared working geoms which these steps move and resize, so
 * their state depends on the last call. After Release the searches and traces report nothing.
 */
#include "Server/InfoCone.h"

#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "core/GeomObject.h"
#include "core/GeomSphere.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "landscape/CollisionCell.h"
#include "landscape/Landscape.h"
#include "plugins/RenderDevice.h"
#include "scene/SceneGraph.h"
#include "scene/SceneTerrain.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>
#include <ode/ode.h>

namespace {

// Where the cone points while nothing is under the cursor: a far point
// along the view direction.
const float kSkyDistance = 1000000.0f;
// How far the point under the cursor is traced for a nearer obstacle.
const float kCursorTraceLength = 5000.0f;
// The axis reaches this far past the target point.
const float kAxisOvershoot = 10.0f;
// The sphere has this radius from an update until ScoreGeom resizes it.
const float kConeSphereRadius = 0.1f;
// A geom is hidden when something lies on the way to this much before the
// cone's contact with it (but never nearer than kMinSightDistance).
const float kSightMargin = 5.0f;
// A contact 30 away is checked over the first 25 units; one 3 away would give -2 and is checked
// over 1 instead.
const float kMinSightDistance = 1.0f;
// The cone's cosine is held here or above, so that a cursor ray across the
// axis (or a rounding past 1) still gives a finite tangent.
const float kMinConeCosine = 1e-6f;

CVector ConeGeomPosition(dGeomID geom)
{
    const dReal* p = dGeomGetPosition(geom);
    return CVector(float(p[0]), float(p[1]), float(p[2]));
}

void PlaceConeGeom(dGeomID geom, const CVector& at)
{
    OdeLayer::dGeomSetPosition(geom, at.x, at.y, at.z);
}

// Derived classes count too, as each name is compared through IsDerivedFromName. An object without
// a class record is no target.
bool IsTargetClass(const Obj& object)
{
    const rtClass* record = object.GetClass();
    if (!record)
        return false;
    for (int i = 0; i < InfoCone::kTargetClassCount; ++i)
        if (record->IsDerivedFromName(InfoCone::kTargetClassNames[i]))
            return true;
    return false;
}

// The cone's cosine held inside [kMinConeCosine, 1]; NaN becomes the floor.
float ClampConeCosine(float cosine)
{
    // The comparison is negated because NaN fails every comparison and so lands here as well. A
    // cosine of -0.2 also becomes the floor, while 1.00001 is cut to 1 below.
    if (!(cosine >= kMinConeCosine))
        return kMinConeCosine;
    return std::min(cosine, 1.0f);
}

// The tangent of a half-angle of a clamped cosine; never NaN.
float ConeTangent(float cosine)
{
    // Uses tan² = 1/cos² - 1: a cosine of 0.8 gives 1.5625 - 1 = 0.5625 and a tangent of 0.75. The
    // floor on the cosine keeps the division finite, and max keeps a rounding below zero out of
    // the root.
    return std::sqrt(std::max(0.0f, 1.0f / (cosine * cosine) - 1.0f));
}

}  // namespace

const char* const InfoCone::kTargetClassNames[] = {"Vehicle", "StaticAutoGun", "BossMetalArm", "Boss02",
                                                   "Boss03",  "Boss04",        "Boss04Drone"};
// The header declares the array without a size, so its length can be taken only here, after the
// definition.
const int InfoCone::kTargetClassCount = int(sizeof(kTargetClassNames) / sizeof(kTargetClassNames[0]));

SgNode* GetModelNode(const PhysicObj& object)
{
    if (const SimplePhysicObj* simple = dynamic_cast<const SimplePhysicObj*>(&object))
        return simple->GetPhysicBody() ? simple->GetPhysicBody()->GetNode() : nullptr;
    return object.GetVisibilityNode();
}

InfoCone::InfoCone()
    : m_sphere(CreateGeomSphere(nullptr, nullptr, 1.0f)), m_ray(CreateGeomRay(nullptr, nullptr, 1.0f))
{
}

InfoCone::~InfoCone()
{
    Release();
}

void InfoCone::Release()
{
    // The pointers are nulled after the delete, so the destructor may follow an explicit Release,
    // and the other methods can test for the missing geoms.
    delete m_sphere;
    m_sphere = nullptr;
    delete m_ray;
    m_ray = nullptr;
}

bool InfoCone::TraceToPoint(const CVector& point, CVector& hit, float maxLength)
{
    // A point equal to the origin gives no direction to trace along, so it counts as no hit.
    const CVector way = point - m_origin;
    if (!m_ray || way.LengthSq() == 0.0f)
        return false;
    PlaceConeGeom(m_ray->GetGeom(), m_origin);
    m_ray->SetDirection(way.GetNormalized());
    // Update passes 5000 to look beyond the cursor point; ScoreGeom passes 0, which makes the ray
    // end at the point itself.
    m_ray->SetLength(maxLength >= 0.1f ? maxLength : way.Length());
    dContactGeom contact;
    if (!DynamicScene::TraceRay(m_ray, contact, true, true, true, false, nullptr, true, false))
        return false;
    hit = CVector(float(contact.pos[0]), float(contact.pos[1]), float(contact.pos[2]));
    return true;
}

bool InfoCone::Update(int ownerId)
{
    ServerHost* host = GetServerHost();
    RenderDevice* device = ServerRenderDevice();
    if (!host || !device || !host->HasCursor())
        return false;
    CVector cursorPoint(0, 0, 0);
    const bool underCursor = device->GetCursorPoint(&cursorPoint);
    // The origin has to be set before TraceToPoint is called, since the ray starts there.
    m_origin = device->GetCameraPosition();
    if (!underCursor)
        m_targetPoint = TransformDirection(device->GetPickDirection(), device->GetCameraMatrix()) * kSkyDistance;
    else if (!TraceToPoint(cursorPoint, m_targetPoint, kCursorTraceLength))
        m_targetPoint = cursorPoint;
    m_ownerId = ownerId;

    const CVector axis = m_targetPoint - m_origin;
    m_unitAxis = axis.GetNormalized();
    // The overshoot leaves room for a geom whose centre lies a little behind the surface that was
    // hit: with the target 40 away, centres up to 50 along the axis are accepted.
    m_length = axis.Length() + kAxisOvershoot;
    m_axis = m_unitAxis * m_length;

    int x = 0, y = 0;
    host->GetCursorPosition(x, y);
    const CVector edge = device->ScreenToWorldDirection(float(x + m_coneHalfWidth), float(y)).GetNormalized();
    // Both vectors have unit length, so their dot product is the cosine of the cone's half-angle.
    m_cosine = ClampConeCosine(DotProduct(m_unitAxis, edge));
    m_tangent = ConeTangent(m_cosine);
    if (m_sphere)
        m_sphere->SetRadius(kConeSphereRadius);
    return true;
}

PhysicObj* InfoCone::ResolveCandidate(int id) const
{
    Obj* object = theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
    if (!object)
        return nullptr;
    const IVehicle* vehicle = dynamic_cast<const IVehicle*>(object);
    if (vehicle && vehicle->IsTrailer())
    {
        // The towing vehicle takes the trailer's place before the owner test below, so the
        // player's own trailer is skipped along with the vehicle. A trailer without a physical
        // parent is no candidate.
        object = dynamic_cast<PhysicObj*>(object->GetParent());
        if (!object)
            return nullptr;
    }
    PhysicObj* physic = dynamic_cast<PhysicObj*>(object);
    if (!physic || physic->GetId() == m_ownerId || !physic->GetBody() || !IsTargetClass(*physic))
        return nullptr;
    // Lying in a visible cell is not enough: the object's own node must have been drawn in the
    // last frame.
    return composite::WasDrawnLastFrame(GetModelNode(*physic)) ? physic : nullptr;
}

bool InfoCone::ScoreGeom(dGeomID geom, float best, float& score)
{
    const CVector p = ConeGeomPosition(geom);
    const CVector toGeom = p - m_origin;
    // m_axis has the length m_length, so the division leaves the distance along the axis: a dot
    // product of 1500 with a length of 50 gives 30. The negated test below turns away NaN together
    // with geoms behind the camera or past the end.
    const float along = DotProduct(toGeom, m_axis) / m_length;
    if (!(along >= 0.0f && along <= m_length))
        return false;
    // A geom that cannot improve on the best so far needs neither the
    // sphere nor the trace.
    score = DotProduct(m_axis.GetNormalized(), toGeom.GetNormalized());
    if (!(score > best))
        return false;
    // The sphere stands on the axis level with the geom and is as wide as the cone there: 20 along
    // with a tangent of 0.05 gives a radius of 1.
    PlaceConeGeom(m_sphere->GetGeom(), m_origin + m_unitAxis * along);
    m_sphere->SetRadius(along * m_tangent);
    dContactGeom contact;
    if (dCollide(m_sphere->GetGeom(), geom, 1, &contact, sizeof(dContactGeom)) < 1)
        return false;
    const CVector toContact =
        CVector(float(contact.pos[0]), float(contact.pos[1]), float(contact.pos[2])) - m_origin;
    // The sight line stops short of the contact so that the candidate's own surface is not taken
    // for an obstacle.
    const CVector sight =
        m_origin + toContact.GetNormalized() * std::max(toContact.Length() - kSightMargin, kMinSightDistance);
    CVector obstacle;
    return !TraceToPoint(sight, obstacle, 0.0f);
}

float InfoCone::ScoreObject(const PhysicObj& object, float best)
{
    const dSpaceID querySpace = GetQueryCollisionSpace();
    for (dGeomID geom = dBodyGetFirstGeom(object.GetBody()); geom; geom = dBodyGetNextGeom(geom))
    {
        // Geoms that are disabled, belong to no space or lie in the query space take no part in
        // the scoring.
        const dSpaceID space = dGeomGetSpace(geom);
        if (!dGeomIsEnabled(geom) || !space || space == querySpace)
            continue;
        float score = 0.0f;
        if (ScoreGeom(geom, best, score))
            best = score;
    }
    // When no geom improves on it, best comes back unchanged, which FindTarget recognises by its
    // strict comparison.
    return best;
}

int InfoCone::FindTarget()
{
    SceneGraph* scene = GetSceneGraph();
    if (!m_sphere || !m_ray || !scene || !scene->BeginVisibleCells(0, ViewDistanceSquares()))
        return -1;
    Landscape* land = LandscapeOf(ServerWorld());
    int result = -1;
    // Scores are cosines, so starting at 0 admits only geoms less than 90 degrees off the axis.
    float best = 0.0f;
    int x = 0, z = 0, visible = 0, ring = 0;
    while (scene->NextVisibleCell(x, z, visible, ring))
    {
        if (visible != 1)
            continue;
        const CollisionCell* cell = land ? land->GetCollisionCell(x, z) : nullptr;
        if (!cell)
        {
            KLOGF(LOG_LEVEL_INFO, "Warning: null collision cell item, cellX = %d, cellZ = %d", x, z);
            continue;
        }
        for (int32_t id : cell->m_objectIds)
            if (PhysicObj* object = ResolveCandidate(id))
            {
                const float score = ScoreObject(*object, best);
                // A tie keeps the earlier object, and an object met again in another cell cannot
                // replace itself.
                if (score > best)
                {
                    best = score;
                    result = object->GetId();
                }
            }
    }
    return result;
}

// Tests the sphere as the last call left it, so the answer depends on whether ScoreGeom has moved
// and resized it since the update.
bool InfoCone::IntersectsLandscape()
{
    Landscape* land = LandscapeOf(ServerWorld());
    GeomObjectLandscape* terrain = land ? land->GetLandscapeGeom() : nullptr;
    if (!m_sphere || !terrain || !terrain->GetGeom())
        return false;
    dContactGeom contact;
    return dCollide(m_sphere->GetGeom(), terrain->GetGeom(), 1, &contact, sizeof(dContactGeom)) > 0;
}
