// The demo level's player: Player1 in a truck that carries a gun of every
// launcher class and two gadgets, tows a trailer along the level's route and
// fires at a point ahead of it; beside the route stands an articulated rig
// with its own rear unit.
#include "support/DemoLevelSections.h"

#include <string>

namespace test {

namespace {

// Every gun's body, with its barrel model beside it ("<model>Gun").
std::string Gun(const char* className, const char* name, const std::string& keys)
{
    return std::string("    <Prototype Class=\"") + className + "\" Name=\"" + name +
           "\" ModelFile=\"player_gun\" Mass=\"5\" ResourceType=\"PLAYER_GUN\" Durability=\"10\" Damage=\"1\" "
           "FiringRange=\"80\" " +
           keys + " />\n";
}

// The gun slots of the truck, each named by its prototype.
const char* const kPlayerGuns[] = {"playerMachineGun", "playerRocketGun",   "playerVolleyGun",  "playerPlasmaGun",
                                   "playerBoltGun",    "playerMinePusher",
                                   "playerOilPusher",  "playerNailPusher",  "playerSmokePusher", "playerTurbo",
                                   "playerTwinGun"};

std::string Shells()
{
    return "    <Prototype Class=\"BlastWave\" Name=\"playerBlast\" Radius=\"3\" />\n"
           "    <Prototype Class=\"Bullet\" Name=\"playerBullet\" />\n"
           "    <Prototype Class=\"Rocket\" Name=\"playerRocket\" Size=\"0.2 0.2 1\" Velocity=\"60\" "
           "Acceleration=\"20\" MinTurningRadius=\"10\" FlyTime=\"3\" BlastWavePrototype=\"playerBlast\" />\n"
           "    <Prototype Class=\"PlasmaBunch\" Name=\"playerPlasma\" Size=\"0.5 0.5 0.5\" Velocity=\"40\" "
           "Acceleration=\"10\" FlyTime=\"3\" />\n"
           "    <Prototype Class=\"Thunderbolt\" Name=\"playerBolt\" FlyTime=\"1\" Damage=\"1\" "
           "AverageSegmentLength=\"1\" />\n"
           "    <Prototype Class=\"Mine\" Name=\"playerMine\" Size=\"0.5 0.2 0.5\" TimeForActivation=\"2\" TTL=\"5\" "
           "BlastWavePrototype=\"playerBlast\" />\n"
           "    <Prototype Class=\"EngineOilLocation\" Name=\"playerOil\" Radius=\"3\" TTL=\"10\" />\n"
           "    <Prototype Class=\"NailLocation\" Name=\"playerNails\" Radius=\"3\" />\n"
           "    <Prototype Class=\"SmokeScreenLocation\" Name=\"playerSmoke\" Radius=\"3\" />\n";
}

std::string Guns()
{
    // One shot a second, none of them the last of a charge: the shells left
    // show the shots.
    const std::string rate = "FiringRate=\"60\" ChargeSize=\"100\" LowStop=\"-20\" HighStop=\"20\" ";
    return Gun("BulletLauncher", "playerMachineGun",
               "FiringType=\"MachineGun\" BulletPrototype=\"playerBullet\" " + rate) +
           Gun("RocketLauncher", "playerRocketGun", "FiringType=\"Rocket\" BulletPrototype=\"playerRocket\" " + rate) +
           Gun("RocketVolleyLauncher", "playerVolleyGun",
               "FiringType=\"Rocket\" BulletPrototype=\"playerRocket\" ActionDist=\"200\" " + rate) +
           Gun("PlasmaBunchLauncher", "playerPlasmaGun", "FiringType=\"Plasma\" BulletPrototype=\"playerPlasma\" " + rate) +
           Gun("ThunderboltLauncher", "playerBoltGun",
               "FiringType=\"Thunderbolt\" BulletPrototype=\"playerBolt\" ActionDist=\"50\" " + rate) +
           Gun("MinePusher", "playerMinePusher", "FiringType=\"Mine\" BulletPrototype=\"playerMine\" " + rate) +
           Gun("LocationPusher", "playerOilPusher", "FiringType=\"Oil\" BulletPrototype=\"playerOil\" " + rate) +
           Gun("LocationPusher", "playerNailPusher", "FiringType=\"Nail\" BulletPrototype=\"playerNails\" " + rate) +
           Gun("LocationPusher", "playerSmokePusher", "FiringType=\"Smoke\" BulletPrototype=\"playerSmoke\" " + rate) +
           Gun("TurboAccelerationPusher", "playerTurbo",
               "FiringType=\"Turbo\" AccelerationValue=\"1.2\" AccelerationTime=\"2\" " + rate) +
           "    <Prototype Class=\"CompoundGun\" Name=\"playerTwinGun\" ModelFile=\"player_gun\" Mass=\"10\" "
           "ResourceType=\"PLAYER_GUN\">\n"
           "        <Part id=\"a_bullets\" Prototype=\"playerMachineGun\" />\n"
           "        <Part id=\"b_rockets\" Prototype=\"playerRocketGun\" />\n"
           "    </Prototype>\n";
}

// The truck: a chassis with the cabin (its gadget slots), the towing basket
// and the guns on it, four wheels, two of them steered.
std::string Vehicles()
{
    std::string slots;
    std::string parts;
    for (const char* gun : kPlayerGuns)
    {
        slots += std::string("<PartDescription id=\"") + gun + "\" lpName=\"NO_LP\" />";
        parts += std::string("<Part id=\"") + gun + "\" Prototype=\"" + gun + "\" />";
    }
    const std::string drive = "SteeringSpeed=\"2\" DiffRatio=\"3.5\" MaxEngineRpm=\"4000\" LowGearShiftLimit=\"1000\" "
                              "HighGearShiftLimit=\"2500\" ";
    // A player's vehicle without fuel crawls.
    return "    <Prototype Class=\"Chassis\" Name=\"playerChassis\" ModelFile=\"car_chassis\" Mass=\"2500\" "
           "MaxHealth=\"100000\" MaxFuel=\"1000\" LoadPoints=\"NO_LP\" />\n"
           "    <Prototype Class=\"Cabin\" Name=\"playerCabin\" ModelFile=\"car_cabin\" Mass=\"50\" MaxSpeed=\"36\" "
           "MaxTorque=\"900\">\n"
           "        <GadgetDescription><Slot ResourceType=\"PLAYER_GADGET\" MaxAmount=\"2\" /></GadgetDescription>\n"
           "    </Prototype>\n"
           "    <Prototype Class=\"Basket\" Name=\"playerBasket\" ModelFile=\"player_basket\" Mass=\"50\">\n"
           "        <RepositoryDescription RepositorySize=\"4 3\" />\n"
           "    </Prototype>\n"
           // The default suspension is a spring for a vehicle of a few
           // dozen kilograms: these wheels carry the truck.
           "    <Prototype Class=\"Wheel\" Name=\"playerWheel\" ModelFile=\"car_wheel\" Mass=\"20\" Radius=\"0.4\" "
           "SuspensionCFM=\"0.0001\" SuspensionERP=\"0.5\" SuspensionModelFile=\"car_spring\" />\n"
           "    <Prototype Class=\"Vehicle\" Name=\"playerTruck\" IntersectionRadius=\"3\" AdditionalWheelsHover=\"0.3\" " +
           drive + ">\n"
           "        <MainPartDescription id=\"CHASSIS\"><PartDescription id=\"CABIN\" lpName=\"NO_LP\" />"
           "<PartDescription id=\"BASKET\" lpName=\"NO_LP\" />" + slots + "</MainPartDescription>\n"
           "        <Parts><Part id=\"CHASSIS\" Prototype=\"playerChassis\" /><Part id=\"CABIN\" Prototype=\"playerCabin\" />"
           "<Part id=\"BASKET\" Prototype=\"playerBasket\" />" + parts + "</Parts>\n"
           "        <Wheels><Wheel Prototype=\"playerWheel\" steering=\"correct\" />"
           "<Wheel Prototype=\"playerWheel\" steering=\"correct\" /><Wheel Prototype=\"playerWheel\" />"
           "<Wheel Prototype=\"playerWheel\" /></Wheels>\n"
           "    </Prototype>\n"
           // The trailer: a chassis of its own on one axle, its hitch ahead.
           "    <Prototype Class=\"Chassis\" Name=\"playerTrailerChassis\" ModelFile=\"player_trailer\" Mass=\"400\" "
           "MaxHealth=\"100000\" LoadPoints=\"NO_LP\" />\n"
           "    <Prototype Class=\"Vehicle\" Name=\"playerTrailer\" IntersectionRadius=\"2\" AdditionalWheelsHover=\"0.3\">\n"
           "        <MainPartDescription id=\"CHASSIS\" />\n"
           "        <Parts><Part id=\"CHASSIS\" Prototype=\"playerTrailerChassis\" /></Parts>\n"
           "        <Wheels><Wheel Prototype=\"playerWheel\" /><Wheel Prototype=\"playerWheel\" /></Wheels>\n"
           "    </Prototype>\n"
           // The articulated rig: a front unit on one driven axle that makes
           // its own rear unit and hinges it at its back.
           "    <Prototype Class=\"Chassis\" Name=\"playerRigChassis\" ModelFile=\"player_rig\" Mass=\"2500\" "
           "MaxHealth=\"100000\" LoadPoints=\"NO_LP\" />\n"
           "    <Prototype Class=\"ArticulatedVehicle\" Name=\"playerRig\" TrailerPrototype=\"playerTrailer\" "
           "AdditionalWheelsHover=\"0.3\" " + drive + ">\n"
           "        <MainPartDescription id=\"CHASSIS\"><PartDescription id=\"CABIN\" lpName=\"NO_LP\" />"
           "</MainPartDescription>\n"
           "        <Parts><Part id=\"CHASSIS\" Prototype=\"playerRigChassis\" /><Part id=\"CABIN\" "
           "Prototype=\"playerCabin\" /></Parts>\n"
           "        <Wheels><Wheel Prototype=\"playerWheel\" steering=\"correct\" />"
           "<Wheel Prototype=\"playerWheel\" steering=\"correct\" /></Wheels>\n"
           "    </Prototype>\n"
           // Gadgets: one on the truck itself, one on its machine guns.
           "    <Prototype Class=\"Gadget\" Name=\"playerArmour\" ResourceType=\"PLAYER_GADGET\" "
           "Modifications=\"VEHICLE DriftCoeff += 0.5\" />\n"
           "    <Prototype Class=\"Gadget\" Name=\"playerSight\" ResourceType=\"PLAYER_GADGET\" "
           "Modifications=\"MachineGun Damage 20\" />\n";
}

// The truck's chassis, cabin, wheels and springs are the tiny level's car's
// models; its own are the hitch, the trailer, the rig and the gun.
std::vector<LevelModel> Models()
{
    return {
        // The hitch behind the truck.
        {"player_basket", "player_basket", CVector(0.8f, 0.2f, 0.6f),
         {{"root", CVector(0, 0, 0)}, {"LP_TRAIL01", CVector(0, 0, -2.2f)}}},
        // The trailer's chassis (and the rig's rear unit): its hitch ahead,
        // one axle behind.
        {"player_trailer", "player_trailer", CVector(0.9f, 0.2f, 1.2f),
         {{"root", CVector(0, 0, 0)},
          {"LP_TRAIL01", CVector(0, 0, 1.8f)},
          {"LP_WHL01L", CVector(0.9f, -0.2f, -0.6f)},
          {"LP_WHL01R", CVector(-0.9f, -0.2f, -0.6f)},
          {"LP_SSP01L", CVector(0.9f, -0.2f, -0.6f)},
          {"LP_SSP01R", CVector(-0.9f, -0.2f, -0.6f)}}},
        // The rig's front unit: one steered axle ahead, the hinge behind.
        {"player_rig", "player_rig", CVector(1.0f, 0.2f, 1.2f),
         {{"root", CVector(0, 0, 0)},
          {"LP_WHL01L", CVector(1.0f, -0.2f, 0.8f)},
          {"LP_WHL01R", CVector(-1.0f, -0.2f, 0.8f)},
          {"LP_SSP01L", CVector(1.0f, -0.2f, 0.8f)},
          {"LP_SSP01R", CVector(-1.0f, -0.2f, 0.8f)},
          {"LP_TRAIL01", CVector(0, 0, -1.8f)}}},
        // A gun: its body with the load point, its barrel with one fire
        // point.
        {"player_gun", "player_gun", CVector(0.15f, 0.15f, 0.3f),
         {{"root", CVector(0, 0, 0)}, {"LP_GUN", CVector(0, 0.3f, 0)}}},
        // A gun fires along its fire point's y axis: a quarter turn about x
        // lays it along the barrel.
        {"player_gunGun", "player_gun_barrel", CVector(0.05f, 0.05f, 0.4f),
         {{"root", CVector(0, 0, 0)}, {"LP_FIRE01", CVector(0, 0, 0.5f), Quaternion(0.70710677f, 0, 0, 0.70710677f)}}},
    };
}

}  // namespace

LevelContent DemoPlayer()
{
    LevelContent content;
    content.prototypes = Shells() + Guns() + Vehicles();
    // The vehicles turn only the guns of the kind "GUN" towards a target.
    content.resourceTypes = "    <Type Name=\"GUN\" geomsize=\"2 1\">\n"
                            "        <Type Name=\"PLAYER_GUN\" geomsize=\"2 1\" />\n"
                            "    </Type>\n"
                            "    <Type Name=\"PLAYER_GADGET\" geomsize=\"1 1\" />\n";
    content.models = Models();
    // The truck stands at the route's start facing along it; the rig
    // stands aside, facing the same way.
    content.scene =
        "    <Object Prototype=\"player\" Name=\"Player1\" Belong=\"1000\">\n"
        "        <Object Prototype=\"playerTruck\" Name=\"playerTruck1\" Belong=\"1000\" Pos=\"70 13 70\" "
        "Rot=\"0 0.3827 0 0.9239\">\n"
        "            <Object Prototype=\"playerArmour\" Name=\"playerArmour1\" SlotNum=\"0\" />\n"
        "            <Object Prototype=\"playerSight\" Name=\"playerSight1\" SlotNum=\"1\" />\n"
        "        </Object>\n"
        "    </Object>\n"
        "    <Object Prototype=\"playerRig\" Name=\"playerRig1\" Belong=\"1100\" Pos=\"140 13 75\" />\n";
    content.externalPaths = "    <Path Name=\"playerRoute\">\n"
                            "        <Point coord=\"80 80\" />\n"
                            "        <Point coord=\"100 100\" />\n"
                            "        <Point coord=\"115 125\" />\n"
                            "        <Point coord=\"140 140\" />\n"
                            "    </Path>\n";
    // The truck takes its trailer and drives the route under the script's
    // control of its guns; every second they fire at a point ahead of it
    // until the truck is at the route's end, when it lets go.
    content.initPlayer =
        "    local playerTruck = GET_GLOBAL_OBJECT(\"g_ObjContainer\"):GetEntityByObjName(\"playerTruck1\")\n"
        "    if playerTruck then\n"
        "        if not playerTruck:TrailerExists() then\n"
        "            playerTruck:AttachTrailer(\"playerTrailer\")\n"
        "        end\n"
        "        playerTruck:SetExternalPathByName(\"playerRoute\")\n"
        "        playerTruck:SetCustomControlEnabled(true)\n"
        "        playerTruck:SetCustomControlWeapons(1)\n"

        "        LOG(\"player: playerTruck1 drives playerRoute from \" .. tostring(playerTruck:GetPosition()) .. "
        "(playerTruck:TrailerExists() and \" towing\" or \" alone\"))\n"
        "    end\n"
        "    local playerRear = GET_GLOBAL_OBJECT(\"g_ObjContainer\"):GetEntityByObjName(\"playerRig1_Trailer\")\n"
        "    if playerRear then\n"
        "        LOG(\"player: playerRig1 has its rear unit at \" .. tostring(playerRear:GetPosition()))\n"
        "    end\n";
    content.script =
        "function PlayerEverySecond()\n"
        "    local truck = GET_GLOBAL_OBJECT(\"g_ObjContainer\"):GetEntityByObjName(\"playerTruck1\")\n"
        "    if not truck or not truck:IsAlive() then\n"
        "        return\n"
        "    end\n"
        "    local at = truck:GetPosition()\n"
        "    local arrived = (at.x - 140) * (at.x - 140) + (at.z - 140) * (at.z - 140) < 64\n"
        "    local ahead = truck:GetDirection()\n"
        "    local aim = CVector(at.x + 30 * ahead.x, at.y + 0.3, at.z + 30 * ahead.z)\n"
        "    truck:SetCustomControlWeaponsTarget(aim)\n"
        "    truck:FireFromWeaponCustom(not arrived, aim)\n"
        "    if arrived then\n"
        "        truck:SetCustomControlEnabled(false)\n"
        "    end\n"
        "    local trailer = truck:GetTrailer()\n"
        "    LOG(\"player: playerTruck1 at \" .. tostring(at) .. \" speed \" .. "
        "string.format(\"%.2f\", truck:GetLinearVelocity():length()) .. "
        "(trailer and (\" trailer at \" .. tostring(trailer:GetPosition())) or \" no trailer\") .. "
        "(arrived and \" arrived\" or \"\"))\n"
        "end\n";
    content.triggers = "    <trigger Name=\"playerEverySecond\">\n"
                       "        <event eventid=\"GE_TIME_PERIOD\" ObjName=\"\" timeout=\"1\" />\n"
                       "        <script>PlayerEverySecond()</script>\n"
                       "    </trigger>\n";
    return content;
}

}  // namespace test
