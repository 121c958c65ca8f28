#pragma once
// Space-separated name lists, the form in which the quests and replies files
// store following replies, preceding quests, levels and mutex groups.
#include "core/stringqel.h"

#include <vector>

// Clears the list and fills it with the pieces between spaces: leading spaces
// and runs of spaces separate like one space, a text that ends in spaces
// gives one empty piece at the end, and an empty text gives an empty list.
void SplitString(std::vector<CStr>& out, const CStr& text);

// The names with one space between neighbours; empty for an empty list.
CStr JoinStrings(const std::vector<CStr>& names);
