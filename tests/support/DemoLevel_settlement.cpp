// The settlement: two gun towers and a lair in the east of the map, an
// enemy raider parked between the towers for them to shoot at, and an
// infection zone whose outline lies over the player's ground, so that its
// teams drop out here while the player drives there.
#include "support/DemoLevelSections.h"

#include <string>

namespace test {

// Named, not anonymous: the sections build as one unit.
namespace settlement {

// The settlement's side, the raider's and the infection zone's: the level
// makes the raider an enemy of the settlement and the player one of the
// zone (relationship.xml leaves every pair neutral).
const char* const kSettlementBelong = "1005";
const char* const kRaiderBelong = "1006";
const char* const kZoneBelong = "1007";

std::string Prototypes()
{
    return std::string(
               // The towers' gun fires bullets straight from its mount.
               "    <Prototype Class=\"Bullet\" Name=\"settlementBullet\" />\n"
               "    <Prototype Class=\"BulletLauncher\" Name=\"settlementCannon\" ModelFile=\"settlement_gun\" "
               "Mass=\"5\" FiringType=\"MachineGun\" BulletPrototype=\"settlementBullet\" Damage=\"2\" "
               "FiringRange=\"60\" FiringRate=\"120\" WithCharging=\"0\" Durability=\"10\" />\n"
               "    <Prototype Class=\"VehiclePart\" Name=\"settlementGunBase\" ModelFile=\"settlement_base\" "
               "Mass=\"50\" />\n"
               "    <Prototype Class=\"StaticAutoGun\" Name=\"settlementGun\" MaxHealth=\"100\" "
               "DestroyedModel=\"settlement_ruin\" LookRadius=\"50\">\n"
               "        <MainPartDescription id=\"DOT\"><PartDescription id=\"CANNON\" lpName=\"LP_CANNON\" />"
               "</MainPartDescription>\n"
               "        <Parts><Part id=\"DOT\" Prototype=\"settlementGunBase\" /><Part id=\"CANNON\" "
               "Prototype=\"settlementCannon\" /></Parts>\n"
               "    </Prototype>\n"
               // The settlement's car: the tiny level's car with an
               // intersection sphere, which the towers' look and the
               // locations see.
               + TinyCarPrototype("settlementCar", "", "IntersectionRadius=\"3\" ") +
               // The lair: one defender and one attacker at a time from a
               // reserve of five.
               "    <Prototype Class=\"Lair\" Name=\"settlementLair\" ModelFile=\"settlement_lair\" "
               "Vehicles=\"settlementCar\" MaxAttackers=\"1\" MaxDefenders=\"1\" />\n"
               "    <Prototype Class=\"InfectionLair\" Name=\"settlementInfectionLair\" "
               "ModelFile=\"settlement_lair\" />\n"
               // The infection team takes its cars from the vehicles
               // generator; far from the player for 3 s, it gives them up.
               "    <Prototype Class=\"InfectionTeam\" Name=\"settlementInfectionTeam\" "
               "VehiclesGenerator=\"wanderersRaiders\" />\n"
               "    <Prototype Class=\"InfectionZone\" Name=\"settlementZone\" MinDistToPlayer=\"20\" "
               "CriticalTeamDist=\"60\" CriticalTeamTime=\"3\" DropOutSegmentAngle=\"360\" />\n");
}

std::string Scene()
{
    const std::string settlement = std::string("Belong=\"") + kSettlementBelong + "\"";
    return "    <Object Prototype=\"settlementGun\" Name=\"settlementGunWest\" " + settlement +
           " Pos=\"390 12 100\" />\n"
           "    <Object Prototype=\"settlementGun\" Name=\"settlementGunEast\" " + settlement +
           " Pos=\"430 12 100\" />\n"
           "    <Object Prototype=\"settlementCar\" Name=\"settlementRaider\" Belong=\"" + kRaiderBelong +
           "\" Pos=\"410 13 120\" />\n"
           // Facing +z: the lair defends 50 ahead of it and attacks 100
           // ahead, both inside the settlement's ground.
           "    <Object Prototype=\"settlementLair\" Name=\"settlementLair\" " + settlement +
           " Pos=\"450 12 60\" />\n"
           // The outline covers the player's ground; the drop-out points
           // stand here, in the settlement's.
           "    <Object Prototype=\"settlementZone\" Name=\"settlementZone\" Belong=\"" + kZoneBelong +
           "\" InfectionTeamPrototypeName=\"settlementInfectionTeam\" "
           "InfectionLairName=\"settlementInfectionLair\">\n"
           "        <Polygon><Point x=\"50\" y=\"50\" /><Point x=\"170\" y=\"50\" /><Point x=\"170\" y=\"170\" />"
           "<Point x=\"50\" y=\"170\" /></Polygon>\n"
           "        <DropOut><Point x=\"370\" y=\"170\" /><Point x=\"460\" y=\"190\" /></DropOut>\n"
           "        <Object Prototype=\"settlementInfectionLair\" Name=\"settlementInfectionLair\" Belong=\"" +
           kZoneBelong + "\" Pos=\"370 12 190\" />\n"
           "    </Object>\n";
}

// Every five seconds the level notes what the settlement's objects do.
// The raider's health falls while the towers shoot it; the zone sees the
// player or not. At the start, and at each look, the raider becomes the
// settlement's enemy and the player's vehicle the zone's.
std::string Script()
{
    return std::string("function settlementRelations()\n"
                       "    local objects = GET_GLOBAL_OBJECT(\"g_ObjContainer\")\n"
                       "    objects:SetTolerance(") + kSettlementBelong + ", " + kRaiderBelong + ", 1)\n"
           "    local player = GET_GLOBAL_OBJECT(\"g_Player\")\n"
           "    local vehicle = player and player:GetVehicle()\n"
           "    if vehicle then\n"
           "        objects:SetTolerance(" + kZoneBelong + ", vehicle:GetBelong(), 1)\n"
           "    end\n"
           "end\n"
           "function settlementWatch()\n"
           "    settlementRelations()\n"
           "    local objects = GET_GLOBAL_OBJECT(\"g_ObjContainer\")\n"
           "    local raider = objects:GetEntityByObjName(\"settlementRaider\")\n"
           "    local health = -1\n"
           "    if raider and raider:IsAlive() then\n"
           "        health = raider:GetHealth()\n"
           "    end\n"
           "    local zone = objects:GetEntityByObjName(\"settlementZone\")\n"
           "    local inside = \"no zone\"\n"
           "    if zone then\n"
           "        local answer = zone:IsPlayerInside()\n"
           "        inside = (answer == true or answer == 1) and \"yes\" or \"no\"\n"
           "    end\n"
           "    LOG(\"settlement: raider health \" .. string.format(\"%.1f\", health) ..\n"
           "        \", player in zone \" .. inside .. \", objects \" .. objects:size())\n"
           "end\n";
}

}  // namespace settlement

LevelContent DemoSettlement()
{
    LevelContent content;
    content.prototypes = settlement::Prototypes();
    content.scene = settlement::Scene();
    content.script = settlement::Script();
    content.initPlayer = "    settlementRelations()\n";
    content.triggers = "    <trigger Name=\"settlementWatch\">\n"
                       "        <event eventid=\"GE_TIME_PERIOD\" ObjName=\"\" timeout=\"5\" />\n"
                       "        <script>settlementWatch()</script>\n"
                       "    </trigger>\n";
    // The gun's barrel is the model of the gun's name and "Gun"; its fire
    // point looks along the barrel. The cannon sits on the base's top.
    content.models = {
        {"settlement_gun", "settlement_gun", CVector(0.2f, 0.2f, 0.6f),
         {{"root", CVector(0, 0, 0)}, {"LP_GUN", CVector(0, 0.2f, 0)}}},
        {"settlement_gunGun", "settlement_barrel", CVector(0.1f, 0.1f, 0.5f),
         {{"root", CVector(0, 0, 0)}, {"LP_FIRE01", CVector(0, 0, 0.6f), Quaternion(0.70710677f, 0, 0, 0.70710677f)}}},
        {"settlement_base", "settlement_base", CVector(1.0f, 1.5f, 1.0f),
         {{"root", CVector(0, 0, 0)}, {"LP_CANNON", CVector(0, 1.7f, 0)}}},
        {"settlement_ruin", "settlement_ruin", CVector(1.0f, 0.5f, 1.0f)},
        {"settlement_lair", "settlement_lair", CVector(4.0f, 2.0f, 4.0f)},
    };
    return content;
}

}  // namespace test
