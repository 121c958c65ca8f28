#pragma once
// CameraPath: a camera's flight as a list of control points (position,
// rotation, zoom, relative speed) that positions and zooms follow on a
// uniform Catmull-Rom spline and rotations on a squad curve, in a total time
// shared out by the points' speeds. The cinematic player keeps the named
// paths of "camera_paths.xml"; game objects copy one and evaluate their copy.
//
// Entries: whenever the path holds a real point, entry 0 and the last entry
// are copies of the first and last real points (end handles), so a path of
// n real points has n + 2 entries; real point i is entry i + 1. Each rotation has a
// non-negative dot product with the one before it. The point operations keep
// both rules but do not retime: callers call BuildSpline after changing
// points or FullTime.
//
// Errors: a bad point index prints "Error: invalid point number" on the
// console and changes no real point; a start entry of 0 is reported through
// the kernel's assertion hook and taken as 1. Evaluation never answers NaN
// for finite points: zero speeds, zero-length times and paths of one real
// point have defined poses (see Evaluate).
#include "core/CVector.h"
#include "core/CameraPathPoint.h"
#include "core/KernelAlloc.h"
#include "core/Quaternion.h"

#include <vector>

class XmlDocument;
class XmlNode;

typedef std::vector<CameraPathPoint, KernelAllocator<CameraPathPoint>> CameraPathPoints;

class CameraPath
{
public:
    KERNEL_ALLOCATED

    // Inserts a copy of entry 0 in front and appends a copy of the last
    // entry (a non-empty path only); then negates every rotation that points
    // away from the (corrected) one before it.
    void AddEndHandles();
    // Erases entry 0, then the last entry, each while there is one.
    void RemoveEndHandles();
    // The entries become the list, then the end handles are added.
    void SetPoints(const CameraPathPoints& realPoints);

    void AddPoint(const CameraPathPoint& point);
    // Before real point index; index equal to the count appends.
    void InsertPoint(int index, const CameraPathPoint& point);
    void SetPoint(int index, const CameraPathPoint& point);
    void RemovePoint(int index);

    // The arc length between entries i and i + 1, sampled along the curve;
    // 0 when they lie within 0.001. At most 10,000 samples: a segment whose
    // step would be finer (points about one unit apart) is sampled at
    // 1/10,000 over its whole length. samples (when given) receives the
    // count used.
    float SegmentLength(int i, unsigned* samples = nullptr) const;
    // FullLength = the segments from entry pointNum - 1 on.
    void ComputeLength(int pointNum);
    // Times the entries from pointNum (1 plays the whole path) over
    // FullTime: evenly spaced, then rescaled by the points' speeds; the last
    // real point and the end handle are at FullTime.
    void BuildSpline(int pointNum, bool recomputeLength);
    // The pose at time: the last entry beyond its time; a segment of no
    // duration answers its start entry; a path of one real point answers
    // that point; an empty path answers the origin, the identity and zoom 1.
    void Evaluate(float time, CVector& position, Quaternion& rotation, float& zoom) const;

    // Empties the path, appends one point per "Point" child in order, adds
    // the end handles. FullTime and FullLength are not read. False for an
    // empty node, and when a point was left out for a key that is no
    // finite value (the rest is read all the same).
    bool LoadFromXml(XmlNode* node);
    // "FullTime", "FullLength", then one "Point" per real point. False when
    // a node cannot be made.
    bool SaveToXml(XmlDocument* doc, XmlNode* node) const;

    int GetCount() const { return int(points.size()); }
    bool IsEmpty() const { return points.empty(); }

    CameraPathPoints points;  // the real points framed by the end handles
    float FullLength = 0;     // arc length from ComputeLength
    float FullTime = 1;       // seconds the path lasts; set by its player

private:
    // The squad control rotation of an entry, kept with the three rotations
    // it was made from: a path is evaluated many times between changes, and
    // a control whose rotations changed (points are public) is made again.
    struct SquadControl
    {
        Quaternion before, at, after, control;
        bool made = false;
    };
    const Quaternion& ControlOf(int entry) const;

    mutable std::vector<SquadControl, KernelAllocator<SquadControl>> m_controls;
};

// The path answered for a name that has none: no points, FullLength 0,
// FullTime 1. Lives for the whole process.
const CameraPath& EmptyCameraPath();

inline CVector LerpVector(const CVector& a, const CVector& b, float t)
{
    return a + (b - a) * t;
}

// The rotation looking along a unit direction (its forward axis is the
// direction): yaw atan2(d.x, d.z), pitch asin(d.y) (clamped to a valid
// sine), no roll.
Quaternion QuaternionFromDirection(const CVector& direction);

// The rotation's forward axis, (2(xz - wy), 2(yz + wx), 1 - 2(x² + y²)).
inline CVector QuaternionForwardAxis(const Quaternion& q)
{
    return CVector(2 * (q.x * q.z - q.w * q.y), 2 * (q.y * q.z + q.w * q.x), 1 - 2 * (q.x * q.x + q.y * q.y));
}

// p · M with M the rotation matrix of q in the engine's row-vector form.
CVector RotateByQuaternion(const CVector& p, const Quaternion& q);
