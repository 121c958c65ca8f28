#pragma once
// GameKeyBindings: the game's impulses and game modes for the key bindings
// (GameImpulse). The game binds its driving impulses in the one mode
// "Drive"; an impulse is not acted on here, so every key goes on to the
// window station and the input consumer.
#include "impulses/GameImpulse.h"

class GameKeyBindings : public GameImpulse
{
public:
    explicit GameKeyBindings(ImpulseHost* host) : GameImpulse(host) {}

    int ImpulseNameToId(const CStr& name) override;
    CStr ImpulseIdToName(int impulse) override;
    int GameModeNameToId(const CStr& name) override;
    CStr GameModeIdToName(int mode) override;
    int OnImpulse(const ImpulseEventRecord& record, WndStation* station) override;
    // The key bindings of a player's profile lie in the working folder.
    CStr GetProfileFolder() override { return CStr(); }

    static const int kImpulseCount = 4;
};
