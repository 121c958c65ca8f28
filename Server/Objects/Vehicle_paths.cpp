// Vehicle: where it drives: the direction of the frame (path, destination,
// formation and avoidance terms), the stuck check, following a path and
// the external paths the scripts give.
#include "Server/Objects/Vehicle.h"

#include "Server/Ai/SearchPath.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/ProcessManager.h"
#include "Server/Server.h"
#include "Server/Utils.h"

#include <cmath>

namespace {

// Added under the square root when a vector is normalised, so a zero vector stays zero instead of
// causing a division by zero.
const float kPathEpsilon = 1.1920929e-7f;

bool PathPointAt(const SearchPath* path, int index, CVector& out)
{
    return GetPathPoint(path, index, out);
}

}  // namespace

// ---- the direction of the frame

CVector Vehicle::ComputeMoveDirection(float dt)
{
    // While the flag holds, later calls get the stored direction. This also keeps UpdateStuckCheck
    // from subtracting dt more than once for one computation.
    if (m_moveDirectionValid)
        return m_moveDirection;
    const CVector p = GetPosition();
    const CVector velocity = GetLinearVelocity();
    // At a speed of 1 or less the velocity says little about where the vehicle is heading, so its
    // facing is used instead.
    const CVector v = velocity.LengthSq() > 1.0f ? velocity : GetDirection();
    CVector a(0, 0, 0);
    CVector point;
    // The path term is zero when the corner calls for braking. It adds to the destination term
    // below; neither replaces the other.
    if (m_path && PathPointAt(m_path, m_pathNum, point))
        a += GetDirectionToPoint(point, GetPathNextPoint());
    if (m_moveStatus == 2)
    {
        const CVector ground = GetPointOnGround(m_destination, false);
        const CVector towards(ground.x - p.x, 0.0f, ground.z - p.z);
        a += towards * (1.0f / std::sqrt(towards.LengthSq() + kPathEpsilon));
    }
    // A team's formation term comes with the teams; a vehicle without a
    // team parent has none.
    // Attacking (driving mode 1), a team member steps aside out of its
    // mates' lines of fire: its own entry of the team's side-step map.
    if (m_drivingMode == 1)
        a += GetTeamSideStep();
    // AvoidObstacle moves obstacles ahead by the same prediction time, so both predicted positions
    // belong to one moment.
    const CVector predicted = p + velocity * g_GlobalProperties.m_predictionTime;
    CVector avoidance(0, 0, 0);
    if (!m_isMovingAlongExternalPath)
    {
        // A target this far away does not shorten the probe box, so its configured length applies.
        const CVector ahead = v * (1e6f / std::sqrt(v.LengthSq() + kPathEpsilon));
        const CVector target = m_moveStatus == 2 ? m_destination : (m_path ? point : p + ahead);
        // Each box must be placed before its own avoidance pass tests it. Both passes take a by
        // reference and may zero it to brake; once the look pass has done so, the target pass adds
        // nothing.
        PlaceProbeBox(true, p, target, v);
        avoidance += ComputeAvoidance(p, predicted, velocity, v, true, a);
        PlaceProbeBox(false, p, target, v);
        avoidance += ComputeAvoidance(p, predicted, velocity, v, false, a);
    }
    const CVector t = a + avoidance;
    // Only lengths above 1 are cut: a sum of length 2.5 becomes 1, while one of 0.4 keeps its 0.4.
    const float length = std::min(t.Length(), 1.0f);
    const CVector previous = m_moveDirection;
    m_moveDirection = t * (length / std::sqrt(t.LengthSq() + kPathEpsilon));
    m_moveDirectionValid = true;
    UpdateStuckCheck(dt, previous);
    return m_moveDirection;
}

// One timer serves two phases. While the vehicle is free it spaces the position samples 1.0 apart;
// once it is stuck it keeps the flag up for 2.0.
void Vehicle::UpdateStuckCheck(float dt, const CVector& previous)
{
    m_timeOutToCheckStuck -= dt;
    // A negative dot product means the wanted direction has turned by more than 90 degrees. The
    // wait restarts, so the vehicle gets time to move the new way before it is judged.
    if (!m_wasStuck && DotProduct(m_moveDirection, previous) < 0.0f)
        m_timeOutToCheckStuck = 1.0f;
    if (m_timeOutToCheckStuck >= 0.0f)
        return;
    if (m_wasStuck)
    {
        m_wasStuck = false;
        m_timeOutToCheckStuck = 1.0f;
    }
    else if ((GetPosition() - m_prevPosToCheckStuck).LengthSq() < 0.1f)
    {
        // A squared distance below 0.1 means that the vehicle moved less than about 0.32 since the
        // last sample.
        m_wasStuck = true;
        m_timeOutToCheckStuck = 2.0f;
    }
    else
    {
        m_prevPosToCheckStuck = GetPosition();
        m_timeOutToCheckStuck = 1.0f;
    }
}

// ---- moving by the move status

void Vehicle::MoveToPoint(const CVector& point)
{
    // An existing path is not deleted here, so ComputeMoveDirection still adds its term while the
    // vehicle heads for the destination.
    m_destination = point;
    m_moveStatus = 2;
}

void Vehicle::UpdateMovement(float dt)
{
    switch (m_moveStatus)
    {
    case 0:
        SetThrottle(0.0f, true);
        delete m_path;
        m_path = nullptr;
        m_pathNum = -1;
        break;
    case 2:
        // Steering comes before the arrival test, so the arriving frame still steers. The throttle
        // is cut and any path deleted by case 0 on the next update.
        Steer(ComputeMoveDirection(dt));
        // A formation offset comes with the teams.
        if (IsPointPassed(m_destination, m_destination + GetDirection(), true))
            m_moveStatus = 0;
        break;
    default:
        FollowPath(dt);
        break;
    }
}

void Vehicle::FollowPath(float dt)
{
    CVector point;
    if (!m_path || m_pathNum < 0 || !PathPointAt(m_path, m_pathNum, point))
    {
        // Under custom control the throttle and steering are left as they were set, even when
        // there is no path point to follow.
        if (!m_customControlEnabled)
        {
            SetThrottle(0.0f, true);
            m_steer = 0.0f;
        }
        return;
    }
    const CVector next = GetPathNextPoint();
    Steer(ComputeMoveDirection(dt));
    // The last point is tested strictly, with a third of the reach allowed at the points before
    // it, so corners may be cut but the end may not.
    const bool last = m_pathNum + 1 >= m_path->GetPointCount();
    if (IsPointPassed(point, next, last))
        ++m_pathNum;
    // With three points, passing index 2 makes m_pathNum 3 and ends the path. Only move status 1
    // reports the end.
    if (m_pathNum >= m_path->GetPointCount() && m_moveStatus == 1)
        OnPathEndReached();
}

// ---- external paths

int Vehicle::SetExternalPath(const ExternalPath* path)
{
    if (m_path)
        m_path->Clear();
    delete m_path;
    m_path = nullptr;
    std::vector<SearchPath::Point> points;
    if (path)
        for (const PathPoint& p : *path)
        {
            SearchPath::Point point;
            point.x = p.x;
            // External path points are two-dimensional: their y is the world's z.
            point.z = p.y;
            points.push_back(point);
        }
    m_path = new SearchPath(points.empty() ? nullptr : points.data(), unsigned(points.size()));
    // The number goes back to the caller and returns in GE_TARGET_REACHED, which tells the
    // receiver which path has ended.
    ++m_pathIndex;
    m_isMovingAlongExternalPath = true;
    m_moveStatus = 1;
    m_pathNum = 0;
    return m_pathIndex;
}

int Vehicle::SetExternalPathByName(const CStr& name)
{
    ExternalPaths* paths = g_Server ? g_Server->GetExternalPaths() : nullptr;
    return SetExternalPath(paths ? &paths->GetPath(name) : nullptr);
}

bool Vehicle::StopMovingAlongPath()
{
    if (m_moveStatus == 0)
        return false;
    m_isMovingAlongExternalPath = false;
    m_moveStatus = 0;
    SetThrottle(0.0f, true);
    delete m_path;
    m_path = nullptr;
    m_pathNum = -1;
    return true;
}

bool Vehicle::OnPathEndReached()
{
    // The stop fails when the move status is already 0, so a finished path is not reported a
    // second time.
    if (!StopMovingAlongPath())
        return false;
    AIParam index;
    index.SetId(m_pathIndex);
    SendEvent(GE_TARGET_REACHED, 0.0f, index, AIParam());
    return true;
}

CVector Vehicle::GetPathNextPoint() const
{
    CVector current;
    if (!m_path || !PathPointAt(m_path, m_pathNum, current))
        return CVector(0, 0, 0);
    CVector answer = current;
    CVector other;
    // Past the last point the answer lies one unit back towards the previous one: after (0, 0, 0),
    // a last point at (10, 0, 0) gives (9, 0, 0).
    if (PathPointAt(m_path, m_pathNum + 1, other))
        answer = other;
    else if (m_pathNum > 0 && PathPointAt(m_path, m_pathNum - 1, other))
    {
        const CVector back = current - other;
        answer = current - back * (1.0f / std::sqrt(back.LengthSq() + kPathEpsilon));
    }
    // Coinciding points would leave the corner without a direction, so an offset point stands in.
    if ((answer - current).Length() < 0.01f)
        answer = current + CVector(1, 1, 1);
    return answer;
}

CVector Vehicle::GetPathLastPoint() const
{
    CVector last(0, 0, 0);
    if (m_path)
        PathPointAt(m_path, m_path->GetPointCount() - 1, last);
    return last;
}

void Vehicle::PlaceToEndOfPath()
{
    SetLinearVelocity(CVector(0, 0, 0));
    if (!m_path)
        return;
    const int count = m_path->GetPointCount();
    m_pathNum = count;
    CVector last;
    if (!PathPointAt(m_path, count - 1, last))
        return;
    // Both points are put on the ground before they are subtracted, so the facing follows the
    // slope between them.
    last = GetPointOnGround2D(last.x, last.z, false);
    CVector before;
    if (PathPointAt(m_path, count - 2, before))
    {
        before = GetPointOnGround2D(before.x, before.z, false);
        const CVector segment = last - before;
        if (segment.Length() > 0.01f)
            SetDirection(segment * (1.0f / std::sqrt(segment.LengthSq() + kPathEpsilon)));
    }
    // The placement comes before the end is reported, so the vehicle already stands at the last
    // point when the event is sent. Reporting also deletes the path.
    SetGamePositionOnGround(last, true);
    OnPathEndReached();
}
