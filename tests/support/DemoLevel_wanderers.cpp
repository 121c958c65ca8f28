// The wanderers: a manager that keeps two teams on the road between three
// waypoints (two of them at the map's edge, where vagabonds come and go), a
// caravan route, the wanderers generators that fill the teams, and the
// vehicles generator that fills the settlement's infection team.
#include "support/DemoLevelSections.h"

#include <string>

namespace test {

// Named, not anonymous: the sections build as one unit.
namespace wanderers {

// The numbers the prototypes below are written from, so that the bound
// below is counted from the same ones.
// The manager's "TeamCount".
const int kTeamCount = 2;
// The traders' generator lists two trucks, the guards' one, the vagabond's
// two: without "DesiredCount" a generator makes one vehicle a record.
const int kTraders = 2;
const int kGuards = 1;
const int kVagabondTrucks = 2;
// The vehicles generator's "DesiredCount" "1-2".
const int kRaidersMost = 2;
// The lair's "MaxAttackers" and "MaxDefenders" (DemoLevel_settlement.cpp).
const int kLairVehicles = 2;
// A truck: the vehicle, its chassis, cabin and basket, four wheels; a car
// (the settlement's) has no basket.
const int kTruckObjects = 1 + 3 + 4;
const int kCarObjects = 1 + 2 + 4;
// Wares a team gives each of its trucks: one to three items of one ware.
const int kWaresMost = 3;
// A team with its formation.
const int kTeamObjects = 2;

std::string Truck(const std::string& name)
{
    return TinyCarPrototype(name, "wanderersBasket", "IntersectionRadius=\"3\" ");
}

// A wanderers generator of that many trucks, one record each.
std::string Generator(const std::string& name, int trucks)
{
    std::string records;
    for (int i = 0; i < trucks; ++i)
        records += "<Vehicle Prototype=\"wanderersTruck\" />";
    return "    <Prototype Class=\"WanderersGenerator\" Name=\"" + name + "\"><Vehicles>" + records +
           "</Vehicles></Prototype>\n";
}

std::string Prototypes()
{
    return "    <Prototype Class=\"Ware\" Name=\"wanderersFood\" ResourceType=\"wanderersGoods\" />\n"
           "    <Prototype Class=\"Basket\" Name=\"wanderersBasket\" ModelFile=\"wanderers_basket\" Mass=\"50\">\n"
           "        <RepositoryDescription RepositorySize=\"4 3\" />\n"
           "    </Prototype>\n" +
           Truck("wanderersTruck") + Generator("wanderersTraders", kTraders) + Generator("wanderersGuards", kGuards) +
           Generator("wanderersLoner", kVagabondTrucks) +
           "    <Prototype Class=\"VehiclesGenerator\" Name=\"wanderersRaiders\" DesiredCount=\"1-" +
           std::to_string(kRaidersMost) +
           "\">\n"
           "        <Description VehiclesPrototypes=\"settlementCar\" />\n"
           "    </Prototype>\n"
           "    <Prototype Class=\"CaravanTeam\" Name=\"wanderersCaravan\" DecisionMatrix=\"convoy.lua\" "
           "TradersVehiclesGeneratorName=\"wanderersTraders\" GuardVehiclesGeneratorName=\"wanderersGuards\" "
           "WaresPrototypes=\"wanderersFood\" />\n"
           // The caravan's guards split off into a team of this prototype
           // (the class names it).
           "    <Prototype Class=\"Team\" Name=\"guardTeam\" DecisionMatrix=\"convoy.lua\" />\n"
           "    <Prototype Class=\"VagabondTeam\" Name=\"wanderersVagabond\" DecisionMatrix=\"convoy.lua\" "
           "VehicleGeneratorPrototype=\"wanderersLoner\" WaresPrototypes=\"wanderersFood\" />\n"
           "    <Prototype Class=\"WanderersManager\" Name=\"wanderersManager\" />\n";
}

// West and east lie at the map's transitions, north inside: a vagabond
// that reaches an edge leaves the map.
std::string Scene()
{
    return "    <Object Prototype=\"wanderersManager\" Name=\"wanderersManager\" Belong=\"1008\" TeamCount=\"" +
           std::to_string(kTeamCount) +
           "\" RebornTimeout=\"5\">\n"
           "        <Points>\n"
           "            <Point Name=\"wanderersWest\" Coord=\"200 240\" Transition=\"true\" />\n"
           "            <Point Name=\"wanderersEast\" Coord=\"310 240\" Transition=\"true\" />\n"
           "            <Point Name=\"wanderersNorth\" Coord=\"255 315\" Transition=\"false\" />\n"
           "        </Points>\n"
           "        <Caravans><Caravan Prototype=\"wanderersCaravan\" Locations=\"wanderersWest wanderersNorth\" />"
           "</Caravans>\n"
           "        <Vagabonds Prototypes=\"wanderersVagabond\" />\n"
           "    </Object>\n";
}

}  // namespace wanderers

LevelContent DemoWanderers()
{
    LevelContent content;
    content.prototypes = wanderers::Prototypes();
    content.scene = wanderers::Scene();
    content.resourceTypes = "    <Type Name=\"wanderersGoods\" geomsize=\"1 1\" />\n";
    content.models = {{"wanderers_basket", "wanderers_basket", CVector(0.8f, 0.3f, 0.6f)}};
    return content;
}

// The teams the manager keeps, each at its fullest: a caravan holds its
// traders and guards (the guard team with its formation beside it once
// they split off), a vagabond its trucks; every truck with its wares. The
// lair's two cars; the infection team (made at its first drop-out) with
// the cars of the vehicles generator.
int DemoGeneratedMost()
{
    using namespace wanderers;
    const int truck = kTruckObjects + kWaresMost;
    const int caravan = kTeamObjects + (kTraders + kGuards) * truck + kTeamObjects;
    const int vagabond = kTeamObjects + kVagabondTrucks * truck;
    const int wanderers = kTeamCount * (caravan > vagabond ? caravan : vagabond);
    const int lair = kLairVehicles * kCarObjects;
    const int infection = kTeamObjects + kRaidersMost * kCarObjects;
    return wanderers + lair + infection;
}

}  // namespace test
