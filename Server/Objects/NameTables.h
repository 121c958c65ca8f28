#pragma once
// The constant name tables of the game objects: the dynamic-quest statuses,
// the npc and building kinds and their conversions, the suffixes of a lair's
// teams and the part names of the static gun. Constant arrays, so they
// stand before any code runs and no table waits for another.
//
// Names compare byte by byte, case included. The statistic names live with
// the statistics (StatisticNames).

#include "core/stringqel.h"

// ---- dynamic-quest statuses: 0 NOT_TAKEN, 1 PROCESSING, 2 COMPLETE,
// 3 FAILED, 4 FORGOTTEN
const int DYNAMIC_QUEST_STATUS_COUNT = 5;
// The status of the name; a name not in the table logs "Error: undefined
// dynamic quest status: <name>" at level 24 and gives 4 (FORGOTTEN).
int DynamicQuestStatusFromName(const CStr& name);
// The name of the status; "0" for a status not in the table.
CStr DynamicQuestStatusName(int status);

// ---- npc kinds: "BARMAN" 0, "CLIENT" 1
// 1 for a name not in the table, without a message.
int NpcKindFromName(const CStr& name);
// "" for a kind not in the table.
CStr NpcKindName(int kind);

// ---- building kinds: 0 "Administration", 1 "Bar", 2 "Shop", 3 "Workshop",
// 4 "Garage"; 5 stands for none
const int BUILDING_KIND_NONE = 5;
// 5 for a name not in the table.
int BuildingKindFromName(const CStr& name);
// "" outside 0 .. 4.
CStr BuildingKindName(int kind);

// ---- the teams a lair makes for itself: its name followed by these
extern const char* const LAIR_ATTACK_TEAM_SUFFIX;  // "_AttackTeam"
extern const char* const LAIR_DEFEND_TEAM_SUFFIX;  // "_DefendTeam"

// ---- the parts of a static gun
extern const char* const STATIC_GUN_CANNON_PART;  // "CANNON", the gun
extern const char* const STATIC_GUN_DOT_PART;     // "DOT", the marker
