// The demo level played whole (DemoRun.h): what this section of the level
// shows in the game's frame. The towns hire out quests, the level's clock
// takes them and sees them through; the bar makes its barman, the npcs
// answer the dialogues' questions, the player's vehicle sounds its horn at
// the gate.
#include "DemoRun.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace test {
namespace {

const char* const kKinds[] = {"Destroy", "Reach", "Convoy", "Peace", "Hunt"};

bool StartsWith(const std::string& text, const std::string& head)
{
    return text.compare(0, head.size(), head) == 0;
}

// The quests the quest manager made: id -> kind, read from its lines
// "DynamicQuest<kind> id = <id> prototype = 'dynamicQuest<kind>' created".
std::map<int, std::string> CreatedQuests(const std::vector<std::string>& messages)
{
    std::map<int, std::string> out;
    for (const std::string& message : messages)
    {
        char kind[32] = {0};
        int id = -1;
        if (std::sscanf(message.c_str(), "DynamicQuest%31s id = %d prototype = ", kind, &id) == 2 &&
            message.find("prototype = 'dynamicQuest" + std::string(kind) + "' created") != std::string::npos)
            out[id] = kind;
    }
    return out;
}

// The level's own line for an offer it saw: "town: <hirer> offers <kind>
// quest <id> for <reward>, <status>".
struct Offer
{
    std::string hirer, kind, status;
    int id = -1;
};

std::vector<Offer> Offers(const std::vector<std::string>& messages)
{
    std::vector<Offer> out;
    for (const std::string& message : messages)
    {
        char hirer[64] = {0}, kind[32] = {0}, status[32] = {0};
        int id = -1, reward = 0;
        if (std::sscanf(message.c_str(), "town: %63s offers %31s quest %d for %d, %31s", hirer, kind, &id, &reward,
                        status) == 5)
            out.push_back(Offer{hirer, kind, status, id});
    }
    return out;
}

bool Logged(const std::vector<std::string>& messages, const std::string& line)
{
    for (const std::string& message : messages)
        if (message == line)
            return true;
    return false;
}

bool LoggedStart(const std::vector<std::string>& messages, const std::string& head)
{
    for (const std::string& message : messages)
        if (StartsWith(message, head))
            return true;
    return false;
}

// Every object element of the saved scene, children included, by its
// "ObjectId" and by its name.
struct SavedObjects
{
    std::map<std::string, const TiXmlElement*> byId, byName;

    void Collect(const TiXmlElement* parent)
    {
        for (const TiXmlElement* object = parent->FirstChildElement("Object"); object;
             object = object->NextSiblingElement("Object"))
        {
            if (const char* id = object->Attribute("ObjectId"))
                byId[id] = object;
            if (const char* name = object->Attribute("Name"))
                byName[name] = object;
            Collect(object);
        }
    }
};

std::string AttributeOf(const TiXmlElement* element, const char* name)
{
    const char* value = element ? element->Attribute(name) : nullptr;
    return value ? value : "";
}

// The play's log and saved game as this section reads them, taken once.
struct TownPlay
{
    std::vector<std::string> messages;
    TiXmlDocument save;
    SavedObjects objects;
    std::string problem;  // why the play cannot be read; empty when it can
};

const TownPlay& Play()
{
    static TownPlay play;
    static bool read = false;
    if (read)
        return play;
    read = true;
    const DemoRun& demo = PlayDemoOnce();
    play.messages = LogMessages(demo.run.log);
    if (!demo.made)
        play.problem = "make_demo_level failed for " + demo.folder;
    else if (demo.save.empty())
        play.problem = "no saved game in " + demo.folder;
    else if (!play.save.Parse(demo.save.c_str(), nullptr, TIXML_ENCODING_LEGACY) && play.save.Error())
        play.problem = play.save.ErrorDesc();
    const TiXmlElement* scene = play.save.RootElement() ? play.save.RootElement()->FirstChildElement("DynamicScene")
                                                        : nullptr;
    if (scene)
        play.objects.Collect(scene);
    else if (play.problem.empty())
        play.problem = "the saved game holds no scene";
    return play;
}

const TiXmlElement* Saved(const std::map<std::string, const TiXmlElement*>& objects, const std::string& key)
{
    auto it = objects.find(key);
    return it == objects.end() ? nullptr : it->second;
}

TEST(GameDemo, TownEachOfTheFiveQuestKindsIsOfferedByATown)
{
    const TownPlay& play = Play();
    ASSERT_TRUE(play.problem.empty()) << play.problem;
    const std::vector<std::string>& messages = play.messages;
    const std::map<int, std::string> created = CreatedQuests(messages);
    const std::vector<Offer> offers = Offers(messages);
    std::set<std::string> offered;
    for (const Offer& offer : offers)
    {
        // The level saw the quest the manager made, of the kind it made,
        // while it stood offered and not yet taken.
        auto made = created.find(offer.id);
        ASSERT_NE(made, created.end()) << "the level saw quest " << offer.id << " that the manager did not make";
        EXPECT_EQ(made->second, offer.kind) << "quest " << offer.id;
        EXPECT_EQ(offer.status, "NOT_TAKEN") << offer.kind << " quest " << offer.id;
        EXPECT_TRUE(offer.hirer == "townHaven" || offer.hirer == "townOutpost") << offer.hirer;
        offered.insert(offer.kind);
    }
    for (const char* kind : kKinds)
        EXPECT_EQ(offered.count(kind), 1u) << "no " << kind << " quest was offered";
}

TEST(GameDemo, TownAHuntIsTakenThroughItsScriptAndCompletesWithItsSeason)
{
    const TownPlay& play = Play();
    ASSERT_TRUE(play.problem.empty()) << play.problem;
    const std::vector<std::string>& messages = play.messages;
    const SavedObjects& objects = play.objects;
    int hunt = -1;
    for (const Offer& offer : Offers(messages))
        if (offer.kind == "Hunt" && Logged(messages, "town: took Hunt quest " + std::to_string(offer.id)))
            hunt = offer.id;
    ASSERT_NE(hunt, -1) << "no hunt was taken";
    const std::string id = std::to_string(hunt);
    // Taken by the script's Take, and complete by itself when its short
    // season ran out, in that order.
    bool taken = false, complete = false;
    for (const std::string& message : messages)
    {
        if (message == "Dynamic quest id " + id + " status changed to PROCESSING")
            taken = true;
        if (message == "Dynamic quest id " + id + " status changed to COMPLETE")
            complete = taken;
    }
    EXPECT_TRUE(taken);
    EXPECT_TRUE(complete) << "the hunt was not completed after it was taken";
    const TiXmlElement* saved = Saved(objects.byId, id);
    ASSERT_NE(saved, nullptr) << "the completed hunt is not in the saved game";
    EXPECT_EQ(AttributeOf(saved, "Prototype"), "dynamicQuestHunt");
    EXPECT_EQ(AttributeOf(saved, "status"), "COMPLETE");
    // The level saw it end, and closed the town's errand in the quest log
    // with it: the quest's own script ran, and the saved state says so.
    EXPECT_TRUE(Logged(messages, "town: Hunt quest " + id + " ended COMPLETE"));
    EXPECT_TRUE(Logged(messages, "town: the errand is taken"));
    EXPECT_TRUE(Logged(messages, "town: the errand is done"));
    const TiXmlElement* states = play.save.RootElement()->FirstChildElement("QuestStates");
    const TiXmlElement* errand = states ? states->FirstChildElement("quest") : nullptr;
    while (errand && AttributeOf(errand, "Name") != "townErrand")
        errand = errand->NextSiblingElement("quest");
    ASSERT_NE(errand, nullptr) << "the saved game holds no state of the town's errand";
    EXPECT_EQ(AttributeOf(errand, "IsTaken"), "1");
    EXPECT_EQ(AttributeOf(errand, "CompleteStatus"), "complete");
}

TEST(GameDemo, TownTheDriftersSideShotByThePlayerIsOfferedPeaceWhichItsTakingMakes)
{
    const TownPlay& play = Play();
    ASSERT_TRUE(play.problem.empty()) << play.problem;
    const std::vector<std::string>& messages = play.messages;
    const SavedObjects& objects = play.objects;
    const std::map<int, std::string> created = CreatedQuests(messages);
    bool found = false;
    for (const auto& quest : created)
    {
        if (quest.second != "Peace")
            continue;
        const std::string id = std::to_string(quest.first);
        const TiXmlElement* saved = Saved(objects.byId, id);
        ASSERT_NE(saved, nullptr) << "peace quest " << id << " is not in the saved game";
        // The first town friendly to the player hires it, for the side of
        // the vehicle the player shot; taking it pays and ends it at once.
        EXPECT_EQ(AttributeOf(saved, "hirerName"), "townHaven");
        EXPECT_EQ(AttributeOf(saved, "targetName"), "Belong_1009");
        EXPECT_EQ(AttributeOf(saved, "status"), "COMPLETE");
        EXPECT_LT(std::atoi(AttributeOf(saved, "reward").c_str()), 0) << "peace is bought";
        found = true;
    }
    EXPECT_TRUE(Logged(messages, "town: the player's vehicle shoots the drifter"));
    EXPECT_TRUE(found) << "no peace quest was made";
}

TEST(GameDemo, TownTheBarMakesItsBarmanAndTheNpcsAnswerWhetherTheTownHasQuests)
{
    const TownPlay& play = Play();
    ASSERT_TRUE(play.problem.empty()) << play.problem;
    const std::vector<std::string>& messages = play.messages;
    const SavedObjects& objects = play.objects;
    const TiXmlElement* barman = Saved(objects.byName, "townHavenBar_Barman");
    ASSERT_NE(barman, nullptr) << "the bar made no barman";
    EXPECT_EQ(AttributeOf(barman->Parent()->ToElement(), "Name"), "townHavenBar");
    EXPECT_EQ(AttributeOf(barman, "NpcType"), "BARMAN");
    EXPECT_EQ(AttributeOf(barman, "Prototype"), "NPC");
    // Only a barman speaks of the town's quests; the mechanic, a client,
    // never does.
    EXPECT_TRUE(LoggedStart(messages, "town: townHavenBar_Barman has quests yes"));
    EXPECT_FALSE(LoggedStart(messages, "town: townHavenMechanic has quests yes"));
    EXPECT_TRUE(LoggedStart(messages, "town: townHavenMechanic has quests no, not taken no"));
    // The script's spoken counts travel with the save.
    const TiXmlElement* mechanic = Saved(objects.byName, "townHavenMechanic");
    ASSERT_NE(mechanic, nullptr);
    EXPECT_GE(std::atoi(AttributeOf(barman, "SpokenCount").c_str()), 1);
    EXPECT_GE(std::atoi(AttributeOf(mechanic, "SpokenCount").c_str()), 1);
    // A shop always keeps a guns-and-gadgets stock.
    EXPECT_TRUE(Logged(messages, "town: the shop's guns repository stands"));
}

TEST(GameDemo, TownTheGateOpensWhenThePlayersVehicleSoundsItsHornInTheEntrance)
{
    const TownPlay& play = Play();
    ASSERT_TRUE(play.problem.empty()) << play.problem;
    const std::vector<std::string>& messages = play.messages;
    const SavedObjects& objects = play.objects;
    EXPECT_TRUE(LoggedStart(messages, "town: the player's vehicle sounds its horn at the gate of townHaven"));
    EXPECT_TRUE(LoggedStart(messages, "town: 1 vehicle(s) entered a town's entrance"));
    auto gateState = [&objects](const char* town) {
        const TiXmlElement* saved = Saved(objects.byName, town);
        const TiXmlElement* runtime = saved ? saved->FirstChildElement("Runtime") : nullptr;
        return AttributeOf(runtime, "GateState");
    };
    // The gated town opened (a gate model without animations holds its
    // opening); the plain town has no gate to open.
    EXPECT_EQ(gateState("townHaven"), "1");
    EXPECT_EQ(gateState("townOutpost"), "0");
}

}  // namespace
}  // namespace test
