// Vehicle: the saved state. The object half carries the basket's
// repository and the trailer; the run-time half the driving and death state
// as attributes, then the path, the script guns' aim flags and the wheels.
// Missing attributes keep what the vehicle had.
#include "Server/Objects/Vehicle.h"

#include "Server/Ai/SearchPath.h"
#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/GeomRepository.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Wheel.h"
#include "Server/Server.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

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

void ReadInt(int& out, XmlNode* element, const char* name)
{
    ReadIntAttribute(out, element, name);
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
    ReadFloatAttribute(m_timeAfterDeath, element, "TimeAfterDeath");
    int blown = 0;
    if (ReadIntAttribute(blown, element, "NumBlownParts") && blown >= 0)
        m_numBlownParts = blown;
    ReadFloatAttribute(m_timeAfterLastBlow, element, "TimeAfterLastBlow");
    ReadInt(m_deathDamage, element, "DeathDamage");
    ReadInt(m_currentGear, element, "CurrentGear");
    ReadFloatAttribute(m_throttle, element, "Throttle");
    ReadFloatAttribute(m_realThrottle, element, "RealThrottle");
    XmlGetAttributeBool(m_autoBrake, element, "AutoBrake");
    XmlGetAttributeBool(m_handBrake, element, "HandBrake");
    ReadFloatAttribute(m_engineRpm, element, "EngineRPM");
    ReadInt(m_npcMotionControllerId, element, "NpcMotionControllerId");
    XmlGetAttributeVector(element, "CurrentDestination", m_destination);
    ReadInt(m_pathNum, element, "PathNum");
    int priority = m_priority;
    if (ReadIntAttribute(priority, element, "Priority"))
        m_priority = uint8_t(priority);
    ReadInt(m_pathIndex, element, "PathIndex");
    XmlGetAttributeBool(m_isMovingAlongExternalPath, element, "IsMovingAlongExternalPath");
    XmlGetAttributeBool(m_canBeDistractedFromMoving, element, "CanBeDistractedFromMoving");
    ReadInt(m_stoppageMode, element, "StoppageMode");
    ReadInt(m_onOilMode, element, "OnOilMode");
    ReadInt(m_inSmokeScreenMode, element, "InSmokeScreenMode");
    ReadFloatAttribute(m_turboThrottleTime, element, "TurboThrottleTime");
    ReadFloatAttribute(m_turboThrottleValue, element, "TurboThrottleValue");
    XmlGetAttributeBool(m_immortalMode, element, "ImmortalMode");
    XmlGetAttributeBool(m_hidden, element, "Hidden");
    ReadInt(m_moveStatus, element, "MoveStatus");
    if (ReadFloatAttribute(m_cruisingSpeed, element, "CruisingSpeed"))
        m_cruisingSpeedRestored = true;
    ReadInt(m_roleId, element, "Role");
    ReadInt(m_recollectionId, element, "RecollectionId");
    XmlGetAttributeBool(m_wasStuck, element, "WasStuck");
    XmlGetAttributeVector(element, "PrevPosToCheckStuck", m_prevPosToCheckStuck);
    ReadFloatAttribute(m_timeOutToCheckStuck, element, "TimeOutToCheckStuck");
    XmlGetAttributeVector(element, "PastTakingPos", m_pastTakingPos);
    XmlGetAttributeBool(m_inventoryMessagePending, element, "AllowInventoryMessage");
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
            ReadIntAttribute(id, gun, "Id");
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
            ReadIntAttribute(index, entry, "Id");
            XmlGetAttributeBool(present, entry, "present");
            if (index < 0 || size_t(index) >= m_wheels.size())
                return;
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
