#pragma once
// The record of the player's passage to another map. The game server fills
// it when a passage is pending; the quest states read only the target map.

#include "core/stringqel.h"

struct PassageData
{
    CStr m_targetMap;  // name of the map the player passes to
};
