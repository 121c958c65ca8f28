// The bosses' section of the demo level: every boss machine the server's
// factory places, each with its own parts, loads, drones and stations, and
// the submarine. The level's own script hits each boss, once a second from
// a timer trigger, until it dies; a trigger on each boss's death writes
// the line the play is judged by.
//
// The bosses belong to a side nobody is at war with, so none of them
// fights on its own (the arms' attack cycles run on animations, which box
// models do not have): what moves them is the script.
#include "support/DemoLevelSections.h"

#include <string>

namespace test {
namespace {

std::string BossesPrototypes()
{
    return
        // The explosive load the metal arm and the second boss's arm pick
        // up; the second boss's container is one too.
        "    <Prototype Class=\"BossMetalArmLoad\" Name=\"bossesLoad\" ModelFile=\"bossesLoad\" Mass=\"2\" "
        "MaxHealth=\"10\" />\n"
        // The metal-arm boss: dies when its second load explodes in it, or
        // when it is told to.
        "    <Prototype Class=\"BossMetalArm\" Name=\"bossesMetalArm\" ModelFile=\"bossesMetalArm\" TurningSpeed=\"1\" "
        "FrameToPickUpLoad=\"3\" LoadPrototypes=\"bossesLoad\" NumExplodedLoadsToDie=\"2\" LoadPointForLoad=\"LP_HAND\">\n"
        "        <AttackActions><Attack FrameToReleaseLoad=\"4\" Action=\"ATTACK1\" /></AttackActions>\n"
        "    </Prototype>\n"
        // The arm boss: an arm of the plain arm class on a machine of the
        // fourth boss's kind, its stations around it and no drones.
        "    <Prototype Class=\"BossArm\" Name=\"bossesArm\" ModelFile=\"bossesArm\" Durability=\"100\" "
        "TurningSpeed=\"1\" FrameToPickUpLoad=\"3\" CriticalNumExplodedLoads=\"1\" LoadPointForLoad=\"LP_HAND\">\n"
        "        <AttackActions><Attack FrameToReleaseLoad=\"4\" Action=\"ATTACK1\" /></AttackActions>\n"
        "    </Prototype>\n"
        "    <Prototype Class=\"Boss04Part\" Name=\"bossesBoss04Body\" ModelFile=\"bossesBoss04Body\" Durability=\"100\" />\n"
        "    <Prototype Class=\"Boss04Part\" Name=\"bossesBoss04Plate\" ModelFile=\"bossesBoss04Plate\" Durability=\"10\" />\n"
        "    <Prototype Class=\"Boss04StationPart\" Name=\"bossesBoss04Tower\" ModelFile=\"bossesBoss04Tower\" "
        "Durability=\"400\" />\n"
        "    <Prototype Class=\"Boss04Station\" Name=\"bossesBoss04Station\">\n"
        "        <MainPartDescription id=\"TOWER\" />\n"
        "        <Parts><Part id=\"TOWER\" Prototype=\"bossesBoss04Tower\" /></Parts>\n"
        "    </Prototype>\n"
        "    <Prototype Class=\"VehiclePart\" Name=\"bossesBoss04DroneGun\" ModelFile=\"bossesBoss04Drone\" "
        "Durability=\"50\" />\n"
        "    <Prototype Class=\"Boss04Drone\" Name=\"bossesBoss04Drone\" MaxLinearVelocity=\"4\">\n"
        "        <MainPartDescription id=\"MAIN\" />\n"
        "        <Parts><Part id=\"MAIN\" Prototype=\"bossesBoss04DroneGun\" /></Parts>\n"
        "    </Prototype>\n"
        "    <Prototype Class=\"Boss04\" Name=\"bossesArmBoss\" StationPrototype=\"bossesBoss04Station\" "
        "TimeBetweenDrones=\"1 2\" MaxDrones=\"0\" DroneSpawningLps=\"LP_DRONE01\">\n"
        "        <MainPartDescription id=\"MAIN\"><PartDescription id=\"ARM\" /></MainPartDescription>\n"
        "        <Parts>\n"
        "            <Part id=\"MAIN\" Prototype=\"bossesBoss04Body\" />\n"
        "            <Part id=\"ARM\" Prototype=\"bossesArm\" />\n"
        "        </Parts>\n"
        "        <StationToPartBindings>\n"
        "            <Station id=\"0\" Parts=\"ARM\" /><Station id=\"1\" Parts=\"\" /><Station id=\"2\" Parts=\"\" />\n"
        "        </StationToPartBindings>\n"
        "    </Prototype>\n"
        // The fourth boss: at most two drones, one every 1 to 2 s, a plate
        // lost with each station.
        "    <Prototype Class=\"Boss04\" Name=\"bossesBoss04\" StationPrototype=\"bossesBoss04Station\" "
        "DronePrototype=\"bossesBoss04Drone\" TimeBetweenDrones=\"1 2\" MaxDrones=\"2\" "
        "DroneSpawningLps=\"(LP_DRONE01, LP_DRONE02)\">\n"
        "        <MainPartDescription id=\"MAIN\">\n"
        "            <PartDescription id=\"PLATE0\" /><PartDescription id=\"PLATE1\" /><PartDescription id=\"PLATE2\" />\n"
        "        </MainPartDescription>\n"
        "        <Parts>\n"
        "            <Part id=\"MAIN\" Prototype=\"bossesBoss04Body\" />\n"
        "            <Part id=\"PLATE0\" Prototype=\"bossesBoss04Plate\" />\n"
        "            <Part id=\"PLATE1\" Prototype=\"bossesBoss04Plate\" />\n"
        "            <Part id=\"PLATE2\" Prototype=\"bossesBoss04Plate\" />\n"
        "        </Parts>\n"
        "        <StationToPartBindings>\n"
        "            <Station id=\"0\" Parts=\"PLATE0\" /><Station id=\"1\" Parts=\"PLATE1\" />"
        "<Station id=\"2\" Parts=\"PLATE2\" />\n"
        "        </StationToPartBindings>\n"
        "    </Prototype>\n"
        // The second boss: its arm, its platform with the container's
        // load points, one stage 10 along x.
        "    <Prototype Class=\"Boss02Arm\" Name=\"bossesBoss02Arm\" ModelFile=\"bossesBoss02Arm\" Durability=\"100\" "
        "TurningSpeed=\"1\" FrameToPickUpLoad=\"3\" CriticalNumExplodedLoads=\"1\" LoadPointForLoad=\"LP_HAND\" "
        "FrameToPickUpContainerForBlock=\"10\" FrameToReleaseContainerForBlock=\"30\" "
        "FrameToPickUpContainerForDie=\"2\" FrameToReleaseContainerForDie=\"6\" ActionForBlock=\"MOVE1\" "
        "ActionForDie=\"ATTACK2\" ContainerPrototype=\"bossesLoad\">\n"
        "        <AttackActions><Attack FrameToReleaseLoad=\"4\" Action=\"ATTACK1\" /></AttackActions>\n"
        "    </Prototype>\n"
        "    <Prototype Class=\"VehiclePart\" Name=\"bossesBoss02Platform\" ModelFile=\"bossesBoss02Platform\" "
        "Mass=\"100\" Durability=\"100\" />\n"
        "    <Prototype Class=\"Boss02\" Name=\"bossesBoss02\" Speed=\"10\" ContainerPrototype=\"bossesLoad\">\n"
        "        <MainPartDescription id=\"PLATFORM\"><PartDescription id=\"ARM\" lpName=\"NO_LP\" /></MainPartDescription>\n"
        "        <Parts>\n"
        "            <Part id=\"PLATFORM\" Prototype=\"bossesBoss02Platform\" />\n"
        "            <Part id=\"ARM\" Prototype=\"bossesBoss02Arm\" />\n"
        "        </Parts>\n"
        "        <States><State LoadPrototypes=\"bossesLoad\" RelPos=\"10 0 0\" /></States>\n"
        "    </Prototype>\n"
        // The third boss: a body that carries the cabin and the two wings,
        // one drone at a time (a car of the level's own parts), its team
        // of the game's own name.
        "    <Prototype Class=\"Boss03Part\" Name=\"bossesBoss03Body\" ModelFile=\"bossesBoss03Body\" Durability=\"500\" "
        "LoadPoints=\"LP_CAB, LP_WING1, LP_WING2\" />\n"
        "    <Prototype Class=\"Boss03Part\" Name=\"bossesBoss03Cabin\" ModelFile=\"bossesBoss03Cabin\" "
        "Durability=\"40\" />\n"
        "    <Prototype Class=\"Boss03Part\" Name=\"bossesBoss03Wing\" ModelFile=\"bossesBoss03Wing\" Durability=\"60\" />\n"
        + TinyCarPrototype("bossesBoss03Drone", "") +
        "    <Prototype Class=\"Boss03\" Name=\"bossesBoss03\" MaxDrones=\"1\" MaxHealth=\"200\" "
        "DronePrototypes=\"bossesBoss03Drone\" MaxHorizAngularVelocity=\"2\" HorizAngularAcceleration=\"20\" "
        "MaxVertAngularVelocity=\"2\" VertAngularAcceleration=\"20\" MaxLinearVelocity=\"10\" LinearAcceleration=\"100\" "
        "MaxShootingTime=\"2\" DefaultHover=\"10\" HoverForPlacingDrones=\"10\">\n"
        "        <MainPartDescription id=\"MAIN\">\n"
        "            <PartDescription id=\"CAB04\" lpName=\"LP_CAB\" />\n"
        "            <PartDescription id=\"WING01\" lpName=\"LP_WING1\" />\n"
        "            <PartDescription id=\"WING02\" lpName=\"LP_WING2\" />\n"
        "        </MainPartDescription>\n"
        "        <Parts>\n"
        "            <Part id=\"MAIN\" Prototype=\"bossesBoss03Body\" />\n"
        "            <Part id=\"CAB04\" Prototype=\"bossesBoss03Cabin\" />\n"
        "            <Part id=\"WING01\" Prototype=\"bossesBoss03Wing\" />\n"
        "            <Part id=\"WING02\" Prototype=\"bossesBoss03Wing\" />\n"
        "        </Parts>\n"
        "    </Prototype>\n"
        // What a boss's part broken off becomes: the game's own prototype
        // name.
        "    <Prototype Class=\"VehicleSplinter\" Name=\"vehicleSplinter\" ModelFile=\"bossesSplinter\" />\n"
        // The submarine: 36 km/h at 5 m/s², waiting at its place.
        "    <Prototype Class=\"Submarine\" Name=\"bossesSubmarine\" ModelFile=\"bossesSubmarine\" "
        "MaxLinearVelocity=\"36\" LinearAcceleration=\"5\" PlatformOpenFps=\"6\" />\n";
}

std::string BossesScene()
{
    return "    <Object Prototype=\"bossesMetalArm\" Name=\"bossesMetalArm\" Belong=\"1005\" Pos=\"200 12 60\" />\n"
           "    <Object Prototype=\"bossesArmBoss\" Name=\"bossesArmBoss\" Belong=\"1005\" Pos=\"200 12 170\" />\n"
           "    <Object Prototype=\"bossesBoss02\" Name=\"bossesBoss02\" Belong=\"1005\" Pos=\"240 12 60\" />\n"
           "    <Object Prototype=\"bossesBoss03\" Name=\"bossesBoss03\" Belong=\"1005\" Pos=\"260 32 130\" "
           "PathNameForFlyingWithWings=\"bossesWingLap\">\n"
           "        <DronePlaces><Point Pos=\"250 12 110\" /></DronePlaces>\n"
           "        <ShootPlaces><Point Pos=\"270 12 140\" /></ShootPlaces>\n"
           "        <Object Prototype=\"settlementTeam\" Name=\"bossesBoss03Team\" />\n"
           "    </Object>\n"
           "    <Object Prototype=\"bossesBoss04\" Name=\"bossesBoss04\" Belong=\"1005\" Pos=\"300 12 170\" "
           "PathNamesForDrones=\"bossesDroneLap\" />\n"
           "    <Object Prototype=\"bossesSubmarine\" Name=\"bossesSubmarine\" PlacePosition=\"310 12 60\" "
           "PortPosition=\"310 12 90\" />\n";
}

// The wing lap of the third boss and the fourth boss's drones' lap, both
// inside the section.
std::string BossesCameraPaths()
{
    return "    <Path Name=\"bossesWingLap\">\n"
           "        <Point coord=\"240 40 110\" rotation=\"0 0 0 1\" />\n"
           "        <Point coord=\"280 40 110\" rotation=\"0 0 0 1\" />\n"
           "        <Point coord=\"280 40 150\" rotation=\"0 0 0 1\" />\n"
           "        <Point coord=\"240 40 150\" rotation=\"0 0 0 1\" />\n"
           "    </Path>\n"
           "    <Path Name=\"bossesDroneLap\">\n"
           "        <Point coord=\"290 20 160\" rotation=\"0 0 0 1\" />\n"
           "        <Point coord=\"310 20 160\" rotation=\"0 0 0 1\" />\n"
           "        <Point coord=\"310 20 180\" rotation=\"0 0 0 1\" />\n"
           "    </Path>\n";
}

// The blows, one step a second: the fourth boss and the arm boss are woken
// and later killed by their own state machines; the metal arm is killed;
// the second boss is walked through its stages to its end; the third
// boss's cabin and then its wings are hit until they break off. Every
// line begins with "bosses: " so the test finds them.
std::string BossesScript()
{
    return "bossesTick = 0\n"
           "function BossesLog(text)\n"
           "    LOG(\"bosses: \" .. text)\n"
           "end\n"
           "function BossesObject(name)\n"
           "    return GET_GLOBAL_OBJECT(\"g_ObjContainer\"):GetEntityByObjName(name)\n"
           "end\n"
           "function BossesNextState(name)\n"
           "    local boss = BossesObject(name)\n"
           "    if boss and boss:IsAlive() then\n"
           "        boss:NextState()\n"
           "        BossesLog(name .. \" next state\")\n"
           "    end\n"
           "end\n"
           "-- A blow of amount at the named part of the boss; false when the\n"
           "-- part is gone.\n"
           "function BossesHitPart(name, partName, amount)\n"
           "    local boss = BossesObject(name)\n"
           "    if not boss or not boss:IsAlive() then\n"
           "        return false\n"
           "    end\n"
           "    local part = boss:GetPartByName(partName)\n"
           "    if not part then\n"
           "        return false\n"
           "    end\n"
           "    part:AddModifier(\"dur\", \"- \" .. amount)\n"
           "    BossesLog(\"hit \" .. name .. \" \" .. partName)\n"
           "    return true\n"
           "end\n"
           "-- The third boss's drones: every one in its team is hit to death;\n"
           "-- the team itself is the boss's, named by the level.\n"
           "function BossesHitDrones()\n"
           "    local team = BossesObject(\"bossesBoss03Team\")\n"
           "    if not team then\n"
           "        return\n"
           "    end\n"
           "    local boss = team:GetParent()\n"
           "    local count = team:GetNumVehicles()\n"
           "    BossesLog(\"drone team \" .. team:GetId() .. \" of \" .. (boss and boss:GetName() or \"nobody\") .. \" holds \" .. count)\n"
           "    for i = 0, count - 1 do\n"
           "        local drone = team:GetVehicle(i)\n"
           "        if drone and drone:IsAlive() then\n"
           "            drone:AddModifier(\"hp\", \"- 100000\")\n"
           "            BossesLog(\"hit drone \" .. drone:GetId() .. \" of team \" .. team:GetId())\n"
           "        end\n"
           "    end\n"
           "end\n"
           "function BossesHit()\n"
           "    bossesTick = bossesTick + 1\n"
           "    local t = bossesTick\n"
           "    BossesHitDrones()\n"
           "    if t == 2 then\n"
           "        BossesNextState(\"bossesBoss04\")\n"
           "        BossesNextState(\"bossesArmBoss\")\n"
           "    elseif t == 6 then\n"
           "        local arm = BossesObject(\"bossesMetalArm\")\n"
           "        if arm then\n"
           "            arm:Die()\n"
           "            BossesLog(\"hit bossesMetalArm\")\n"
           "        end\n"
           "    elseif t >= 8 and t <= 11 then\n"
           "        BossesNextState(\"bossesBoss02\")\n"
           "    elseif t == 14 then\n"
           "        BossesNextState(\"bossesBoss04\")\n"
           "        BossesNextState(\"bossesArmBoss\")\n"
           "    elseif t >= 20 then\n"
           "        if not BossesHitPart(\"bossesBoss03\", \"CAB04\", 15) then\n"
           "            local boss = BossesObject(\"bossesBoss03\")\n"
           "            if boss and boss:IsAlive() then\n"
           "                BossesLog(\"bossesBoss03 flies at \" .. tostring(boss:GetPosition()))\n"
           "            end\n"
           "            BossesHitPart(\"bossesBoss03\", \"WING01\", 10)\n"
           "            BossesHitPart(\"bossesBoss03\", \"WING02\", 10)\n"
           "        end\n"
           "    end\n"
           "end\n"
           "function BossesDied(name)\n"
           "    BossesLog(name .. \" died\")\n"
           "end\n";
}

std::string BossesDeathTrigger(const std::string& boss)
{
    return "    <trigger Name=\"" + boss + "Death\">\n"
           "        <event eventid=\"GE_OBJECT_DIE\" ObjName=\"" + boss + "\" />\n"
           "        <script>BossesDied(\"" + boss + "\")</script>\n"
           "    </trigger>\n";
}

std::string BossesTriggers()
{
    std::string out = "    <trigger Name=\"bossesTimer\">\n"
                      "        <event eventid=\"GE_TIME_PERIOD\" ObjName=\"\" timeout=\"1\" />\n"
                      "        <script>BossesHit()</script>\n"
                      "    </trigger>\n";
    for (const char* boss : {"bossesMetalArm", "bossesArmBoss", "bossesBoss02", "bossesBoss03", "bossesBoss04"})
        out += BossesDeathTrigger(boss);
    return out;
}

LevelModel BossesBox(const std::string& id, const CVector& half, std::vector<BoxBone> loadPoints = {})
{
    LevelModel model{id, id, half};
    model.bones.insert(model.bones.end(), loadPoints.begin(), loadPoints.end());
    return model;
}

std::vector<LevelModel> BossesModels()
{
    return {
        BossesBox("bossesLoad", CVector(0.4f, 0.4f, 0.4f)),
        BossesBox("bossesSplinter", CVector(0.3f, 0.3f, 0.3f)),
        BossesBox("bossesChest", CVector(0.4f, 0.3f, 0.3f)),
        BossesBox("bossesMetalArm", CVector(0.5f, 4.0f, 0.5f), {{"LP_HAND", CVector(0, 4, 1)}}),
        BossesBox("bossesArm", CVector(0.4f, 2.0f, 0.4f), {{"LP_HAND", CVector(0, 2, 1)}}),
        BossesBox("bossesBoss04Body", CVector(3.0f, 2.0f, 3.0f),
            {{"LP_DRONE01", CVector(2, 3, 0)}, {"LP_DRONE02", CVector(-2, 3, 0)}}),
        BossesBox("bossesBoss04Plate", CVector(1.0f, 0.2f, 1.0f)),
        BossesBox("bossesBoss04Tower", CVector(0.5f, 3.0f, 0.5f)),
        BossesBox("bossesBoss04Drone", CVector(0.5f, 0.3f, 0.5f)),
        BossesBox("bossesBoss02Arm", CVector(0.4f, 2.0f, 0.4f), {{"LP_HAND", CVector(0, 2, 1)}}),
        BossesBox("bossesBoss02Platform", CVector(2.0f, 1.0f, 2.0f),
            {{"LP_LOAD01", CVector(0, 1.5f, 1)}, {"LP_LOAD02", CVector(0, 1.5f, -1)}}),
        BossesBox("bossesBoss03Body", CVector(2.0f, 1.0f, 3.0f),
            {{"LP_CAB", CVector(0, 0, 3)}, {"LP_WING1", CVector(2, 0, 0)}, {"LP_WING2", CVector(-2, 0, 0)}}),
        BossesBox("bossesBoss03Cabin", CVector(1.0f, 1.0f, 1.0f), {{"LP_LOAD01", CVector(0, -1.5f, 0)}}),
        BossesBox("bossesBoss03Wing", CVector(2.0f, 0.2f, 1.0f)),
        BossesBox("bossesSubmarine", CVector(3.0f, 2.0f, 8.0f), {{"LP_PART01", CVector(0, 1, 8)}}),
    };
}

}  // namespace

LevelContent DemoBosses()
{
    LevelContent content;
    content.prototypes = BossesPrototypes();
    content.scene = BossesScene();
    content.script = BossesScript();
    content.triggers = BossesTriggers();
    content.cameraPaths = BossesCameraPaths();
    content.models = BossesModels();
    return content;
}

}  // namespace test
