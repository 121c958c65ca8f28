/*
 * Edits, times, measures, evaluates and stores a camera's flight. A point operation takes the end
 * handles off, changes the real points and frames them again, leaving the entry times to a later
 * BuildSpline. BuildSpline spreads FullTime over the entries, and Evaluate turns a time into a
 * segment and an eased fraction of it for the position, zoom and rotation curves. ControlOf caches
 * the squad controls in a mutable member, so evaluating a const path still writes to it and
 * concurrent calls on one path need a lock.
 */
#include "Cinematic/CameraPath.h"

#include "console/IConsole.h"
#include "core/CMatrix.h"
#include "core/CatmullRom.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Serialization.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/ref_ptr.h"

#include <algorithm>
#include <cmath>

namespace {

// Segments sampled finer than this would take unbounded time.
const unsigned kMaxSegmentSamples = 10000;

void ReportAssert(int line, const char* expression)
{
    if (g_Kernel)
        g_Kernel->OnAssert(CStr(__FILE__) + ":" + CStr(line), CStr(expression));
}

void PrintInvalidPointNumber()
{
    IConsole* console = g_Kernel && g_Kernel->GetClient() ? g_Kernel->GetClient()->GetConsole() : nullptr;
    if (console)
        console->PrintF("Error: invalid point number\n");
}

// Exact equality, because ControlOf uses it to spot a changed rotation: a tolerance would keep a
// stale control after a small edit.
bool Same(const Quaternion& a, const Quaternion& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

float Distance(const CVector& a, const CVector& b)
{
    return (a - b).Length();
}

// The start entry a caller asked for, 0 reported and taken as 1.
int CheckedStart(int pointNum, int line)
{
    if (pointNum >= 1)
        return pointNum;
    ReportAssert(line, "pointNum >= 1");
    return 1;
}

}  // namespace

// Must not run twice without RemoveEndHandles between, or the first pair of handles turns into
// real points. A single real point becomes three equal entries.
void CameraPath::AddEndHandles()
{
    if (!points.empty())
    {
        CameraPathPoint first = points.front();
        points.insert(points.begin(), first);
        CameraPathPoint last = points.back();
        points.push_back(last);
    }
    // q and -q are the same rotation, but interpolating between opposite signs takes the long way
    // round. Going front to back compares each entry with a neighbour already corrected.
    for (size_t k = 1; k < points.size(); ++k)
        if (QuaternionDot(points[k].rotation, points[k - 1].rotation) < 0)
            points[k].rotation *= -1.0f;
}

// A start handle moved by Cinematic::SetPathFromPos is lost here, since AddEndHandles copies the
// first real point anew.
void CameraPath::RemoveEndHandles()
{
    if (!points.empty())
        points.erase(points.begin());
    if (!points.empty())
        points.pop_back();
}

void CameraPath::SetPoints(const CameraPathPoints& realPoints)
{
    points = realPoints;
    AddEndHandles();
}

void CameraPath::AddPoint(const CameraPathPoint& point)
{
    RemoveEndHandles();
    points.push_back(point);
    AddEndHandles();
}

void CameraPath::InsertPoint(int index, const CameraPathPoint& point)
{
    RemoveEndHandles();
    // Indices count real points, as the handles are off: with three points 0 to 3 can be inserted
    // at, but only 0 to 2 set or removed.
    if (index >= 0 && index <= GetCount())
        points.insert(points.begin() + index, point);
    else
        PrintInvalidPointNumber();
    AddEndHandles();
}

void CameraPath::SetPoint(int index, const CameraPathPoint& point)
{
    RemoveEndHandles();
    if (index >= 0 && index < GetCount())
        points[size_t(index)] = point;
    else
        PrintInvalidPointNumber();
    AddEndHandles();
}

void CameraPath::RemovePoint(int index)
{
    RemoveEndHandles();
    if (index >= 0 && index < GetCount())
        points.erase(points.begin() + index);
    else
        PrintInvalidPointNumber();
    AddEndHandles();
}

float CameraPath::SegmentLength(int i, unsigned* samples) const
{
    if (samples)
        *samples = 0;
    int n = GetCount();
    if (i < 0 || i + 1 >= n)
        return 0;
    const CVector& from = points[size_t(i)].coord;
    const CVector& to = points[size_t(i + 1)].coord;
    float d = Distance(from, to);
    // Negated so that a NaN distance also gives 0.
    if (!(d >= 0.001f))
        return 0;
    // The step depends on the chord: d = 2 gives 0.005 and 200 samples, d = 0.5 gives 0.01 and
    // 100. At d = 0.005 the step is 1.99, the count is 0 and the result is the plain chord.
    float step = std::fabs(1.0f - 1.0f / d) * 0.01f;
    unsigned count = kMaxSegmentSamples;
    if (step * kMaxSegmentSamples >= 1.0f)
        count = unsigned(1.0f / step);
    else
        step = 1.0f / kMaxSegmentSamples;
    // The outer control points exist for every segment between the handles;
    // a start handle moved off its point (SetPathFromPos) makes the first
    // segment count too, and its missing outer point is its own.
    const CVector& before = points[size_t(std::max(i - 1, 0))].coord;
    const CVector& after = points[size_t(std::min(i + 2, n - 1))].coord;
    CVector prev = from;
    float u = 0;
    float sum = 0;
    for (unsigned k = 0; k < count; ++k)
    {
        CVector p = CatmullRomPoint(before, from, to, after, u);
        sum += Distance(p, prev);
        prev = p;
        u += step;
    }
    if (samples)
        *samples = count;
    // The samples stop short of the end, so the last leg to the far point is added here.
    return sum + Distance(to, prev);
}

void CameraPath::ComputeLength(int pointNum)
{
    pointNum = CheckedStart(pointNum, __LINE__);
    FullLength = 0;
    for (int k = pointNum; k < GetCount(); ++k)
        FullLength += SegmentLength(k - 1);
}

void CameraPath::BuildSpline(int pointNum, bool recomputeLength)
{
    pointNum = CheckedStart(pointNum, __LINE__);
    if (recomputeLength)
        ComputeLength(pointNum);
    const int n = GetCount();
    const float T = FullTime;
    for (int k = 0; k < pointNum && k < n; ++k)
        points[size_t(k)].flyTime = 0;
    // The loop condition keeps the divisor at 1 or more. With three real points (n = 5), a start
    // of 1 and T = 10, entries 1 and 2 get 0 and 5, and entries 3 and 4 get 10 below.
    for (int k = 0; pointNum + k < n - 2; ++k)
        points[size_t(pointNum + k)].flyTime = float(k) * T / float(n - pointNum - 2);
    if (n >= 1)
        points[size_t(n - 1)].flyTime = T;
    if (n >= 2)
        points[size_t(n - 2)].flyTime = T;
    if (n > 0 && n < 3)
        ReportAssert(__LINE__, "empty() || size() >= 3");
    if (n < 4)
        return;
    float mean = 0;
    for (int k = 1; k <= n - 3; ++k)
        mean += (points[size_t(k)].speed + points[size_t(k + 1)].speed) * 0.5f;
    mean /= float(n - 3);
    // Speeds that do not add up to a positive rate (a zero or unparsable
    // speed) leave the even spacing where they stand.
    if (!(mean > 0))
        return;
    // Spans are measured on the even times, so the old time of the entry before is kept aside when
    // it is overwritten.
    float oldPrev = points[1].flyTime;
    for (int k = 2; k <= n - 3; ++k)
    {
        CameraPathPoint& p = points[size_t(k)];
        float pair = points[size_t(k - 1)].speed + p.speed;
        float oldTime = p.flyTime;
        float span = oldTime - oldPrev;
        // A segment slower than the mean gets more time: for speeds 1, 1, 3 and even times 0, 5,
        // 10 the mean is 1.5, and entry 2 moves to 2 * 5 * 1.5 / 2 = 7.5.
        p.flyTime = points[size_t(k - 1)].flyTime + (pair > 0 ? 2 * span * mean / pair : span);
        oldPrev = oldTime;
    }
}

void CameraPath::Evaluate(float time, CVector& position, Quaternion& rotation, float& zoom) const
{
    const int n = GetCount();
    if (n == 3)
    {
        // One real point: the camera stands there all along.
        const CameraPathPoint& only = points[1];
        position = only.coord;
        rotation = only.rotation;
        zoom = only.zoom;
        return;
    }
    if (n < 4)
    {
        position = CVector(0, 0, 0);
        rotation = Quaternion();
        zoom = 1;
        return;
    }
    int i = 1;
    // Finds the first entry at or after time; the segment then starts one entry before it. With
    // times 0, 0, 5, 10, 10, time 7 stops at entry 3 and gives j = 2 and u = 0.4.
    while (i < n && time > points[size_t(i)].flyTime)
        ++i;
    if (i == n)
    {
        const CameraPathPoint& last = points.back();
        position = last.coord;
        rotation = last.rotation;
        zoom = last.zoom;
        return;
    }
    int j = i > 1 ? i - 1 : i;
    while (j > 0 && j + 2 >= n)
        --j;
    // Entries before a later start entry all sit at time 0: step over the
    // segments of no duration already reached, so time 0 finds the start
    // (and a path of no time at all its last real point).
    while (j + 2 < n && !(points[size_t(j + 1)].flyTime > points[size_t(j)].flyTime) &&
           time >= points[size_t(j + 1)].flyTime)
        ++j;
    if (j + 2 >= n || !(points[size_t(j + 1)].flyTime > points[size_t(j)].flyTime))
    {
        const CameraPathPoint& start = points[size_t(j)];
        position = start.coord;
        rotation = start.rotation;
        zoom = start.zoom;
        return;
    }
    // j is at least 1, since i starts at 1 and n is at least 4, and j + 2 < n was just tested, so
    // all four entries exist.
    const CameraPathPoint& p0 = points[size_t(j - 1)];
    const CameraPathPoint& p1 = points[size_t(j)];
    const CameraPathPoint& p2 = points[size_t(j + 1)];
    const CameraPathPoint& p3 = points[size_t(j + 2)];
    float duration = p2.flyTime - p1.flyTime;
    float u = (time - p1.flyTime) / duration;
    float pair = p1.speed + p2.speed;
    // Integrates a speed that changes evenly from p1's to p2's, scaled to run from 0 to 1: speeds
    // 1 and 3 at u = 0.5 give s = 0.375, short of half way because the start is slower.
    float s = pair > 0 ? ((p2.speed - p1.speed) * u + 2 * p1.speed) * u / pair : u;
    if ((p1.coord - p2.coord).LengthSq() > 0.001f * 0.001f)
    {
        position = CatmullRomPoint(p0.coord, p1.coord, p2.coord, p3.coord, s);
        zoom = CatmullRomValue(p0.zoom, p1.zoom, p2.zoom, p3.zoom, s);
    }
    else
    {
        position = p1.coord;
        zoom = p1.zoom;
    }
    QuaternionSquadSegment(rotation, p1.rotation, s, ControlOf(j), ControlOf(j + 1), p2.rotation);
}

// entry needs a neighbour on each side, so it must lie in 1 to n - 2.
const Quaternion& CameraPath::ControlOf(int entry) const
{
    // Evaluate holds two references from here at once. The second call cannot reallocate, because
    // the first has already matched the sizes.
    if (m_controls.size() != points.size())
        m_controls.assign(points.size(), SquadControl());
    SquadControl& c = m_controls[size_t(entry)];
    const Quaternion& before = points[size_t(entry - 1)].rotation;
    const Quaternion& at = points[size_t(entry)].rotation;
    const Quaternion& after = points[size_t(entry + 1)].rotation;
    if (!c.made || !Same(c.before, before) || !Same(c.at, at) || !Same(c.after, after))
    {
        QuaternionSquadControl(c.control, before, at, after);
        c.before = before;
        c.at = at;
        c.after = after;
        c.made = true;
    }
    return c.control;
}

bool CameraPath::LoadFromXml(XmlNode* node)
{
    // Cleared before the checks, so a failed load leaves an empty path instead of the old one.
    points.clear();
    if (!node || node->IsNull() || !g_Kernel)
        return false;
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> child(doc ? doc->CreateNode(XML_NODE_NONE, "") : nullptr);
    if (!child)
        return false;
    bool whole = true;
    for (bool more = node->FirstChild(child.get(), "Point"); more; more = child->NextSibling(child.get(), "Point"))
    {
        CameraPathPoint point;
        if (point.LoadFromXml(child.get()))
            points.push_back(point);
        else
            whole = false;
    }
    AddEndHandles();
    return whole;
}

bool CameraPath::SaveToXml(XmlDocument* doc, XmlNode* node) const
{
    if (!doc || !node || node->IsNull())
        return false;
    node->SetAttribute("FullTime", CStrFromFloat(FullTime).c_str());
    node->SetAttribute("FullLength", CStrFromFloat(FullLength).c_str());
    // The handles are left out; LoadFromXml makes them again.
    for (int k = 1; k + 1 < GetCount(); ++k)
    {
        const CameraPathPoint& p = points[size_t(k)];
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, "Point"));
        if (!child || !node->AppendChild(child.get()))
            return false;
        CStr text;
        VectorToStr(text, p.coord);
        child->SetAttribute("coord", text.c_str());
        QuaternionToStr(text, p.rotation);
        child->SetAttribute("rotation", text.c_str());
        child->SetAttribute("zoom", CStrFromFloat(p.zoom).c_str());
        child->SetAttribute("speed", CStrFromFloat(p.speed).c_str());
        child->SetAttribute("flyTime", CStrFromFloat(p.flyTime).c_str());
    }
    return true;
}

const CameraPath& EmptyCameraPath()
{
    static const CameraPath empty;
    return empty;
}

// direction must have unit length, as its y is taken as the sine of the pitch. For (1, 0, 0) the
// yaw is 90 degrees, the result (0, -0.707, 0, 0.707), and its forward axis (1, 0, 0) again.
Quaternion QuaternionFromDirection(const CVector& direction)
{
    float yaw = std::atan2(direction.x, direction.z);
    float pitch = std::asin(std::max(-1.0f, std::min(1.0f, direction.y)));
    float cy = std::cos(yaw / 2), sy = std::sin(yaw / 2);
    float cp = std::cos(-pitch / 2), sp = std::sin(-pitch / 2);
    // The conjugate of the yaw-then-pitch product: the engine turns points
    // by the inverse, and its forward axis must come out as the direction.
    return Quaternion(-cy * sp, -cp * sy, sy * sp, cp * cy);
}

CVector RotateByQuaternion(const CVector& p, const Quaternion& q)
{
    CMatrix m;
    m.SetFromQuaternionAndPosition(q, CVector(0, 0, 0));
    return CVector(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0],
                   p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1],
                   p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2]);
}
