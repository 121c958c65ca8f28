// The world's section of the demo level (x 40..170, z 340..470): street
// furniture that breaks, a rope between two posts, chests, a walker, a
// gate location with the triggers that watch it, a car flown along a camera
// path by a cinematic mover, several weathers, a road and the start-up
// video. The level's clock (a trigger of one second) stages the play; every
// step writes a "world:" line to the log for the tests to read.
#include "support/DemoLevelSections.h"

#include <string>

namespace test {

const char* const kDemoWorldVideo = "data/video/worldIntro.mkv";

namespace {

// Two of the prototype names are the engine's own: the trigger loader makes
// every trigger from "trigger", and a destroyable breakable's pieces come
// from "BrokenModel".
std::string WorldPrototypes()
{
    return "    <Prototype Class=\"CompositeObj\" Name=\"BrokenModel\" />\n"
           // The street's plain things: a crate that falls and rests, a
           // scene node standing, and a motion controller with no vehicle.
           "    <Prototype Class=\"DummyObject\" Name=\"worldCrate\" ModelFile=\"world_chest\" Mass=\"4\" />\n"
           "    <Prototype Class=\"SgNodeObj\" Name=\"worldMarker\" ModelFile=\"world_post\" />\n"
           "    <Prototype Class=\"NPCMotionController\" Name=\"worldController\" />\n"
           "    <Prototype Class=\"Location\" Name=\"worldGateLocation\" Radius=\"8\" />\n"
           // The tiny level's car with the sphere the locations see by.
           + TinyCarPrototype("worldCar", "", "IntersectionRadius=\"3\" ") +
           // Posts hold the rope and stand whatever happens here.
           "    <Prototype Class=\"BreakableObject\" Name=\"worldPost\" ModelFile=\"world_post\" Mass=\"50\" "
           "Size=\"0.6 6 0.6\" Destroyable=\"0\" CriticalHitEnergy=\"1000000\" />\n"
           // The barrel goes up with a blast that takes the fence beside it.
           "    <Prototype Class=\"BreakableObject\" Name=\"worldBarrel\" ModelFile=\"world_barrel\" Mass=\"40\" "
           "Size=\"1 1.6 1\" Destroyable=\"1\" CriticalHitEnergy=\"5000\" BrokenModel=\"world_barrel\" "
           "DestroyedModel=\"world_barrel\" BlastWave=\"worldBlast\" />\n"
           "    <Prototype Class=\"BreakableObject\" Name=\"worldFence\" ModelFile=\"world_fence\" Mass=\"30\" "
           "Size=\"3 1.4 0.2\" Destroyable=\"0\" CriticalHitEnergy=\"100\" />\n"
           "    <Prototype Class=\"BlastWave\" Name=\"worldBlast\" Radius=\"10\" WaveForceIntensity=\"1000\" "
           "WaveDamageIntensity=\"50\" Effect=\"fx_quad\" />\n"
           "    <Prototype Class=\"RopeObj\" Name=\"worldRope\" ModelFile=\"world_rope\" Mass=\"1\" />\n"
           "    <Prototype Class=\"Chest\" Name=\"worldChest\" ModelFile=\"world_chest\" Mass=\"10\" LifeTime=\"20\" />\n"
           "    <Prototype Class=\"Chest\" Name=\"worldStrongbox\" ModelFile=\"world_chest\" Mass=\"10\" />\n"
           "    <Prototype Class=\"PhysicUnit\" Name=\"worldWalker\" ModelFile=\"world_walker\" Mass=\"80\" "
           "WalkSpeed=\"2\" TurnSpeed=\"180\" MaxStandTime=\"2\" />\n"
           "    <Prototype Class=\"CinematicMover\" Name=\"worldMover\" />\n";
}

// The gate shares the car's belong: a location of a belong sees its own.
// The rope hangs between the posts' load points, 3 above the ground.
std::string WorldScene()
{
    return "    <Object Prototype=\"worldGateLocation\" Name=\"worldGate\" Belong=\"1050\" Pos=\"100 13 420\" />\n"
           "    <Object Prototype=\"worldCrate\" Name=\"worldCrate\" Pos=\"140 14 455\" />\n"
           "    <Object Prototype=\"worldMarker\" Name=\"worldMarker\" Pos=\"150 12 455\" />\n"
           "    <Object Prototype=\"worldController\" Name=\"worldController\" />\n"
           "    <Object Prototype=\"worldCar\" Name=\"worldCar\" Belong=\"1050\" Pos=\"50 13 420\" />\n"
           "    <Object Prototype=\"worldPost\" Name=\"worldPostA\" Pos=\"60 12 450\" />\n"
           "    <Object Prototype=\"worldPost\" Name=\"worldPostB\" Pos=\"80 12 450\" />\n"
           "    <Object Prototype=\"worldRope\" Name=\"worldRope1\" Pos=\"60 15 450\" Tie1Pos=\"60 15 450\" "
           "Tie2Pos=\"80 15 450\" />\n"
           "    <Object Prototype=\"worldBarrel\" Name=\"worldBarrel\" Pos=\"150 12 412\" />\n"
           "    <Object Prototype=\"worldFence\" Name=\"worldFence\" Pos=\"156 12 412\" />\n"
           "    <Object Prototype=\"worldChest\" Name=\"worldChest\" Pos=\"120 12 455\" />\n"
           "    <Object Prototype=\"worldStrongbox\" Name=\"worldStrongbox\" Pos=\"130 12 455\" />\n"
           "    <Object Prototype=\"worldWalker\" Name=\"worldWalker\" Pos=\"60 12 360\" PathsNames=\"worldWalk\" />\n";
}

// The level's clock stages the play: the flight at its first second, the
// barrel at its twelfth, close enough to the landed car for its blast to
// reach it. The gate's triggers name what enters and leaves,
// the deaths' trigger what the blast took.
std::string WorldTriggers()
{
    return "    <trigger Name=\"worldClock\">\n"
           "        <event eventid=\"GE_TIME_PERIOD\" timeout=\"1\" />\n"
           "        <script>worldOnClock(trigger)</script>\n"
           "    </trigger>\n"
           "    <trigger Name=\"worldGateIn\">\n"
           "        <event eventid=\"GE_OBJECT_ENTERS_LOCATION\" ObjName=\"worldGate\" />\n"
           "        <script>worldOnGate(trigger, \"enters\")</script>\n"
           "    </trigger>\n"
           "    <trigger Name=\"worldGateOut\">\n"
           "        <event eventid=\"GE_OBJECT_LEAVES_LOCATION\" ObjName=\"worldGate\" />\n"
           "        <script>worldOnGate(trigger, \"leaves\")</script>\n"
           "    </trigger>\n"
           "    <trigger Name=\"worldDeaths\">\n"
           "        <event eventid=\"GE_OBJECT_DIE\" ObjName=\"worldBarrel\" />\n"
           "        <event eventid=\"GE_OBJECT_DIE\" ObjName=\"worldFence\" />\n"
           "        <script>worldOnDeaths(trigger)</script>\n"
           "    </trigger>\n"
           // Switched on once the mover exists: its death ends the flight.
           "    <trigger Name=\"worldFlight\" active=\"0\">\n"
           "        <event eventid=\"GE_OBJECT_DIE\" ObjName=\"worldMover1\" />\n"
           "        <script>worldOnFlightEnd(trigger)</script>\n"
           "    </trigger>\n";
}

// The names of the section's objects by id, taken at the start: the dead
// are no longer found by name.
std::string WorldInitPlayer()
{
    return "    worldNames = {}\n"
           "    local worldObjects = GET_GLOBAL_OBJECT(\"g_ObjContainer\")\n"
           "    for _, name in ipairs({\"worldCar\", \"worldBarrel\", \"worldFence\", \"worldPostA\", \"worldPostB\"}) do\n"
           "        local o = worldObjects:GetEntityByObjName(name)\n"
           "        if o then\n"
           "            worldNames[o:GetId()] = name\n"
           "        end\n"
           "    end\n"
           "    LOG(\"world: the section starts\")\n";
}

std::string WorldScript()
{
    return "-- The world section's staging (the triggers' functions call these).\n"
           "function worldName(id)\n"
           "    return worldNames and worldNames[id] or tostring(id)\n"
           "end\n"
           "function worldOnClock(trigger)\n"
           "    local second = trigger:IncCount()\n"
           "    local objects = GET_GLOBAL_OBJECT(\"g_ObjContainer\")\n"
           "    if second == 1 then\n"
           "        local car = objects:GetEntityByObjName(\"worldCar\")\n"
           "        local id = objects:CreateNewObject(objects:GetPrototypeId(\"worldMover\"), \"worldMover1\", -1, -1)\n"
           "        local mover = objects:GetEntityByObjId(id)\n"
           "        if car and mover then\n"
           "            mover:SetObjAndPath(car:GetId(), \"worldFly\", 8)\n"
           "            objects:GetEntityByObjName(\"worldFlight\"):Activate()\n"
           "            LOG(\"world: worldMover1 flies worldCar along worldFly\")\n"
           "        end\n"
           "    elseif second == 12 then\n"
           "        local barrel = objects:GetEntityByObjName(\"worldBarrel\")\n"
           "        if barrel then\n"
           "            barrel:SetDestroyed()\n"
           "            LOG(\"world: worldBarrel destroyed\")\n"
           "        end\n"
           "    end\n"
           "end\n"
           "function worldOnGate(trigger, how)\n"
           "    for i = 0, trigger:GetTriggeredObjectAmount() - 1 do\n"
           "        LOG(\"world: \" .. worldName(trigger:GetTriggeredObjectID(i)) .. \" \" .. how .. \" worldGate\")\n"
           "    end\n"
           "    trigger:IncCount()\n"
           "end\n"
           "function worldOnDeaths(trigger)\n"
           "    for i = 0, trigger:GetTriggeredObjectAmount() - 1 do\n"
           "        LOG(\"world: \" .. worldName(trigger:GetTriggeredObjectID(i)) .. \" is gone\")\n"
           "    end\n"
           "end\n"
           "function worldOnFlightEnd(trigger)\n"
           "    LOG(\"world: worldMover1 ended its flight\")\n"
           "    trigger:Deactivate()\n"
           "end\n";
}

// Three weathers the level may start in (the start draws one of them).
std::string WorldWeather()
{
    std::string colours;
    for (const char* set : {"Sky", "Fog", "Ambient", "Diffuse", "Sun", "Plant", "Specular"})
        colours += std::string("        <") + set +
                   " sunriseColor=\"200 180 160\" dayColor=\"230 230 220\" sunsetColor=\"200 160 120\" "
                   "nightColor=\"20 20 40\" />\n";
    const char* kinds[][3] = {{"WeatherClear", "worldClear", "reduceDistFactor=\"1\""},
                              {"WeatherFoggy", "worldFog", "reduceDistFactor=\"0.5\""},
                              {"WeatherInclement", "worldRain",
                               "reduceDistFactor=\"0.8\" inclementWeatherPS=\"fx_quad\" density=\"2\" distance=\"20\""}};
    std::string out = "<Weather>\n"
                      "    <WeatherCommonSets sunriseTime=\"6\" dayTime=\"9\" sunsetTime=\"19\" nightTime=\"21\" />\n";
    for (const auto& kind : kinds)
        out += std::string("    <WeatherItem class=\"") + kind[0] + "\" name=\"" + kind[1] + "\" " + kind[2] + ">\n" +
               colours + "    </WeatherItem>\n";
    return out + "</Weather>\n";
}

}  // namespace

LevelContent DemoWorld()
{
    LevelContent world;
    world.prototypes = WorldPrototypes();
    world.scene = WorldScene();
    world.initPlayer = WorldInitPlayer();
    world.script = WorldScript();
    world.triggers = WorldTriggers();
    // The flight takes the car through the gate and sets it down beyond.
    world.cameraPaths = "    <Path Name=\"worldFly\">\n"
                        "        <Point coord=\"50 14 420\" />\n"
                        "        <Point coord=\"100 16 420\" />\n"
                        "        <Point coord=\"150 14 420\" />\n"
                        "    </Path>\n";
    world.externalPaths = "    <Path Name=\"worldWalk\">\n"
                          "        <Point coord=\"60 360\" />\n"
                          "        <Point coord=\"90 360\" />\n"
                          "        <Point coord=\"90 380\" />\n"
                          "    </Path>\n";
    // A straight road along the section's north edge.
    world.roadNodes = "    <RoadNode class=\"RoadNode\" name=\"worldRoadWest\" roadset=\"worldAsphalt\" org=\"50 12 465\" "
                      "FwdZLink=\"worldRoadEast\" />\n"
                      "    <RoadNode class=\"RoadNode\" name=\"worldRoadEast\" roadset=\"worldAsphalt\" org=\"160 12 465\" "
                      "BackZLink=\"worldRoadWest\" />\n";
    world.videos = std::string("video00=\"") + kDemoWorldVideo + "\" video01=\"\"";
    world.models = {
        {"world_post", "worldPost", CVector(0.3f, 3.0f, 0.3f), {{"root", CVector(0, 0, 0)}, {"LP_PART01", CVector(0, 3, 0)}}},
        {"world_barrel", "worldBarrel", CVector(0.5f, 0.8f, 0.5f)},
        {"world_fence", "worldFence", CVector(1.5f, 0.7f, 0.1f)},
        // The rope's length runs along z, as its stretch takes it.
        {"world_rope", "worldRope", CVector(0.05f, 0.05f, 1.0f)},
        {"world_chest", "worldChest", CVector(0.5f, 0.4f, 0.4f)},
        {"world_walker", "worldWalker", CVector(0.3f, 0.9f, 0.3f)},
        {"world_road", "worldRoad", CVector(3.0f, 0.05f, 5.0f)},
    };
    world.files = {
        {"data/Weather.xml", kLevelXmlHead + WorldWeather()},
        {"data/levels/demo/WeatherDetail.xml",
         std::string(kLevelXmlHead) + "<Weather>\n    <WeatherItem name=\"worldClear\" />\n"
         "    <WeatherItem name=\"worldFog\" />\n    <WeatherItem name=\"worldRain\" />\n</Weather>\n"},
        {"data/levels/demo/Roads.xml",
         std::string(kLevelXmlHead) + "<Roads>\n"
         "    <Set name=\"worldAsphalt\" scale=\"1 1 1\">\n"
         "        <Item model=\"data\\models\\cars\\worldRoad.sam\" type=\"0\" />\n"
         "        <Item model=\"data\\models\\cars\\worldRoad.sam\" type=\"3\" />\n"
         "    </Set>\n</Roads>\n"},
    };
    return world;
}

}  // namespace test
