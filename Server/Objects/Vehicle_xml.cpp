// Vehicle: the saved state. The object half carries the basket's
// repository and the trailer; the run-time half the driving and death state
// as attributes, then the path, the script guns' aim flags and the wheels.
// Missing attributes keep what the vehicle had.
#include "Server/Objects/Vehicle.h"

#include "Server/Ai/SearchPath.h"
#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/GeomRepository.h"
#include "Server/ObjectInterfaces.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjectOfClass.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/Wheel.h"
#include "Server/Roles/VehicleRole.h"
#include "Server/Server.h"
#include "core/CheckedAttributes.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <climits>
#include <utility>

namespace {

const int kHeadlightsOn = 13;
const int kHeadlightsOff = 12;

ref_ptr<XmlNode> AppendElement(XmlDocument* doc, XmlNode* parent, const char* name)
{
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, name));
    if (child && !parent->AppendChild(child.get()))
        return ref_ptr<XmlNode>();
    return child;
}

// Trailers and wheels are whole object elements inside the vehicle's, and
// a bad file may nest vehicles in them without end.
const int kMaxVehicleNesting = 8;
int g_vehicleNesting = 0;

// The object the element makes through the scene's object loader; null
// when it makes none.
Obj* LoadObjectElement(XmlDocument* doc, XmlNode* element)
{
    if (g_vehicleNesting >= kMaxVehicleNesting)
    {
        KLOG(LOG_LEVEL_ERROR, StrFormat("Error: vehicle elements nest deeper than %d levels; the deeper ones are "
                                        "skipped",
                                        kMaxVehicleNesting));
        return nullptr;
    }
    ++g_vehicleNesting;
    const int id = DynamicScene::LoadObjectFromXml(doc, element, ObjectClassFilter());
    --g_vehicleNesting;
    return id == -1 || !theObjects ? nullptr : theObjects->GetEntityByObjId(id);
}

// The requested throttle's bound.
const float kMaxThrottle = 1.1f;

// A saved id of an object the vehicle owns and removes with itself: -1, an
// object of class T, or one not loaded yet (its use checks the class
// again). The vehicle itself and an object of another class are refused.
template <class T>
void ReadOwnedId(const Vehicle& self, int& out, XmlNode* element, const char* key)
{
    int id = out;
    if (!ReadObjectId(id, element, key, "Vehicle"))
        return;
    Obj* named = id == -1 ? nullptr : ObjectOfClass<Obj>(id);
    if (id != -1 && (id == self.GetId() || (named && !dynamic_cast<T*>(named))))
    {
        KLOG(LOG_LEVEL_INFO, StrFormat("Warning: Vehicle: key '%s' value '%d' names ", key, id) +
                                 (named ? named->Describe() : CStr("the vehicle itself")) + ", refused");
        return;
    }
    out = id;
}

}  // namespace

// ---- the object half

bool Vehicle::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::SaveToXML(doc, element))
        return false;
    if (m_repository)
        if (ref_ptr<XmlNode> repository = AppendElement(doc, element, "Repository"))
            m_repository->SaveToXml(doc, repository.get());
    if (Vehicle* trailer = GetTrailer())
        if (ref_ptr<XmlNode> saved = AppendElement(doc, element, "Trailer"))
            trailer->SaveToXML(doc, saved.get());
    return true;
}

bool Vehicle::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::LoadFromXML(doc, element))
        return false;
    UpdateRepository();
    if (ref_ptr<XmlNode> repository = FirstChildElement(doc, element, "Repository"))
        if (m_repository)
        {
            m_repository->SetOwner(this);
            m_repository->LoadFromXml(doc, repository.get());
            ApplyMassShape();
        }
    ref_ptr<XmlNode> saved = FirstChildElement(doc, element, "Trailer");
    if (saved && saved->HasContent())
        if (Obj* loaded = LoadObjectElement(doc, saved.get()))
        {
            if (dynamic_cast<Vehicle*>(loaded))
                JoinTrailer(loaded, false);
            else
                KLOG(LOG_LEVEL_ERROR, "Error: loading trailer which is not a vehicle: " + loaded->Describe());
        }
    return true;
}

// ---- the run-time half

bool Vehicle::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    WriteFloatAttribute(element, "TimeAfterDeath", m_timeAfterDeath);
    WriteStringAttribute(element, "NumBlownParts", CStrFromUInt(unsigned(m_numBlownParts)));
    WriteFloatAttribute(element, "TimeAfterLastBlow", m_timeAfterLastBlow);
    if (IsDead())
        WriteIntAttribute(element, "DeathDamage", m_deathDamage);
    WriteIntAttribute(element, "CurrentGear", m_currentGear);
    WriteFloatAttribute(element, "Throttle", m_throttle);
    WriteFloatAttribute(element, "RealThrottle", m_realThrottle);
    WriteBoolAttribute(element, "AutoBrake", m_autoBrake);
    WriteBoolAttribute(element, "HandBrake", m_handBrake);
    WriteFloatAttribute(element, "EngineRPM", m_engineRpm);
    if (m_npcMotionControllerId != -1)
        WriteIntAttribute(element, "NpcMotionControllerId", m_npcMotionControllerId);
    WriteVectorAttribute(element, "CurrentDestination", m_destination);
    WriteIntAttribute(element, "PathNum", m_pathNum);
    WriteIntAttribute(element, "Priority", m_priority);
    WriteIntAttribute(element, "PathIndex", m_pathIndex);
    WriteBoolAttribute(element, "IsMovingAlongExternalPath", m_isMovingAlongExternalPath);
    WriteBoolAttribute(element, "CanBeDistractedFromMoving", m_canBeDistractedFromMoving);
    WriteIntAttribute(element, "StoppageMode", m_stoppageMode);
    WriteIntAttribute(element, "OnOilMode", m_onOilMode);
    WriteIntAttribute(element, "InSmokeScreenMode", m_inSmokeScreenMode);
    WriteFloatAttribute(element, "TurboThrottleTime", m_turboThrottleTime);
    WriteFloatAttribute(element, "TurboThrottleValue", m_turboThrottleValue);
    WriteBoolAttribute(element, "ImmortalMode", m_immortalMode);
    WriteBoolAttribute(element, "Hidden", m_hidden);
    WriteIntAttribute(element, "MoveStatus", m_moveStatus);
    WriteFloatAttribute(element, "CruisingSpeed", m_cruisingSpeed);
    WriteIntAttribute(element, "Role", m_roleId);
    WriteIntAttribute(element, "RecollectionId", m_recollectionId);
    WriteBoolAttribute(element, "WasStuck", m_wasStuck);
    WriteVectorAttribute(element, "PrevPosToCheckStuck", m_prevPosToCheckStuck);
    WriteFloatAttribute(element, "TimeOutToCheckStuck", m_timeOutToCheckStuck);
    if (m_isPlayerVehicle)
    {
        WriteVectorAttribute(element, "PastTakingPos", m_pastTakingPos);
        WriteBoolAttribute(element, "AllowInventoryMessage", m_inventoryMessagePending);
    }
    if (m_nodeStates[1] == kHeadlightsOn)
        WriteBoolAttribute(element, "Headlights", true);
    if (m_path)
        if (ref_ptr<XmlNode> path = AppendElement(doc, element, "Path"))
            m_path->SaveToXml(element, path.get());
    if (!m_gunPointed.empty())
        if (ref_ptr<XmlNode> guns = AppendElement(doc, element, "GunPointed"))
            for (const auto& entry : m_gunPointed)
                if (ref_ptr<XmlNode> gun = AppendElement(doc, guns.get(), "Gun"))
                {
                    WriteIntAttribute(gun.get(), "Id", entry.first);
                    WriteBoolAttribute(gun.get(), "Pointed", entry.second);
                }
    ref_ptr<XmlNode> wheels = AppendElement(doc, element, "Wheels");
    for (size_t i = 0; wheels && i < m_wheels.size(); ++i)
    {
        const WheelSlot& slot = m_wheels[i];
        ref_ptr<XmlNode> info = AppendElement(doc, wheels.get(), "WheelInfo");
        if (!info)
            continue;
        WriteIntAttribute(info.get(), "Id", int(i));
        WriteBoolAttribute(info.get(), "present", slot.m_present);
        if (slot.m_present && slot.m_wheel)
            if (ref_ptr<XmlNode> wheel = AppendElement(doc, info.get(), "Wheel"))
                slot.m_wheel->SaveToXML(doc, wheel.get());
    }
    return true;
}

bool Vehicle::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    const char* const kOwner = "Vehicle";
    // Every float the driving and death steps read must be a number.
    const struct
    {
        const char* key;
        float* value;
    } floats[] = {{"TimeAfterDeath", &m_timeAfterDeath},       {"TimeAfterLastBlow", &m_timeAfterLastBlow},
                  {"RealThrottle", &m_realThrottle},           {"EngineRPM", &m_engineRpm},
                  {"TurboThrottleTime", &m_turboThrottleTime}, {"TurboThrottleValue", &m_turboThrottleValue},
                  {"TimeOutToCheckStuck", &m_timeOutToCheckStuck}};
    for (const auto& key : floats)
        ReadFiniteFloat(*key.value, element, key.key, kOwner);
    ReadClampedFloat(m_throttle, element, "Throttle", -kMaxThrottle, kMaxThrottle, kOwner);
    if (ReadFiniteFloat(m_cruisingSpeed, element, "CruisingSpeed", kOwner))
        m_cruisingSpeedRestored = true;
    const struct
    {
        const char* key;
        CVector* value;
    } vectors[] = {{"CurrentDestination", &m_destination},
                   {"PrevPosToCheckStuck", &m_prevPosToCheckStuck},
                   {"PastTakingPos", &m_pastTakingPos}};
    for (const auto& key : vectors)
        ReadFiniteVector(*key.value, element, key.key, kOwner);

    int blown = 0;
    if (ReadIntInRange(blown, element, "NumBlownParts", 0, INT_MAX, kOwner))
        m_numBlownParts = blown;
    ReadIntInRange(m_deathDamage, element, "DeathDamage", DAMAGE_PIERCING, DAMAGE_WATER, kOwner);
    // The wheel spin and the engine index the gear table before the engine
    // step would bring the gear back into it.
    const int kTopGear = int(sizeof kGearRatios / sizeof kGearRatios[0]) - 1;
    ReadClampedInt(m_currentGear, element, "CurrentGear", 0, kTopGear, kOwner);
    ReadIntInRange(m_moveStatus, element, "MoveStatus", 0, 2, kOwner);
    // Both are counted up by one: the top value has no successor.
    ReadIntInRange(m_pathNum, element, "PathNum", -1, INT_MAX - 1, kOwner);
    ReadIntInRange(m_pathIndex, element, "PathIndex", INT_MIN, INT_MAX - 1, kOwner);
    // Kept in one byte as it always was: a larger number wraps.
    int priority = m_priority;
    if (ReadIntAttribute(priority, element, "Priority"))
        m_priority = uint8_t(priority);
    // Counters of the effects the vehicle is in; below 0 a counter would
    // never reach "not in it" again.
    for (const auto& key : {std::make_pair("StoppageMode", &m_stoppageMode), std::make_pair("OnOilMode", &m_onOilMode),
                            std::make_pair("InSmokeScreenMode", &m_inSmokeScreenMode)})
        ReadClampedInt(*key.second, element, key.first, 0, INT_MAX, kOwner);

    XmlGetAttributeBool(m_autoBrake, element, "AutoBrake");
    XmlGetAttributeBool(m_handBrake, element, "HandBrake");
    XmlGetAttributeBool(m_isMovingAlongExternalPath, element, "IsMovingAlongExternalPath");
    XmlGetAttributeBool(m_canBeDistractedFromMoving, element, "CanBeDistractedFromMoving");
    XmlGetAttributeBool(m_immortalMode, element, "ImmortalMode");
    XmlGetAttributeBool(m_hidden, element, "Hidden");
    XmlGetAttributeBool(m_wasStuck, element, "WasStuck");
    XmlGetAttributeBool(m_inventoryMessagePending, element, "AllowInventoryMessage");

    ReadObjectId(m_npcMotionControllerId, element, "NpcMotionControllerId", kOwner);
    // The role and the recollection are removed with the vehicle: an id
    // that names the vehicle, one of its parts or an object of another
    // class would take that object with it.
    ReadOwnedId<VehicleRole>(*this, m_roleId, element, "Role");
    ReadOwnedId<IVehicleRecollection>(*this, m_recollectionId, element, "RecollectionId");
    if (ref_ptr<XmlNode> path = FirstChildElement(doc, element, "Path"))
    {
        delete m_path;
        m_path = new SearchPath;
        m_path->LoadFromXml(element, path.get(), g_Server ? g_Server->GetMap() : nullptr);
    }
    if (ref_ptr<XmlNode> guns = FirstChildElement(doc, element, "GunPointed"))
        ForEachChildElement(doc, guns.get(), "Gun", [&](XmlNode* gun) {
            int id = -1;
            bool pointed = false;
            ReadObjectId(id, gun, "Id", "Vehicle");
            XmlGetAttributeBool(pointed, gun, "Pointed");
            if (id != -1)
                m_gunPointed.insert(std::make_pair(id, pointed));
        });
    bool headlights = false;
    XmlGetAttributeBool(headlights, element, "Headlights");
    m_nodeStates[1] = headlights ? kHeadlightsOn : kHeadlightsOff;
    // Wheels already held would stay joined to a body that no longer lists
    // them.
    for (WheelSlot& slot : m_wheels)
        if (slot.m_wheel)
        {
            slot.m_wheel->Detach();
            slot.m_wheel->Remove();
        }
    m_wheels.clear();
    ref_ptr<XmlNode> wheels = FirstChildElement(doc, element, "Wheels");
    const VehiclePrototypeInfo* info = GetPrototypeInfo();
    if (wheels && info)
    {
        m_wheels.resize(info->m_wheels.size());
        ForEachChildElement(doc, wheels.get(), "WheelInfo", [&](XmlNode* entry) {
            int index = 0;
            bool present = true;
            // A slot number that is no number names no slot, not slot 0.
            if (entry->GetAttribute("Id") &&
                !ReadIntInRange(index, entry, "Id", 0, int(m_wheels.size()) - 1, "Vehicle"))
                return;
            XmlGetAttributeBool(present, entry, "present");
            WheelSlot& slot = m_wheels[size_t(index)];
            if (slot.m_wheel || !present)
                return;
            ref_ptr<XmlNode> saved = FirstChildElement(doc, entry, "Wheel");
            Obj* loaded = saved ? LoadObjectElement(doc, saved.get()) : nullptr;
            Wheel* wheel = dynamic_cast<Wheel*>(loaded);
            if (loaded && !wheel)
                loaded->Remove();
            slot.m_wheel = wheel && wheel->IsAlive() ? wheel : nullptr;
            slot.m_present = slot.m_wheel != nullptr;
        });
    }
    return true;
}
