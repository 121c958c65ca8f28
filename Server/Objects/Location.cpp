// Location: construction, properties, children, events, relevance and the
// run-time state. The looks and the passage are in Location_look.cpp.
#include "Server/Objects/Location.h"

#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/ProcessManager.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Monsters/Boss02.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Relationship.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/servers/ServerHost.h"

#include <cstring>
#include <vector>

bool LocationPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    SetCollisionKind(SIMPLE_COLLISION_BOX);
    return true;
}

Obj* LocationPrototypeInfo::CreateObject()
{
    return new Location(this);
}

namespace {

// The smallest extent a location can have, and also the radius reported when there is no look
// geometry.
const float kMinLocationRadius = 0.1f;

Object* CreateLocationDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* LocationBase()
{
    return SimplePhysicObj::GetStaticClass();
}

// The name parts that give a settlement's areas their kinds, first match
// first.
struct KindNamePart
{
    const char* part;
    int kind;
};
// The order of this table decides, not the place of the part in the name: "x_deploy_attack"
// becomes LOCATION_ATTACK because "_attack" is listed before "_deploy". The match is
// case-sensitive.
const KindNamePart kKindNameParts[] = {
    {"_enter", LOCATION_ENTRANCE}, {"_defend", LOCATION_DEFENCE},   {"_attack", LOCATION_ATTACK},
    {"_deploy", LOCATION_DEPLOYMENT}, {"_caravan", LOCATION_CARAVAN},
};

// The setter and both passage getters split through this one helper, so they agree on what counts
// as a two-part address.
std::vector<CStr> PassageTokens(const CStr& address)
{
    std::vector<CStr> tokens;
    CStr::SplitByDelimiters(&address, tokens, AIPARAM_DELIMITERS);
    return tokens;
}

AIParam IdParam(int id)
{
    AIParam value;
    value.SetId(id);
    return value;
}

}  // namespace

rtClass Location::s_rtClass = {"Location", sizeof(Location), &CreateLocationDirectly, &LocationBase, -1, nullptr,
                               0};

PropertyTable Location::s_properties(&SimplePhysicObj::s_properties);

Location::Location(const SimplePhysicObjPrototypeInfo* info)
    : SimplePhysicObj(info), m_lookTimer(0.0f, 0.0f, 10.0f, -1.0f)
{
    // A new location accepts only objects at the own level; SetKind widens this for the
    // settlement's areas.
    m_relationLevels.insert(Relationship::LEVEL_OWN);
    m_relevantClasses.insert(Vehicle::GetStaticClass());
    m_relevantClasses.insert(Boss02::GetStaticClass());
    if (!m_lookGeom)
    {
        m_lookGeom = CreateSphereGeom(1, nullptr, info ? info->m_radius : 1.0f);
        if (m_lookGeom)
            m_lookGeom->SetBody(m_body);
    }
    // Done after both classes are inserted, so the geometry receives the full set.
    if (m_lookGeom)
        m_lookGeom->m_classes = m_relevantClasses;
    // The geometry may have been made with the prototype's raw radius; this call brings it under
    // the lower limit, so a prototype radius of 0 ends as 0.1.
    SetRadius(info ? info->m_radius : 1.0f);
    DisableBody();
    DisableCollision(true);
}

Location::~Location()
{
    m_insideIds.clear();
    m_npcs.clear();
}

Object* Location::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

LocationPrototypeInfo* Location::GetPrototypeInfo() const
{
    return dynamic_cast<LocationPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// PostLoadStep1 subscribes to the game start event. It puts the look timer at its minimum, with no
// wait left over, and is reported as handled whatever the base class returned.
int Location::ProcessEvent(const GameEventRecord& event)
{
    int handled = SimplePhysicObj::ProcessEvent(event);
    if (event.m_eventId != GE_GAME_START)
        return handled;
    m_lookTimer.SetValueToMin();
    return 1;
}

// The location goes first, then its characters, and last the objects still inside get their leave
// call. Ids that no longer resolve and objects that are no longer alive are passed over.
void Location::Remove()
{
    SimplePhysicObj::Remove();
    // Copied: a character's removal may come back to its parent.
    const ObjList npcs = m_npcs;
    for (Obj* npc : npcs)
        npc->Remove();
    // The loop runs over a copy, so a leave handler may change m_insideIds without upsetting the
    // walk.
    for (int id : IdSet(m_insideIds))
        if (Obj* object = theObjects ? theObjects->GetEntityByObjId(id) : nullptr)
            if (object->IsAlive())
                OnObjectLeave(object);
}

// ---- properties

void Location::RegisterPropertyNames()
{
    s_properties.RegisterProperty("Radius", PropertyIds::Radius, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("LookingTimeOut", PropertyIds::LookingTimeOut, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("Active", PropertyIds::Active, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("PassageAddress", PropertyIds::PassageAddress, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("ExitLocation", PropertyIds::ExitLocation, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("PassageActive", PropertyIds::PassageActive, PROPERTY_SAVE_IF_CHANGED);
}

// Radius, Active and PassageAddress go through their setters, which clamp, notify and validate;
// writing those members directly would skip that. The other three are plain stores.
bool Location::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    case PropertyIds::Radius: SetRadius(value.AsFloat()); return true;
    case PropertyIds::LookingTimeOut: m_lookingTimeOut = value.AsFloat(); return true;
    case PropertyIds::Active: SetActive(value.AsInt() != 0); return true;
    case PropertyIds::PassageAddress: SetPassageAddress(value.ToString()); return true;
    case PropertyIds::ExitLocation: m_exitLocation = value.ToString(); return true;
    case PropertyIds::PassageActive: m_passageActive = value.AsInt() != 0; return true;
    default: return SimplePhysicObj::SetPropertyById(id, value);
    }
}

bool Location::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::Radius: value.SetFloat(GetRadius()); return true;
    case PropertyIds::LookingTimeOut: value.SetFloat(m_lookingTimeOut); return true;
    case PropertyIds::Active: value.SetId(m_active ? 1 : 0); return true;
    case PropertyIds::PassageAddress: value.SetString(m_passageAddress); return true;
    case PropertyIds::ExitLocation: value.SetString(m_exitLocation); return true;
    case PropertyIds::PassageActive: value.SetId(m_passageActive ? 1 : 0); return true;
    default: return SimplePhysicObj::GetPropertyValueById(id, value);
    }
}

bool Location::GetDefaultPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::Radius:
    {
        // The default radius is the prototype's own; without a prototype it is read from a freshly
        // built one, so the class default is kept in one place.
        const SimplePhysicObjPrototypeInfo* info = GetPrototypeInfo();
        value.SetFloat(info ? info->m_radius : LocationPrototypeInfo().m_radius);
        return true;
    }
    case PropertyIds::LookingTimeOut: value.SetFloat(1.0f); return true;
    case PropertyIds::Active:
    case PropertyIds::PassageActive: value.SetId(1); return true;
    case PropertyIds::PassageAddress:
    case PropertyIds::ExitLocation: value.SetString(CStr()); return true;
    default: return SimplePhysicObj::GetDefaultPropertyValueById(id, value);
    }
}

void Location::SetActive(bool active)
{
    // Compared before the store, so setting the same value again posts nothing. The new value is
    // in place before the message goes out, and only a location whose kind is already
    // LOCATION_PASSAGE sends it.
    const bool changed = active != m_active;
    m_active = active;
    if (changed && m_kind == LOCATION_PASSAGE)
        ServerPostMessage(APPMSG_PASSAGE_ACTIVE_CHANGED, m_id, 0, 0, 0, CStr(), AIParam());
}

void Location::SetPassageAddress(const CStr& address)
{
    m_passageAddress = address;
    // An empty address is valid and means no passage. Otherwise exactly two tokens are needed, the
    // map and then the target; one or three tokens are logged and the address is cleared, so a
    // non-empty m_passageAddress set here can be split by both getters.
    if (address.empty() || PassageTokens(address).size() == 2)
        return;
    KLOG(LOG_LEVEL_ERROR, "Error: Invalid passage address '" + address + "' for location '" + GetName() + "'");
    m_passageAddress = CStr();
}

CStr Location::GetPassageMap() const
{
    const std::vector<CStr> tokens = PassageTokens(m_passageAddress);
    return tokens.size() == 2 ? tokens[0] : CStr();
}

CStr Location::GetPassageTarget() const
{
    const std::vector<CStr> tokens = PassageTokens(m_passageAddress);
    return tokens.size() == 2 ? tokens[1] : CStr();
}

// ---- kind, extent and relevance

void Location::SetKind(int kind)
{
    m_kind = kind;
    // Plain and passage locations keep the levels they have. The other kinds accept enemy,
    // neutral, ally and own. Levels are only added, so changing an area back to plain does not
    // narrow it again.
    if (kind == LOCATION_PLAIN || kind == LOCATION_PASSAGE)
        return;
    for (int level : {Relationship::LEVEL_ENEMY, Relationship::LEVEL_NEUTRAL, Relationship::LEVEL_ALLY,
                      Relationship::LEVEL_OWN})
        m_relationLevels.insert(level);
}

void Location::SetRadius(float radius)
{
    // Written as a negated comparison so that NaN, which fails every ordered comparison, is also
    // replaced by the minimum. A radius of 0.05 becomes 0.1, while 5 stays 5.
    if (!(radius >= kMinLocationRadius))
        radius = kMinLocationRadius;
    if (m_lookGeom)
        m_lookGeom->SetRadius(radius);
}

float Location::GetRadius() const
{
    return m_lookGeom ? m_lookGeom->GetRadius() : kMinLocationRadius;
}

// The class is looked up exactly, so an entry for a base class does not admit its derived classes.
// A location with belong -1 then takes any object of a listed class. Otherwise the relation
// between the object's belong and the location's must be among the accepted levels, and without a
// relationship table nothing qualifies.
bool Location::IsRelevantObject(const Obj* object) const
{
    if (!object || m_relevantClasses.count(object->GetClass()) == 0)
        return false;
    if (m_belong == -1)
        return true;
    if (!g_Relationship)
        return false;
    return m_relationLevels.count(g_Relationship->GetRelation(object->GetBelong(), m_belong)) != 0;
}

// An empty name, a missing container and a name that finds no object all give nullptr quietly;
// only an object of another class raises the assertion.
ILocation* Location::GetExitLocation() const
{
    Obj* object = m_exitLocation.empty() || !theObjects ? nullptr : theObjects->GetEntityByObjName(m_exitLocation);
    if (!object)
        return nullptr;
    Location* location = dynamic_cast<Location*>(object);
    // The passage would take anything else for a location.
    if (!location)
        QEL_ASSERT(!"pObj->IsKindOf( RT_CLASS_LOCAL( Location ) )");
    return location;
}

// ---- children

bool Location::CanHaveChild(const rtClass* childClass) const
{
    return SimplePhysicObj::CanHaveChild(childClass) || (childClass && childClass->IsDerivedFromName("Npc"));
}

bool Location::AddChild(Obj* child)
{
    if (!SimplePhysicObj::AddChild(child))
        return false;
    // Characters get this location's id as parent and are listed in m_npcs, which is what lets
    // Remove take them along. A child the base class refuses is never listed.
    if (child->IsKindOf("Npc"))
    {
        child->SetParent(m_id, false);
        m_npcs.push_back(child);
    }
    return true;
}

// ---- post-load, placement and debug marks

void Location::PostLoadStep1()
{
    SimplePhysicObj::PostLoadStep1();
    const CStr objectName = GetName();
    const char* name = objectName.c_str();
    bool named = false;
    // The name outranks the passage address: "town_defend" is a defence area even with an address
    // set. Only an unmatched name lets the address choose between passage and plain, so the
    // properties must be loaded before this step.
    for (const KindNamePart& entry : kKindNameParts)
        if (std::strstr(name, entry.part))
        {
            SetKind(entry.kind);
            named = true;
            break;
        }
    if (!named)
        m_kind = m_passageAddress.empty() ? LOCATION_PLAIN : LOCATION_PASSAGE;
    // Subscribes this location to GE_GAME_START by way of the player. Without a player or a
    // process manager no subscription is posted.
    if (g_Player && g_ProcessManager)
        g_ProcessManager->PostEvent(GE_SUBSCRIBE, g_Player->GetId(), m_id, 0.0f, IdParam(GE_GAME_START), AIParam(),
                                    1);
}

void Location::SetPositionImpl(const CVector& position)
{
    // The position is put on the ground before it is stored, so the height a caller passes in need
    // not be the one it reads back.
    SimplePhysicObj::SetPositionImpl(GetPointOnGround(position, false));
}

void Location::SyncNode()
{
    const CVector position = GetPosition();
    DrawDebugCircle(position, 0xFFFFFFFF, GetRadius());
    const CVector ground = GetPointOnGround(position, true);
    // The name is drawn 2 units above the ground point, not above the location's own height: with
    // ground at 10 the text stands at 12.
    DrawDebugText3D(CVector(position.x, ground.y + 2.0f, position.z), 0xFFFFFFFF, 12.0f, GetName());
}

// ---- run-time state

bool Location::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    ReadIntAttribute(m_framesPassed, element, "FramesPassed");
    // An entry whose Id cannot be read is skipped and the load still succeeds. Ids are added to
    // those already held, and a repeated one counts once.
    ForEachChildElement(doc, element, "InsideId", [this](XmlNode* child) {
        int id = -1;
        if (ReadIntAttribute(id, child, "Id"))
            m_insideIds.insert(id);
    });
    return true;
}

bool Location::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "FramesPassed", m_framesPassed);
    // Writes one InsideId element per object, with the same names LoadRuntimeFromXML reads, so
    // both must change together. A failure midway returns false and leaves the children appended
    // so far in the element.
    for (int id : m_insideIds)
    {
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, "InsideId"));
        if (!child || !element->AppendChild(child.get()))
            return false;
        WriteIntAttribute(child.get(), "Id", id);
    }
    return true;
}
