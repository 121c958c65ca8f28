// The town: two towns in the north-east of the map, the gated one with a bar
// (whose barman it makes) and a shop with a mechanic, and the quests they
// hire out. Every second the level's clock looks for offered quests, takes
// each one and sees it through: a destroy target is shot, a reach target
// lies in ruins for a moment, a hunt runs its short season, a convoy's
// caravan drives to its market. The player's vehicle shoots a drifter once,
// which turns the drifter's side hostile and makes the gated town offer
// peace; near the end it sounds its horn in the gated town's entrance, and
// the gate opens.
// The town's errand in the quest log is taken with the first quest the
// level takes and done with the first hunt that completes.
#include "support/DemoLevelSections.h"

#include <cstdio>
#include <string>

namespace test {

namespace {

// The towns' side and the bandits' (the drifter rides with the bandits): the
// level makes them enemies of each other; both stay neutral to the player.
const char* const kTownBelong = "1008";
const char* const kBanditBelong = "1009";

// The caravan team the towns send out; the class names the prototype, and
// only the towns' caravans use it.
std::string CaravanTeamPrototype()
{
    return "    <Prototype Class=\"CaravanTeam\" Name=\"caravanTeam\" DecisionMatrix=\"townCaravan.lua\" />\n";
}

std::string Prototypes()
{
    return CaravanTeamPrototype() +
           // The towns' car: the tiny level's car with an intersection sphere,
           // which the locations see.
           TinyCarPrototype("townCar", "", "IntersectionRadius=\"3\" ") +
           // The gated town opens for two seconds; both towns send their
           // caravans and defenders in the towns' car.
           "    <Prototype Class=\"Town\" Name=\"townGated\" ModelFile=\"town_house\" GateModelFile=\"town_gate\" "
           "StayOpenTime=\"2\" Vehicles=\"townCar\" MaxDefenders=\"1\" />\n"
           "    <Prototype Class=\"Town\" Name=\"townPlain\" ModelFile=\"town_house\" Vehicles=\"townCar\" />\n"
           "    <Prototype Class=\"Bar\" Name=\"townBar\" BuildingType=\"Bar\" WithBarman=\"1\" />\n"
           "    <Prototype Class=\"Workshop\" Name=\"townShop\" BuildingType=\"Shop\" />\n"
           // The bar makes its barman from this one.
           "    <Prototype Class=\"Npc\" Name=\"NPC\" />\n"
           // One prototype per quest kind, as the quest manager names them.
           // The hunt's season is short, so that a taken hunt ends in the
           // play; the convoy is never lost for the player's distance.
           "    <Prototype Class=\"DynamicQuestDestroy\" Name=\"dynamicQuestDestroy\" MinReward=\"100\" "
           "TargetSchwarzPart=\"0.5\" />\n"
           "    <Prototype Class=\"DynamicQuestReach\" Name=\"dynamicQuestReach\" MinReward=\"120\" "
           "PlayerSchwarzPart=\"0.1\" />\n"
           "    <Prototype Class=\"DynamicQuestConvoy\" Name=\"dynamicQuestConvoy\" MinReward=\"150\" "
           "PlayerSchwarzPart=\"0.1\" CriticalDistFromPlayer=\"100000\" CriticalTime=\"20\" />\n"
           "    <Prototype Class=\"DynamicQuestPeace\" Name=\"dynamicQuestPeace\" MinReward=\"10\" "
           "PlayerMoneyPart=\"0.1\" />\n"
           "    <Prototype Class=\"DynamicQuestHunt\" Name=\"dynamicQuestHunt\" MinReward=\"50\" "
           "PlayerSchwarzPart=\"0.01\" HuntSeasonLength=\"3\" />\n";
}

// A town's locations, which the level gives it (a town loaded from the level
// makes none of its own): the name's ending gives each its kind. The
// entrance stands before the town's front, the caravan arrival beyond it.
std::string Locations(const std::string& town, float x, float z, float ahead)
{
    auto location = [&](const char* suffix, float dx, float dz, const char* radius) {
        char pos[64];
        std::snprintf(pos, sizeof pos, "%g 12 %g", x + dx, z + dz * ahead);
        return "        <Object Prototype=\"genericLocation\" Name=\"" + town + suffix + "\" Pos=\"" + pos +
               "\" Radius=\"" + radius + "\" />\n";
    };
    return location("_enter", 0, 20, "12") + location("_deploy", 15, 20, "8") + location("_caravan", 0, 45, "12");
}

// Unnamed: the towns name them when they hire their destruction.
std::string Bandits()
{
    std::string out;
    for (int i = 0; i < 6; ++i)
        out += std::string("    <Object Prototype=\"townCar\" Belong=\"") + kBanditBelong + "\" Pos=\"" +
               std::to_string(400 + 12 * i) + " 13 345\" />\n";
    return out;
}

// The gated town faces +z, the plain one -z. The bandits, the drifter and
// the player's stand-in stand outside every location.
std::string Scene()
{
    const std::string town = std::string("Belong=\"") + kTownBelong + "\"";
    const std::string bandit = std::string("Belong=\"") + kBanditBelong + "\"";
    std::string out =
        "    <Object Prototype=\"townGated\" Name=\"townHaven\" " + town +
        " Pos=\"360 12 360\" CaravansDest=\"townHavenMarket\">\n" + Locations("townHaven", 360, 360, 1) +
        "        <Object Prototype=\"townBar\" Name=\"townHavenBar\" />\n"
        "        <Object Prototype=\"townShop\" Name=\"townHavenShop\">\n"
        "            <Object Prototype=\"NPC\" Name=\"townHavenMechanic\" NpcType=\"CLIENT\" />\n"
        "        </Object>\n"
        "    </Object>\n"
        "    <Object Prototype=\"townPlain\" Name=\"townOutpost\" " + town +
        " Pos=\"455 12 455\" Rot=\"0 1 0 0\" CaravansDest=\"townOutpostMarket\">\n" + Locations("townOutpost", 455, 455, -1) +
        "    </Object>\n"
        // Where the towns' caravans go: a short drive from their deployment.
        "    <Object Prototype=\"genericLocation\" Name=\"townHavenMarket\" Pos=\"395 12 380\" Radius=\"8\" />\n"
        "    <Object Prototype=\"genericLocation\" Name=\"townOutpostMarket\" Pos=\"420 12 435\" Radius=\"8\" />\n"
        + Bandits() +
        "    <Object Prototype=\"townCar\" Name=\"townDrifter\" " + bandit + " Pos=\"350 13 462\" />\n";
    return out;
}

// The level's side of the quests. Lua sees no list of a town's quests, so
// the clock looks them up by id: a slot of the object table under its
// first 64 serials (id = slot + serial * 16384: the guns' shots reuse
// slots many times in a minute's play). It takes every quest
// offered until it has seen all five kinds and taken each, so that the
// towns go on offering (a town offers again only when its quests are
// closed), and then leaves the last offers standing.
std::string Script()
{
    return std::string(
               "townQuestKinds = { dynamicQuestDestroy = \"Destroy\", dynamicQuestReach = \"Reach\",\n"
               "    dynamicQuestConvoy = \"Convoy\", dynamicQuestPeace = \"Peace\", dynamicQuestHunt = \"Hunt\" }\n"
               "townSeen = {}\n"
               "townKindsSeen = {}\n"
               "townKindCount = 0\n"
               "townKindsTaken = {}\n"
               "townTaken = {}\n"
               "townTicks = 0\n"
               "townRuinedFor = {}\n"
               "function townRelations()\n"
               "    local objects = GET_GLOBAL_OBJECT(\"g_ObjContainer\")\n"
               "    objects:SetTolerance(") + kTownBelong + ", " + kBanditBelong + ", 0)\n"
           "end\n"
           // The town's errand in the quest log: taken with the first quest
           // the level takes, complete with the first hunt that completes.
           "function townErrand(change)\n"
           "    local quests = GET_GLOBAL_OBJECT(\"g_QuestStateManager\")\n"
           "    if quests and not quests:IsQuestComplete(\"townErrand\") then\n"
           "        if change == \"TakeQuest\" and not quests:IsQuestTaken(\"townErrand\") then\n"
           "            quests:TakeQuest(\"townErrand\")\n"
           "        elseif change == \"CompleteQuest\" then\n"
           "            quests:CompleteQuest(\"townErrand\")\n"
           "        end\n"
           "    end\n"
           "end\n"
           "function townQuestKindsById(objects)\n"
           "    local kinds = {}\n"
           "    for prototype, kind in pairs(townQuestKinds) do\n"
           "        kinds[objects:GetPrototypeId(prototype)] = kind\n"
           "    end\n"
           "    return kinds\n"
           "end\n"
           "function townEachQuest(objects, f)\n"
           "    local kinds = townQuestKindsById(objects)\n"
           "    local slots = math.min(16383, objects:size() * 2 + 256)\n"
           "    for serial = 0, 63 do\n"
           "        for slot = 0, slots do\n"
           "            local object = objects:GetEntityByObjId(slot + serial * 16384)\n"
           "            if object then\n"
           "                local kind = kinds[object:GetProperty(\"PrototypeId\").AsInt]\n"
           "                if kind then f(object, kind) end\n"
           "            end\n"
           "        end\n"
           "    end\n"
           "end\n"
           // What a taken quest needs from the level to end: a destroy
           // target is shot dead; a reach target lies in ruins for a moment,
           // which makes the quest forgotten. A hunt runs out its season, a
           // peace is made at once, a caravan drives to its market.
           "function townSeeThrough(objects, quest, kind)\n"
           "    local targetName = quest:GetProperty(\"targetName\").AsString\n"
           "    local target = objects:GetEntityByObjName(targetName)\n"
           "    if kind == \"Destroy\" and target and target:GetBelong() == " + kBanditBelong + " then\n"
           "        target:AddModifier(\"hp\", \"- 1000\")\n"
           "    elseif kind == \"Reach\" and target then\n"
           "        target:SetRuined(true)\n"
           "        townRuinedFor[targetName] = townTicks\n"
           "    end\n"
           "end\n"
           "function townRebuild(objects)\n"
           "    for name, tick in pairs(townRuinedFor) do\n"
           "        local town = objects:GetEntityByObjName(name)\n"
           "        if town and townTicks > tick then\n"
           "            town:SetRuined(false)\n"
           "            townRuinedFor[name] = nil\n"
           "        end\n"
           "    end\n"
           "end\n"
           "function townLookAtQuests(objects)\n"
           "    townEachQuest(objects, function(quest, kind)\n"
           "        local id = quest:GetId()\n"
           "        local status = quest:GetProperty(\"status\").AsString\n"
           "        if not townSeen[id] then\n"
           "            townSeen[id] = kind\n"
           "            LOG(\"town: \" .. quest:GetProperty(\"hirerName\").AsString .. \" offers \" .. kind ..\n"
           "                \" quest \" .. id .. \" for \" .. quest:GetReward() .. \", \" .. status)\n"
           "            if not townKindsSeen[kind] then\n"
           "                townKindsSeen[kind] = true\n"
           "                townKindCount = townKindCount + 1\n"
           "            end\n"
           "        end\n"
           "        if status == \"NOT_TAKEN\" and (townKindCount < 5 or not townKindsTaken[kind]) then\n"
           "            townKindsTaken[kind] = true\n"
           "            quest:Take()\n"
           "            LOG(\"town: took \" .. kind .. \" quest \" .. id)\n"
           "            townTaken[id] = kind\n"
           "            townErrand(\"TakeQuest\")\n"
           "            townSeeThrough(objects, quest, kind)\n"
           "        elseif townTaken[id] and status ~= \"PROCESSING\" then\n"
           "            LOG(\"town: \" .. kind .. \" quest \" .. id .. \" ended \" .. status)\n"
           "            townTaken[id] = nil\n"
           "            if kind == \"Hunt\" and status == \"COMPLETE\" then townErrand(\"CompleteQuest\") end\n"
           "        end\n"
           "    end)\n"
           "end\n"
           // The barman and the mechanic, asked what the dialogues ask.
           "function townYesNo(answer)\n"
           "    return answer and \"yes\" or \"no\"\n"
           "end\n"
           "function townTalk(objects)\n"
           "    for _, name in ipairs({\"townHavenBar_Barman\", \"townHavenMechanic\"}) do\n"
           "        local npc = objects:GetEntityByObjName(name)\n"
           "        if npc then\n"
           "            npc:SetSpokenCount(npc:GetSpokenCount() + 1)\n"
           "            LOG(\"town: \" .. name .. \" has quests \" .. townYesNo(npc:HasDynamicQuests()) ..\n"
           "                \", not taken \" .. townYesNo(npc:HasNotTakenDynamicQuests()) ..\n"
           "                \", spoken to \" .. npc:GetSpokenCount())\n"
           "        end\n"
           "    end\n"
           "    local shop = objects:GetEntityByObjName(\"townHavenShop\")\n"
           "    if shop then\n"
           "        LOG(\"town: the shop's guns repository \" ..\n"
           "            (shop:GetRepositoryByTypename(\"GunsAndGadgets\") and \"stands\" or \"is missing\"))\n"
           "    end\n"
           "end\n"
           "function townPlayerVehicle()\n"
           "    local player = GET_GLOBAL_OBJECT(\"g_Player\")\n"
           "    return player and player:GetVehicle()\n"
           "end\n"
           // A shot from the player's vehicle that takes more than half the
           // drifter's health turns its side from neutral to hostile.
           "function townShootDrifter(objects)\n"
           "    local vehicle = townPlayerVehicle()\n"
           "    local drifter = objects:GetEntityByObjName(\"townDrifter\")\n"
           "    if vehicle and drifter then\n"
           "        vehicle:Send(drifter, \"hp\", \"- 60\")\n"
           "        LOG(\"town: the player's vehicle shoots the drifter\")\n"
           "    end\n"
           "end\n"
           // The player's vehicle drives into the gated town's entrance,
           // sounds its horn there once the entrance has seen it, and goes
           // back where it was.
           "function townVisitGate(objects, step)\n"
           "    local vehicle = townPlayerVehicle()\n"
           "    local entrance = objects:GetEntityByObjName(\"townHaven_enter\")\n"
           "    if not vehicle or not entrance then return end\n"
           "    if step == 1 then\n"
           "        townPlayerWas = vehicle:GetPosition()\n"
           "        vehicle:SetGamePositionOnGround(entrance:GetPosition())\n"
           "    elseif step == 2 then\n"
           "        vehicle:SetHorn(true)\n"
           "        vehicle:SetHorn(false)\n"
           "        LOG(\"town: the player's vehicle sounds its horn at the gate of townHaven\")\n"
           "    elseif townPlayerWas then\n"
           "        vehicle:SetGamePositionOnGround(townPlayerWas)\n"
           "    end\n"
           "end\n"
           "function townEntered(trigger)\n"
           "    LOG(\"town: \" .. trigger:GetTriggeredObjectAmount() .. \" vehicle(s) entered a town's entrance\")\n"
           "end\n"
           "function townTick()\n"
           "    local objects = GET_GLOBAL_OBJECT(\"g_ObjContainer\")\n"
           "    townTicks = townTicks + 1\n"
           "    townRebuild(objects)\n"
           "    townLookAtQuests(objects)\n"
           "    if townTicks == 2 then townShootDrifter(objects) end\n"
           "    if townTicks % 10 == 5 then townTalk(objects) end\n"
           "    if townTicks >= 48 and townTicks <= 50 then townVisitGate(objects, townTicks - 47) end\n"
           "end\n";
}

std::string Triggers()
{
    return "    <trigger Name=\"townClock\">\n"
           "        <event eventid=\"GE_TIME_PERIOD\" ObjName=\"1\" timeout=\"1\" />\n"
           "        <script>townTick()</script>\n"
           "    </trigger>\n"
           "    <trigger Name=\"townGateWatch\">\n"
           "        <event eventid=\"GE_OBJECT_ENTERS_LOCATION\" ObjName=\"townHaven_enter\" />\n"
           "        <event eventid=\"GE_OBJECT_ENTERS_LOCATION\" ObjName=\"townOutpost_enter\" />\n"
           "        <script>townEntered(trigger)</script>\n"
           "    </trigger>\n";
}

}  // namespace

LevelContent DemoTown()
{
    LevelContent content;
    content.prototypes = Prototypes();
    content.scene = Scene();
    content.script = Script();
    content.initPlayer = "    townRelations()\n";
    content.triggers = Triggers();
    content.quests = "    <quest Name=\"townErrand\" OnTake=\"LOG('town: the errand is taken')\" "
                     "OnComplete=\"LOG('town: the errand is done')\" />\n";
    // A caravan tells its subscribers when it has arrived.
    content.files = {{"data/gamedata/ai/townCaravan.lua", TeamPathMatrix("TeamAIOnTargetReached")}};
    content.destroyNames = "townBanditAnvil townBanditBrand townBanditCinder townBanditDagger townBanditEmber townBanditFlint";
    // The towns' house with the gate's load point at its front, and the gate.
    content.models = {{"town_house", "town_house", CVector(4.0f, 2.0f, 4.0f),
                       {{"root", CVector(0, 0, 0)}, {"LP_GATE", CVector(0, 0, 4.0f)}}},
                      {"town_gate", "town_gate", CVector(2.0f, 1.5f, 0.3f)}};
    return content;
}

}  // namespace test
