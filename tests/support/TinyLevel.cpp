#include "support/TinyLevel.h"

#include "support/LevelWriter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace test {

const char* const kTinyLevelName = "data\\levels\\tiny";
const float kTinyGoal[2] = {200.0f, 200.0f};
const char* const kTinyExitName = "exit";
const char* const kTinyArrivalName = "arrival";
const float kTinyArrival[2] = {150.0f, 100.0f};

LevelContent& LevelContent::operator+=(const LevelContent& more)
{
    for (auto field : {&LevelContent::prototypes, &LevelContent::scene, &LevelContent::script, &LevelContent::initPlayer,
                       &LevelContent::triggers, &LevelContent::cinemaTriggers, &LevelContent::cameraPaths,
                       &LevelContent::externalPaths, &LevelContent::quests, &LevelContent::resourceTypes,
                       &LevelContent::roadNodes, &LevelContent::videos})
        this->*field += more.*field;
    destroyNames += (destroyNames.empty() || more.destroyNames.empty() ? "" : " ") + more.destroyNames;
    models.insert(models.end(), more.models.begin(), more.models.end());
    files.insert(files.end(), more.files.begin(), more.files.end());
    return *this;
}

namespace {

// A level of LEVELSIZE n has 16 height samples a 128-unit cell (N = 16n)
// and 4 tiles a cell (M = 4n).
int Grid(int levelSize)
{
    return 16 * levelSize;
}
int Tiles(int levelSize)
{
    return 4 * levelSize;
}
// The flat ground: 100 steps of 0.12 units.
const uint16_t kGroundHeight = 100;
// The player pass map's side in bits: a bit every 4 units.
int PlayerPassMapSide(int levelSize)
{
    return 32 * levelSize;
}

std::string U16(uint16_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8)};
}

std::string U32(uint32_t v)
{
    return U16(uint16_t(v & 0xFFFF)) + U16(uint16_t(v >> 16));
}

}  // namespace

std::string TinyCarPrototype(const std::string& name, const std::string& basket, const std::string& attributes)
{
    const std::string basketSlot = basket.empty() ? "" : "<PartDescription id=\"BASKET\" lpName=\"NO_LP\" />";
    const std::string basketPart = basket.empty() ? "" : "<Part id=\"BASKET\" Prototype=\"" + basket + "\" />";
    return "    <Prototype Class=\"Vehicle\" Name=\"" + name + "\" " + attributes + "AdditionalWheelsHover=\"0.3\" SteeringSpeed=\"2\" "
           "DiffRatio=\"3.5\" MaxEngineRpm=\"4000\" LowGearShiftLimit=\"1000\" HighGearShiftLimit=\"2500\">\n"
           "        <MainPartDescription id=\"CHASSIS\"><PartDescription id=\"CABIN\" lpName=\"NO_LP\" />" +
           basketSlot + "</MainPartDescription>\n"
           "        <Parts><Part id=\"CHASSIS\" Prototype=\"carChassis\" /><Part id=\"CABIN\" Prototype=\"carCabin\" />" +
           basketPart + "</Parts>\n"
           "        <Wheels><Wheel Prototype=\"carWheel\" steering=\"correct\" />"
           "<Wheel Prototype=\"carWheel\" steering=\"correct\" /><Wheel Prototype=\"carWheel\" />"
           "<Wheel Prototype=\"carWheel\" /></Wheels>\n"
           "    </Prototype>\n";
}

namespace {

// The team of two cars drives in a line.
std::string Prototypes()
{
    return "<Prototypes>\n"
           "    <Prototype Class=\"Player\" Name=\"player\" />\n"
           "    <Prototype Class=\"RadioManager\" Name=\"radioManager\" />\n"
           "    <Prototype Class=\"Chassis\" Name=\"carChassis\" ModelFile=\"car_chassis\" Mass=\"2500\" "
           "MaxHealth=\"100\" LoadPoints=\"NO_LP\" />\n"
           "    <Prototype Class=\"Cabin\" Name=\"carCabin\" ModelFile=\"car_cabin\" Mass=\"50\" MaxSpeed=\"72\" "
           "MaxTorque=\"900\" />\n"
           "    <Prototype Class=\"Wheel\" Name=\"carWheel\" ModelFile=\"car_wheel\" Mass=\"20\" Radius=\"0.4\" "
           "SuspensionCFM=\"0.0001\" SuspensionERP=\"0.5\" SuspensionModelFile=\"car_spring\" />\n"
           + TinyCarPrototype("car", "") +
           "    <Prototype Class=\"Formation\" Name=\"caravanFormation\">\n"
           "        <Polyline><Point Coord=\"0 0\" /><Point Coord=\"0 -10\" /></Polyline>\n"
           "    </Prototype>\n"
           "    <Prototype Class=\"ParticleSplinter\" Name=\"particleSplinter\" ModelFile=\"car_spring\" Mass=\"1\" />\n"
           "    <Prototype Class=\"Team\" Name=\"convoy\" RemoveWhenChildrenDead=\"0\" DecisionMatrix=\"convoy.lua\" />\n"
           // The player's car remembers where it was for the enemies that aim
           // at it a moment late.
           "    <Prototype Class=\"VehicleRecollection\" Name=\"someRecollection\" />\n"
           // A lamp: its light stands only while the day shows no shadows.
           "    <Prototype Class=\"LightObj\" Name=\"streetLamp\" ModelFile=\"car_spring\" />\n"
           "</Prototypes>\n";
}

// The convoy's goal as the AI record writes a vector parameter.
std::string GoalVector()
{
    char text[64];
    std::snprintf(text, sizeof text, "%g 0 %g", kTinyGoal[0], kTinyGoal[1]);
    return text;
}

// The passage pair's own: the exit and arrival locations, a car with a
// basket that tows, the trailer with a basket of its own, its cargo, the
// escort's team and its motion controller.
std::string PassagePrototypes()
{
    return "    <Prototype Class=\"Location\" Name=\"passageLocation\" Radius=\"6\" />\n"
           "    <Prototype Class=\"Basket\" Name=\"towBasket\" ModelFile=\"car_basket\" Mass=\"50\">\n"
           "        <RepositoryDescription RepositorySize=\"4 3\" />\n"
           "    </Prototype>\n"
           "    <Prototype Class=\"Chassis\" Name=\"trailerChassis\" ModelFile=\"trailer_chassis\" Mass=\"400\" "
           "MaxHealth=\"100\" LoadPoints=\"NO_LP\" />\n"
           // The locations see what has an intersection sphere.
           + TinyCarPrototype("towCar", "towBasket", "IntersectionRadius=\"3\" ") +
           "    <Prototype Class=\"Vehicle\" Name=\"cargoTrailer\" IntersectionRadius=\"2\">\n"
           "        <MainPartDescription id=\"CHASSIS\"><PartDescription id=\"BASKET\" lpName=\"NO_LP\" />"
           "</MainPartDescription>\n"
           "        <Parts><Part id=\"CHASSIS\" Prototype=\"trailerChassis\" /><Part id=\"BASKET\" "
           "Prototype=\"towBasket\" /></Parts>\n"
           "        <Wheels><Wheel Prototype=\"carWheel\" /><Wheel Prototype=\"carWheel\" /></Wheels>\n"
           "    </Prototype>\n"
           "    <Prototype Class=\"Ware\" Name=\"cargo\" ResourceType=\"GOODS\" />\n"
           "    <Prototype Class=\"Team\" Name=\"escortTeam\" RemoveWhenChildrenDead=\"0\" DecisionMatrix=\"convoy.lua\" />\n"
           "    <Prototype Class=\"NPCMotionController\" Name=\"escortController\" />\n";
}

// One level of the passage pair: its name, the map its exit leads to, and
// the ending of its escort's names ("" on the first level, "2" on the
// second).
struct PassageLevel
{
    std::string name;
    std::string exitTo;
    std::string suffix;
};

// The exit stands ahead of the player's car, the arrival location away from
// it; the escort's cars stand behind the player's.
std::string PassageObjects(const PassageLevel& level)
{
    char arrival[64];
    std::snprintf(arrival, sizeof arrival, "%g 13 %g", kTinyArrival[0], kTinyArrival[1]);
    const std::string team = "escort" + level.suffix;
    return std::string("    <Object Prototype=\"passageLocation\" Name=\"") + kTinyExitName + "\" Belong=\"1100\" Pos=\"60 13 200\" "
           "PassageAddress=\"(" + level.exitTo + ", " + kTinyArrivalName + ")\" PassageActive=\"1\" />\n"
           "    <Object Prototype=\"passageLocation\" Name=\"" + kTinyArrivalName + "\" Pos=\"" + arrival + "\" />\n"
           "    <Object Prototype=\"escortTeam\" Name=\"" + team + "\" Belong=\"1100\">\n"
           "        <Object Prototype=\"car\" Name=\"" + team + "Car1\" Belong=\"1100\" Pos=\"45 13 150\" />\n"
           "        <Object Prototype=\"car\" Name=\"" + team + "Car2\" Belong=\"1100\" Pos=\"75 13 150\" />\n"
           "    </Object>\n"
           "    <Object Prototype=\"escortController\" Name=\"" + team + "Controller\" />\n";
}

// The player in his car near the map's corner, and the team's two cars.
// Every car stands inside the level's safe area (40 units from each edge
// when the description does not say): the border planes push out whatever
// reaches beyond them. The convoy's cars face the goal. A level of the
// passage pair adds its own objects, and the player's car there can tow.
std::string Scene(const PassageLevel* passage, const TinyLevelOptions& options, const LevelContent& content)
{
    const std::string head = "<DynamicScene LastId=\"10\">\n    <TargetNamesForDestroy" +
                             (content.destroyNames.empty() ? "" : " Names=\"" + content.destroyNames + "\"") + " />\n";
    if (!options.tinyScene)
        return head + content.scene + "</DynamicScene>\n";
    std::string out = head + std::string("    <Object Prototype=\"player\" Name=\"Player1\" Belong=\"1100\">\n"
                                  "        <Object Prototype=\"") +
                      (passage ? "towCar" : "car") +
                      "\" Name=\"playerCar\" Belong=\"1100\" Pos=\"60 13 190\" />\n"
                      "    </Object>\n";
    // The second level's convoy has names of its own.
    const bool second = passage && !passage->suffix.empty();
    const std::string convoy = second ? "convoy2" : "convoy1";
    const std::string cars = second ? "convoy2Car" : "convoyCar";
    out += "    <Object Prototype=\"convoy\" Name=\"" + convoy + "\" Belong=\"1001\">\n"
           // The order across the map is the level's own: a start script
           // that gave it would give it again to a loaded game.
           "        <AI><Command_0 Num=\"1\" Remove=\"0\"><Param_0 GAIParam_Type=\"AIPARAM_VECTOR\" "
           "GAIParam_Value=\"" + GoalVector() + "\" /></Command_0></AI>\n"
           "        <Object Prototype=\"car\" Name=\"" + cars + "1\" Belong=\"1001\" Pos=\"70 13 70\" "
           "Rot=\"0 0.3827 0 0.9239\" />\n"
           "        <Object Prototype=\"car\" Name=\"" + cars + "2\" Belong=\"1001\" Pos=\"50 13 50\" "
           "Rot=\"0 0.3827 0 0.9239\" />\n"
           "    </Object>\n"
           "    <Object Prototype=\"streetLamp\" Name=\"lamp1\" Pos=\"64 13 64\" />\n";
    if (passage)
        out += PassageObjects(*passage);
    return out + content.scene + "</DynamicScene>\n";
}

// ---- the working folder

bool WriteRoot(LevelWriter& w, const LevelContent& content)
{
    // The console's configuration: a window of its own size, the mouse
    // left free, and no start-up videos (the level ships none).
    return w.Dir("data") && w.Xml("data/game.cfg",
                 "<config r_fullScreen=\"no\" r_width=\"640\" r_height=\"480\" clipCursorWithinRenderWnd=\"false\" "
                 "r_dxcursor=\"no\" " + (content.videos.empty() ? std::string("video00=\"\" video01=\"\"") : content.videos) + " />\n") &&
           w.File("data/datasources.txt", "0\ndata\n");
}

bool WriteInterface(LevelWriter& w)
{
    return w.Dir("data/if/strings") && w.Dir("data/if/frames") && w.Dir("data/if/diz") &&
           w.Xml("data/if/strings/uiEditStrings.xml",
                 "<resource>\n"
                 "    <string id=\"LoadingDots\" value=\"...\" />\n"
                 "    <string id=\"LoadWorld\" value=\"World\" />\n"
                 "    <string id=\"InitWorld\" value=\"Objects\" />\n"
                 "</resource>\n") &&
           w.Xml("data/if/frames/uiSchema2.xml", "<resource>\n    <schema />\n</resource>\n") &&
           w.Xml("data/if/diz/model_names.xml", "<ModelNames />\n");
}

}  // namespace

// The convoy waits until it is given a destination (command 1); then it
// searches a path there, waits for the search and follows the path in its
// formation, each state popped when its function answers 1.
std::string TeamPathMatrix(const std::string& arrival)
{
    const std::string arrived = arrival.empty() ? "" : "m:AddState(\"Arrived\", \"" + arrival + "\")\n";
    return "local ai = GET_GLOBAL_OBJECT(\"g_AIManager\")\n"
           "local m = ai:CreateNewDecisionMatrix()\n"
           "m:AddSignal(\"destination\", \"S1\", \"\")\n"
           "m:AddState(\"Idle\", \"TeamAIOnIdle\")\n"
           "m:AddState(\"Search\", \"TeamAIOnStartSearch\")\n"
           "m:AddState(\"Find\", \"TeamAIOnPathFind\")\n"
           "m:AddState(\"Move\", \"TeamAIOnMoveAlongPath\")\n" + arrived +
           "m:FitMatrix()\n"
           "m:SetDefaultState(\"Idle\")\n"
           "m:SetRetValueInterpretation(\"Search\", \"S1\", \"STACK_POP\")\n"
           "m:SetRetValueInterpretation(\"Search\", \"S2\", \"STACK_POP\")\n"
           "m:SetRetValueInterpretation(\"Find\", \"S1\", \"STACK_POP\")\n"
           "m:SetRetValueInterpretation(\"Find\", \"S3\", \"STACK_POP\")\n"
           "m:SetRetValueInterpretation(\"Move\", \"S1\", \"STACK_POP\")\n" +
           (arrival.empty() ? "" : "m:SetRetValueInterpretation(\"Arrived\", \"S1\", \"STACK_POP\")\n") +
           "-- The chain's first state ends on top; the search takes the\n"
           "-- command's destination.\n"
           "m:AddTemporaryParam(\"AIGetCmdParam1\")\n"
           "m:AddCommand(\"Idle\", \"destination\", \"Search\")\n"
           "m:ClearTemporaryParams()\n"
           "m:AddCommand(\"Idle\", \"destination\", \"Find\")\n"
           "m:AddCommand(\"Idle\", \"destination\", \"Move\")\n" +
           (arrival.empty() ? "" : "m:AddCommand(\"Idle\", \"destination\", \"Arrived\")\n") +
           "return m\n";
}

namespace {

// The passage pair's start: a car that tows a trailer already came from
// the other level and stops where it was placed (a path of no points);
// otherwise it takes its trailer and cargo and follows the level's path
// into the exit. The escort's
// controller takes the first car of its team.
std::string DriveIntoTheExit()
{
    return "    local objects = GET_GLOBAL_OBJECT(\"g_ObjContainer\")\n"
           "    local car = objects:GetEntityByObjName(\"playerCar\")\n"
           "    if car then\n"
           "        if car:TrailerExists() then\n"
           "            car:SetExternalPathByName(\"none\")\n"
           "        else\n"
           "            car:AttachTrailer(\"cargoTrailer\")\n"
           "            local trailer = car:GetTrailer()\n"
           "            if trailer then\n"
           "                trailer:AddItemsToRepository(\"cargo\", 3)\n"
           "            end\n"
           "            car:SetExternalPathByName(\"toExit\")\n"
           "        end\n"
           "    end\n"
           "    for _, team in ipairs({\"escort\", \"escort2\"}) do\n"
           "        local controller = objects:GetEntityByObjName(team .. \"Controller\")\n"
           "        local escort = objects:GetEntityByObjName(team .. \"Car1\")\n"
           "        if controller and escort and not controller:getVehicleUnderControl() then\n"
           "            controller:setVehicleUnderControl(escort)\n"
           "        end\n"
           "    end\n";
}

bool WriteScripts(LevelWriter& w, bool drives, const LevelContent& content)
{
    // The decision matrices are Lua files that ReadMatrix runs; the game
    // runs core.lua at start-up, before the level's prototypes (and with
    // them the matrices) load.
    return w.Dir("data/scripts") && w.Dir("data/gamedata/ai") &&
           w.File("data/scripts/core.lua",
                  "-- The game's start-up script.\n"
                  "function ReadMatrix(name)\n"
                  "    return dofile(\"data/gamedata/ai/\" .. name)\n"
                  "end\n") &&
           w.File("data/scripts/server.lua",
                  "-- The level's start: the player's start, run for a new game and\n"
                  "-- for a loaded one alike.\n"
                  "function InitPlayer()\n"
                  + (drives ? DriveIntoTheExit() : std::string()) + content.initPlayer + "end\n" + content.script) &&
           w.File("data/gamedata/ai/convoy.lua", TeamPathMatrix()) &&
           w.File("data/scripts/DefaultKeyBindings.lua",
                  "IMPULSES:UnbindAll()\n"
                  "IMPULSES:BindKey1(\"Drive\",\"KEY_W\",\"Accelerate\")\n"
                  "IMPULSES:BindKey1(\"Drive\",\"KEY_S\",\"Brake\")\n"
                  "IMPULSES:BindKey1(\"Drive\",\"KEY_A\",\"TurnLeft\")\n"
                  "IMPULSES:BindKey1(\"Drive\",\"KEY_D\",\"TurnRight\")\n");
}

bool WriteGameData(LevelWriter& w, bool passage, const LevelContent& content)
{
    std::string prototypes = Prototypes();
    // The server makes the level's triggers from the one "trigger".
    if (passage || !content.triggers.empty())
        prototypes.insert(prototypes.rfind("</Prototypes>"), "    <Prototype Class=\"Trigger\" Name=\"trigger\" />\n");
    if (passage)
        prototypes.insert(prototypes.rfind("</Prototypes>"), PassagePrototypes());
    prototypes.insert(prototypes.rfind("</Prototypes>"), content.prototypes);
    return w.Dir("data/gamedata") && w.Dir("data/tiles") &&
           w.Xml("data/gamedata/GlobalProperties.xml",
                 "<Properties>\n"
                 "    <CommonPaths Relationship=\"data\\gamedata\\relationship.xml\" "
                 "GameObjects=\"data\\gamedata\\prototypes.xml\" ResourceTypes=\"data\\gamedata\\resourcetypes.xml\" "
                 "VehiclePartTypes=\"data\\gamedata\\vehicleparttypes.xml\" Affixes=\"data\\gamedata\\affixes.xml\" "
                 "Quests=\"data\\gamedata\\quests.xml\" />\n"
                 "    <DifficultyLevels>\n"
                 "        <Level Name=\"Normal\" EnemyWeaponCoeff=\"1\" EnemyShootingDelay=\"1\" />\n"
                 "    </DifficultyLevels>\n"
                 "</Properties>\n") &&
           w.Xml("data/gamedata/relationship.xml",
                 "<relationship MinPlayerID=\"1000\" MaxPlayerID=\"1009\" DefaultTolerance=\"neutral\" />\n") &&
           w.Xml("data/gamedata/resourcetypes.xml",
                 std::string("<ResourceTypes>\n    <Type Name=\"VEHICLEPART\" />\n") +
                     (passage ? "    <Type Name=\"GOODS\" geomsize=\"1 1\" />\n" : "") + content.resourceTypes +
                     "</ResourceTypes>\n") &&
           w.Xml("data/gamedata/vehicleparttypes.xml", "<VehiclePartTypes />\n") &&
           w.Xml("data/gamedata/affixes.xml", "<Affixes />\n") &&
           w.Xml("data/gamedata/quests.xml", "<quests>\n" + content.quests + "</quests>\n") &&
           w.Xml("data/gamedata/prototypes.xml", prototypes) &&
           w.Xml("data/tiles/TilesProps.xml", "<TilesProps />\n");
}

// The seven colour sets of the one weather kind, the same light at every
// time of day but the night.
std::string ColourSets()
{
    std::string out;
    for (const char* set : {"Sky", "Fog", "Ambient", "Diffuse", "Sun", "Plant", "Specular"})
        out += std::string("        <") + set +
               " sunriseColor=\"200 180 160\" dayColor=\"230 230 220\" sunsetColor=\"200 160 120\" "
               "nightColor=\"20 20 40\" />\n";
    return out;
}

// The towing basket with its hitch at the back, the trailer's chassis with
// its hitch at the front and one axle.
bool WritePassageModels(LevelWriter& w)
{
    return w.Model("data/models/cars/basket.sam", CVector(0.8f, 0.3f, 0.6f),
                   {{"root", CVector(0, 0, 0)}, {"LP_TRAIL01", CVector(0, 0, -2.2f)}}) &&
           w.Model("data/models/cars/trailer.sam", CVector(0.9f, 0.3f, 1.2f),
                   {{"root", CVector(0, 0, 0)},
                    {"LP_TRAIL01", CVector(0, 0, 1.8f)},
                    {"LP_WHL01L", CVector(0.9f, -0.2f, -0.6f)},
                    {"LP_WHL01R", CVector(-0.9f, -0.2f, -0.6f)},
                    {"LP_SSP01L", CVector(0.9f, -0.2f, -0.6f)},
                    {"LP_SSP01R", CVector(-0.9f, -0.2f, -0.6f)}});
}

std::string ModelItems(const char* file, bool passage, const LevelContent& content)
{
    std::vector<std::pair<std::string, std::string>> models = {{"car_chassis", "chassis"}, {"car_cabin", "cabin"},
                                                               {"car_wheel", "wheel"}, {"car_spring", "spring"}};
    if (passage)
        models.insert(models.end(), {{"car_basket", "basket"}, {"trailer_chassis", "trailer"}});
    for (const LevelModel& model : content.models)
        models.emplace_back(model.id, model.file);
    std::string out;
    for (const auto& model : models)
        out += file ? "        <Item id=\"" + model.first + "\" file=\"" + file + "\" />\n"
                    : "    <model id=\"" + model.first + "\" file=\"data\\models\\cars\\" + model.second + ".sam\" />\n";
    return out;
}

bool WriteContentModels(LevelWriter& w, const LevelContent& content)
{
    for (const LevelModel& model : content.models)
        if (!w.Model("data/models/cars/" + model.file + ".sam", model.half, model.bones))
            return false;
    return true;
}

bool WriteModelsAndWeather(LevelWriter& w, bool passage, const LevelContent& content)
{
    return w.Dir("data/models/cars") && (!passage || WritePassageModels(w)) && w.Dir("data/models/Logos") && w.Xml("data/models/ModelTextures.xml", "<Textures />\n") &&
           w.Model("data/models/Logos/Logos.sam", CVector(0.5f, 0.5f, 0.5f)) && w.Dir("data/models/cars") &&
           w.Model("data/models/cars/chassis.sam", CVector(1.0f, 0.2f, 1.5f),
                   {{"root", CVector(0, 0, 0)},
                    {"LP_WHL01L", CVector(1.0f, -0.2f, 1.5f)},
                    {"LP_WHL01R", CVector(-1.0f, -0.2f, 1.5f)},
                    {"LP_WHL02L", CVector(1.0f, -0.2f, -1.5f)},
                    {"LP_WHL02R", CVector(-1.0f, -0.2f, -1.5f)},
                    {"LP_SSP01L", CVector(1.0f, -0.2f, 1.5f)},
                    {"LP_SSP01R", CVector(-1.0f, -0.2f, 1.5f)},
                    {"LP_SSP02L", CVector(1.0f, -0.2f, -1.5f)},
                    {"LP_SSP02R", CVector(-1.0f, -0.2f, -1.5f)}}) &&
           w.Model("data/models/cars/cabin.sam", CVector(0.5f, 0.2f, 0.5f)) &&
           w.Model("data/models/cars/wheel.sam", CVector(0.2f, 0.4f, 0.4f)) &&
           w.Model("data/models/cars/spring.sam", CVector(0.05f, 0.05f, 0.05f)) && WriteContentModels(w, content) &&
           w.Xml("data/models/cars/cars.xml", "<AnimatedModels>\n" + ModelItems(nullptr, passage, content) + "</AnimatedModels>\n") &&
           w.Xml("data/models/BelongsToLogos.xml", "<Belongs />\n") &&
           w.Xml("data/models/servers.xml",
                 "<Servers>\n    <AnimatedModelsServer>\n" +
                     ModelItems("data\\models\\cars\\cars.xml", passage, content) +
                 "    </AnimatedModelsServer>\n"
                 "    <ParticlesServer>\n"
                 "        <Item id=\"fx_quad\" file=\"data\\models\\effects\\fx_quad.xml\" />\n"
                 "    </ParticlesServer>\n</Servers>\n") &&
           // One effect of camera-facing quads that emits from its start.
           w.Dir("data/models/effects") &&
           w.Xml("data/models/effects/fx_quad.xml",
                 "<PSEditor>\n"
                 "    <PS Name=\"fx_quad\" Class=\"Quad\">\n"
                 "        <Emitter ParticleAgeMin=\"2\" ParticleAgeMax=\"3\" MaxParticles=\"20\" EmitAtPeriod=\"20\" "
                 "EmitLength=\"1\" RepeatPeriod=\"1\" />\n"
                 "        <Render BBoxMin=\"-2 -2 -2\" BBoxMax=\"2 2 2\" />\n"
                 "    </PS>\n"
                 "</PSEditor>\n") &&
           w.Xml("data/models/commonservers.xml", "<Servers />\n") &&
           w.Xml("data/Weather.xml",
                 "<Weather>\n"
                 "    <WeatherCommonSets sunriseTime=\"6\" dayTime=\"9\" sunsetTime=\"19\" nightTime=\"21\" />\n"
                 "    <WeatherItem class=\"WeatherClear\" name=\"Clear\" reduceDistFactor=\"1\">\n" +
                     ColourSets() +
                 "    </WeatherItem>\n"
                 "</Weather>\n");
}

// ---- the level folder

std::string LevelPath(const std::string& name)
{
    return "data\\levels\\" + name;
}

std::string Description(const std::string& name, int levelSize)
{
    const std::string size = std::to_string(levelSize);
    const std::string path = LevelPath(name);
    const char* keys[][2] = {
        {"PATH", path.c_str()}, {"LEVELNAME", name.c_str()}, {"LEVELSIZE", size.c_str()},
        {"HIGHMAP", "displace.bin"}, {"COLORMAP", "colormap.raw"}, {"DETMAP", "water.raw"},
        {"TILES", "level.tile"},  {"ROADSET", "Roads.xml"},    {"ROADMAP", "roadMap.xml"},
        {"SERVERDYN", "DynamicScene.xml"}, {"SERVERQUESTSTATES", "QuestStates.xml"},
        {"PASSMAP", "passmap.raw"}, {"PASSMAPCELLSIZE", "16"}, {"TRIGGERSNAME", "triggers.xml"},
        {"CINEMATRIGGERSNAME", "cinemaTriggers.xml"}, {"WATERLEVEL", "0"}, {"WEATHERTYPE", "0"},
        {"CURRENTDAYTIME", "1"},
    };
    std::string out = "<Ini>\n    <Section name=\"LEVEL\">\n";
    for (const auto& key : keys)
        out += std::string("        <Key name=\"") + key[0] + "\">" + key[1] + "</Key>\n";
    out += "    </Section>\n    <Section name=\"CAMERA\">\n";
    // The start camera stands above the map's middle looking down and ahead.
    const char* camera[][2] = {{"X", "128"}, {"Y", "80"}, {"Z", "40"}, {"A", "0"}, {"B", "0.6"}, {"G", "0"}};
    for (const auto& key : camera)
        out += std::string("        <Key name=\"") + key[0] + "\">" + key[1] + "</Key>\n";
    return out + "    </Section>\n</Ini>\n";
}

std::string Heights(int levelSize)
{
    std::string out;
    for (int i = 0; i < Grid(levelSize) * Grid(levelSize); ++i)
        out += U16(kGroundHeight);
    return out;
}

std::string Colours(int levelSize)
{
    std::string out;
    for (int i = 0; i < Grid(levelSize) * Grid(levelSize); ++i)
        out += U32(0xFF808060u);
    return out;
}

// The tile map: tiles per side, the texture folder, the names, then each
// tile's (texture, rotation).
std::string TileChunk(int levelSize)
{
    const int tiles = Tiles(levelSize);
    const std::string folder = "data\\tiles";
    const std::string name = "Sand.dds";
    std::string out = U32(uint32_t(tiles)) + U32(uint32_t(folder.size())) + folder + '\0';
    out += U32(1) + U32(uint32_t(name.size())) + name + '\0';
    for (int i = 0; i < tiles * tiles; ++i)
        out += U16(0) + U16(0);
    return out;
}

// The normal map: the sample count in bytes, then each sample's two
// components, all 0 (straight up).
std::string NormalChunk(int levelSize)
{
    const int samples = (Grid(levelSize) + 1) * (Grid(levelSize) + 1);
    std::string out = U32(uint32_t(samples * 4));
    for (int i = 0; i < samples; ++i)
        out += U16(0) + U16(0);
    return out;
}

// The pass grid: one byte a 16-unit cell, all passable.
std::string PassGrid(int levelSize)
{
    const int side = levelSize * 128 / 16;
    return std::string(size_t(side) * side, '\0');
}

// The level folder of that name; a level of the passage pair holds the
// pair's objects too.
bool WriteLevelFolder(LevelWriter& w, const std::string& name, const PassageLevel* passage,
                      const TinyLevelOptions& options, const LevelContent& content)
{
    const std::string level = "data/levels/" + name + "/";
    const int size = options.levelSize;
    return w.Dir("data/levels/" + name) && w.Xml(level + "level.xml", Description(name, size)) &&
           w.File(level + "displace.bin", Heights(size)) && w.File(level + "colormap.raw", Colours(size)) &&
           w.File(level + "water.raw", std::string(size_t(Tiles(size)) * Tiles(size), '\0')) &&
           w.Chunks(level + "level.tile", "TILEMAP", 1, {{0x0BADF00D, TileChunk(size)}}) &&
           w.File(level + "passmap.raw", PassGrid(size)) &&
           w.Xml(level + "world.xml", "<World name=\"root\" LastId=\"0\" />\n") &&
           w.Xml(level + "prefabs.xml", "<PrefabFiles />\n") &&
           w.Xml(level + "WeatherDetail.xml", "<Weather>\n    <WeatherItem name=\"Clear\" />\n</Weather>\n") &&
           w.Chunks(level + "NormalMap.bin", "RIV", 1, {{0x0BADF00D, NormalChunk(size)}}) &&
           w.PassMap(level + "player_passmap.bin", PlayerPassMapSide(size)) &&
           w.Xml(level + "Roads.xml", "<Roads />\n") && w.Xml(level + "Beachsets.xml", "<Beachsets />\n") &&
           w.Xml(level + "roadMap.xml",
                 "<Roads>\n    <RoadNode class=\"RoadNode\" name=\"crossing\" org=\"128 0 128\" />\n" +
                     content.roadNodes + "</Roads>\n") &&
           w.Xml(level + "camera_paths.xml",
                 "<Paths>\n    <Path Name=\"overview\">\n        <Point coord=\"40 60 40\" />\n"
                 "        <Point coord=\"216 60 216\" />\n    </Path>\n" + content.cameraPaths + "</Paths>\n") &&
           w.Xml(level + "QuestStates.xml", "<QuestStates />\n") &&
           w.Xml(level + "external_paths.xml",
                 "<Paths>\n" +
                     std::string(passage ? "    <Path Name=\"toExit\">\n        <Point coord=\"60 196\" />\n"
                                           "        <Point coord=\"60 202\" />\n        <Point coord=\"60 210\" />\n"
                                           "    </Path>\n"
                                         : "") +
                     content.externalPaths + "</Paths>\n") &&
           w.Xml(level + "ways.xml", "<Ways />\n") &&
           w.Xml(level + "triggers.xml", "<triggers>\n" +
                                             (passage ? "    <trigger Name=\"" + name + "Trigger\" active=\"0\" />\n"
                                                      : std::string()) +
                                             content.triggers + "</triggers>\n") &&
           w.Xml(level + "cinemaTriggers.xml", "<triggers>\n" + content.cinemaTriggers + "</triggers>\n") &&
           w.Xml(level + "object_names.xml", "<ObjectNames />\n") &&
           w.Xml(level + "DynamicScene.xml", Scene(passage, options, content));
}

}  // namespace

bool WriteTinyLevel(const std::string& folder, std::string& error, const TinyLevelOptions& options)
{
    LevelWriter w(folder);
    const LevelContent none;
    const LevelContent& content = options.content ? *options.content : none;
    const bool passage = !options.target.empty();
    const std::string& tiny = options.name;
    const PassageLevel first{tiny, options.target, ""};
    const PassageLevel second{options.target, tiny, "2"};
    bool ok = (mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST || w.Fail("cannot make the folder " + folder)) &&
              WriteRoot(w, content) && WriteInterface(w) && WriteScripts(w, options.drives, content) &&
              WriteGameData(w, passage, content) && WriteModelsAndWeather(w, passage, content) &&
              WriteLevelFolder(w, tiny, passage ? &first : nullptr, options, content) &&
              (!passage || WriteLevelFolder(w, options.target, &second, options, content));
    for (size_t i = 0; ok && i < content.files.size(); ++i)
    {
        const std::string& path = content.files[i].first;
        const size_t slash = path.rfind('/');
        ok = (slash == std::string::npos || w.Dir(path.substr(0, slash))) && w.File(path, content.files[i].second);
    }
    error = w.Error();
    return ok;
}

}  // namespace test
