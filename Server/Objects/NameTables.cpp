/*
 * Converts the fixed names of quest statuses, npc kinds and building kinds to numbers and back.
 * Status and npc rows carry their own number and go through FindName and FindValue, while a
 * building kind is the index of its name. Unknown input gives a fallback value instead of a
 * failure.
 */
#include "Server/Objects/NameTables.h"

#include "core/Kernel.h"
#include "core/Log.h"

namespace {

struct NamedValue
{
    int value;
    const char* name;
};

// The count must match the rows: a larger one would add rows with value 0 and a null name.
const NamedValue kDynamicQuestStatuses[DYNAMIC_QUEST_STATUS_COUNT] = {
    {0, "NOT_TAKEN"}, {1, "PROCESSING"}, {2, "COMPLETE"}, {3, "FAILED"}, {4, "FORGOTTEN"},
};

const NamedValue kNpcKinds[] = {{0, "BARMAN"}, {1, "CLIENT"}};

// The position is the number, so moving a name changes its kind.
const char* const kBuildingKinds[BUILDING_KIND_NONE] = {"Administration", "Bar", "Shop", "Workshop", "Garage"};

template <size_t N>
const NamedValue* FindName(const NamedValue (&table)[N], const CStr& name)
{
    for (const NamedValue& row : table)
        if (name == row.name)
            return &row;
    return nullptr;
}

template <size_t N>
const NamedValue* FindValue(const NamedValue (&table)[N], int value)
{
    for (const NamedValue& row : table)
        if (row.value == value)
            return &row;
    return nullptr;
}

}  // namespace

const char* const LAIR_ATTACK_TEAM_SUFFIX = "_AttackTeam";
const char* const LAIR_DEFEND_TEAM_SUFFIX = "_DefendTeam";
const char* const STATIC_GUN_CANNON_PART = "CANNON";
const char* const STATIC_GUN_DOT_PART = "DOT";

int DynamicQuestStatusFromName(const CStr& name)
{
    if (const NamedValue* row = FindName(kDynamicQuestStatuses, name))
        return row->value;
    KLOG(LOG_LEVEL_ERROR, CStr("Error: undefined dynamic quest status: ") + name);
    return 4;
}

CStr DynamicQuestStatusName(int status)
{
    const NamedValue* row = FindValue(kDynamicQuestStatuses, status);
    // "0" is no status name, so reading it back logs the error and gives 4.
    return CStr(row ? row->name : "0");
}

int NpcKindFromName(const CStr& name)
{
    const NamedValue* row = FindName(kNpcKinds, name);
    return row ? row->value : 1;
}

CStr NpcKindName(int kind)
{
    const NamedValue* row = FindValue(kNpcKinds, kind);
    // An unknown kind becomes "", which reads back as 1.
    return CStr(row ? row->name : "");
}

int BuildingKindFromName(const CStr& name)
{
    for (int kind = 0; kind < BUILDING_KIND_NONE; ++kind)
        if (name == kBuildingKinds[kind])
            return kind;
    return BUILDING_KIND_NONE;
}

CStr BuildingKindName(int kind)
{
    return CStr(kind >= 0 && kind < BUILDING_KIND_NONE ? kBuildingKinds[kind] : "");
}
