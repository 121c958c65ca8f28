/*
 * Fills one global settings object from the groups of an XML element and hands out the difficulty
 * level in force. LoadFromXml runs one reader per topic, and all of them share a single
 * PropertyGroups, whose one cursor node is moved by every lookup. A reader must therefore finish
 * with a group before it asks for the next. Settings keep their earlier value where a reader finds
 * nothing to store, with the exceptions noted at the code. Bad values are reported through the
 * log, an assertion or a critical error.
 */
#include "Server/Objects/Base/GlobalProperties.h"

#include "core/Assert.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "Server/Utils.h"
#include "scene/servers/ServerHost.h"

#include <cmath>

GlobalProperties g_GlobalProperties;

// The group elements of "Properties": the first child element of a name.
class PropertyGroups
{
public:
    PropertyGroups(XmlDocument* doc, XmlNode* properties) : m_doc(doc), m_properties(properties), m_cursor(NewCursor())
    {
    }

    // Makes an empty node that a search can be pointed at. Find uses one for the groups, and a
    // reader that walks the children of a group needs a second. Without a document the result is
    // null.
    ref_ptr<XmlNode> NewCursor() { return ref_ptr<XmlNode>(m_doc ? m_doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr); }

    // Null when the group is missing or is no element; the node is valid
    // until the next Find.
    XmlNode* Find(const char* name)
    {
        if (!m_properties || !m_cursor || !m_properties->FirstChild(m_cursor.get(), name))
            return nullptr;
        return m_cursor->IsType(XML_NODE_ELEMENT) ? m_cursor.get() : nullptr;
    }

private:
    // Must stay declared before m_cursor: members are initialised in declaration order, and
    // NewCursor reads m_doc while m_cursor is being set up. Neither this pointer nor m_properties
    // is owned.
    XmlDocument* m_doc;
    XmlNode* m_properties;
    ref_ptr<XmlNode> m_cursor;
};

namespace {

// Kilometres per hour to metres per second: 36 becomes 10.
const float kKmhToMs = 0.2777778f;
// Degrees to radians, then halved, so a full opening angle turns into the angle to either side of
// its axis: 10 degrees gives about 0.0873.
const float kHalfDegree = 0.017453292f * 0.5f;

void ReadRoundedPair(int (&out)[2], XmlNode* group, const char* name)
{
    // The pair is read into a local array first, so a failed read leaves both stored numbers as
    // they were.
    float pair[2];
    if (!XmlGetAttributeFloat2(pair, group, name))
        return;
    out[0] = NearestInt(pair[0]);
    out[1] = NearestInt(pair[1]);
}

void ReadNonNegative(int& out, XmlNode* group, const char* name)
{
    // Zero is accepted. A negative number is passed over without a message: -5 leaves the earlier
    // value in place.
    int value = 0;
    if (ReadIntAttribute(value, group, name) && value >= 0)
        out = value;
}

// The reason is in the log: "Error: invalid <what> in GlobalProperties: ".
void RefuseValue(const char* what, float value)
{
    // Only reports: the value itself is not changed here, and the caller goes on with it if the
    // critical error returns.
    KLOGF(LOG_LEVEL_ERROR, "Error: invalid %s in GlobalProperties: %s", what, CStrFromFloat(value).c_str());
    QEL_CRITICAL_ERROR();
}

}  // namespace

// This model name holds until ReadObjects finds another one in the "Npc" group.
GlobalProperties::GlobalProperties() : m_barmenModelName("mask1") {}

void GlobalProperties::LoadFromXml(XmlDocument* doc, XmlNode* properties)
{
    // Lives only for this call; the group pointers it hands out must not be kept in the settings.
    PropertyGroups groups(doc, properties);
    ReadRepositories(groups);
    ReadTimes(groups);
    ReadPaths(groups);
    ReadPhysics(groups);
    ReadObjects(groups);
    ReadCameraAndMoves(groups);
    ReadDeathsAndRepairs(groups);
    ReadInterface(groups);
    ReadWeapon(groups);
    ReadDifficultyLevels(groups);
    // Checked here rather than in the reader, so a missing group and a group without a usable
    // level end in the same error.
    if (m_difficultyLevels.empty())
    {
        KLOG(LOG_LEVEL_ERROR, "Error: no difficulty levels in GlobalProperties");
        QEL_CRITICAL_ERROR();
    }
}

const DifficultyLevel& GlobalProperties::GetDifficultyLevel() const
{
    // Reached only after the critical error of a file without levels, which
    // the assertion hook lets the game survive.
    static const DifficultyLevel none;
    if (m_difficultyLevels.empty())
        return none;
    // The index is clamped at both ends: with three levels last is 2, so 5 gives level 2 and -1
    // gives level 0. The reference returned points into the vector and is good only until the
    // levels are read again.
    int last = static_cast<int>(m_difficultyLevels.size()) - 1;
    int index = ServerDifficultyLevel();
    index = index < 0 ? 0 : (index > last ? last : index);
    return m_difficultyLevels[static_cast<size_t>(index)];
}

void GlobalProperties::ReadRepositories(PropertyGroups& groups)
{
    // A missing group reaches the reading functions as a null node, here and in most of the
    // readers below, so those functions have to accept null.
    ReadRoundedPair(m_izvratRepositoryMaxSize, groups.Find("IzvratRepository"), "MaxSize");
    ReadRoundedPair(m_groundRepositorySize, groups.Find("GroundRepository"), "Size");
    if (XmlNode* belongs = groups.Find("Belongs"))
    {
        std::vector<int, KernelAllocator<int>> values;
        ParseDigitRuns(CStr(XmlAttributeText(belongs, "Values")), values);
        // The numbers are added to those already held. Unlike the difficulty levels, the
        // collection is not cleared first, so a second load extends it.
        m_belongs.insert(values.begin(), values.end());
    }
}

void GlobalProperties::ReadTimes(PropertyGroups& groups)
{
    XmlNode* mult = groups.Find("Mult");
    ReadFloatAttribute(m_gameTimeMult, mult, "GameTimeMult");
    ReadFloatAttribute(m_vehicleAIFiringRangeMult, mult, "VehicleAIFiringRangeMult");
    // Tested whether or not the "Mult" group exists, so the value set before the load has to
    // satisfy it as well.
    QEL_ASSERT(m_gameTimeMult > 1e-4f);

    XmlNode* bursts = groups.Find("BurstParameters");
    ReadNonNegative(m_maxBurstTime, bursts, "MaxBurstTime");
    ReadNonNegative(m_minBurstTime, bursts, "MinBurstTime");
    ReadNonNegative(m_timeBetweenBursts, bursts, "TimeBetweenBursts");

    if (XmlNode* quests = groups.Find("DynamicQuest"))
    {
        // A reference to the stored setting, so the range test also covers a value that was there
        // before when the attribute is absent. Both 0 and 1 are allowed.
        float& p = m_probabilityToGenerateDynamicQuestInTown;
        ReadFloatAttribute(p, quests, "ProbabilityToGenerateDynamicQuestInTown");
        if (p < 0.0f || p > 1.0f)
            RefuseValue("ProbabilityToGenerateDynamicQuestInTown", p);
    }
}

void GlobalProperties::ReadPaths(PropertyGroups& groups)
{
    XmlNode* paths = groups.Find("CommonPaths");
    XmlGetAttributeString(m_relationshipPath, paths, "Relationship");
    XmlGetAttributeString(m_gameObjectsPath, paths, "GameObjects");
    XmlGetAttributeString(m_questsPath, paths, "Quests");
    XmlGetAttributeString(m_resourceTypesPath, paths, "ResourceTypes");
    XmlGetAttributeString(m_affixesPath, paths, "Affixes");
    XmlGetAttributeString(m_vehiclePartTypesPath, paths, "VehiclePartTypes");
}

void GlobalProperties::ReadPhysics(PropertyGroups& groups)
{
    XmlNode* physics = groups.Find("Physics");
    ReadFloatAttribute(m_distToTurnOnPhysics, physics, "DistToTurnOnPhysics");
    ReadFloatAttribute(m_distToTurnOffPhysics, physics, "DistToTurnOffPhysics");
    ReadFloatAttribute(m_physicStepTime, physics, "PhysicStepTime");
    // The turn-off distance must exceed the turn-on distance by more than 10: 100 with 111 passes,
    // 100 with 110 does not. Change one default and the other has to keep this gap.
    QEL_ASSERT(m_distToTurnOnPhysics < m_distToTurnOffPhysics - 10.0f);
}

void GlobalProperties::ReadObjects(PropertyGroups& groups)
{
    // The lookup is used up within this statement, so the next Find may move the cursor.
    XmlGetAttributeString(m_barmenModelName, groups.Find("Npc"), "BarmenModelName");

    XmlNode* splinters = groups.Find("BreakableObjectSplinters");
    ReadFloatAttribute(m_splinterAutoDisableLinearThreshold, splinters, "AutoDisableLinearThreshold");
    ReadFloatAttribute(m_splinterAutoDisableAngularThreshold, splinters, "AutoDisableAngularThreshold");
    ReadIntAttribute(m_splinterAutoDisableNumSteps, splinters, "AutoDisableNumSteps");

    if (XmlNode* vehicles = groups.Find("Vehicles"))
    {
        XmlGetAttributeBool(m_vehiclesDropChests, vehicles, "VehiclesDropChests");
        // The stored value is already in m/s: only a value read now is
        // converted, so a second load without the attribute keeps it.
        float kmh = 0.0f;
        if (ReadFloatAttribute(kmh, vehicles, "MaxSpeedWithNoFuel"))
            m_maxSpeedWithNoFuel = kmh * kKmhToMs;
    }

    XmlNode* cursor = groups.Find("SmartCursor");
    ReadIntAttribute(m_infoAreaRadius, cursor, "InfoAreaRadius");
    ReadFloatAttribute(m_lockTimeout, cursor, "LockTimeout");
    XmlGetAttributeFloat2(m_unlockRegion, cursor, "UnlockRegion");
    ReadFloatAttribute(m_infoObjUpdateTimeout, cursor, "InfoObjUpdateTimeout");
}

void GlobalProperties::ReadCameraAndMoves(PropertyGroups& groups)
{
    if (XmlNode* camera = groups.Find("CameraController"))
    {
        ReadFloatAttribute(m_blastWaveCameraShakeRadiusCoeff, camera, "BlastWaveCameraShakeRadiusCoeff");
        ReadFloatAttribute(m_shakeDamageToDurationCoeff, camera, "ShakeDamageToDurationCoeff");
        ReadFloatAttribute(m_maxShakeDamage, camera, "MaxShakeDamage");
        // Unlike the assertions on times and physics, this one runs only when the group is
        // present.
        QEL_ASSERT(m_maxShakeDamage > 1.0f);
    }
    // This lookup moves the shared cursor, which is why the camera node is confined to the block
    // above.
    ReadFloatAttribute(m_distanceFromPlayerToMoveout, groups.Find("Caravans"), "DistanceFromPlayerToMoveout");

    XmlNode* avoidance = groups.Find("ObstacleAvoidance");
    ReadFloatAttribute(m_defaultLookBoxLength, avoidance, "DefaultLookBoxLength");
    ReadFloatAttribute(m_defaultTargetBoxLength, avoidance, "DefaultTargetBoxLength");
    ReadFloatAttribute(m_attractiveCoeff, avoidance, "AttractiveCoeff");
    ReadFloatAttribute(m_repulsiveCoeff, avoidance, "RepulsiveCoeff");
    ReadFloatAttribute(m_maxDistToAvoid, avoidance, "MaxDistToAvoid");
    ReadFloatAttribute(m_predictionTime, avoidance, "PredictionTime");
}

void GlobalProperties::ReadDeathsAndRepairs(PropertyGroups& groups)
{
    XmlNode* death = groups.Find("DeathProperties");
    ReadFloatAttribute(m_throwCoeff, death, "ThrowCoeff");
    ReadFloatAttribute(m_flowVpVelocity, death, "FlowVpVelocity");
    ReadFloatAttribute(m_flowWheelVelocity, death, "FlowWheelVelocity");
    ReadFloatAttribute(m_energyBlowDeltaTime, death, "EnergyBlowDeltaTime");
    // Both blow probabilities are whole numbers, while the drop probabilities further down are
    // floats; a new reader here has to match the type of its field.
    ReadIntAttribute(m_energyVpBlowProbability, death, "EnergyVpBlowProbability");
    ReadIntAttribute(m_energyWheelBlowProbability, death, "EnergyWheelBlowProbability");

    ReadFloatAttribute(m_healthUnitPrice, groups.Find("Repair"), "HealthUnitPrice");

    XmlNode* articles = groups.Find("Articles");
    ReadFloatAttribute(m_defaultRegenerationTime, articles, "DefaultRegenerationTime");
    ReadFloatAttribute(m_probabilityToDropArticlesFromDeadVehicles, articles,
                       "ProbabilityToDropArticlesFromDeadVehicles");
    ReadFloatAttribute(m_probabilityToDropGunsFromDeadVehicles, articles, "ProbabilityToDropGunsFromDeadVehicles");

    XmlNode* zones = groups.Find("InfectionZones");
    ReadFloatAttribute(m_zoneRespawnTimeOutIncreaseCoeff, zones, "ZoneRespawnTimeOutIncreaseCoeff");
    ReadFloatAttribute(m_zoneDefaultFirstSpawnTime, zones, "ZoneDefaultFirstSpawnTime");
}

void GlobalProperties::ReadInterface(PropertyGroups& groups)
{
    XmlNode* stuff = groups.Find("InterfaceStuff");
    // The three colours go through the hexadecimal reader, unlike the plain numbers around them.
    ReadHexAttribute(m_colorFriend, stuff, "ColorFriend");
    ReadHexAttribute(m_colorEnemy, stuff, "ColorEnemy");
    ReadHexAttribute(m_colorTargetCaptured, stuff, "ColorTargetCaptured");
    ReadFloatAttribute(m_targetInfoContourWidth, stuff, "TargetInfoContourWidth");
    ReadFloatAttribute(m_targetCapturedContourWidth, stuff, "TargetCapturedContourWidth");

    XmlNode* passmap = groups.Find("PlayerPassmap");
    ReadFloatAttribute(m_playerPassMapUnpassableMu, passmap, "PlayerPassMapUnpassableMu");
    ReadFloatAttribute(m_playerPassMapUnpassableErp, passmap, "PlayerPassMapUnpassableErp");
    ReadFloatAttribute(m_playerPassMapUnpassableCfm, passmap, "PlayerPassMapUnpassableCfm");
}

void GlobalProperties::ReadWeapon(PropertyGroups& groups)
{
    XmlNode* weapon = groups.Find("Weapon");
    // The early return matters for the angle: without the group the earlier angle stays, while the
    // code below overwrites it in every case.
    if (!weapon)
        return;
    float degrees = 0.0f;  // a group without the angle stores 0
    ReadFloatAttribute(degrees, weapon, "MaxGroupingAngle");
    m_maxGroupingAngle = degrees * kHalfDegree;
    ReadFloatAttribute(m_timeOutForReAimGuns, weapon, "TimeOutForReAimGuns");
}

void GlobalProperties::ReadDifficultyLevels(PropertyGroups& groups)
{
    // Cleared before the group is looked up, so a second load replaces the levels instead of
    // adding to them, and a missing group leaves the list empty for LoadFromXml to report.
    m_difficultyLevels.clear();
    XmlNode* group = groups.Find("DifficultyLevels");
    if (!group)
        return;
    // A cursor of its own, because the group pointer is the shared one and has to stay on the
    // group during the walk.
    ref_ptr<XmlNode> level = groups.NewCursor();
    // The node is both the place to step from and the place the next sibling is put. A null cursor
    // ends the loop before it starts.
    for (bool more = level && group->FirstChild(level.get(), "Level"); more;
         more = level->NextSibling(level.get(), "Level"))
    {
        // The continue still runs the loop's step, so a node that is no element is passed over and
        // the walk goes on.
        if (!level->IsType(XML_NODE_ELEMENT))
            continue;
        // A new record on each pass, so an attribute missing from one level takes the default and
        // not the value of the level before.
        DifficultyLevel record;
        XmlGetAttributeString(record.m_name, level.get(), "Name");
        ReadFloatAttribute(record.m_enemyWeaponCoeff, level.get(), "EnemyWeaponCoeff");
        ReadFloatAttribute(record.m_enemyShootingDelay, level.get(), "EnemyShootingDelay");
        if (record.m_enemyWeaponCoeff < 0.0f)
            RefuseValue("EnemyWeaponCoeff", record.m_enemyWeaponCoeff);
        // Both ends of 0 to 3 are allowed. The weapon coefficient above has a lower limit only.
        if (record.m_enemyShootingDelay < 0.0f || record.m_enemyShootingDelay > 3.0f)
            RefuseValue("EnemyShootingDelay", record.m_enemyShootingDelay);
        // The order in the XML becomes the index that GetDifficultyLevel looks up, so moving a
        // "Level" element changes which number selects it.
        m_difficultyLevels.push_back(record);
    }
}
