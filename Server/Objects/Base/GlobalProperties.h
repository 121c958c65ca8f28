#pragma once
// GlobalProperties: the game logic's global settings, one static instance
// (g_GlobalProperties) that exists from program start with the defaults
// below and is loaded from the "Properties" element of the global-properties
// file at each game start.
//
// Every setting is an attribute of a group element; a missing group or
// attribute keeps the value the setting had (the default or an earlier
// load). Values are stored in the units their users read: speeds in m/s,
// the grouping angle as half an angle in radians, colours as 32-bit ARGB.
// Values out of their range are logged at level 24 and end in the critical
// error; the value is kept all the same.

#include "core/CameraShake.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <set>
#include <vector>

class PropertyGroups;
class XmlDocument;
class XmlNode;

struct DifficultyLevel
{
    CStr m_name;
    float m_enemyWeaponCoeff = 0.0f;    // 0 or more
    float m_enemyShootingDelay = 0.0f;  // seconds, 0 to 3
};

class GlobalProperties : public CameraShakeProperties
{
public:
    typedef std::set<int, std::less<int>, KernelAllocator<int>> BelongSet;
    typedef std::vector<DifficultyLevel, KernelAllocator<DifficultyLevel>> DifficultyLevels;

    GlobalProperties();

    // Reads every group of the "Properties" element, in the file's fixed
    // order; ends with the check that some difficulty level was read.
    void LoadFromXml(XmlDocument* doc, XmlNode* properties);

    // The level of the application's difficulty, clamped to the levels
    // read; a zero record (empty name, both values 0) while none is read.
    const DifficultyLevel& GetDifficultyLevel() const;

    float GetMaxShakeDamage() override { return m_maxShakeDamage; }
    float GetShakeDamageToDurationCoeff() override { return m_shakeDamageToDurationCoeff; }

    // ---- repositories (cells, rounded to whole numbers)
    int m_izvratRepositoryMaxSize[2] = {13, 13};
    int m_groundRepositorySize[2] = {14, 300};
    BelongSet m_belongs;  // "Belongs" "Values": every run of digits

    // ---- multipliers
    float m_gameTimeMult = 60.0f;  // game seconds per real second, above 1e-4
    float m_vehicleAIFiringRangeMult = 1.0f;

    // ---- bursts (milliseconds; a negative value in the file is ignored)
    int m_maxBurstTime = 0;
    int m_minBurstTime = 0;
    int m_timeBetweenBursts = 0;

    float m_probabilityToGenerateDynamicQuestInTown = 1.0f;  // 0 to 1

    // ---- data files ("CommonPaths")
    CStr m_relationshipPath;
    CStr m_gameObjectsPath;
    CStr m_questsPath;
    CStr m_resourceTypesPath;
    CStr m_affixesPath;
    CStr m_vehiclePartTypesPath;

    // ---- physics (metres; off must exceed on by more than 10)
    float m_distToTurnOnPhysics = 300.0f;
    float m_distToTurnOffPhysics = 320.0f;
    float m_physicStepTime = 0.04f;  // seconds

    CStr m_barmenModelName;  // "mask1"

    // ---- splinters of breakable objects
    float m_splinterAutoDisableLinearThreshold = 0.1f;
    float m_splinterAutoDisableAngularThreshold = 0.1f;
    int m_splinterAutoDisableNumSteps = 5;

    // ---- vehicles
    bool m_vehiclesDropChests = true;
    float m_maxSpeedWithNoFuel = 0.0f;  // m/s (the file gives km/h)

    // ---- smart cursor
    int m_infoAreaRadius = 10;
    float m_lockTimeout = 5.0f;
    float m_unlockRegion[2] = {100.0f, 100.0f};
    float m_infoObjUpdateTimeout = 0.5f;

    // ---- camera
    float m_blastWaveCameraShakeRadiusCoeff = 2.0f;
    float m_shakeDamageToDurationCoeff = 2.0f;  // seconds of a full shake
    float m_maxShakeDamage = 100.0f;            // damage of a full shake, above 1

    float m_distanceFromPlayerToMoveout = 300.0f;  // caravans, metres

    // ---- obstacle avoidance
    float m_defaultLookBoxLength = 50.0f;
    float m_defaultTargetBoxLength = 50.0f;
    float m_attractiveCoeff = 1.0f;
    float m_repulsiveCoeff = 1.0f;
    float m_maxDistToAvoid = 1.0f;
    float m_predictionTime = 1.0f;

    // ---- deaths
    float m_throwCoeff = 3.0f;
    float m_flowVpVelocity = 6.0f;
    float m_flowWheelVelocity = 4.0f;
    float m_energyBlowDeltaTime = 1.2f;
    int m_energyVpBlowProbability = 5;
    int m_energyWheelBlowProbability = 2;

    float m_healthUnitPrice = 1.0f;  // repairs

    // ---- articles
    float m_defaultRegenerationTime = 100.0f;
    float m_probabilityToDropArticlesFromDeadVehicles = 0.7f;
    float m_probabilityToDropGunsFromDeadVehicles = 0.7f;

    // ---- infection zones
    float m_zoneRespawnTimeOutIncreaseCoeff = 1.1f;
    float m_zoneDefaultFirstSpawnTime = 10.0f;

    // ---- interface (ARGB)
    uint32_t m_colorFriend = 0xFF00FF00u;
    uint32_t m_colorEnemy = 0xFFFF0000u;
    uint32_t m_colorTargetCaptured = 0xFFFFFF00u;
    float m_targetInfoContourWidth = 0.7f;
    float m_targetCapturedContourWidth = 0.7f;

    // ---- player pass map
    float m_playerPassMapUnpassableMu = 0.3f;
    float m_playerPassMapUnpassableErp = 0.1f;
    float m_playerPassMapUnpassableCfm = 0.01f;

    // ---- weapons
    float m_maxGroupingAngle = 0.0436332f;  // half the angle, radians (5 degrees)
    float m_timeOutForReAimGuns = 0.5f;

    DifficultyLevels m_difficultyLevels;

private:
    void ReadRepositories(PropertyGroups& groups);
    void ReadTimes(PropertyGroups& groups);
    void ReadPaths(PropertyGroups& groups);
    void ReadPhysics(PropertyGroups& groups);
    void ReadObjects(PropertyGroups& groups);
    void ReadCameraAndMoves(PropertyGroups& groups);
    void ReadDeathsAndRepairs(PropertyGroups& groups);
    void ReadInterface(PropertyGroups& groups);
    void ReadWeapon(PropertyGroups& groups);
    void ReadDifficultyLevels(PropertyGroups& groups);
};

extern GlobalProperties g_GlobalProperties;
