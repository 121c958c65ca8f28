// Server::CreatePrototypeInfo: the prototype description of a class name,
// from the table of info factories in the order the names are compared.
#include "Server/Server.h"

#include "Server/Formations/Formation.h"
#include "Server/Objects/Base/CompositeObj.h"
#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/Base/JointedObj.h"
#include "Server/Objects/PhysicBodies/CompoundVehiclePartPrototypeInfo.h"
#include "Server/Objects/Base/ObjPrefab.h"
#include "Server/Objects/Player.h"
#include "Server/Objects/RadioManager.h"
#include "Server/Objects/StaticAutoGun.h"
#include "Server/Objects/Team.h"
#include "Server/Roles/TeamTactic.h"
#include "Server/Roles/VehicleRoleBarrier.h"
#include "Server/Roles/VehicleRoleCheater.h"
#include "Server/Roles/VehicleRoleCoward.h"
#include "Server/Roles/VehicleRoleMeat.h"
#include "Server/Roles/VehicleRoleOppressor.h"
#include "Server/Roles/VehicleRolePendulum.h"
#include "Server/Roles/VehicleRoleSniper.h"
#include "Server/Objects/Trigger.h"
#include "Server/Objects/Ware.h"
#include "Server/Objects/WheelPrototypeInfo.h"
#include "Server/Objects/VehiclePrototypeInfo.h"
#include "Server/Objects/ArticulatedVehiclePrototypeInfo.h"
#include "Server/Objects/ChassisPrototypeInfo.h"
#include "Server/Objects/CabinPrototypeInfo.h"
#include "Server/Objects/BasketPrototypeInfo.h"
#include "Server/Objects/Chest.h"
#include "Server/Objects/Barricade.h"
#include "Server/Objects/LightObj.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/SgNodeObj.h"
#include "Server/Objects/BlastWave.h"
#include "Server/Objects/BreakableObject.h"
#include "Server/Objects/RopeObj.h"
#include "Server/Objects/ParticleSplinter.h"
#include "Server/Objects/PhysicUnit.h"
#include "Server/Objects/Guns/CompoundGunPrototypeInfo.h"
#include "Server/Objects/VehicleRecollection.h"
#include "Server/Objects/NPCMotionController.h"
#include "Server/Objects/CinematicMover.h"
#include "Server/Objects/Gadget.h"
#include "Server/Objects/RepositoryObjectsGenerator.h"
#include "Server/Objects/AffixGenerator.h"
#include "Server/Objects/WanderersGenerator.h"
#include "Server/Objects/VehiclesGenerator.h"
// Caravans, vagabonds and the wanderers manager.
#include "Server/Objects/CaravanTeam.h"
#include "Server/Objects/VagabondTeam.h"
#include "Server/Objects/WanderersManager.h"
#include "Server/Objects/Monsters/Boss02ArmPrototypeInfo.h"
#include "Server/Objects/Monsters/BossArmPrototypeInfo.h"
#include "Server/Objects/Monsters/Boss02PrototypeInfo.h"
#include "Server/Objects/Monsters/Boss03PartPrototypeInfo.h"
#include "Server/Objects/Monsters/Boss03PrototypeInfo.h"
#include "Server/Objects/Monsters/Boss04.h"
#include "Server/Objects/Monsters/Boss04Drone.h"
#include "Server/Objects/Monsters/Boss04Part.h"
#include "Server/Objects/Monsters/Boss04Station.h"
#include "Server/Objects/Monsters/Boss04StationPart.h"
#include "Server/Objects/Monsters/SubmarinePrototypeInfo.h"
#include "Server/Objects/Monsters/BossMetalArmPrototypeInfo.h"
#include "Server/Objects/Monsters/BossMetalArmLoadPrototypeInfo.h"
// Launchers, shells, pushers, mines and the dropped locations.
#include "Server/Objects/Guns/Bullet.h"
#include "Server/Objects/Guns/BulletLauncher.h"
#include "Server/Objects/Guns/EngineOilLocation.h"
#include "Server/Objects/Guns/LocationPusher.h"
#include "Server/Objects/Guns/Mine.h"
#include "Server/Objects/Guns/MinePusher.h"
#include "Server/Objects/Guns/Mortar.h"
#include "Server/Objects/Guns/MortarShell.h"
#include "Server/Objects/Guns/MortarVolleyLauncher.h"
#include "Server/Objects/Guns/NailLocation.h"
#include "Server/Objects/Guns/PlasmaBunch.h"
#include "Server/Objects/Guns/PlasmaBunchLauncher.h"
#include "Server/Objects/Guns/Rocket.h"
#include "Server/Objects/Guns/RocketLauncher.h"
#include "Server/Objects/Guns/RocketVolleyLauncher.h"
#include "Server/Objects/Guns/SmokeScreenLocation.h"
#include "Server/Objects/Guns/Thunderbolt.h"
#include "Server/Objects/Guns/ThunderboltLauncher.h"
#include "Server/Objects/Guns/TurboAccelerationPusher.h"
#include "Server/Objects/VehicleSplinter.h"
// Settlements, lairs and infection zones.
#include "Server/Objects/InfectionLair.h"
#include "Server/Objects/InfectionTeam.h"
#include "Server/Objects/InfectionZone.h"
#include "Server/Objects/Lair.h"
#include "Server/Objects/Town.h"
#include "Server/Objects/Workshop.h"
// Dynamic quests, npcs and bars.
#include "Server/Objects/Bar.h"
#include "Server/Objects/DynamicQuestConvoy.h"
#include "Server/Objects/DynamicQuestDestroy.h"
#include "Server/Objects/DynamicQuestHunt.h"
#include "Server/Objects/DynamicQuestPeace.h"
#include "Server/Objects/DynamicQuestReach.h"
#include "Server/Objects/Npc.h"

#include <cstring>

namespace {

// Each instantiation is a plain function that takes no argument and answers a PrototypeInfo
// pointer, which is the shape an entry's create member holds. Info therefore has to convert to
// PrototypeInfo and be constructible without arguments; a class that fails either condition stops
// the build at its entry instead of failing at run time.
template <class Info>
PrototypeInfo* NewInfo()
{
    // The description comes from new and nothing here keeps the pointer, so it passes to the
    // caller. Two requests for "Wheel" give two separate objects.
    return new Info;
}

// A class's description is bound by naming its factory in its entry
// (NewInfo<ClassPrototypeInfo>); entries whose classes do not exist yet
// hold null and answer null, as an unknown name does.
PrototypeInfoEntry s_prototypeInfos[] = {
    {"Vehicle", &NewInfo<VehiclePrototypeInfo>},
    {"ArticulatedVehicle", &NewInfo<ArticulatedVehiclePrototypeInfo>},
    {"VehiclePart", &NewInfo<VehiclePartPrototypeInfo>},
    {"CompoundVehiclePart", &NewInfo<CompoundVehiclePartPrototypeInfo>},
    {"Chassis", &NewInfo<ChassisPrototypeInfo>},
    {"Cabin", &NewInfo<CabinPrototypeInfo>},
    {"Basket", &NewInfo<BasketPrototypeInfo>},
    {"Trigger", &NewInfo<TriggerPrototypeInfo>},
    {"DynamicQuestDestroy", &NewInfo<DynamicQuestDestroyPrototypeInfo>},
    {"DynamicQuestReach", &NewInfo<DynamicQuestReachPrototypeInfo>},
    {"DynamicQuestConvoy", &NewInfo<DynamicQuestConvoyPrototypeInfo>},
    {"DynamicQuestPeace", &NewInfo<DynamicQuestPeacePrototypeInfo>},
    {"DynamicQuestHunt", &NewInfo<DynamicQuestHuntPrototypeInfo>},
    {"Wheel", &NewInfo<WheelPrototypeInfo>},
    {"StaticAutoGun", &NewInfo<StaticAutoGunPrototypeInfo>},
    {"Town", &NewInfo<TownPrototypeInfo>},
    {"Building", &NewInfo<BuildingPrototypeInfo>},
    {"Workshop", &NewInfo<WorkshopPrototypeInfo>},
    {"Bar", &NewInfo<BarPrototypeInfo>},
    {"Npc", &NewInfo<NpcPrototypeInfo>},
    {"Lair", &NewInfo<LairPrototypeInfo>},
    {"Location", &NewInfo<LocationPrototypeInfo>},
    {"Chest", &NewInfo<ChestPrototypeInfo>},
    {"Team", &NewInfo<TeamPrototypeInfo>},
    {"CaravanTeam", &NewInfo<CaravanTeamPrototypeInfo>},
    {"VagabondTeam", &NewInfo<VagabondTeamPrototypeInfo>},
    {"BreakableObject", &NewInfo<BreakableObjectPrototypeInfo>},
    {"RopeObj", &NewInfo<RopeObjPrototypeInfo>},
    {"DummyObject", &NewInfo<DummyObjectPrototypeInfo>},
    {"Ware", &NewInfo<WarePrototypeInfo>},
    {"Gadget", &NewInfo<GadgetPrototypeInfo>},
    {"PhysicUnit", &NewInfo<PhysicUnitPrototypeInfo>},
    {"JointedObj", &NewInfo<JointedObjPrototypeInfo>},
    {"CompositeObj", &NewInfo<CompositeObjPrototypeInfo>},
    {"GeomObj", &NewInfo<GeomObjPrototypeInfo>},
    {"VehicleSplinter", &NewInfo<VehicleSplinterPrototypeInfo>},
    {"ParticleSplinter", &NewInfo<ParticleSplinterPrototypeInfo>},
    {"Player", &NewInfo<PlayerPrototypeInfo>},
    {"ObjPrefab", &NewInfo<ObjPrefabPrototypeInfo>},
    {"Barricade", &NewInfo<BarricadePrototypeInfo>},
    {"SgNodeObj", &NewInfo<SgNodeObjPrototypeInfo>},
    {"LightObj", &NewInfo<LightObjPrototypeInfo>},
    {"InfectionTeam", &NewInfo<InfectionTeamPrototypeInfo>},
    {"InfectionZone", &NewInfo<InfectionZonePrototypeInfo>},
    {"InfectionLair", &NewInfo<InfectionLairPrototypeInfo>},
    {"BlastWave", &NewInfo<BlastWavePrototypeInfo>},
    {"RepositoryObjectsGenerator", &NewInfo<RepositoryObjectsGeneratorPrototypeInfo>},
    {"AffixGenerator", &NewInfo<AffixGeneratorPrototypeInfo>},
    {"VehicleRecollection", &NewInfo<VehicleRecollectionPrototypeInfo>},
    {"VehiclesGenerator", &NewInfo<VehiclesGeneratorPrototypeInfo>},
    {"WanderersGenerator", &NewInfo<WanderersGeneratorPrototypeInfo>},
    {"WanderersManager", &NewInfo<WanderersManagerPrototypeInfo>},
    {"BossMetalArm", &NewInfo<BossMetalArmPrototypeInfo>},
    {"BossMetalArmLoad", &NewInfo<BossMetalArmLoadPrototypeInfo>},
    {"Boss02", &NewInfo<Boss02PrototypeInfo>},
    {"Boss02Arm", &NewInfo<Boss02ArmPrototypeInfo>},
    {"Boss03", &NewInfo<Boss03PrototypeInfo>},
    {"Boss03Part", &NewInfo<Boss03PartPrototypeInfo>},
    {"Boss04", &NewInfo<Boss04PrototypeInfo>},
    {"Boss04Part", &NewInfo<Boss04PartPrototypeInfo>},
    {"Boss04Station", &NewInfo<Boss04StationPrototypeInfo>},
    {"Boss04StationPart", &NewInfo<Boss04StationPartPrototypeInfo>},
    {"Boss04Drone", &NewInfo<Boss04DronePrototypeInfo>},
    {"Submarine", &NewInfo<SubmarinePrototypeInfo>},
    {"TeamTacticWithRoles", &NewInfo<TeamTacticWithRolesPrototypeInfo>},
    {"VehicleRoleMeat", &NewInfo<VehicleRoleMeatPrototypeInfo>},
    {"VehicleRoleSniper", &NewInfo<VehicleRoleSniperPrototypeInfo>},
    {"VehicleRoleOppressor", &NewInfo<VehicleRoleOppressorPrototypeInfo>},
    {"VehicleRoleBarrier", &NewInfo<VehicleRoleBarrierPrototypeInfo>},
    {"VehicleRoleCoward", &NewInfo<VehicleRoleCowardPrototypeInfo>},
    {"VehicleRolePendulum", &NewInfo<VehicleRolePendulumPrototypeInfo>},
    {"VehicleRoleCheater", &NewInfo<VehicleRoleCheaterPrototypeInfo>},
    {"NPCMotionController", &NewInfo<NPCMotionControllerPrototypeInfo>},
    {"CinematicMover", &NewInfo<CinematicMoverPrototypeInfo>},
    {"Bullet", &NewInfo<BulletPrototypeInfo>},
    {"Rocket", &NewInfo<RocketPrototypeInfo>},
    {"BulletLauncher", &NewInfo<BulletLauncherPrototypeInfo>},
    {"RocketLauncher", &NewInfo<RocketLauncherPrototypeInfo>},
    {"CompoundGun", &NewInfo<CompoundGunPrototypeInfo>},
    {"PlasmaBunch", &NewInfo<PlasmaBunchPrototypeInfo>},
    {"PlasmaBunchLauncher", &NewInfo<PlasmaBunchLauncherPrototypeInfo>},
    {"RocketVolleyLauncher", &NewInfo<RocketVolleyLauncherPrototypeInfo>},
    {"Thunderbolt", &NewInfo<ThunderboltPrototypeInfo>},
    {"ThunderboltLauncher", &NewInfo<ThunderboltLauncherPrototypeInfo>},
    {"MortarShell", &NewInfo<MortarShellPrototypeInfo>},
    {"Mortar", &NewInfo<MortarPrototypeInfo>},
    {"MortarVolleyLauncher", &NewInfo<MortarVolleyLauncherPrototypeInfo>},
    {"Mine", &NewInfo<MinePrototypeInfo>},
    {"MinePusher", &NewInfo<MinePusherPrototypeInfo>},
    {"LocationPusher", &NewInfo<LocationPusherPrototypeInfo>},
    {"EngineOilLocation", &NewInfo<EngineOilLocationPrototypeInfo>},
    {"NailLocation", &NewInfo<NailLocationPrototypeInfo>},
    {"SmokeScreenLocation", &NewInfo<SmokeScreenLocationPrototypeInfo>},
    {"TurboAccelerationPusher", &NewInfo<TurboAccelerationPusherPrototypeInfo>},
    {"RadioManager", &NewInfo<RadioManagerPrototypeInfo>},
    {"Formation", &NewInfo<FormationPrototypeInfo>},
    {"QuestItem", &NewInfo<QuestItemPrototypeInfo>},
    // The arm boss's arm: a vehicle part of its own class, which a level's
    // prototypes name like any other.
    {"BossArm", &NewInfo<BossArmPrototypeInfo>},
};

// The count follows the table by itself when an entry is added or removed: if one entry took 16
// bytes, three entries would give 48 / 16 = 3. The division works only on the array itself. On the
// pointer that GetPrototypeInfoTable hands out it would give a wrong number, so the count has to
// travel with that pointer.
const int kPrototypeInfoCount = int(sizeof s_prototypeInfos / sizeof s_prototypeInfos[0]);

// Answers a pointer into the table itself, not a copy, so that CreatePrototypeInfo reads the
// factory bound at that moment and BindPrototypeInfo can replace it in place. The name must not be
// null, because strcmp needs a real string; BindPrototypeInfo tests for that before it calls.
PrototypeInfoEntry* FindEntry(const char* name)
{
    // The scan runs from the top and stops at the first full match, case included. "VehiclePart"
    // goes past the "Vehicle" entry because strcmp compares whole strings, and "vehicle" matches
    // nothing. If a name were entered twice, the later entry would not be reached. The loop takes
    // entries by reference: with a copy, the address returned would be that of a loop variable
    // that is gone after the return.
    for (PrototypeInfoEntry& entry : s_prototypeInfos)
        if (std::strcmp(entry.name, name) == 0)
            return &entry;
    // Reached only when no entry has the name. An entry that holds a null factory is a different
    // case: it is found above, and BindPrototypeInfo can still give it a factory.
    return nullptr;
}

}  // namespace

// Turns a class name into a new description by finding the entry and calling its factory. The
// table is consulted on each call, so a factory bound through BindPrototypeInfo takes effect from
// the next request on, while descriptions made earlier stay as they are. The caller receives the
// object and has to be ready for null; no message is logged here for a name that gives nothing.
PrototypeInfo* Server::CreatePrototypeInfo(const CStr& className)
{
    // The lookup is read-only here, hence the pointer to const. The text of className is only
    // compared during the call and is not kept.
    const PrototypeInfoEntry* entry = FindEntry(className.c_str());
    // The entry is tested before its create member because an unknown name gives no entry to look
    // into. The second test covers an entry with no factory, since calling through a null function
    // pointer is undefined. Both cases end in the same null, so the caller cannot tell them apart
    // from the result.
    return entry && entry->create ? entry->create() : nullptr;
}

// Gives other code a read-only view of the entries for walking them by index, from 0 up to count -
// 1. There is no closing entry that marks the end, so the count is the only limit. Changes go
// through BindPrototypeInfo, and they show through a pointer obtained earlier because it refers to
// the live table.
const PrototypeInfoEntry* GetPrototypeInfoTable(int& count)
{
    count = kPrototypeInfoCount;
    // The table has static storage, so the pointer stays valid while the program runs and must not
    // be deleted.
    return s_prototypeInfos;
}

// Swaps the factory of an existing entry and answers the one it replaced, which lets a caller put
// it back later with a second call. It cannot add a name: the table has a fixed size, and a class
// without an entry needs a line in the table first.
PrototypeInfoFactory BindPrototypeInfo(const char* name, PrototypeInfoFactory create)
{
    // A null name is turned away before FindEntry, which would hand it straight to strcmp.
    PrototypeInfoEntry* entry = name ? FindEntry(name) : nullptr;
    // Nothing is changed for an unknown name. The null answer alone does not prove the name
    // unknown, because an entry that held no factory gives null as well.
    if (!entry)
        return nullptr;
    // The old factory has to be read before the assignment below, or the caller would get back the
    // one it just passed in.
    PrototypeInfoFactory previous = entry->create;
    // Null is accepted too and unbinds the class: CreatePrototypeInfo then answers null for this
    // name until another factory is bound.
    entry->create = create;
    return previous;
}
