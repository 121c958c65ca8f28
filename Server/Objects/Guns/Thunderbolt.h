#pragma once
// Thunderbolt: the discharge of a thunderbolt gun. Not a shell and no body:
// a source that follows the gun, a list of targets (objects, or fixed points
// for a discharge into the air) and a tree of lightning segments branching
// from the source towards them. For FlyTime seconds it spreads Damage over
// every live target, shows an effect along each segment with freshly
// jittered points every frame, and then removes itself.
//
// Segments own their effect nodes; the jittered point list is one static
// buffer shared by every segment, grown only when a longer list is needed.
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/components/RangeEx.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"

#include <cstdint>
#include <vector>

class SgNode;
struct ParticlePoints;

class ThunderboltPrototypeInfo : public PrototypeInfo
{
public:
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // AverageSegmentLength is at least 0.01.
    void PostLoad() override;
    Obj* CreateObject() override;

    float m_flyTime = 1.0f;               // "FlyTime": seconds the discharge lasts
    float m_damage = 0.0f;                // "Damage": total each target takes over FlyTime
    float m_averageSegmentLength = 0.1f;  // "AverageSegmentLength": metres, branching and zig-zag step
    CStr m_effect;                        // "Effect": drawn along each segment; empty draws nothing
};

// A point the lightning reaches: an object's position, or a fixed point
// (object id -1).
struct ThunderboltTarget
{
    CVector position{0, 0, 0};
    int32_t objectId = -1;

    // Follows a live object; a fixed point or a gone object stays.
    void Refresh();
};

struct ThunderboltSegment
{
    ThunderboltTarget from;
    ThunderboltTarget to;
    uint32_t subdivisions = 0;  // zig-zag steps, int(|to - from| / average) when made
    bool hasEffect = false;
    SgNode* effect = nullptr;   // owned by the list that holds the segment

    // from, the jittered steps, to (both ends refreshed first).
    const ParticlePoints& BuildPoints();
    void UpdateEffect(const ThunderboltPrototypeInfo& info);
};

class Thunderbolt : public Obj
{
    DECLARE_RTCLASS(Thunderbolt)
public:
    typedef std::vector<ThunderboltTarget, KernelAllocator<ThunderboltTarget>> TargetList;
    typedef std::vector<ThunderboltSegment, KernelAllocator<ThunderboltSegment>> SegmentList;
    typedef std::vector<int, KernelAllocator<int>> IdList;
    typedef std::vector<CVector, KernelAllocator<CVector>> PointList;

    explicit Thunderbolt(const ThunderboltPrototypeInfo* info);
    ~Thunderbolt() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;

    ThunderboltPrototypeInfo* GetPrototypeInfo() const override;
    void Update(float frameTime, int updateMode) override;
    // The segments as yellow lines through the host's line drawing.
    void SyncNode() override;

    void SetGun(int gunId) { m_source.objectId = gunId; }
    int GetGun() const { return m_source.objectId; }
    void StrikeTargets(const IdList& objectIds);
    void StrikePoints(const PointList& points);
    SegmentList BuildSegments(ThunderboltTarget origin, TargetList targets) const;
    void UpdateEffects();

    const TargetList& GetTargets() const { return m_targets; }
    const SegmentList& GetSegments() const { return m_segments; }
    float GetLifeTime() const { return m_lifeTime.Value.value; }

private:
    ThunderboltSegment MakeSegment(ThunderboltTarget from, ThunderboltTarget to) const;
    void ReplaceSegments(SegmentList segments);
    // This frame's share for the target (point and direction of the first
    // segment whose ray meets it).
    void Hit(Obj& target, float amount);

    RangeEx m_lifeTime;  // seconds since creation: [0, FlyTime]
    ThunderboltTarget m_source;
    TargetList m_targets;
    SegmentList m_segments;
    bool m_dealtWhole = false;  // a discharge without a duration deals once
};
