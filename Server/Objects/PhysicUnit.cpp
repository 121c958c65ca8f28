/*
 * Sets up walking units from their descriptions, keeps the named paths they follow and offers
 * those paths to scripts and to the property system. The prototype reads speeds and rest time,
 * then the constructor copies them into the unit. Path names arrive from a script call or the
 * "PathsNames" property and pass through AddWalkPathByName, which copies level points into
 * m_paths. SetWalkPathByName then points m_curPath at one entry, so an entry must not be erased
 * while it is current. The per-frame walk reads that pointer and the waypoint index set here.
 */
#include "Server/Objects/PhysicUnit.h"

#include "Server/DynamicScene.h"
#include "Server/ExternalPaths.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/JointedObj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/ObjectHelpers.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Server.h"
#include "Server/Statistic/StatisticManager.h"
#include "Server/Utils.h"
#include "core/AIParam.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/SgAnimatedModelNode.h"
#include "script/ScriptContext.h"

#include <algorithm>
#include <cmath>

namespace {

const float kUnitDegreesToRadians = 0.017453292f;
const char kPathSeparators[] = "(), ;\t";

// Not owned: the pointer is only borrowed, and null means the game server's paths are used.
const ExternalPaths* g_unitPathSource = nullptr;

Object* CreatePhysicUnitDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* PhysicUnitBase()
{
    return SimplePhysicObj::GetStaticClass();
}

// The handed-in source wins over the server's. The result is null when there is neither, and
// AddWalkPathByName treats that like an unknown path.
const ExternalPaths* UnitPaths()
{
    if (g_unitPathSource)
        return g_unitPathSource;
    return g_Server ? g_Server->GetExternalPaths() : nullptr;
}

// Argument 0 is the unit itself and the script's own arguments start at 1. A null object stays
// null through the cast, so each caller tests the result.
PhysicUnit* Self(IScriptContext& context)
{
    return static_cast<PhysicUnit*>(context.GetObject(0, "PhysicUnit"));
}

// A missing string becomes an empty name, because the path methods refuse an empty name with a log
// entry while a null pointer must not reach CStr.
CStr ScriptName(IScriptContext& context)
{
    const char* name = context.GetString(1);
    return CStr(name ? name : "");
}

bool ScriptAddWalkPath(IScriptContext& context)
{
    PhysicUnit* self = Self(context);
    const CStr name = ScriptName(context);
    // The script sees false both for a missing unit and for a refused path; the function's own
    // return value stays true in either case.
    context.PushBool(self && self->AddWalkPathByName(name));
    return true;
}

bool ScriptSetWalkPath(IScriptContext& context)
{
    PhysicUnit* self = Self(context);
    const CStr name = ScriptName(context);
    context.PushBool(self && self->SetWalkPathByName(name));
    return true;
}

bool ScriptGetWalkState(IScriptContext& context)
{
    PhysicUnit* self = Self(context);
    context.PushInt(self ? self->GetWalkState() : 0);
    return true;
}

bool ScriptSetWalkState(IScriptContext& context)
{
    // The number is stored unchecked. With a value outside 0 to 2, Update runs no walk step until
    // the state is set again.
    PhysicUnit* self = Self(context);
    const int state = context.GetInt(1);
    if (self)
        self->SetWalkState(state);
    return true;
}

}  // namespace

// The source must outlive its use here, or be replaced by null first. Paths already added do not
// depend on it, since their points were copied.
void SetPhysicUnitPathSource(const ExternalPaths* paths)
{
    g_unitPathSource = paths;
}

// The class record below receives this table without a count, so the empty entry has to stay last.
const ScriptMethodBinding PhysicUnit::s_scriptMethods[] = {
    ScriptMethodBinding("AddWalkPathByName", ScriptAddWalkPath, "bool", "const char* pathName", "Add walk path"),
    ScriptMethodBinding("SetWalkPathByName", ScriptSetWalkPath, "bool", "const char* pathName", "Set path to walk"),
    ScriptMethodBinding("getWalkState", ScriptGetWalkState, "int", "void", "Get walk state"),
    ScriptMethodBinding("setWalkState", ScriptSetWalkState, "void", "int WalkState", "Set walk state"),
    ScriptMethodBinding(),
};

rtClass PhysicUnit::s_rtClass = {"PhysicUnit", sizeof(PhysicUnit), &CreatePhysicUnitDirectly, &PhysicUnitBase, -1,
                                 PhysicUnit::s_scriptMethods, 0};

PropertyTable PhysicUnit::s_properties(&SimplePhysicObj::s_properties);

// ---- prototype

bool PhysicUnitPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_walkSpeed, element, "WalkSpeed");
    // Kept in degrees as read, so that loading the description again does
    // not convert twice.
    ReadFloatAttribute(m_turnSpeedDegrees, element, "TurnSpeed");
    // For example, a "TurnSpeed" of 90 gives about 1.571 radians per second.
    m_turnSpeed = m_turnSpeedDegrees * kUnitDegreesToRadians;
    ReadFloatAttribute(m_maxStandTime, element, "MaxStandTime");
    // Set after the base class has loaded, so this kind replaces whatever the description led the
    // base to choose.
    SetCollisionKind(SIMPLE_COLLISION_MODEL);
    return true;
}

Obj* PhysicUnitPrototypeInfo::CreateObject()
{
    return new PhysicUnit(this);
}

// ---- life

PhysicUnit::PhysicUnit(const PhysicUnitPrototypeInfo* info)
    : SimplePhysicObj(info),
      m_walkSpeed(info ? info->m_walkSpeed : 1.0f),
      m_turnSpeed(info ? info->m_turnSpeed : kUnitDegreesToRadians),
      m_maxStandTime(info ? info->m_maxStandTime : 1.0f),
      m_standTimer(0.0f, 0.0f, info ? info->m_maxStandTime : 1.0f, -1.0f),
      m_walkProgress(0.0f, 0.0f, 1.0f, 0.0f)
{
    // A model without shapes is only logged: the unit is still constructed. The test also protects
    // the front() call in the next branch.
    if (info && info->m_primitives.empty())
        KLOG(LOG_LEVEL_ERROR, "Error: no model for PhysicUnit: '" + info->m_modelFile + "' is missing");
    else if (info && info->m_primitives.front().m_kind == MODEL_GEOM_BOX)
    {
        // Only the first shape is used when it is a box; further shapes of the model do not enter
        // this list.
        RecreateGeomsFromPrimitives(ModelGeomInfos(1, info->m_primitives.front()));
        SetMassValue(info->m_mass);
    }
    DisableBody();
}

PhysicUnit::~PhysicUnit() {}

Object* PhysicUnit::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

// Null when the stored prototype is of another class, so check the result before using it.
PhysicUnitPrototypeInfo* PhysicUnit::GetPrototypeInfo() const
{
    return dynamic_cast<PhysicUnitPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// ---- placement

void PhysicUnit::SetPositionImpl(const CVector& position)
{
    // The height asked for is not kept, which is why waypoints can carry y 0 and the walk can
    // interpolate without knowing the terrain.
    SimplePhysicObj::SetPositionImpl(GetPointOnGround(position, true));
}

void PhysicUnit::SetDirection(const CVector& direction)
{
    // For example, (3, 5, 4) becomes (0.6, 0, 0.8). The direction needs some x or z part, as
    // nothing else is left to normalise. UpdateTurning relies on the flat result.
    SimplePhysicObj::SetDirection(CVector(direction.x, 0.0f, direction.z).GetNormalized());
}

// ---- paths

bool PhysicUnit::AddWalkPathByName(const CStr& name)
{
    // A held name is refused rather than reloaded, so the waypoints behind m_curPath never change
    // under a walking unit.
    if (m_paths.count(name))
    {
        KLOG(LOG_LEVEL_ERROR, "Error: duplicate path name '" + name + "' is not added in PhysicUnit " + GetName());
        return false;
    }
    const ExternalPaths* paths = UnitPaths();
    const ExternalPath* path = paths && !name.empty() ? &paths->GetPath(name) : nullptr;
    if (!path || path->empty())
    {
        KLOG(LOG_LEVEL_ERROR, "Error: empty path '" + name + "' is not added in  " + Describe());
        return false;
    }
    // The entry is made only after the path has proved usable. Made earlier, a refused name would
    // stay in the map as an empty path and count as held. Inserting into a std::map does not move
    // other entries, so m_curPath stays valid.
    Waypoints& waypoints = m_paths[name];
    for (const PathPoint& point : *path)
        waypoints.push_back(CVector(point.x, 0.0f, point.y));
    return true;
}

bool PhysicUnit::SetWalkPathByName(const CStr& name)
{
    if (name.empty())
    {
        KLOG(LOG_LEVEL_ERROR, "Error: path name is empty for " + Describe());
        m_curPathName = CStr();
        m_curPath = nullptr;
        return false;
    }
    // A name already held skips the lookup, so choosing it again just restarts that path at
    // waypoint 0.
    if (!m_paths.count(name) && !AddWalkPathByName(name))
    {
        KLOG(LOG_LEVEL_ERROR, "Error: path name '" + name + "' is not found for " + Describe());
        QEL_ASSERT(!"Critical error, see log");
        // The path does not exist: the unit stands until a path is set.
        m_curPathName = CStr();
        m_curPath = nullptr;
        return false;
    }
    m_curPathName = name;
    // The address of a map entry stays good until that entry is erased; SetPathsNames, which
    // clears the map, resets this pointer for that reason.
    m_curPath = &m_paths[name];
    m_curWayPointNum = 0;
    return true;
}

bool PhysicUnit::SetPathsNames(const CStr& list)
{
    // The current path lives in the map: it goes with it.
    m_paths.clear();
    m_curPath = nullptr;
    m_curPathName = CStr();
    std::vector<CStr> pieces;
    CStr::SplitByDelimiters(&list, pieces, kPathSeparators);
    std::vector<CStr> names;
    // Neighbouring separators, as in "north, south", can leave empty pieces, which are dropped
    // before they could be taken for names.
    for (const CStr& piece : pieces)
        if (!piece.empty())
            names.push_back(piece);
    if (names.empty())
        return true;
    // Stops at the first refused name. With "a b c" and b unknown, added ends at 1 and c is not
    // tried. A name listed twice stops it as well.
    size_t added = 0;
    while (added < names.size() && AddWalkPathByName(names[added]))
        ++added;
    if (added == 0)
        return false;
    // Drawn among the names added, so the current name always has a path.
    const CStr chosen = names[size_t(RandomInt(unsigned(added)))];
    m_curPathName = chosen;
    // After a partial list the chosen name is kept but m_curPath stays null, so the unit stands.
    if (added < names.size())
        return false;
    return SetWalkPathByName(chosen);
}

// Names come in the map's key order, not in the order they were listed. The joining space is one
// of kPathSeparators, so SetPathsNames can split the result again.
CStr PhysicUnit::GetPathsNames() const
{
    CStr joined;
    for (const auto& entry : m_paths)
        joined = joined.empty() ? entry.first : joined + " " + entry.first;
    return joined;
}

// ---- properties

void PhysicUnit::RegisterPropertyNames()
{
    s_properties.RegisterProperty("PathsNames", PropertyIds::PathsNames, PROPERTY_SAVE_IF_CHANGED);
}

bool PhysicUnit::SetPropertyById(int id, const AIParam& value)
{
    if (id != PropertyIds::PathsNames)
        return SimplePhysicObj::SetPropertyById(id, value);
    CStr list;
    value.GetString(list);
    return SetPathsNames(list);
}

bool PhysicUnit::GetPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::PathsNames)
        return SimplePhysicObj::GetPropertyValueById(id, value);
    value.SetString(GetPathsNames());
    return true;
}

bool PhysicUnit::GetDefaultPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::PathsNames)
        return SimplePhysicObj::GetDefaultPropertyValueById(id, value);
    value.SetString(CStr());
    return true;
}
