/*
 * Makes an electric discharge that branches from a source to its targets and hurts them while it
 * lasts. StrikeTargets() or StrikePoints() stores the targets and has BuildSegments() turn them
 * into a tree of segments, so the source must be set before either is called. Each Update() then
 * ages the bolt, gives its segments new jagged points and deals a slice of the damage through
 * Hit(). Segment ends follow live objects. The effect nodes of the segments are deleted when the
 * segments are replaced or the bolt is destroyed.
 */
#include "Server/Objects/Guns/Thunderbolt.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Objects/Basket.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/Guns/ShellClassRecord.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/Wheel.h"
#include "core/GeomTransform.h"
#include "core/Random.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/ParticleNodeServices.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"

#include <cmath>

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(Thunderbolt, Obj)

namespace {

const int kBoltPointsProperty = 9474;
const int kBoltFirstPointsProperty = 9475;
const uint32_t kBoltLineColour = 0xFFFEEE00;
const float kBoltEpsilon = 1.1920929e-7f;

float BoltSymmetric()
{
    // Maps a draw of 0 to -1 and one of 32767 to 1.
    return 2.0f * float(EngineRand()) * (1.0f / 32767.0f) - 1.0f;
}

Obj* LiveObject(int id)
{
    // A negative id, an unknown one and an object no longer alive all give null, so callers need
    // just one check.
    if (id < 0 || !theObjects)
        return nullptr;
    Obj* object = theObjects->GetEntityByObjId(id);
    return object && object->IsAlive() ? object : nullptr;
}

void DeleteBoltNode(SgNode*& node)
{
    if (!node)
        return;
    SceneWorld* world = ServerWorld();
    // A node is deleted through the scene graph when there is one, and directly otherwise. The
    // caller's pointer is then cleared, so a second call does nothing.
    if (SceneGraph* scene = world ? world->GetSceneGraph() : nullptr)
        scene->DeleteNode(node);
    else
        delete node;
    node = nullptr;
}

void ClearSegments(Thunderbolt::SegmentList& segments)
{
    // The nodes have to go first: once the list is cleared, their pointers are lost.
    for (ThunderboltSegment& segment : segments)
        DeleteBoltNode(segment.effect);
    segments.clear();
}

void AppendBodyGeoms(const PhysicBody* body, std::vector<Geom*>& geoms)
{
    if (!body)
        return;
    for (GeomTransform* geom : body->GetGeoms())
        geoms.push_back(geom);
}

// What the target is made of: its parts' geoms (and a vehicle's wheels'),
// or a simple object's own.
std::vector<Geom*> TargetGeoms(Obj& target)
{
    std::vector<Geom*> geoms;
    if (ComplexPhysicObj* complex = dynamic_cast<ComplexPhysicObj*>(&target))
        for (const auto& part : complex->GetParts())
            AppendBodyGeoms(part.second, geoms);
    // The checks are not exclusive, so a vehicle can add its wheels to the parts gathered above.
    // Empty wheel slots are skipped.
    if (Vehicle* vehicle = dynamic_cast<Vehicle*>(&target))
        for (const WheelSlot& slot : vehicle->GetWheels())
            if (slot.m_wheel)
                AppendBodyGeoms(slot.m_wheel->GetPhysicBody(), geoms);
    if (SimplePhysicObj* simple = dynamic_cast<SimplePhysicObj*>(&target))
        AppendBodyGeoms(simple->GetPhysicBody(), geoms);
    return geoms;
}

}  // namespace

// ---- prototype

bool ThunderboltPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_flyTime, element, "FlyTime");
    ReadFloatAttribute(m_damage, element, "Damage");
    ReadFloatAttribute(m_averageSegmentLength, element, "AverageSegmentLength");
    XmlGetAttributeString(m_effect, element, "Effect");
    return true;
}

void ThunderboltPrototypeInfo::PostLoad()
{
    PrototypeInfo::PostLoad();
    // MakeSegment() divides by this length, so it must stay above 0. The negated test catches a
    // NaN as well.
    if (!(m_averageSegmentLength >= 0.01f))
        m_averageSegmentLength = 0.01f;
}

Obj* ThunderboltPrototypeInfo::CreateObject()
{
    return new Thunderbolt(this);
}

// ---- targets and segments

void ThunderboltTarget::Refresh()
{
    // When the object is gone the last known position stays, and the bolt keeps pointing there.
    if (Obj* object = LiveObject(objectId))
        position = GetObjectPosition(object);
}

// Gives the jagged line as n + 2 points: the exact start, n scattered points and the exact end.
// The result lives in static storage shared by all segments, so it must be used before the next
// call, which overwrites it. The scatter is drawn anew each time, which makes the bolt flicker.
const ParticlePoints& ThunderboltSegment::BuildPoints()
{
    static std::vector<CVector> buffer;
    static ParticlePoints points = {nullptr, 0};
    from.Refresh();
    to.Refresh();
    const uint32_t n = subdivisions;
    const size_t needed = size_t(n) + 2;
    // The buffer only grows and may be longer than this line, so readers have to go by
    // points.count.
    if (buffer.size() < needed)
        buffer.resize(needed);
    const CVector delta = to.position - from.position;
    const float step = n ? delta.Length() / float(n) : 0.0f;
    buffer[0] = from.position;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float x = BoltSymmetric(), y = BoltSymmetric(), z = BoltSymmetric();
        // For a 10 m segment with n = 5, step is 2: the scattered points lie around 0, 2, 4, 6 and
        // 8 m, each moved by up to 2 m along every axis. With n = 0 the loop is skipped and the
        // line is straight.
        buffer[i + 1] = from.position + delta * (float(i) / float(n)) + CVector(x, y, z) * step;
    }
    buffer[n + 1] = to.position;
    // Taken after the resize, which may have moved the storage.
    points.points = buffer.data();
    points.count = int32_t(needed);
    return points;
}

void ThunderboltSegment::UpdateEffect(const ThunderboltPrototypeInfo& info)
{
    const ParticlePoints& points = BuildPoints();
    // An existing effect gets its points through one property, a new one through another, on the
    // whole node tree. If no node could be created, hasEffect stays false and the next update
    // tries again.
    if (hasEffect)
    {
        SetPropertyOnNodeTree(effect, kBoltPointsProperty, &points);
        return;
    }
    if (info.m_effect.empty())
        return;
    effect = CreateSgNodeAt(info.m_effect, from.position, Quaternion(), false);
    if (!effect)
        return;
    hasEffect = true;
    SetPropertyOnNodeTree(effect, kBoltFirstPointsProperty, &points);
}

// ---- the thunderbolt

Thunderbolt::Thunderbolt(const ThunderboltPrototypeInfo* info)
    : Obj(info), m_lifeTime(0.0f, 0.0f, info->m_flyTime, 1.0f)
{
}

Thunderbolt::~Thunderbolt()
{
    ClearSegments(m_segments);
}

Object* Thunderbolt::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

ThunderboltPrototypeInfo* Thunderbolt::GetPrototypeInfo() const
{
    return static_cast<ThunderboltPrototypeInfo*>(Obj::GetPrototypeInfo());
}

ThunderboltSegment Thunderbolt::MakeSegment(ThunderboltTarget from, ThunderboltTarget to) const
{
    const ThunderboltPrototypeInfo* info = GetPrototypeInfo();
    ThunderboltSegment segment;
    from.Refresh();
    to.Refresh();
    segment.from = from;
    segment.to = to;
    const float average = info ? info->m_averageSegmentLength : 0.1f;
    // Rounded down: 7.9 m at an average of 2 gives 3, and a segment shorter than the average gives
    // 0, a straight line.
    segment.subdivisions = uint32_t((to.position - from.position).Length() / average);
    return segment;
}

// Builds the tree from the origin outwards. One target gets a direct segment; targets whose mean
// offset is within the average length get one each. Otherwise a trunk runs halfway along the mean
// offset, the targets are split into two sides there, and each side is built again from the branch
// point. An empty side adds nothing.
Thunderbolt::SegmentList Thunderbolt::BuildSegments(ThunderboltTarget origin, TargetList targets) const
{
    SegmentList result;
    if (targets.empty())
        return result;
    if (targets.size() == 1)
    {
        result.push_back(MakeSegment(origin, targets.front()));
        return result;
    }
    origin.Refresh();
    CVector mean(0, 0, 0);
    for (ThunderboltTarget& target : targets)
    {
        target.Refresh();
        mean = mean + (target.position - origin.position);
    }
    mean = mean * (1.0f / float(targets.size()));
    const ThunderboltPrototypeInfo* info = GetPrototypeInfo();
    const float average = info ? info->m_averageSegmentLength : 0.1f;
    if (!(mean.Length() > average))
    {
        for (const ThunderboltTarget& target : targets)
            result.push_back(MakeSegment(origin, target));
        return result;
    }
    ThunderboltTarget branch;
    // From the origin with targets (10, 0, 2) and (10, 0, -2) the mean is (10, 0, 0), the branch
    // lies at (5, 0, 0) and the normal is (0, 0, 1): one target falls on each side, giving a trunk
    // and two arms.
    branch.position = origin.position + mean * 0.5f;
    // The vertical plane that holds the mean offset splits the targets.
    CVector normal(-mean.z, 0.0f, mean.x);
    // The epsilon avoids a division by 0 for a purely vertical mean. The normal is then zero and
    // all targets go into the second group.
    normal = normal * (1.0f / std::sqrt(normal.LengthSq() + kBoltEpsilon));
    TargetList first, second;
    for (const ThunderboltTarget& target : targets)
        (DotProduct(normal, target.position) - DotProduct(normal, branch.position) > 0.0f ? first : second)
            .push_back(target);
    result.push_back(MakeSegment(origin, branch));
    for (const TargetList* group : {&first, &second})
    {
        // The recursion ends even if all targets fall on one side: seen from the branch point
        // their mean offset is half as long, so it soon drops to the average length.
        SegmentList below = BuildSegments(branch, *group);
        result.insert(result.end(), below.begin(), below.end());
    }
    return result;
}

void Thunderbolt::ReplaceSegments(SegmentList segments)
{
    // The old effects are deleted before the new list is swapped in, or their nodes would be left
    // in the scene.
    ClearSegments(m_segments);
    m_segments.swap(segments);
}

void Thunderbolt::StrikeTargets(const IdList& objectIds)
{
    m_targets.clear();
    m_targets.reserve(objectIds.size());
    for (int id : objectIds)
    {
        ThunderboltTarget target;
        target.objectId = id;
        m_targets.push_back(target);
    }
    // The list is passed by value, so BuildSegments() refreshes positions in its own copy;
    // m_targets serves Update() for the object ids.
    ReplaceSegments(BuildSegments(m_source, m_targets));
}

void Thunderbolt::StrikePoints(const PointList& points)
{
    m_targets.clear();
    m_targets.reserve(points.size());
    for (const CVector& point : points)
    {
        ThunderboltTarget target;
        target.position = point;
        m_targets.push_back(target);
    }
    ReplaceSegments(BuildSegments(m_source, m_targets));
}

void Thunderbolt::UpdateEffects()
{
    const ThunderboltPrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return;
    for (ThunderboltSegment& segment : m_segments)
        segment.UpdateEffect(*info);
}

void Thunderbolt::Update(float frameTime, int updateMode)
{
    Obj::Update(frameTime, updateMode);
    const float before = m_lifeTime.Value.value;
    m_lifeTime.Update(frameTime);
    // Measured after the range has clamped the life time. With FlyTime 0.5 and Damage 100, frames
    // of 0.2 s deal 40, 40 and 20.
    const float lived = m_lifeTime.Value.value - before;
    // The update goes on after Remove(), because the last slice of damage is still to be dealt.
    if (!(m_lifeTime.Value.value < m_lifeTime.Max.value) && !IsRemoved())
        Remove();
    UpdateEffects();
    const ThunderboltPrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return;
    // The share of the time lived this frame (clamped at FlyTime), so each
    // target takes exactly Damage; a discharge of no duration deals it whole
    // once instead of dividing by 0.
    float amount = 0.0f;
    if (info->m_flyTime > 0.0f)
        amount = info->m_damage / info->m_flyTime * lived;
    else if (!m_dealtWhole)
        amount = info->m_damage;
    m_dealtWhole = true;
    if (!(amount > 0.0f))
        return;
    // A target whose object has died or vanished is skipped, while the others still take their
    // share.
    for (const ThunderboltTarget& target : m_targets)
        if (Obj* object = LiveObject(target.objectId))
            Hit(*object, amount);
}

void Thunderbolt::Hit(Obj& target, float amount)
{
    CVector point(0, 0, 0), direction(0, 0, 0);
    const std::vector<Geom*> geoms = TargetGeoms(target);
    // The first segment in list order that meets the target's geoms gives the hit point and
    // direction. The trunk comes before its arms in that list. If none meets them, both stay zero
    // and the damage is dealt all the same.
    for (ThunderboltSegment& segment : m_segments)
    {
        segment.from.Refresh();
        segment.to.Refresh();
        RaySegment ray;
        ray.from = segment.from.position;
        ray.to = segment.to.position;
        dContactGeom contact;
        if (!geoms.empty() && TraceSegmentAgainstGeoms(ray, geoms, &contact) >= 0)
        {
            point = CVector(float(contact.pos[0]), float(contact.pos[1]), float(contact.pos[2]));
            direction = ray.to - ray.from;
            break;
        }
    }
    DamageInfo damage;
    damage.m_sourceId = GetGun();
    damage.m_hitterId = GetId();
    damage.m_forced = false;
    damage.m_weaponPrototypeId = GetPrototypeId();
    damage.m_damage = amount;
    damage.m_damageType = DAMAGE_ENERGY;
    damage.m_hitPoint = point;
    damage.m_hitDirection = direction;
    damage.m_hitAxis = CVector(1, 0, 0);
    damage.m_decalId = -1;
    if (Vehicle* vehicle = dynamic_cast<Vehicle*>(&target))
    {
        // The vehicle credits the vehicle that carries the gun.
        if (const PhysicBody* gun = dynamic_cast<const PhysicBody*>(LiveObject(GetGun())))
            damage.m_sourceId = gun->GetOwnerId();
        // The whole amount goes to a single part: the chassis, else the cabin, else the basket. A
        // vehicle with none of them takes no damage.
        const VehiclePart* part = vehicle->GetChassis();
        if (!part)
            part = vehicle->GetCabin();
        if (!part)
            part = vehicle->GetBasket();
        if (!part)
            return;
        damage.m_partName = part->GetPartName();
        vehicle->Damage(damage);
        return;
    }
    target.Damage(damage);
}

void Thunderbolt::SyncNode()
{
    ServerHost* host = GetServerHost();
    if (!host)
        return;
    for (ThunderboltSegment& segment : m_segments)
    {
        // Draws count - 1 lines between neighbouring points. BuildPoints() scatters them afresh
        // here, so the lines do not match the points last given to the effect.
        const ParticlePoints& points = segment.BuildPoints();
        for (int32_t i = 1; i < points.count; ++i)
            host->DrawLine(points.points[i - 1], points.points[i], kBoltLineColour);
    }
}
