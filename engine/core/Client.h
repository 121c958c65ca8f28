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

class IConsole;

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

    IConsole* m_console = nullptr;
    HWND m_mainWindow = nullptr;

#define CVAR(member, type, text, flags) ConsoleVar member;
#define CVAR_ARRAY(member, count) ConsoleVar member[count];
#define CVAR_ITEM(member, index, name, type, text, flags)
#include "core/ClientVars.inc"
#undef CVAR
#undef CVAR_ARRAY
#undef CVAR_ITEM
};
