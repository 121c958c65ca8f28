#pragma once
// Client: the engine's settings holder and its small service desk for the
// presentation side.
//
// The kernel owns exactly one client for the whole process (built right
// after the named-object map, deleted first at shut-down). It carries every
// engine-wide console variable as a plain member, read at the moment of use
// (client->r_width.GetInt()), so a change made in the console acts at the
// next read; no lookup by name happens on a read. It creates the console,
// holds its one counted reference, registers it as the named object
// "console" and hands every variable to it. m_mainWindow is 0 until the
// application frame stores the window it makes or is given.
//
// Construction has no failure path: a console that cannot be allocated
// leaves m_console null, the variables still get their defaults, and the
// configuration operations answer 0.

#include "core/ConsoleVar.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"
#include "win32/Types.h"

class ClientItemsHost;
class IConsole;

// Server item ids: one kind flag plus the item's index (below 0x100000) in
// the list of that kind.
enum ServerItemIdFlags
{
    ITEM_ID_PROJECTOR = 0x100000,    // the projectors server's items
    ITEM_ID_GAME_UNIT = 0x200000,    // the animated models server's items
    ITEM_ID_PREFAB = 0x400000,       // the world's prefab table
    ITEM_ID_POINT_LIGHT = 0x800000,  // the lights server's items
    ITEM_ID_SPRITE = 0x1000000,      // the sprites server's items
};

class Client
{
public:
    KERNEL_ALLOCATED

    Client();
    virtual ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The console's LoadConfig / SaveConfig of the file.
    int LoadConsoleConfig(const CStr& fileName);
    int SaveConsoleConfig(const CStr& fileName);

    IConsole* GetConsole() const { return m_console; }

    // ---- server item ids, answered by the items host (ClientItemsHost.h)
    // The id of the first server (animated models, projectors, lights,
    // sprites) or prefab holding the name; an empty name answers the first
    // game unit, an unknown one -1 (logged).
    int GetItemId(const CStr& name);
    // The name of an id's item; empty for an id of no kind or an index past
    // the list.
    CStr GetItemName(int id);
    // The current world's ground height at (x, z); 0 without a world.
    float GetGroundHeight(float x, float z);
    // A game unit's sequence length in seconds (0 when none) and the time of
    // its marked frame (-1 when none).
    float GetUnitProperty3008(int id, int sequence);
    float GetUnitProperty3009(int id, int sequence);
    // Installs the host; answers the one it replaces. Null: no servers, no
    // world.
    ClientItemsHost* SetItemsHost(ClientItemsHost* host);

    IConsole* m_console = nullptr;
    HWND m_mainWindow = nullptr;
    ClientItemsHost* m_itemsHost = nullptr;

#define CVAR(member, type, text, flags) ConsoleVar member;
#define CVAR_ARRAY(member, count) ConsoleVar member[count];
#define CVAR_ITEM(member, index, name, type, text, flags)
#include "core/ClientVars.inc"
#undef CVAR
#undef CVAR_ARRAY
#undef CVAR_ITEM
};
