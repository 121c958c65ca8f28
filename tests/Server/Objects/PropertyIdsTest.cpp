#include "Server/Objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

struct IdRow
{
    const char* name;
    int constant;
    int id;
};

// The numbering as the classes register it, name by name.
const IdRow kIds[] = {
    {"Belong", PropertyIds::Belong, 0},
    {"Prototype", PropertyIds::Prototype, 1},
    {"PrototypeId", PropertyIds::PrototypeId, 2},
    {"Name", PropertyIds::Name, 3},
    {"Pos", PropertyIds::Pos, 4},
    {"Rot", PropertyIds::Rot, 5},
    {"Mass", PropertyIds::Mass, 6},
    {"NodeScale", PropertyIds::NodeScale, 7},
    {"Fuel", PropertyIds::Fuel, 9},
    {"MaxFuel", PropertyIds::MaxFuel, 10},
    {"Money", PropertyIds::Money, 11},
    {"DriftCoeff", PropertyIds::DriftCoeff, 12},
    {"GadgetAntiMissileRadius", PropertyIds::GadgetAntiMissileRadius, 13},
    {"RemoveWhenChildrenDead", PropertyIds::RemoveWhenChildrenDead, 14},
    {"TeamTacticPrototype", PropertyIds::TeamTacticPrototype, 15},
    {"TeamTacticShouldBeAssigned", PropertyIds::TeamTacticShouldBeAssigned, 16},
    {"Durability", PropertyIds::Durability, 19},
    {"MaxDurability", PropertyIds::MaxDurability, 20},
    {"Price", PropertyIds::Price, 21},
    {"MaxTorque", PropertyIds::MaxTorque, 22},
    {"MaxSpeed", PropertyIds::MaxSpeed, 23},
    {"FuelConsumption", PropertyIds::FuelConsumption, 24},
    {"Control", PropertyIds::Control, 25},
    {"Health", PropertyIds::Health, 26},
    {"MaxHealth", PropertyIds::MaxHealth, 27},
    {"Damage", PropertyIds::Damage, 28},
    {"FiringRate", PropertyIds::FiringRate, 29},
    {"FiringRange", PropertyIds::FiringRange, 30},
    {"Accuracy", PropertyIds::Accuracy, 31},
    {"ChargeSize", PropertyIds::ChargeSize, 34},
    {"ReChargingTime", PropertyIds::ReChargingTime, 35},
    {"ShellsInPool", PropertyIds::ShellsInPool, 36},
    {"SlotNum", PropertyIds::SlotNum, 41},
    {"ModelName", PropertyIds::ModelName, 44},
    {"ModelFile", PropertyIds::ModelFile, 44},
    {"skin", PropertyIds::skin, 45},
    {"Skin", PropertyIds::Skin, 45},
    {"cfg", PropertyIds::cfg, 46},
    {"helloReplyNames", PropertyIds::helloReplyNames, 47},
    {"NpcType", PropertyIds::NpcType, 48},
    {"Radius", PropertyIds::Radius, 49},
    {"LookingTimeOut", PropertyIds::LookingTimeOut, 52},
    {"Active", PropertyIds::Active, 53},
    {"PassageAddress", PropertyIds::PassageAddress, 54},
    {"ExitLocation", PropertyIds::ExitLocation, 55},
    {"PassageActive", PropertyIds::PassageActive, 56},
    {"targetName", PropertyIds::targetName, 57},
    {"hirerName", PropertyIds::hirerName, 58},
    {"status", PropertyIds::status, 59},
    {"reward", PropertyIds::reward, 60},
    {"MaxDefenders", PropertyIds::MaxDefenders, 64},
    {"OpenGateToPlayer", PropertyIds::OpenGateToPlayer, 65},
    {"MaxAttackers", PropertyIds::MaxAttackers, 66},
    {"Probability", PropertyIds::Probability, 67},
    {"MinDistToPlayer", PropertyIds::MinDistToPlayer, 70},
    {"CriticalTeamDist", PropertyIds::CriticalTeamDist, 71},
    {"CriticalTeamTime", PropertyIds::CriticalTeamTime, 72},
    {"InfectionTeamPrototypeName", PropertyIds::InfectionTeamPrototypeName, 73},
    {"DropOutTimeOut", PropertyIds::DropOutTimeOut, 74},
    {"PlacePosition", PropertyIds::PlacePosition, 75},
    {"PortPosition", PropertyIds::PortPosition, 76},
    {"PathsNames", PropertyIds::PathsNames, 77},
};

TEST(PropertyIds, EachNameHasItsIdAndOnlyTheSharedMeaningsShareOne)
{
    std::map<int, std::set<std::string>> namesOfId;
    for (const IdRow& row : kIds)
    {
        EXPECT_EQ(row.id, row.constant) << row.name;
        namesOfId[row.constant].insert(row.name);
    }
    // One meaning under two spellings: the model (44) and the skin (45).
    for (const auto& entry : namesOfId)
        EXPECT_EQ(entry.first == 44 || entry.first == 45 ? 2u : 1u, entry.second.size()) << entry.first;

    const std::set<int> gaps = {8, 17, 18, 32, 33, 37, 38, 39, 40, 42, 43, 50, 51, 61, 62, 63, 68, 69};
    for (int id = 0; id <= 77; ++id)
        EXPECT_EQ(gaps.count(id) == 0, namesOfId.count(id) == 1) << id;
    EXPECT_EQ(77, namesOfId.rbegin()->first);
}

}  // namespace
