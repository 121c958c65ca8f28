// The id sets of the game-object classes registered so far: within one
// class chain an id names one property, and a repeated registration (every
// server start) changes nothing.
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/StrLessNoCase.h"
#include "Server/Objects/Ware.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct ClassChain
{
    const char* name;
    const PropertyTable* table;
    std::set<int> ids;
};

void RegisterAll()
{
    Obj::RegisterPropertyNames();
    Ware::RegisterPropertyNames();
}

std::vector<ClassChain> Chains()
{
    return {
        {"Obj", &Obj::s_properties, {0, 1, 2, 3}},
        {"Ware", &Ware::s_properties, {0, 1, 2, 3, 19}},
    };
}

// Every (name, id, mode) of every level of the chain, level by level.
std::string Dump(const PropertyTable* table)
{
    std::string text;
    for (; table; table = table->GetBase())
    {
        for (const auto& entry : table->GetNames())
            text += std::string(entry.first.c_str()) + "=" + std::to_string(entry.second) + " ";
        for (const auto& entry : table->GetSaveModes())
            text += "#" + std::to_string(entry.first) + ":" + std::to_string(entry.second) + " ";
        text += "| ";
    }
    return text;
}

TEST(PropertyIdSets, NoTwoNamesOfAChainShareAnId)
{
    RegisterAll();
    for (const ClassChain& chain : Chains())
    {
        std::map<int, std::set<CStr, StrLessNoCase>> namesOfId;
        for (const PropertyTable* level = chain.table; level; level = level->GetBase())
            for (const auto& entry : level->GetNames())
                namesOfId[entry.second].insert(entry.first);
        std::set<int> ids;
        for (const auto& entry : namesOfId)
        {
            // A derived level may enter a base's name again (Belong,
            // PrototypeId) for another save mode; the name is then the same.
            EXPECT_EQ(1u, entry.second.size()) << chain.name << " id " << entry.first;
            ids.insert(entry.first);
        }
        EXPECT_EQ(chain.ids, ids) << chain.name;
        PropertyTable::IdSet collected;
        chain.table->CollectPropertyIds(collected);
        EXPECT_EQ(chain.ids, std::set<int>(collected.begin(), collected.end())) << chain.name;
    }
}

TEST(PropertyIdSets, RegisteringAgainLeavesEveryTableAsItWas)
{
    RegisterAll();
    std::vector<std::string> before;
    for (const ClassChain& chain : Chains())
        before.push_back(Dump(chain.table));
    RegisterAll();
    for (size_t i = 0; i < Chains().size(); ++i)
        EXPECT_EQ(before[i], Dump(Chains()[i].table)) << Chains()[i].name;
}

}  // namespace
