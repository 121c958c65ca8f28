#include "support/DemoLevel.h"

#include "support/DemoLevelSections.h"
#include "support/TinyLevel.h"

#include <set>

namespace test {

const char* const kDemoLevelName = "data\\levels\\demo";

namespace {

// The value of the attribute key in the tag that starts at 'at'.
std::string TagAttribute(const std::string& text, size_t at, const std::string& key)
{
    const size_t end = text.find('>', at);
    const size_t found = text.find(" " + key + "=\"", at);
    if (found == std::string::npos || found > end)
        return std::string();
    const size_t start = found + key.size() + 3;
    return text.substr(start, text.find('"', start) - start);
}

// The prototypes the classes themselves name, which several sections need:
// the team a settlement, a lair and the third boss make, the location a
// settlement and a lair keep, the chest a dead vehicle leaves.
LevelContent DemoShared()
{
    LevelContent content;
    content.prototypes =
        "    <Prototype Class=\"Team\" Name=\"settlementTeam\" RemoveWhenChildrenDead=\"0\" "
        "DecisionMatrix=\"convoy.lua\" />\n"
        "    <Prototype Class=\"Location\" Name=\"genericLocation\" Radius=\"30\" />\n"
        "    <Prototype Class=\"Chest\" Name=\"vanishingChest\" ModelFile=\"car_cabin\" LifeTime=\"5\" />\n";
    return content;
}

// The sections are written apart; a prototype or model two of them define
// would load once and be the other's, so the joined level refuses it.
bool OneOfEach(const LevelContent& content, std::string& error)
{
    std::set<std::string> prototypes;
    for (size_t at = content.prototypes.find("<Prototype "); at != std::string::npos;
         at = content.prototypes.find("<Prototype ", at + 1))
    {
        const std::string name = TagAttribute(content.prototypes, at, "Name");
        if (!prototypes.insert(name).second)
        {
            error = "two sections define the prototype '" + name + "'";
            return false;
        }
    }
    std::set<std::string> models;
    for (const LevelModel& model : content.models)
        if (!models.insert(model.id).second || !models.insert("file:" + model.file).second)
        {
            error = "two sections define the model '" + model.id + "'";
            return false;
        }
    return true;
}

}  // namespace

bool WriteDemoLevel(const std::string& folder, std::string& error)
{
    LevelContent content;
    for (LevelContent (*section)() :
         {DemoShared, DemoPlayer, DemoBosses, DemoSettlement, DemoWanderers, DemoWorld, DemoTown})
        content += section();
    if (!OneOfEach(content, error))
        return false;
    TinyLevelOptions options;
    options.name = "demo";
    options.levelSize = 4;
    options.tinyScene = false;
    options.content = &content;
    return WriteTinyLevel(folder, error, options);
}

}  // namespace test
