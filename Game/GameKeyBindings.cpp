/*
 * Translates the driving impulses and the single game mode between names and ids, for key bindings
 * that store either.
 */
#include "Game/GameKeyBindings.h"

namespace {

// The position is the id: "TurnLeft" gives 2, and 2 gives "TurnLeft"; reordering renumbers them.
const char* const kImpulses[GameKeyBindings::kImpulseCount] = {"Accelerate", "Brake", "TurnLeft", "TurnRight"};
const char* const kDriveMode = "Drive";

}  // namespace

int GameKeyBindings::ImpulseNameToId(const CStr& name)
{
    for (int i = 0; i < kImpulseCount; ++i)
        if (name == kImpulses[i])
            return i;
    // No match; ImpulseIdToName turns -1 into an empty name.
    return -1;
}

CStr GameKeyBindings::ImpulseIdToName(int impulse)
{
    return impulse >= 0 && impulse < kImpulseCount ? CStr(kImpulses[impulse]) : CStr();
}

int GameKeyBindings::GameModeNameToId(const CStr& name)
{
    return name == kDriveMode ? 0 : -1;
}

CStr GameKeyBindings::GameModeIdToName(int mode)
{
    return mode == 0 ? CStr(kDriveMode) : CStr();
}

int GameKeyBindings::OnImpulse(const ImpulseEventRecord&, WndStation*)
{
    return 0;
}
