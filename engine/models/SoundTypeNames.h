#pragma once
// The sound item types the sounds server's item reader knows, compared
// byte for byte with an item's type: "SINGLE", "DOUBLE", "TRIPLE", "FAKE".
// Built by static initialisation, alive until exit.
#include "core/stringqel.h"

const int kSoundTypeCount = 4;
extern const CStr g_SoundTypeNames[kSoundTypeCount];
