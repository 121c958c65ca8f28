// Sections: model collision shapes as geometry records; the approach to a
// target; directions and planes; the moved-callback of body geoms; broken
// models; node animation time.
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"

#include "Server/Objects/Base/CompositeObj.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Timer.h"
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "ode/OdeLayer.h"
#include "scene/NodeRecords.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>

namespace {

ResourceServer* ModelServer()
{
    ServerHost* host = GetServerHost();
    return host ? host->GetServers().animatedModels : nullptr;
}

AnimatedModel* ModelOfItem(int item)
{
    ResourceServer* server = ModelServer();
    AnimatedModel* model = nullptr;
    if (!server || !server->QueryItem(item, NODE_QUERY_MODEL, &model))
        return nullptr;
    return model;
}

CStr ModelName(int item)
{
    // The model server's item number lacks the unit part that the client's ids carry, so it is
    // added for the lookup. Without a client the name is empty.
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? client->GetItemName(item + ITEM_ID_GAME_UNIT) : CStr();
}

Quaternion AxisTurn(const CVector& axis, float angle)
{
    Quaternion q;
    q.FromAxisAngle(axis, angle);
    return q;
}

// ---- model collision shapes

void AddMeshRecord(const AnimatedModel& model, ModelGeomInfos& records)
{
    ModelGeomInfo record;
    record.m_kind = MODEL_GEOM_TRIMESH;
    record.m_vertices = new GeomVertexArray;
    record.m_indices = new GeomIndexArray;
    // Leaves without adding a record, so the caller can still fall back to the primitives or the
    // bounding box.
    if (!record.m_vertices || !record.m_indices)
        return;
    std::vector<float, KernelAllocator<float>>& vertices = record.m_vertices->m_data;
    vertices.reserve(model.m_collisionVertices.size() * 3);
    for (const CVector& v : model.m_collisionVertices)
        vertices.insert(vertices.end(), {v.x, v.y, v.z});
    std::vector<int32_t, KernelAllocator<int32_t>>& indices = record.m_indices->m_data;
    indices.reserve(model.m_collisionTriangles.size() * 3);
    for (const CollisionTriangle& triangle : model.m_collisionTriangles)
        indices.insert(indices.end(), {int32_t(triangle.v[0]), int32_t(triangle.v[1]), int32_t(triangle.v[2])});
    // The vertex count is in points but the index count is in single indices: 4 vertices and 2
    // triangles store 12 floats and 6 indices, with counts of 4 and 6.
    record.m_vertexCount = int32_t(model.m_collisionVertices.size());
    record.m_indexCount = int32_t(indices.size());
    records.push_back(record);
}

ModelGeomInfo PrimitiveRecord(const CollisionPrimitive& primitive)
{
    ModelGeomInfo record;
    record.m_position = primitive.position;
    record.m_rotation = primitive.rotation;
    switch (primitive.kind)
    {
    case 0:
        record.m_kind = MODEL_GEOM_BOX;
        record.m_sizes = primitive.size;
        break;
    case 1:
        record.m_kind = MODEL_GEOM_SPHERE;
        record.m_radius = primitive.size.x;
        break;
    case 2:
        // The model's capsule lies along the y of its own rotation, the
        // physics library's capped cylinder along its z: the quarter turn
        // about x lays one onto the other.
        record.m_kind = MODEL_GEOM_CCYLINDER;
        record.m_radius = primitive.size.x;
        // The capsule's length travels in the y of m_sizes, with x and z at 0; RepairZeroSizes
        // relies on that when it tests the length of the whole vector.
        record.m_sizes = CVector(0, primitive.size.y, 0);
        // The constant is half of the quarter turn, as a quaternion holds the sine and cosine of
        // the half angle. Multiplying on the right applies the turn before the primitive's own
        // rotation.
        record.m_rotation = primitive.rotation * Quaternion(std::sin(0.7853982f), 0, 0, std::cos(0.7853982f));
        break;
    default:
        break;  // kind 0: the geom builder reports it
    }
    return record;
}

void AddBoundsRecord(const AnimatedModel* model, ModelGeomInfos& records)
{
    ModelGeomInfo record;
    record.m_kind = MODEL_GEOM_BOX;
    if (model)
    {
        // Full edge lengths and the centre: corners (-1, 0, -2) and (1, 2, 2) give sizes (2, 2, 4)
        // at (0, 1, 0).
        record.m_sizes = model->m_boxMax - model->m_boxMin;
        record.m_position = (model->m_boxMin + model->m_boxMax) * 0.5f;
    }
    else
        record.m_sizes = CVector(0.1f, 0.1f, 0.1f);
    records.push_back(record);
}

void RepairZeroSizes(ModelGeomInfo& record, const CStr& name)
{
    // This is a squared length, so the limit of 0.0001 means a length of 0.01. A box is judged by
    // its diagonal: one that is flat along a single axis passes. Trimesh records match no branch
    // and stay unchanged.
    float sizes = record.m_sizes.LengthSq();
    if (record.m_kind == MODEL_GEOM_BOX && sizes < 0.0001f)
    {
        KLOG(LOG_LEVEL_INFO,
             CStr("Warning: size of box in model '") + name + "' is zero. Setting to ( 0.5, 0.5, 0.5 )");
        record.m_sizes = CVector(0.5f, 0.5f, 0.5f);
    }
    else if (record.m_kind == MODEL_GEOM_SPHERE && record.m_radius < 0.0001f)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Warning: size of sphere in model '") + name + "' is zero. Setting to 0.5");
        record.m_radius = 0.5f;
    }
    else if (record.m_kind == MODEL_GEOM_CCYLINDER && (record.m_radius < 0.0001f || sizes < 0.0001f))
    {
        KLOG(LOG_LEVEL_INFO,
             CStr("Warning: sizes of cyliner in model '") + name + "' are invalid. Setting to ( 0.5, 0.5 )");
        record.m_sizes = CVector(0, 0.5f, 0);
        record.m_radius = 0.5f;
    }
}

}  // namespace

CVector RotateVector(const Quaternion& q, const CVector& v)
{
    // The product q * v * inverse(q) written out with two cross products; it holds for unit
    // quaternions only. A quarter turn about y has u = (0, 0.707, 0) and w = 0.707: for v = (0, 0,
    // 1), t is (1.414, 0, 0), and the sum (0, 0, 1) + (1, 0, 0) + (0, 0, -1) gives (1, 0, 0).
    CVector u(q.x, q.y, q.z);
    CVector t = CrossProduct(u, v) * 2.0f;
    return v + t * q.w + CrossProduct(u, t);
}

// The mesh, if allowed and present, and the primitives are collected together; the bounding box
// stands in when both are lacking. That fallback adds a record even without a model, so the list
// never ends up empty and the result is true.
bool BuildPhysicGeomInfos(int item, ModelGeomInfos& records, bool trimeshAllowed)
{
    records.clear();
    AnimatedModel* model = item != -1 ? ModelOfItem(item) : nullptr;
    if (item != -1 && !model)
    {
        KLOGF(LOG_LEVEL_INFO, "Warning: model item %d ('%s') has no model object. Using a box of 0.1", item,
              ModelName(item).c_str());
        item = -1;
    }
    if (model)
    {
        if (trimeshAllowed && !model->m_collisionVertices.empty())
            AddMeshRecord(*model, records);
        for (const CollisionPrimitive& primitive : model->m_collisionPrimitives)
            records.push_back(PrimitiveRecord(primitive));
    }
    if (records.empty())
        AddBoundsRecord(model, records);
    // The repair runs last so that it also covers a bounding box taken from a model with no
    // extent.
    CStr name = ModelName(item);
    for (ModelGeomInfo& record : records)
        RepairZeroSizes(record, name);
    return !records.empty();
}

bool BuildPhysicGeomInfosByName(const CStr& modelName, ModelGeomInfos& records, bool trimeshAllowed)
{
    ResourceServer* server = ModelServer();
    // Without a model server the item is -1, which leads to the box of 0.1 without the warning
    // about a missing model.
    int item = server ? server->GetItemByName(modelName.c_str(), true) : -1;
    return BuildPhysicGeomInfos(item, records, trimeshAllowed);
}

int GetCollisionPrimitiveCount(const AnimatedModel* model)
{
    return model ? int(model->m_collisionPrimitives.size()) : 0;
}

// ---- the approach to a target

namespace {

// The approach of TurnAngleTowards in the frame where the target lies
// ahead (target > current): accelerate (or first brake down to the
// highest speed allowed), cruise, then brake to stop on the target. No
// phase takes negative time.
void ApproachAhead(float& value, float& speed, float dt, float target, float x, float v, float a, float topSpeed)
{
    // The length of the first phase, and the position and speed at its end. Example: x = 0, v = 0,
    // a = 2, target 10, top speed 2 and dt = 3 give ta = 1, xa = 1, u = 2; the cruise takes the
    // remaining 2, so value is 5 and speed 2.
    float ta = 0, xa = x, u = v;
    if (v > topSpeed)
    {
        ta = std::min(dt, (v - topSpeed) / a);
        xa = x + v * ta - a * ta * ta * 0.5f;
        u = v - a * ta;
    }
    else
    {
        ta = std::min(dt, (topSpeed - v) / a);
        xa = x + v * ta + a * ta * ta * 0.5f;
        u = v + a * ta;
    }
    float r = dt - ta;
    // u * u / (2 * a) is the braking distance, so cruising ends where just that distance is left.
    // The clamp to r stops it at the end of the step, and the test of u avoids dividing by zero.
    float tc = u > 0 ? std::max(0.0f, std::min(r, (target - u * u / (2 * a) - xa) / u)) : 0.0f;
    float xc = xa + u * tc;
    float rb = r - tc;
    // Braking lasts at most u / a, the time to standstill, so the speed does not turn negative
    // here.
    float td = std::max(0.0f, std::min(rb, u / a));
    value = xc + (u - a * td * 0.5f) * td;
    speed = u - a * td;
}

}  // namespace

// Advances an angle by one time step under limited speed and acceleration, and returns true once
// it rests on the target. The caller feeds value and speed back in as current and currentSpeed on
// the next step. Angles are compared as plain numbers with no wrap at a full turn, so the caller
// must choose a target on the side it wants to turn to.
bool TurnAngleTowards(float& value, float& speed, float dt, float target, float current, float currentSpeed,
                      float acceleration, float maxSpeed)
{
    if (std::fabs(target - current) < 0.01f)
    {
        value = target;
        speed = 0;
        return true;
    }
    // Too little speed or acceleration leaves the angle standing; this also keeps the divisions by
    // the acceleration below away from zero.
    if (maxSpeed < 0.001f || acceleration < 0.001f)
    {
        value = current;
        speed = 0;
        return false;
    }
    // Mirrors the problem when the target lies below, so the code after this can take the distance
    // d as positive; the sign is put back at the end.
    float sign = target < current ? -1.0f : 1.0f;
    float t = target * sign, x = current * sign, v = currentSpeed * sign, a = acceleration;
    float d = t - x;
    // The highest speed from which accelerating and then braking ends at
    // rest on the target.
    float peak = std::sqrt(v * v * 0.5f + a * d);
    // A peak below the present speed means that even full braking overshoots. A negative speed,
    // moving away from the target, goes to the other branch, which accelerates out of it.
    if (peak <= v - 0.0001f && v >= 0)
    {
        // The later root of v * t - a * t² / 2 = d: brake, pass the target and swing back to it.
        // With v = 4, a = 2 and d = 3 that is (4 + 2) / 2 = 3, arriving at speed -2, so the target
        // does not count as reached and the next call goes on from there.
        float tb = std::min(dt, (v + std::sqrt(std::max(0.0f, v * v - 2 * a * d))) / a);
        value = x + v * tb - a * tb * tb * 0.5f;
        speed = v - a * tb;
    }
    else
        ApproachAhead(value, speed, dt, t, x, v, a, std::min(peak, maxSpeed));
    bool reached = false;
    // x lies before t, so the product is zero or negative once value is at or past the target. The
    // speed must be near zero too, or a mere crossing would count as arrival.
    if ((value - t) * (x - t) <= 0 && std::fabs(speed) < 0.01f)
    {
        value = t;
        speed = 0;
        reached = true;
    }
    value *= sign;
    speed *= sign;
    return reached;
}

// ---- directions and planes

CVector& RandomDirectionInCone(CVector& out, const CVector& direction, float halfAngle)
{
    // Ordering 0 and the angle lets a negative halfAngle work as well.
    float lo = std::min(0.0f, halfAngle);
    float hi = std::max(0.0f, halfAngle);
    // A draw of 32767 gives the full halfAngle here and a full turn of 2π in the next line. The
    // spread is even in angle, not in area, so directions gather near the cone's axis.
    float elevation = lo + (hi - lo) * float(EngineRand()) * (1.0f / 32767.0f);
    float azimuth = float(EngineRand()) * 0.00019175345f;
    // Tilt away from the forward axis first, then spin the tilt about it:
    // the other order would spin the axis itself and leave every direction
    // in one plane.
    Quaternion local = AxisTurn(CVector(0, 0, 1), azimuth) * AxisTurn(CVector(1, 0, 0), elevation);
    CVector result = RotateVector(local, CVector(0, 0, 1));
    const CVector forward(0, 0, 1);
    CVector c = CrossProduct(forward, direction);
    float cc = c.LengthSq();
    float along = DotProduct(forward, direction);
    if (cc > 0.0001f)
    {
        // The cross product gives the axis that carries +z onto the direction, and atan2 of its
        // length and the dot product gives the angle. Near-parallel vectors yield no usable axis,
        // hence the separate cases.
        CVector axis = c * (1.0f / std::sqrt(cc + 1.1920929e-7f));
        result = RotateVector(AxisTurn(axis, std::atan2(std::sqrt(cc), along)), result);
    }
    else if (along < 0)
        result = CVector(result.x, -result.y, -result.z);  // half a turn about x: the cone points backwards
    // Written last, so out may be the same object as direction.
    out = result;
    return out;
}

CVector& ProjectOntoPlane(CVector& out, const CVector& normal, const CVector& vector)
{
    // The normal must have unit length for the subtraction to remove the whole part along it: (3,
    // 2, 0) on the plane with normal (0, 1, 0) becomes (3, 0, 0).
    float along = DotProduct(normal, vector);
    out = std::fabs(along) < 0.001f ? vector : vector - normal * along;
    return out;
}

float ApproachSpeedExcess(const CVector& a, const CVector& b)
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    float minimum = client ? client->ai_min_hit_velocity.GetFloat() : 40.0f;
    // The factor is 1 / 3.6, from km/h to m/s: the default of 40 becomes 11.11, so a product of 15
    // or -15 gives 3.89 squared, about 15.1. At or below the minimum the result is 0.
    float s = std::fabs(DotProduct(a, b)) - minimum * 0.2777778f;
    return s > 0 ? s * s : 0.0f;
}

// ---- the moved-callback of body geoms

void OnGeomMoved(dGeomID geom)
{
    // Proxies and foreign data are not game objects: the layer answers
    // null for them.
    Object* data = geom ? OdeLayer::dGeomGetObject(geom) : nullptr;
    if (!data)
        return;
    // A body's move tells each of its geoms; a part's node and its owner's
    // cells follow the move once, not once per geom.
    const uint32_t move = OdeLayer::dGeomBodyMoveSerial(geom);
    PhysicObj* owner = nullptr;
    if (data->IsKindOf(PhysicBody::GetStaticClass()))
    {
        PhysicBody* body = static_cast<PhysicBody*>(data);
        owner = body->GetOwner();
        // The order of the tests matters: when the owner holds the nodes, TakeNodeMove is not
        // called and the body's record of moves stays as it was.
        if (!(owner && owner->HoldsBodyNodes()) && body->TakeNodeMove(move))
            body->UpdateNodeTransform();
    }
    else if (data->IsKindOf(PhysicObj::GetStaticClass()))
        owner = static_cast<PhysicObj*>(data);
    if (owner && !owner->IsRemoved() && owner->TakeCellMove(move))
        owner->RefreshCellLinks();
}

// ---- broken models

Obj* CreateBrokenModelObject(PhysicObj* object, const CStr& modelName, SgNode* node)
{
    if (!object || !theObjects || !G_PROTOTYPE_MANAGER)
        return nullptr;
    const int prototype = G_PROTOTYPE_MANAGER->GetPrototypeId(CStr("BrokenModel"));
    // A missing prototype carries -1 on as the object id, so both failures end in the same check
    // of the cast below.
    const int id = prototype == -1 ? -1 : theObjects->CreateNewObject(prototype, CStr(), -1, -1);
    CompositeObj* broken = dynamic_cast<CompositeObj*>(theObjects->GetEntityByObjId(id));
    if (!broken)
    {
        // Tells an object of the wrong class from no object at all; the former already exists in
        // the container and has to be removed.
        if (Obj* other = theObjects->GetEntityByObjId(id))
        {
            KLOG(LOG_LEVEL_ERROR, CStr("Error: prototype 'BrokenModel' is no composite object: ") + other->Describe());
            other->Remove();
        }
        return nullptr;
    }
    // The caller's node is first used here, so a null return before this point leaves it
    // untouched. A node made here is not handed to the scene for deletion, as addToScene is false.
    if (!node)
        node = CreateSgNodeAt(modelName, object->GetPosition(), object->GetRotation(), false);
    broken->Init(modelName, object->GetMass(), node);
    // Init may itself remove the object, so this is tested before the object is marked and given
    // its timer.
    if (broken->IsRemoved())
        return nullptr;
    theObjects->MarkPhysicStateChanged(broken);
    broken->SetDeadTimer(60000, false);
    return broken;
}

// ---- node animation time

namespace {

AnimatedModelInstance* AnimationState(SgNode* node)
{
    // Property 1 delivers the instance's address as an integer, so the word must be as wide as a
    // pointer.
    intptr_t word = 0;
    if (!node || !node->GetPropertyRaw(1, &word))
        return nullptr;
    return reinterpret_cast<AnimatedModelInstance*>(word);
}

}  // namespace

int GetNodeAnimTime(SgNode* node)
{
    AnimatedModelInstance* state = AnimationState(node);
    if (!state || !state->m_sequence)
        return 0;
    // Whole frames only: frame 12 at 40 ticks each gives 480.
    return int(state->m_sequence->ticksPerFrame) * state->m_frame;
}

void SetNodeAnimTime(SgNode* node, int time)
{
    AnimatedModelInstance* state = AnimationState(node);
    if (!state || !state->m_sequence)
        return;
    // The node is advanced by the difference in a single update: at 120 with a wanted time of 480,
    // the record carries 360. Zero or negative differences are dropped, so time never runs
    // backwards here.
    int delta = time - GetNodeAnimTime(node);
    int32_t item = -1;
    node->GetPropertyRaw(SGNODE_PROP_ITEM_ID, &item);
    if (delta <= 0 || item == -1)
        return;
    if (ResourceServer* server = node->GetServer())
    {
        NodeUpdateRecord record{node, delta};
        server->UpdateItem(item, &record);
    }
    // Stamps the node as updated at the current frame time, after the jump has been applied;
    // without a timer the stamp is 0.
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    int32_t now = timer ? int32_t(timer->m_frameTime) : 0;
    node->SetPropertyRaw(ANODE_PROP_LAST_UPDATE, &now);
}
