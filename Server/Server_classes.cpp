// RegisterServerClasses: the game classes' run-time records in their fixed
// order, so their class ids follow it, and the intersection counters.
#include "Server/Server.h"

#include "Server/Ai/AIManager.h"
#include "Server/Colliders/CollisionCallbacks.h"
#include "Server/Ai/DecisionMatrix.h"
#include "Server/DynamicScene.h"
#include "Server/Formations/Formation.h"
#include "Server/GeomRepository.h"
#include "Server/IntersectionManager.h"
#include "Server/IzvratRepository.h"
#include "Server/Objects/Base/AnimatedComplexPhysicObj.h"
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/Base/ComplexPhysicObjPrototypeInfo.h"
#include "Server/Objects/Base/CompositeObj.h"
#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/Base/JointedObj.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjPrefab.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/Shell.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Objects/PhysicBodies/BoxyBody.h"
#include "Server/Objects/PhysicBodies/CompoundVehiclePart.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/SimplePhysicBody.h"
#include "Server/Objects/PhysicBodies/SphericBody.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/Player.h"
#include "Server/Objects/StaticAutoGun.h"
#include "Server/Objects/RadioManager.h"
#include "Server/Objects/Trigger.h"
#include "Server/Objects/Wheel.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/ArticulatedVehicle.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Basket.h"
#include "Server/Objects/Ware.h"
#include "Server/Objects/Barricade.h"
#include "Server/Objects/LightObj.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/SgNodeObj.h"
#include "Server/Objects/VehicleRecollection.h"
#include "Server/Objects/NPCMotionController.h"
#include "Server/Objects/CinematicMover.h"
#include "Server/Objects/BlastWave.h"
#include "Server/Objects/BreakableObject.h"
#include "Server/Objects/RopeObj.h"
#include "Server/Objects/DummyObject.h"
#include "Server/Objects/ParticleSplinter.h"
#include "Server/Objects/PhysicUnit.h"
#include "Server/QuestStateManager.h"
// Dynamic quests, npcs and bars.
#include "Server/Objects/Bar.h"
#include "Server/Objects/DynamicQuestConvoy.h"
#include "Server/Objects/DynamicQuestDestroy.h"
#include "Server/Objects/DynamicQuestHunt.h"
#include "Server/Objects/DynamicQuestPeace.h"
#include "Server/Objects/DynamicQuestReach.h"
#include "Server/Objects/Npc.h"
#include "Server/Static2DPath.h"
#include "Server/Objects/Team.h"
#include "Server/Roles/TeamTactic.h"
#include "Server/Roles/VehicleRoleBarrier.h"
#include "Server/Roles/VehicleRoleCheater.h"
#include "Server/Roles/VehicleRoleCoward.h"
#include "Server/Roles/VehicleRoleMeat.h"
#include "Server/Roles/VehicleRoleOppressor.h"
#include "Server/Roles/VehicleRolePendulum.h"
#include "Server/Roles/VehicleRoleSniper.h"
#include "Server/Objects/Guns/CompoundGun.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/Gadget.h"
#include "Server/Objects/Monsters/Boss02.h"
#include "Server/Objects/Monsters/Boss02Arm.h"
#include "Server/Objects/Monsters/Boss03.h"
#include "Server/Objects/Monsters/Boss03Part.h"
#include "Server/Objects/Monsters/Boss04.h"
#include "Server/Objects/Monsters/Boss04Drone.h"
#include "Server/Objects/Monsters/Boss04Part.h"
#include "Server/Objects/Monsters/Boss04Station.h"
#include "Server/Objects/Monsters/Boss04StationPart.h"
#include "Server/Objects/Monsters/Submarine.h"
#include "Server/Objects/Monsters/BossArm.h"
#include "Server/Objects/Monsters/BossMetalArm.h"
#include "Server/Objects/Monsters/BossMetalArmLoad.h"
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
#include "Server/Statistic/StatisticKinds.h"
// Caravans and vagabonds.
#include "Server/Objects/CaravanTeam.h"
#include "Server/Objects/VagabondTeam.h"
#include "core/Kernel.h"
#include "core/rtClass.h"

namespace {

// A class is bound by naming its record's function in its entry; entries
// whose classes do not exist yet hold null and are skipped.
const ServerClassEntry kServerClasses[] = {
    {"Obj", &Obj::GetStaticClass},
    {"Trigger", &Trigger::GetStaticClass},
    {"ObjContainer", &ObjContainer::GetStaticClass},
    {"TimeStatistic", &TimeStatistic::GetStaticClass},
    {"IntStatistic", &IntStatistic::GetStaticClass},
    {"FloatStatistic", &FloatStatistic::GetStaticClass},
    {"FavoriteStringStatistic", &FavoriteStringStatistic::GetStaticClass},
    {"IntIntRatioStatistic", &IntIntRatioStatistic::GetStaticClass},
    {"Player", &Player::GetStaticClass},
    {"PhysicObj", &PhysicObj::GetStaticClass},
    {"SimplePhysicObj", &SimplePhysicObj::GetStaticClass},
    {"BreakableObject", &BreakableObject::GetStaticClass},
    {"DummyObject", &DummyObject::GetStaticClass},
    {"VehicleSplinter", &VehicleSplinter::GetStaticClass},
    {"ParticleSplinter", &ParticleSplinter::GetStaticClass},
    {"ComplexPhysicObj", &ComplexPhysicObj::GetStaticClass},
    {"ComplexPhysicObjPartDescription", &ComplexPhysicObjPartDescription::GetStaticClass},
    {"AnimatedComplexPhysicObj", &AnimatedComplexPhysicObj::GetStaticClass},
    {"PhysicBody", &PhysicBody::GetStaticClass},
    {"SimplePhysicBody", &SimplePhysicBody::GetStaticClass},
    {"SphericBody", &SphericBody::GetStaticClass},
    {"BoxyBody", &BoxyBody::GetStaticClass},
    {"VehiclePart", &VehiclePart::GetStaticClass},
    {"CompoundVehiclePart", &CompoundVehiclePart::GetStaticClass},
    {"Wheel", &Wheel::GetStaticClass},
    {"Vehicle", &Vehicle::GetStaticClass},
    {"ArticulatedVehicle", &ArticulatedVehicle::GetStaticClass},
    {"Gun", &Gun::GetStaticClass},
    {"Shell", &Shell::GetStaticClass},
    {"CompoundGun", &CompoundGun::GetStaticClass},
    {"Bullet", &Bullet::GetStaticClass},
    {"BulletLauncher", &BulletLauncher::GetStaticClass},
    {"Rocket", &Rocket::GetStaticClass},
    {"RocketLauncher", &RocketLauncher::GetStaticClass},
    {"RocketVolleyLauncher", &RocketVolleyLauncher::GetStaticClass},
    {"PlasmaBunch", &PlasmaBunch::GetStaticClass},
    {"PlasmaBunchLauncher", &PlasmaBunchLauncher::GetStaticClass},
    {"MortarShell", &MortarShell::GetStaticClass},
    {"Mortar", &Mortar::GetStaticClass},
    {"MortarVolleyLauncher", &MortarVolleyLauncher::GetStaticClass},
    {"ThunderboltLauncher", &ThunderboltLauncher::GetStaticClass},
    {"Mine", &Mine::GetStaticClass},
    {"MinePusher", &MinePusher::GetStaticClass},
    {"LocationPusher", &LocationPusher::GetStaticClass},
    {"EngineOilLocation", &EngineOilLocation::GetStaticClass},
    {"TurboAccelerationPusher", &TurboAccelerationPusher::GetStaticClass},
    {"ObjPrefab", &ObjPrefab::GetStaticClass},
    {"Barricade", &Barricade::GetStaticClass},
    {"Chassis", &Chassis::GetStaticClass},
    {"Cabin", &Cabin::GetStaticClass},
    {"Basket", &Basket::GetStaticClass},
    {"InfectionZone", &InfectionZone::GetStaticClass},
    {"InfectionTeam", &InfectionTeam::GetStaticClass},
    {"InfectionLair", &InfectionLair::GetStaticClass},
    {"Location", &Location::GetStaticClass},
    {"StaticAutoGun", &StaticAutoGun::GetStaticClass},
    {"Settlement", &Settlement::GetStaticClass},
    {"Town", &Town::GetStaticClass},
    {"Building", &Building::GetStaticClass},
    {"Workshop", &Workshop::GetStaticClass},
    {"Bar", &Bar::GetStaticClass},
    {"Npc", &Npc::GetStaticClass},
    {"Lair", &Lair::GetStaticClass},
    {"Team", &Team::GetStaticClass},
    {"CaravanTeam", &CaravanTeam::GetStaticClass},
    {"VagabondTeam", &VagabondTeam::GetStaticClass},
    {"SgNodeObj", &SgNodeObj::GetStaticClass},
    {"LightObj", &LightObj::GetStaticClass},
    {"DynamicQuest", &DynamicQuest::GetStaticClass},
    {"DynamicQuestDestroy", &DynamicQuestDestroy::GetStaticClass},
    {"DynamicQuestReach", &DynamicQuestReach::GetStaticClass},
    {"DynamicQuestConvoy", &DynamicQuestConvoy::GetStaticClass},
    {"DynamicQuestPeace", &DynamicQuestPeace::GetStaticClass},
    {"DynamicQuestHunt", &DynamicQuestHunt::GetStaticClass},
    {"DynamicScene", &DynamicScene::GetStaticClass},
    {"AIManager", &AIManager::GetStaticClass},
    {"DecisionMatrix", &DecisionMatrix::GetStaticClass},
    {"QuestStateManager", &QuestStateManager::GetStaticClass},
    {"GeomObj", &GeomObj::GetStaticClass},
    {"JointedObj", &JointedObj::GetStaticClass},
    {"CompositeObj", &CompositeObj::GetStaticClass},
    {"PhysicUnit", &PhysicUnit::GetStaticClass},
    {"GeomRepository", &GeomRepository::GetStaticClass},
    {"IzvratRepository", &IzvratRepository::GetStaticClass},
    {"Ware", &Ware::GetStaticClass},
    {"BlastWave", &BlastWave::GetStaticClass},
    {"BossMetalArm", &BossMetalArm::GetStaticClass},
    {"BossMetalArmLoad", &BossMetalArmLoad::GetStaticClass},
    {"Boss02", &Boss02::GetStaticClass},
    {"Boss02Arm", &Boss02Arm::GetStaticClass},
    {"Boss03", &Boss03::GetStaticClass},
    {"Boss03Part", &Boss03Part::GetStaticClass},
    {"Boss04", &Boss04::GetStaticClass},
    {"Boss04Part", &Boss04Part::GetStaticClass},
    {"Boss04Station", &Boss04Station::GetStaticClass},
    {"Boss04StationPart", &Boss04StationPart::GetStaticClass},
    {"Boss04Drone", &Boss04Drone::GetStaticClass},
    {"Submarine", &Submarine::GetStaticClass},
    {"VehicleRecollection", &VehicleRecollection::GetStaticClass},
    {"TeamTacticWithRoles", &TeamTacticWithRoles::GetStaticClass},
    {"VehicleRoleMeat", &VehicleRoleMeat::GetStaticClass},
    {"VehicleRoleSniper", &VehicleRoleSniper::GetStaticClass},
    {"VehicleRoleOppressor", &VehicleRoleOppressor::GetStaticClass},
    {"VehicleRoleBarrier", &VehicleRoleBarrier::GetStaticClass},
    {"VehicleRolePendulum", &VehicleRolePendulum::GetStaticClass},
    {"VehicleRoleCoward", &VehicleRoleCoward::GetStaticClass},
    {"VehicleRoleCheater", &VehicleRoleCheater::GetStaticClass},
    {"NPCMotionController", &NPCMotionController::GetStaticClass},
    {"CinematicMover", &CinematicMover::GetStaticClass},
    {"Static2DPath", &Static2DPath::GetStaticClass},
    {"Gadget", &Gadget::GetStaticClass},
    {"Formation", &Formation::GetStaticClass},
};

}  // namespace

// Hands out the constant table itself, not a copy: the pointer stays good for the whole run and
// the caller frees nothing. An entry's position is its place in the registration order, so a class
// inserted in the middle moves those behind it; put between Trigger and ObjContainer, it would
// make ObjContainer the fourth instead of the third. The classes that RegisterServerClasses enters
// through its own small tables are not part of this count.
const ServerClassEntry* GetServerClassTable(int& count)
{
    // The length comes from the array's own size, so a new entry needs no second edit. With 8-byte
    // pointers an entry takes 16 bytes, and three entries would give 48 / 16 = 3. This works
    // because the array's full type is visible here; the same division on the returned pointer
    // would not give the length, which is why count is handed out beside it.
    count = int(sizeof kServerClasses / sizeof kServerClasses[0]);
    return kServerClasses;
}

// Walks the table from the front and enters the records the kernel does not hold yet, so the
// table's order becomes the order of registration. The lookup uses the record's own m_name; the
// name in the entry is not read here and serves whoever reads the table. A second call with the
// same table finds the same records and changes nothing. The count must not exceed the table's
// length, and a count of 0 registers nothing.
void RegisterClassTable(const ServerClassEntry* table, int count)
{
    // Without a kernel there is no class table to enter, and the function returns before a record
    // function has been called. The caller gets no sign of it. The test covers this function
    // alone: the counters and collision handlers in RegisterServerClasses are still reached.
    if (!g_Kernel)
        return;
    for (int i = 0; i < count; ++i)
    {
        // An unbound entry becomes a null record, which the condition below tests before it reads
        // m_name. Such an entry takes no place in the registration order: with the second of three
        // entries unbound, the third is registered second. Binding it later therefore moves the
        // classes behind it by one.
        rtClass* record = table[i].record ? table[i].record() : nullptr;
        // A record entered before (a restarted game, a test) keeps its id;
        // another class of the name meets the kernel's assertion.
        if (record && g_Kernel->FindClass(CStr(record->m_name)) != record)
            g_Kernel->RegisterClass(record);
    }
}

// Enters the game classes first in the fixed order of the main table, then those outside it, and
// binds the collision handlers along the way. The main table has to stay in front, since a class
// entered before it would shift the order of the rest. For the same reason a class without a place
// in the fixed order gets a small table of its own after the main one. The class tables may be run
// again, because RegisterClassTable skips records already entered.
void RegisterServerClasses()
{
    int count = 0;
    // This call fills count, so it has to stand before count is used; the 0 above is just a
    // starting value.
    const ServerClassEntry* table = GetServerClassTable(count);
    RegisterClassTable(table, count);
    // The classes outside the table (the generic and ray bodies) follow it.
    RegisterPhysicObjectClasses();
    // The player's radio manager has no place in the fixed order either.
    const ServerClassEntry radio[] = {{"RadioManager", &RadioManager::GetStaticClass}};
    // The small table is a local array that ends with this function. That is enough, because
    // RegisterClassTable reads the entries during the call and hands the kernel the class's
    // record, not the entry.
    RegisterClassTable(radio, 1);
    // Nor has the rope.
    const ServerClassEntry rope[] = {{"RopeObj", &RopeObj::GetStaticClass}};
    // Going through a one-entry table instead of calling RegisterClass directly keeps the tests
    // for a missing kernel and for a record already entered, so a restarted game does not enter
    // the rope twice.
    RegisterClassTable(rope, 1);
    // Nor have the thunderbolt and two of the dropped locations.
    const ServerClassEntry shells[] = {{"Thunderbolt", &Thunderbolt::GetStaticClass},
                                       {"NailLocation", &NailLocation::GetStaticClass},
                                       {"SmokeScreenLocation", &SmokeScreenLocation::GetStaticClass}};
    // The 3 is written by hand and has to match the array: with 2, SmokeScreenLocation would stay
    // unregistered, and with 4 the loop would read past the end. A class added to this array needs
    // the number raised with it.
    RegisterClassTable(shells, 3);
    // The counters come after the classes entered so far and before the boss arm, so this step is
    // not the end of the class registration.
    IntersectionManager::RegisterCounters();
    // The handlers these classes own, before a dynamic scene takes them.
    BlastWave::BindCollisionHandler();
    // The boss arm is the base of the bosses' arms, outside the fixed order.
    const ServerClassEntry arm[] = {{"BossArm", &BossArm::GetStaticClass}};
    // The arm classes in the main table have been entered by now, so here the base follows the
    // classes built on it. The registration order is a fixed list and does not mirror inheritance;
    // moving the base to the front of the main table would shift the classes there.
    RegisterClassTable(arm, 1);
    // This handler and the next fall under the same rule as the blast wave's: they have to be
    // bound before a dynamic scene takes the handlers. RegisterServerClasses must therefore have
    // finished before the scene is made.
    BossMetalArmLoad::BindCollisionHandler();
    Boss03Part::BindCollisionHandler();
    // These callbacks are bound by a free function and not by one of the classes, and come last,
    // after the handlers the classes bind themselves. Keeping the step in here lets one call to
    // RegisterServerClasses cover both the class records and the collision handlers; a new handler
    // belongs in this function too, so that it is bound ahead of the scene.
    BindCollisionCallbacks();
}
