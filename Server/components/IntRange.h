#pragma once
// Range over 32-bit signed integers: the same members, slots and bound rules.
#include "Server/components/Range.h"

typedef BasicRange<int> IntRange;
