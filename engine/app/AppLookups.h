#pragma once
// The application frame's look-ups of the client, its console and the game
// client's world, for the frame's own sources only. Each answers null while
// what it looks through is not there (no kernel, no client, no game client),
// so a caller tests the answer, never the chain.
#include "app/GameClient.h"
#include "console/IConsole.h"
#include "core/Client.h"
#include "core/Kernel.h"

#include <cstdint>

namespace applookup {

inline Client* TheClient()
{
    return g_Kernel ? g_Kernel->GetClient() : nullptr;
}

inline IConsole* TheConsole()
{
    Client* client = TheClient();
    return client ? client->GetConsole() : nullptr;
}

// The boolean value of one of the client's console variables; false without
// a client.
inline bool ClientFlag(ConsoleVar Client::*var)
{
    Client* client = TheClient();
    return client && (client->*var).GetBool();
}

inline World* CurrentWorld()
{
    return g_GameClient ? g_GameClient->GetWorld() : nullptr;
}

// Opaque white, ARGB: textured and text drawing untinted.
const uint32_t kWhite = 0xFFFFFFFFu;

}  // namespace applookup
