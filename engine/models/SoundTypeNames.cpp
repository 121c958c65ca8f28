/*
 * Defines the four sound type strings, indexed 0 to 3.
 */
#include "models/SoundTypeNames.h"

const CStr g_SoundTypeNames[kSoundTypeCount] = {CStr("SINGLE"), CStr("DOUBLE"), CStr("TRIPLE"), CStr("FAKE")};
