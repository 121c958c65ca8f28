// Formation: the prototype, the slot table and following the path.
#include "Server/Formations/Formation.h"

#include "Server/Ai/SearchPath.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/ref_ptr.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The rotation about the vertical axis by the angle: (0, 0, 1) turns to
// (sin a, 0, cos a).
CVector RotatedAboutY(const CVector& v, float angle)
{
    // With v = (0, 0, 1) this gives (s, 0, c), so a positive angle turns +z toward +x. TurnSign
    // uses the same sense, which lets TurnDirection multiply its sign straight into the angle.
    const float c = std::cos(angle), s = std::sin(angle);
    return CVector(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
}

// The sign of the turn from the direction toward the target: 0 when they
// are (nearly) parallel or opposite.
int TurnSign(const CVector& direction, const CVector& target)
{
    // The vertical component of the cross product. From (0, 0, 1) toward (1, 0, 0) it is 1 * 1 - 0
    // * 0 = 1, a positive turn.
    const float cross = direction.z * target.x - direction.x * target.z;
    if (cross > 1e-6f)
        return 1;
    return cross < -1e-6f ? -1 : 0;
}

// Fills the creation entry of the class record, so a request to create the class by its record
// ends here; a Formation takes its limits from the prototype handed to its constructor.
Object* CreateFormationDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* FormationBase()
{
    return Obj::GetStaticClass();
}

}  // namespace

// ---- prototype

FormationPrototypeInfo::FormationPrototypeInfo()
{
    // A formation moves only when its prototype file asks for updates.
    m_isUpdating = false;
}

FormationPrototypeInfo::~FormationPrototypeInfo() = default;

bool FormationPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    // A failing base load stops before this class's own keys are read.
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFiniteFloat(m_linearVelocity, element, "LinearVelocity", "FormationPrototypeInfo");
    ReadFiniteFloat(m_angularVelocity, element, "AngularVelocity", "FormationPrototypeInfo");
    ReadPolyline(doc, element);
    return true;
}

void FormationPrototypeInfo::ReadPolyline(XmlDocument* doc, XmlNode* element)
{
    if (!doc || !element)
        return;
    ref_ptr<XmlNode> polyline(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!polyline || !element->FirstChild(polyline.get(), "Polyline"))
        return;
    ref_ptr<XmlNode> point(doc->CreateNode(XML_NODE_NONE, nullptr));
    // Declared outside the loop on purpose: a read that leaves it alone makes the point repeat the
    // previous one, or (0, 0) for the first.
    float coord[2] = {0.0f, 0.0f};
    // One node object walks the whole list: NextSibling moves it on to the element after itself.
    for (bool more = point && polyline->FirstChild(point.get(), "Point"); more;
         more = point->NextSibling(point.get(), "Point"))
    {
        if (!point->IsType(XML_NODE_ELEMENT))
            continue;
        ReadFiniteFloats(coord, 2, point.get(), "Coord", "FormationPrototypeInfo");
        // Taken before the push, so the size is the index this point is about to get. The last (0,
        // 0) point wins; without one the index stays 0 and the first point serves as origin.
        if (coord[0] == 0.0f && coord[1] == 0.0f)
            m_originIndex = int(m_polyline.size());
        FormationPoint p;
        p.x = coord[0];
        p.y = coord[1];
        m_polyline.push_back(p);
    }
}

void FormationPrototypeInfo::PostLoad()
{
    // Both lengths count along the line. For (-2, 0), (0, 0), (3, 0) the origin index is 1, the
    // length 5 and the origin distance 2. A line of fewer than two points leaves both at 0.
    m_polylineLength = m_originDistance = 0.0f;
    if (m_polyline.size() < 2)
        return;
    for (size_t i = 1; i < m_polyline.size(); ++i)
    {
        const float length = std::hypot(m_polyline[i].x - m_polyline[i - 1].x, m_polyline[i].y - m_polyline[i - 1].y);
        m_polylineLength += length;
        if (int(i) <= m_originIndex)
            m_originDistance += length;
    }
}

Obj* FormationPrototypeInfo::CreateObject()
{
    return new Formation(this);
}

// ---- object

rtClass Formation::s_rtClass = {"Formation", sizeof(Formation), &CreateFormationDirectly, &FormationBase, -1,
                                nullptr, 0};

Formation::Formation(const FormationPrototypeInfo* info) : Obj(info)
{
    if (info)
    {
        // A negative limit must become 0 before the conversion, since as unsigned it would turn
        // into a huge one.
        m_maxVehicles = unsigned(std::max(0, info->m_maxVehicles));
        m_linearVelocity = info->m_linearVelocity;
        m_angularVelocity = info->m_angularVelocity;
    }
}

Formation::~Formation() = default;

Object* Formation::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

FormationPrototypeInfo* Formation::GetPrototypeInfo() const
{
    return dynamic_cast<FormationPrototypeInfo*>(Obj::GetPrototypeInfo());
}

int Formation::GetMaxVehicles() const
{
    const FormationPrototypeInfo* info = GetPrototypeInfo();
    return info ? info->m_maxVehicles : FormationPrototypeInfo().m_maxVehicles;
}

bool Formation::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadFromXML(doc, element))
        return false;
    ReadFiniteFloat(m_distBetweenVehicles, element, "DistBetweenVehicles", "Formation");
    // The height as read: it goes at the first move.
    ReadFiniteVector(m_position, element, "Pos", "Formation");
    ReadFiniteVector(m_direction, element, "Direction", "Formation");
    ReadFiniteFloat(m_linearVelocity, element, "LinearVelocity", "Formation");
    ReadFiniteFloat(m_angularVelocity, element, "AngularVelocity", "Formation");
    // -1: no path point yet.
    ReadIntInRange(m_curPathPoint, element, "NumPathPoint", -1, INT_MAX, "Formation");
    return true;
}

bool Formation::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveToXML(doc, element))
        return false;
    WriteFloatAttribute(element, "DistBetweenVehicles", m_distBetweenVehicles);
    WriteVectorAttribute(element, "Pos", m_position);
    WriteVectorAttribute(element, "Direction", m_direction);
    WriteFloatAttribute(element, "LinearVelocity", m_linearVelocity);
    WriteFloatAttribute(element, "AngularVelocity", m_angularVelocity);
    // Just the index is written, not the path. After loading, SetPath without restart keeps it and
    // the formation goes on toward the same point.
    WriteIntAttribute(element, "NumPathPoint", m_curPathPoint);
    return true;
}

// ---- vehicles and slots

bool Formation::AddVehicle(IFormationVehicle* vehicle)
{
    if (!vehicle)
        return false;
    if (m_vehicles.size() >= m_maxVehicles)
    {
        // The team keeps the vehicle outside the formation.
        KLOG(LOG_LEVEL_ERROR,
             "Error: maximum vehicles count exceeded: " + CStr(int(m_maxVehicles)) + " for " + Describe());
        return false;
    }
    m_vehicles.push_back(vehicle);
    return true;
}

void Formation::RemoveVehicle(IFormationVehicle* vehicle)
{
    // The slot table is left alone: the next GetSlotPosition called with the smaller count
    // rebuilds it. The vehicle itself is not deleted, and one not in the list is ignored.
    auto at = std::find(m_vehicles.begin(), m_vehicles.end(), vehicle);
    if (at != m_vehicles.end())
        m_vehicles.erase(at);
}

// Walks the polyline and drops a slot after each unit of length. With the line (-2, 0), (0, 0),
// (3, 0), three vehicles give h = 1, centre = 2 and s = 1, so the slots lie at x = -1, 0 and 1.
void Formation::ComputeSlots(int count)
{
    m_slots.clear();
    if (count <= 0)
        return;
    // A single vehicle drives on the formation point itself and needs neither prototype nor
    // polyline.
    if (count == 1)
    {
        m_slots.push_back(FormationPoint());
        return;
    }
    const FormationPrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return;
    const FormationPointList& line = info->m_polyline;
    const float h = float(count - 1) * 0.5f;
    // The centre stays at least h from both ends. In the example above six vehicles have h = 2.5,
    // which moves the centre from 2 to 2.5 and the slots to x = -2 through 3. The min comes last,
    // so on a line too short for both ends the far end decides.
    const float centre = std::min(info->m_polylineLength - h, std::max(info->m_originDistance, h));
    float s = centre - h;
    for (size_t i = 0; i + 1 < line.size() && int(m_slots.size()) < count; ++i)
    {
        const float dx = line[i + 1].x - line[i].x, dy = line[i + 1].y - line[i].y;
        const float lengthSq = dx * dx + dy * dy;
        const float length = std::sqrt(lengthSq);
        // Points that nearly coincide give no usable direction; the zero vector avoids dividing by
        // a length near 0.
        const float ux = lengthSq > 1e-5f ? dx / length : 0.0f, uy = lengthSq > 1e-5f ? dy / length : 0.0f;
        // The segment's end belongs to it, and s has moved past it before the next segment starts,
        // so a corner does not get two slots.
        for (; s <= length && int(m_slots.size()) < count; s += 1.0f)
        {
            FormationPoint slot;
            slot.x = line[i].x + ux * s;
            slot.y = line[i].y + uy * s;
            m_slots.push_back(slot);
        }
        // What is left of s carries over the corner, so spacing is measured along the line and not
        // straight across.
        s -= length;
    }
}

void Formation::GetSlotPosition(int index, int count, CVector& position, CVector& direction)
{
    // The size of the table is its only key: the same count reuses it, another count rebuilds it.
    if (int(m_slots.size()) != count)
        ComputeSlots(count);
    // Both results are set before the index is checked, so an index without a slot still answers
    // the formation point.
    direction = m_direction;
    position = m_position;
    if (index < 0 || size_t(index) >= m_slots.size())
        return;
    const float sx = m_slots[size_t(index)].x * m_distBetweenVehicles;
    const float sy = m_slots[size_t(index)].y * m_distBetweenVehicles;
    // The angle is measured from +z. For direction (1, 0, 0) it is a quarter turn, so a slot one
    // unit ahead at distance 30 lands at (30, 0, 0) from the formation point.
    position = m_position + RotatedAboutY(CVector(sx, 0.0f, sy), std::atan2(m_direction.x, m_direction.z));
}

// ---- following the path

void Formation::SetPath(SearchPath* path, bool restart)
{
    // Held without ownership. A held index is not checked against the new path here; the next
    // Update does that and drops the path when the index lies beyond it.
    m_path = path;
    if (!path || path->GetNumPoints() < 2)
        m_curPathPoint = -1;
    else if (restart || m_curPathPoint == -1)
        m_curPathPoint = 1;
}

void Formation::Update(float dt, int /*updateMode*/)
{
    if (!m_path)
        return;
    CVector target;
    // The end of the path arrives here too: MoveToPoint steps past the last point, and the
    // following Update lets go of the path, so HasPath turns false.
    if (m_curPathPoint < 0 || unsigned(m_curPathPoint) >= m_path->GetNumPoints() ||
        !GetPathPoint(m_path, m_curPathPoint, target))
    {
        m_path = nullptr;
        m_curPathPoint = -1;
        return;
    }
    // The formation moves in the ground plane, so the path's heights must not enter the direction.
    target.y = 0.0f;
    // Taken once from the position before the move and shared by the three steps. The speed is
    // adjusted first, so the move already uses the new value.
    const CVector moveDir = (target - m_position).GetNormalized();
    AdjustSpeed(dt, moveDir);
    TurnDirection(dt, moveDir);
    MoveToPoint(dt, moveDir, target);
}

void Formation::AdjustSpeed(float /*dt*/, const CVector& moveDir)
{
    if (m_vehicles.empty())
        return;
    float minSpeed = 1000000.0f;
    bool lagging = false;
    // Three spacings, but at most 30: a spacing of 5 allows 15, a spacing of 10 or more allows 30.
    const float lagLimit = std::min(3.0f * m_distBetweenVehicles, 30.0f);
    const int count = int(m_vehicles.size());
    for (IFormationVehicle* vehicle : m_vehicles)
    {
        minSpeed = std::min(minSpeed, vehicle->GetCruisingSpeed());
        CVector slot, direction;
        GetSlotPosition(vehicle->GetIndexInTeam(), count, slot, direction);
        const CVector behind = slot - vehicle->GetPosition();
        // The projection on the movement counts just the distance a vehicle is behind; one that is
        // ahead of its slot or off to the side does not slow the formation.
        if (behind.x * moveDir.x + behind.y * moveDir.y + behind.z * moveDir.z > lagLimit)
            lagging = true;
    }
    if (lagging)
    {
        // The floor of 1 keeps the point moving however long a vehicle lags.
        m_linearVelocity = std::max(m_linearVelocity * 0.5f, 1.0f);
        return;
    }
    // With a slowest cruising speed of 20, a speed of 30 goes to 36 and then to the cap of 40. The
    // factors apply once per call, whatever dt is.
    m_linearVelocity = std::min(2.0f * minSpeed, m_linearVelocity * 1.2f);
    // Since the cap is twice the slowest cruising speed, this needs a slowest speed above 500000.
    if (m_linearVelocity > 1000000.0f)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: linear velocity of formation is too high");
        m_linearVelocity = 1000.0f;
    }
}

void Formation::TurnDirection(float dt, const CVector& target)
{
    const int sign = TurnSign(m_direction, target);
    const CVector turned = RotatedAboutY(m_direction, float(sign) * m_angularVelocity * dt);
    // A turn that meets or crosses the target changes the sign, and the target is then taken
    // exactly instead of swinging around it. A target straight ahead or straight behind has sign 0
    // and is taken at once.
    const bool reached = target.LengthSq() < 0.01f || TurnSign(turned, target) * sign <= 0;
    m_direction = (reached ? target : turned).GetNormalized();
}

void Formation::MoveToPoint(float dt, const CVector& moveDir, const CVector& target)
{
    // With the target 10 ahead, speed 100 and dt 0.2, the step of 20 overshoots: ahead points
    // backwards, the position is set on the target and the next point becomes current. The
    // remaining 10 are not carried on, so one update passes at most one point.
    CVector p = m_position + moveDir * (m_linearVelocity * dt);
    const CVector ahead = target - p;
    // Reached exactly counts as passed: a target where the point stands
    // gives a zero direction, and the point would never move on.
    if (moveDir.x * ahead.x + moveDir.y * ahead.y + moveDir.z * ahead.z <= 0.0f)
    {
        ++m_curPathPoint;
        p.x = target.x;
        p.z = target.z;
    }
    m_position = CVector(p.x, 0.0f, p.z);
}
