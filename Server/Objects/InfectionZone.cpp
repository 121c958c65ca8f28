// InfectionZone and its prototype info: the ground polygon, the drop-out
// cycle, the children and the XML. The script methods and the editing of
// the point lists are at the end; the polygon's geometry is in
// InfectionZone_polygon.cpp.
#include "Server/Objects/InfectionZone.h"

#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjectOfClass.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/InfectionLair.h"
#include "Server/Objects/InfectionTeam.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Relationship.h"
#include "Server/Utils.h"
#include "core/AIParam.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"
#include "script/ScriptContext.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Stands in the factory slot of s_rtClass, which takes a function without arguments. A zone is
// built from its prototype, so the working route is InfectionZonePrototypeInfo::CreateObject; this
// one asserts and gives null.
Object* CreateInfectionZoneDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* InfectionZoneBase()
{
    return Obj::GetStaticClass();
}

// The scene's cells are 128 m a side.
const uint32_t kEdgeColour = 0xFFFFFFFF;
const uint32_t kDropOutColour = 0xFFFFFF00;
const float kEdgeLift = 2.0f;
const float kDropOutLift = 50.0f;
const float kDropOutCrossHalfSize = 5.0f;

// Null both when there is no player vehicle and when the object isn't an IVehicle, since
// dynamic_cast passes null through. The callers here test the result before using it.
IVehicle* PlayerVehicle()
{
    return dynamic_cast<IVehicle*>(DynamicScene::GetPlayerVehicle());
}

// Points are pairs on the ground plane: the pair's y is the world's z, while the y of the result
// is height, which is what the lift raises.
CVector GroundPoint(const CVector2& point, float lift)
{
    CVector ground = GetPointOnGround2D(point.x, point.y, true);
    ground.y += lift;
    return ground;
}

AIParam FloatParam(float value)
{
    AIParam param;
    param.SetFloat(value);
    return param;
}

void ReadPoints(XmlDocument* doc, XmlNode* element, const char* name, GroundPolygon& points)
{
    // Cleared before the element is looked for, so loading replaces the list, and points from an
    // earlier load don't survive.
    points.clear();
    ref_ptr<XmlNode> list = FirstChildElement(doc, element, name);
    // A point with a part that is no finite number is left out: kept at 0
    // it would move a corner or a drop-out to the map's origin.
    ForEachChildElement(doc, list.get(), "Point", [&points](XmlNode* node) {
        CVector2 point;
        const char* x = node->GetAttribute("x");
        const char* y = node->GetAttribute("y");
        // A coordinate is refused when its attribute is there but can't be read as a finite
        // number. An absent attribute doesn't drop the point; that part stays as CVector2
        // constructs it. A dropped point moves the later ones down by one index.
        if ((x && !ReadFiniteFloat(point.x, node, "x", "InfectionZone")) ||
            (y && !ReadFiniteFloat(point.y, node, "y", "InfectionZone")))
            return;
        points.push_back(point);
    });
}

// The counterpart of ReadPoints. The points are written in list order, which matters for the
// polygon because its edges join neighbours in the list.
void WritePoints(XmlDocument* doc, XmlNode* element, const char* name, const GroundPolygon& points)
{
    ref_ptr<XmlNode> list(doc->CreateNode(XML_NODE_ELEMENT, name));
    if (!list || !element->AppendChild(list.get()))
        return;
    for (const CVector2& point : points)
    {
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, "Point"));
        // A point whose node can't be made or attached is skipped, and the rest are still written.
        if (!child || !list->AppendChild(child.get()))
            continue;
        WriteFloatAttribute(child.get(), "x", point.x);
        WriteFloatAttribute(child.get(), "y", point.y);
    }
}

// An existing element's index: for a list of three, 0 to 2 pass, while -1 and 3 fail. An empty
// list has no valid index. InsertPolygonPoint makes its own test because it also accepts the end
// position.
template <class List>
bool ValidIndex(const List& list, int index)
{
    return index >= 0 && size_t(index) < list.size();
}

}  // namespace

// ---- the prototype

bool InfectionZonePrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    // The base part is read first, and its failure stops the load before the attributes of this
    // class are touched.
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    const char* owner = "InfectionZonePrototypeInfo";
    ReadFiniteFloat(m_minDistToPlayer, element, "MinDistToPlayer", owner);
    ReadFiniteFloat(m_criticalTeamDist, element, "CriticalTeamDist", owner);
    ReadFiniteFloat(m_criticalTeamTime, element, "CriticalTeamTime", owner);
    ReadFiniteFloat(m_blindTeamDist, element, "BlindTeamDist", owner);
    ReadFiniteFloat(m_blindTeamTime, element, "BlindTeamTime", owner);
    ReadIntInRange(m_dropOutSegmentAngle, element, "DropOutSegmentAngle", INT_MIN, INT_MAX, owner);
    return true;
}

// The prototype passes itself in, and the constructor copies its distances, times and sector from
// it.
Obj* InfectionZonePrototypeInfo::CreateObject()
{
    return new InfectionZone(this);
}

// ---- the class

rtClass InfectionZone::s_rtClass = {"InfectionZone", sizeof(InfectionZone), &CreateInfectionZoneDirectly,
                                    &InfectionZoneBase, -1, InfectionZone::s_scriptMethods, 0};

PropertyTable InfectionZone::s_properties(&Obj::s_properties);

// The distances and times are copied, so a later property change affects this zone alone and not
// its prototype. Without a prototype the fallbacks equal the member defaults of
// InfectionZonePrototypeInfo, which GetDefaultPropertyValueById also reports; the two sets must
// stay in step.
InfectionZone::InfectionZone(const InfectionZonePrototypeInfo* info)
    : Obj(info), m_minDistToPlayer(info ? info->m_minDistToPlayer : 100.0f),
      m_criticalTeamDist(info ? info->m_criticalTeamDist : 1e6f),
      m_criticalTeamTime(info ? info->m_criticalTeamTime : 0.0f), m_blindTeamDist(info ? info->m_blindTeamDist : 1e6f),
      m_blindTeamTime(info ? info->m_blindTeamTime : 0.0f)
{
    // Halved in whole degrees, as the sector is given.
    const int halfAngle = (info ? info->m_dropOutSegmentAngle : 180) / 2;
    // Kept as a cosine so that ChooseDropOutPoints can compare it with a dot product without
    // computing an angle per point. A sector of 180 gives a half angle of 90 and a cosine of about
    // 0, the half-plane ahead; 90 gives 45 and about 0.707; an odd 91 is also halved to 45.
    m_segmentCosine = float(std::cos(double(halfAngle) * 3.14159265358979323846 / 180.0));
}

InfectionZone::~InfectionZone() = default;

Object* InfectionZone::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

// Narrows the base's result to the zone's own type; null when the prototype is of another type,
// which GetDefaultPropertyValueById allows for.
InfectionZonePrototypeInfo* InfectionZone::GetPrototypeInfo() const
{
    return dynamic_cast<InfectionZonePrototypeInfo*>(Obj::GetPrototypeInfo());
}

void InfectionZone::Remove()
{
    Obj::Remove();
    // Looked up after the base's removal: GetInfectionTeam passes over a team that is no longer
    // alive, so one already gone by then isn't removed again.
    if (InfectionTeam* team = GetInfectionTeam())
        team->Remove();
}

// ---- properties

void InfectionZone::RegisterPropertyNames()
{
    // A property registered here needs a case in the setter, the getter and the default getter
    // below, where the ids are matched by hand.
    s_properties.RegisterProperty("MinDistToPlayer", PropertyIds::MinDistToPlayer, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("CriticalTeamDist", PropertyIds::CriticalTeamDist, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("CriticalTeamTime", PropertyIds::CriticalTeamTime, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("InfectionTeamPrototypeName", PropertyIds::InfectionTeamPrototypeName,
                                  PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("DropOutTimeOut", PropertyIds::DropOutTimeOut, PROPERTY_SAVE_IF_CHANGED);
}

bool InfectionZone::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    case PropertyIds::MinDistToPlayer:
        m_minDistToPlayer = value.AsFloat();
        return true;
    case PropertyIds::CriticalTeamDist:
        // A team already out keeps the old distance until the next drop-out or PostLoadStep1 hands
        // it over. The same holds for the critical time.
        m_criticalTeamDist = value.AsFloat();
        return true;
    case PropertyIds::CriticalTeamTime:
        m_criticalTeamTime = value.AsFloat();
        return true;
    case PropertyIds::InfectionTeamPrototypeName:
        // The name is used when GenerateTeam has to make a team; while a live team exists it is
        // reused, and a new name has no effect.
        m_infectionTeamPrototypeName = value.ToString();
        return true;
    case PropertyIds::DropOutTimeOut:
        // Both waits are set, so the change applies to the count under way and drops any
        // lengthening. With a base of 30 grown to 45, setting 20 leaves both at 20.
        m_dropOutTimeOut = m_currentDropOutTimeOut = value.AsFloat();
        return true;
    default:
        return Obj::SetPropertyById(id, value);
    }
}

bool InfectionZone::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::MinDistToPlayer:
        value = FloatParam(m_minDistToPlayer);
        return true;
    case PropertyIds::CriticalTeamDist:
        value = FloatParam(m_criticalTeamDist);
        return true;
    case PropertyIds::CriticalTeamTime:
        value = FloatParam(m_criticalTeamTime);
        return true;
    case PropertyIds::InfectionTeamPrototypeName:
        value.SetString(m_infectionTeamPrototypeName);
        return true;
    case PropertyIds::DropOutTimeOut:
        // The base wait is reported, not the lengthened one. The lengthened wait travels
        // separately through SaveRuntimeToXML.
        value = FloatParam(m_dropOutTimeOut);
        return true;
    default:
        return Obj::GetPropertyValueById(id, value);
    }
}

bool InfectionZone::GetDefaultPropertyValueById(int id, AIParam& value)
{
    const InfectionZonePrototypeInfo* info = GetPrototypeInfo();
    // Supplies the defaults when the zone has no usable prototype, so the switch below needs no
    // null case.
    const InfectionZonePrototypeInfo defaults;
    const InfectionZonePrototypeInfo& source = info ? *info : defaults;
    switch (id)
    {
    case PropertyIds::MinDistToPlayer:
        value = FloatParam(source.m_minDistToPlayer);
        return true;
    case PropertyIds::CriticalTeamDist:
        value = FloatParam(source.m_criticalTeamDist);
        return true;
    case PropertyIds::CriticalTeamTime:
        value = FloatParam(source.m_criticalTeamTime);
        return true;
    case PropertyIds::InfectionTeamPrototypeName:
        value.SetString(CStr());
        return true;
    case PropertyIds::DropOutTimeOut:
        // The wait a new zone starts with.
        value = FloatParam(kDefaultDropOutTimeOut);
        return true;
    default:
        return Obj::GetDefaultPropertyValueById(id, value);
    }
}

// ---- the drop-out cycle

bool InfectionZone::IsPlayerInside() const
{
    const IVehicle* vehicle = PlayerVehicle();
    if (!vehicle)
        return false;
    const CVector position = vehicle->GetPosition();
    // World x and z become the pair the polygon is stored in. Height is ignored, so a vehicle
    // above or below the ground still counts as inside.
    return PolygonContains(m_polygon, CVector2(position.x, position.z));
}

// A live team without vehicles is not out. That is what lets GenerateTeam fill the same team again
// after its vehicles are lost.
bool InfectionZone::IsTeamOut() const
{
    const InfectionTeam* team = GetInfectionTeam();
    return team && team->GetVehicleCount() > 0;
}

void InfectionZone::Update(float frameTime, int /*updateMode*/)
{
    const bool inside = IsPlayerInside();
    // m_hadPlayerInside still holds the answer of the previous update, so this block runs only
    // when the player has crossed the boundary. Crossing either way drops the lengthening of the
    // wait.
    if (inside != m_hadPlayerInside)
    {
        m_currentDropOutTimeOut = m_dropOutTimeOut;
        if (!inside)
        {
            m_hadPlayerInside = false;
            m_dropOutTime = 0.0f;
        }
        else
        {
            const float r = float(EngineRand()) * (1.0f / 32767.0f);
            // The count starts part of the way up, so the first team after an entry tends to come
            // sooner than a full wait. With a wait of 30, a first spawn time of 10 and r at 0.5 it
            // starts at 25, leaving 5 seconds. With a first spawn time of 80 the sum is -10, and
            // the clamp to 0 keeps the delay from exceeding the wait.
            m_dropOutTime = std::max(0.0f, m_currentDropOutTimeOut - r * g_GlobalProperties.m_zoneDefaultFirstSpawnTime);
            m_hadPlayerInside = true;
        }
    }
    if (!m_hadPlayerInside)
        return;
    // The count waits while a team is out.
    if (IsTeamOut())
        m_dropOutTime = 0.0f;
    else
        TryDropOut(frameTime);
}

void InfectionZone::TryDropOut(float frameTime)
{
    // The update that brings the count up to the wait only counts; the attempt comes with the next
    // one. ResetTimeOut makes the two equal, so this test fails and the next update with the
    // player inside and no team out goes straight to the attempt.
    if (m_dropOutTime < m_currentDropOutTimeOut)
    {
        m_dropOutTime += frameTime;
        return;
    }
    Obj* player = DynamicScene::GetPlayerVehicle();
    const unsigned enemies = GetEnemyStrengthNearPlayer();
    // Without a player vehicle the strength is 0, half of it is 0, and the unsigned comparison
    // below then refuses the drop-out. The integer halving refuses a strength of 1 in the same
    // way.
    const unsigned strength = player ? unsigned(player->GetSchwarz()) : 0u;
    // Refused while the enemies near him are worth half his strength or
    // more; the count stays due, so every frame asks again.
    if (enemies >= strength / 2)
        return;
    // The budget is what the enemies already near him lack. With a strength of 1000, enemies worth
    // 400 are below 500 and leave a budget of 600, while enemies worth 500 would have been
    // refused. Past the test above enemies is less than strength, so the unsigned subtraction
    // can't wrap.
    GenerateTeam(int(strength - enemies));
    // GenerateTeam returns nothing and has several quiet exits, so success is judged by whether
    // vehicles are now out. On failure the count stays due, the wait isn't lengthened, and the
    // next update tries again.
    if (!IsTeamOut())
        return;
    // The lengthening compounds: with a coefficient of 1.5 the wait goes 30, 45, 67.5. No limit is
    // applied here; Update restores the base wait when the player leaves or enters.
    m_currentDropOutTimeOut *= g_GlobalProperties.m_zoneRespawnTimeOutIncreaseCoeff;
    m_dropOutTime = 0.0f;
}

unsigned InfectionZone::GetEnemyStrengthNearPlayer() const
{
    Obj* player = DynamicScene::GetPlayerVehicle();
    IVehicle* vehicle = dynamic_cast<IVehicle*>(player);
    if (!vehicle)
        return 0;
    std::vector<Obj*> linked;
    vehicle->CollectLinkedVehicles(linked);
    unsigned sum = 0;
    for (Obj* other : linked)
    {
        // Counts an object only if the container returns that same object for its id. Without a
        // container nothing is counted.
        if (!other || !theObjects || theObjects->GetEntityByObjId(other->GetId()) != other)
            continue;
        // The links are plain Obj pointers, so those that aren't vehicles are passed over.
        if (!other->GetClass()->IsDerivedFrom(Vehicle::GetStaticClass()))
            continue;
        // A relation of 1 or less counts as hostile, the same limit GenerateTeam applies between
        // the zone and the player; the two must agree. Without g_Relationship the sum stays 0, but
        // GenerateTeam then sends nobody.
        if (g_Relationship && g_Relationship->GetRelation(other->GetBelong(), player->GetBelong()) <= 1)
            sum += unsigned(other->GetSchwarz());
    }
    return sum;
}

void InfectionZone::ChooseDropOutPoints(std::vector<CVector>& out) const
{
    IVehicle* vehicle = PlayerVehicle();
    if (!vehicle)
        return;
    const CVector position = vehicle->GetPosition();
    const CVector direction = vehicle->GetDirection();
    // Divided out in the sector test, so the direction need not be of unit length.
    const float directionLength = direction.Length();
    std::vector<std::pair<float, CVector>> qualifying;
    for (const CVector2& point : m_dropOutPoints)
    {
        const CVector ground = GetPointOnGround2D(point.x, point.y, true);
        if (IsSpawnBlockedAt(ground.x, ground.z))
            continue;
        const CVector toPoint = ground - position;
        const float distance = toPoint.Length();
        // Also keeps the division below from a zero distance, as long as the minimum distance
        // isn't negative: a point exactly at the player has distance 0 and is skipped even with a
        // minimum of 0.
        if (distance <= m_minDistToPlayer)
            continue;
        const float dot = toPoint.x * direction.x + toPoint.y * direction.y + toPoint.z * direction.z;
        // The quotient is the cosine of the angle between the player's direction and the point, in
        // three dimensions, so a height difference counts too. With a sector of 90 the limit is
        // about 0.707: a point 200 m away with a dot product of 150 against a unit direction gives
        // 0.75 and qualifies, while 130 gives 0.65 and doesn't. A point exactly on the limit is
        // left out.
        if (dot / (distance * directionLength) > m_segmentCosine)
            qualifying.emplace_back(distance, ground);
    }
    // Only the distances are compared, because the points themselves have no order. The stable
    // sort keeps points at equal distance in the order of m_dropOutPoints.
    std::stable_sort(qualifying.begin(), qualifying.end(),
                     [](const std::pair<float, CVector>& a, const std::pair<float, CVector>& b) { return a.first < b.first; });
    // The points are appended and out isn't cleared, so the caller must pass an empty list to get
    // at most two.
    for (size_t k = 0; k < qualifying.size() && k < 2; ++k)
        out.push_back(qualifying[k].second);
}

void InfectionZone::GenerateTeam(int budget)
{
    // A live team is reused, so the prototype is needed only for the first drop-out or after the
    // team is gone.
    InfectionTeam* team = GetInfectionTeam();
    if (!team)
    {
        // Without a prototype manager the id is -1, the same value that stands for an unknown
        // name, and both end the attempt without a message.
        const int prototype =
            G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(m_infectionTeamPrototypeName) : -1;
        if (prototype == -1 || !theObjects)
            return;
        // Made on the zone's side. SetBelong later keeps the team on the same side as the zone.
        Obj* made = ObjectOfClass<Obj>(theObjects->CreateNewObject(prototype, CStr(), -1, GetBelong()));
        if (!made)
            return;
        if (!dynamic_cast<InfectionTeam*>(made))
        {
            // Kept, it would be made again at every frame the drop-out is due.
            KLOG(LOG_LEVEL_ERROR, "Error: " + Describe() + ": prototype '" + m_infectionTeamPrototypeName +
                                      "' isn't an InfectionTeam");
            made->Remove();
            return;
        }
        // AddChild records the new id, and the lookup that follows goes through it, so a team that
        // wasn't recorded or isn't alive ends the attempt here.
        AddChild(made);
        team = GetInfectionTeam();
        if (!team)
            return;
    }
    // Update already holds the cycle while a team is out, but this method is public, and a direct
    // call must not add vehicles to a team still fighting.
    if (team->GetVehicleCount() > 0)
        return;
    Obj* player = DynamicScene::GetPlayerVehicle();
    // A player who isn't hostile to the zone gets no team. The test comes after the team object is
    // made, so an empty team may remain as a child, ready for a later attempt.
    if (!player || !g_Relationship || g_Relationship->GetRelation(GetBelong(), player->GetBelong()) > 1)
        return;
    std::vector<CVector> points;
    ChooseDropOutPoints(points);
    // With all points blocked, too near or outside the sector, no vehicles are made; TryDropOut
    // sees that and asks again on the next update, when the player may have moved or turned.
    if (points.empty())
        return;
    team->GenerateVehicles(points, budget);
    // Handed over at each drop-out, not just when the team is made, so that a reused team picks up
    // properties changed in the meantime.
    team->SetCriticalDistAndTime(m_criticalTeamDist, m_criticalTeamTime);
    team->SetBlindDistAndTime(m_blindTeamDist, m_blindTeamTime);
    team->AttackTarget(player->GetId());
}

// ---- children

InfectionTeam* InfectionZone::GetInfectionTeam() const
{
    // The id is resolved at each call and no pointer is kept, so a team removed elsewhere shows up
    // as null and not as a dangling pointer.
    InfectionTeam* team = dynamic_cast<InfectionTeam*>(ObjectOfClass<Obj>(m_infectionTeamId));
    return team && team->IsAlive() ? team : nullptr;
}

InfectionLair* InfectionZone::GetInfectionLair() const
{
    InfectionLair* lair = dynamic_cast<InfectionLair*>(ObjectOfClass<Obj>(m_infectionLairId));
    return lair && lair->IsAlive() ? lair : nullptr;
}

// Adds the lair and team classes to whatever the base accepts. A null class is left to the base's
// answer.
bool InfectionZone::CanHaveChild(const rtClass* childClass) const
{
    return Obj::CanHaveChild(childClass) ||
           (childClass && (childClass->IsDerivedFrom(InfectionLair::GetStaticClass()) ||
                           childClass->IsDerivedFrom(InfectionTeam::GetStaticClass())));
}

bool InfectionZone::AddChild(Obj* child)
{
    const bool added = Obj::AddChild(child);
    if (dynamic_cast<InfectionTeam*>(child))
    {
        // One team at a time: the id of the previous one must have been cleared by RemoveChild
        // before another is added. The lair below follows the same rule.
        QEL_ASSERT(m_infectionTeamId == INVALID_ID);
        m_infectionTeamId = child->GetId();
    }
    else if (dynamic_cast<InfectionLair*>(child))
    {
        QEL_ASSERT(m_infectionLairId == INVALID_ID);
        m_infectionLairId = child->GetId();
    }
    else
        return added;
    // The link has to hold from both sides; the parent is set here only when the child doesn't
    // already name this zone.
    if (child->GetParentId() != GetId())
        child->SetParent(GetId(), false);
    return added;
}

bool InfectionZone::RemoveChild(Obj* child)
{
    // The base's result is not used. For a team or lair the answer is whether an id was recorded
    // and has now been cleared; for other children it is false.
    Obj::RemoveChild(child);
    if (dynamic_cast<InfectionTeam*>(child))
    {
        if (m_infectionTeamId == INVALID_ID)
            return false;
        m_infectionTeamId = INVALID_ID;
        return true;
    }
    if (dynamic_cast<InfectionLair*>(child))
    {
        if (m_infectionLairId == INVALID_ID)
            return false;
        m_infectionLairId = INVALID_ID;
        return true;
    }
    return false;
}

// The team follows the zone's side, because GenerateTeam decides on hostility by the zone's side
// and then sends the team.
void InfectionZone::SetBelong(int belong)
{
    Obj::SetBelong(belong);
    if (InfectionTeam* team = GetInfectionTeam())
        team->SetBelong(belong);
}

void InfectionZone::PostLoadStep1()
{
    Obj::PostLoadStep1();
    // A team restored from a save hasn't been through GenerateTeam, which otherwise hands these
    // values over. Without this it would lack the zone's settings until the next drop-out.
    if (InfectionTeam* team = GetInfectionTeam())
    {
        team->SetCriticalDistAndTime(m_criticalTeamDist, m_criticalTeamTime);
        team->SetBlindDistAndTime(m_blindTeamDist, m_blindTeamTime);
    }
}

// ---- XML

bool InfectionZone::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadFromXML(doc, element))
        return false;
    ReadPoints(doc, element, "Polygon", m_polygon);
    ReadPoints(doc, element, "DropOut", m_dropOutPoints);
    // An absent attribute leaves the name as it was.
    if (const char* name = element->GetAttribute("InfectionTeamPrototypeName"))
        m_infectionTeamPrototypeName = name;
    if (const char* name = element->GetAttribute("InfectionLairName"))
        m_infectionLairName = name;
    XmlGetAttributeBool(m_hadPlayerInside, element, "HadPlayerInside");
    // Logged but not a failure: the zone still loads and tracks the player, though GenerateTeam
    // finds no point to use until one is added with AddDropOutPoint.
    if (m_dropOutPoints.empty())
        KLOG(LOG_LEVEL_ERROR, "Error: " + Describe() + " has no drop out points");
    return true;
}

bool InfectionZone::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveToXML(doc, element))
        return false;
    WritePoints(doc, element, "Polygon", m_polygon);
    WritePoints(doc, element, "DropOut", m_dropOutPoints);
    WriteStringAttribute(element, "InfectionTeamPrototypeName", m_infectionTeamPrototypeName);
    WriteStringAttribute(element, "InfectionLairName", m_infectionLairName);
    WriteBoolAttribute(element, "HadPlayerInside", m_hadPlayerInside);
    return true;
}

bool InfectionZone::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    // Set before the read, so a save without the attribute resumes with the base wait. The base
    // wait must therefore be loaded before this runs.
    m_currentDropOutTimeOut = m_dropOutTimeOut;
    ReadFiniteFloat(m_currentDropOutTimeOut, element, "CurrentDropOutTimeOut", "InfectionZone");
    ReadFiniteFloat(m_dropOutTime, element, "DropOutTime", "InfectionZone");
    // Restored together with the count. If it stayed false with the player inside, the first
    // update would take him for newly entered and overwrite the wait and count just read.
    XmlGetAttributeBool(m_hadPlayerInside, element, "HadPlayerInside");
    return true;
}

bool InfectionZone::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    // The lengthened wait and the count are saved together, since progress towards the next
    // drop-out is the one measured against the other.
    WriteFloatAttribute(element, "CurrentDropOutTimeOut", m_currentDropOutTimeOut);
    WriteFloatAttribute(element, "DropOutTime", m_dropOutTime);
    WriteBoolAttribute(element, "HadPlayerInside", m_hadPlayerInside);
    return true;
}

// ---- debug drawing

void InfectionZone::SyncNode()
{
    ServerHost* host = GetServerHost();
    if (!host)
        return;
    const size_t n = m_polygon.size();
    // The remainder closes the outline: with four points, k = 3 joins point 3 to point 0. An empty
    // polygon doesn't enter the loop, so there is no remainder by zero.
    for (size_t k = 0; k < n; ++k)
        host->DrawLine(GroundPoint(m_polygon[k], kEdgeLift), GroundPoint(m_polygon[(k + 1) % n], kEdgeLift),
                       kEdgeColour);
    for (const CVector2& point : m_dropOutPoints)
        host->DrawCross(GroundPoint(point, kDropOutLift), kDropOutCrossHalfSize, kDropOutColour);
}

// ---- editing

void InfectionZone::SetPolygonPoint(int index, float x, float z)
{
    // An index outside the list is ignored without a message, here and in the other editing
    // methods that take one.
    if (ValidIndex(m_polygon, index))
        m_polygon[size_t(index)] = CVector2(x, z);
}

void InfectionZone::InsertPolygonPoint(int index, float x, float z)
{
    // The size itself is allowed and appends: with four points, 4 adds a fifth on the closing
    // edge, between the last and the first, and 5 is ignored. Points from the index on move up by
    // one.
    if (index >= 0 && size_t(index) <= m_polygon.size())
        m_polygon.insert(m_polygon.begin() + index, CVector2(x, z));
}

void InfectionZone::RemovePolygonPoint(int index)
{
    // The neighbours of the removed corner become joined directly, and later indices drop by one,
    // so indices held by a caller must be adjusted.
    if (ValidIndex(m_polygon, index))
        m_polygon.erase(m_polygon.begin() + index);
}

void InfectionZone::AddDropOutPoint(float x, float z)
{
    m_dropOutPoints.push_back(CVector2(x, z));
}

void InfectionZone::RemoveDropOutPoint(int index)
{
    if (ValidIndex(m_dropOutPoints, index))
        m_dropOutPoints.erase(m_dropOutPoints.begin() + index);
}

// ---- script methods; Lua raises with longjmp, so no local here has a
// destructor across a call that can raise.

namespace {

InfectionZone* ScriptZone(IScriptContext& context)
{
    // The cast makes no check of its own, so the class name passed to GetObject must match the
    // type cast to. The callers handle a null result.
    return static_cast<InfectionZone*>(context.GetObject(0, "InfectionZone"));
}

bool ScriptResetTimeOut(IScriptContext& context)
{
    if (InfectionZone* self = ScriptZone(context))
        self->ResetTimeOut();
    return true;
}

bool ScriptIsPlayerInside(IScriptContext& context)
{
    InfectionZone* self = ScriptZone(context);
    // A missing object yields false, so the script still gets the one bool its binding declares.
    context.PushBool(self && self->IsPlayerInside());
    return true;
}

}  // namespace

// The default-constructed entry closes the table, so new bindings go before it.
const ScriptMethodBinding InfectionZone::s_scriptMethods[] = {
    ScriptMethodBinding("ResetTimeOut", ScriptResetTimeOut, "void", "",
                        "clears timeout to enable generation of enemies on next frame"),
    ScriptMethodBinding("IsPlayerInside", ScriptIsPlayerInside, "bool", "", "finds out if player is inside the zone"),
    ScriptMethodBinding(),
};
