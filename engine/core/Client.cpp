/*
 * Builds the console, gives it the variables listed in ClientVars.inc and takes them back on
 * destruction; item queries go to the installed host or get fixed defaults. The list is included
 * once per job with the CVAR macros defined anew: the header declares members, the constructor
 * initialises and registers them, the destructor unregisters them. The kernel must exist both at
 * construction and at destruction, as g_Kernel is used there without a check.
 */
#include "core/Client.h"

#include "console/ConsoleImp.h"
#include "core/ClientItemsHost.h"
#include "core/Kernel.h"
#include "core/Log.h"

Client::Client()
{
    // A second client (a tool's or a test's) finds the record registered.
    if (!g_Kernel->FindClass(IConsole::GetStaticClass()->m_name))
        g_Kernel->RegisterClass(IConsole::GetStaticClass());
    m_console = ConsoleImp::Create();
    if (m_console)
    {
        // This reference is the client's own; the Release at the end of the destructor gives it
        // back.
        m_console->AddRef();
        g_Kernel->RegisterObject(m_console, "console");
    }

// The member's name doubles as the variable's console name, so renaming a member also renames what
// users type and configurations store.
#define CVAR(member, type, text, flags)                 \
    member.Init(#member, text, type, flags);            \
    if (m_console)                                      \
        m_console->RegisterVariable(&member, nullptr);
// Expands to nothing here, because array elements are set up one by one through CVAR_ITEM, each
// with a name of its own.
#define CVAR_ARRAY(member, count)
#define CVAR_ITEM(member, index, name, type, text, flags) \
    member[index].Init(name, text, type, flags);          \
    if (m_console)                                        \
        m_console->RegisterVariable(&member[index], nullptr);
#include "core/ClientVars.inc"
#undef CVAR
#undef CVAR_ARRAY
#undef CVAR_ITEM
}

Client::~Client()
{
    // Without a console nothing was registered, so there is nothing to undo.
    if (!m_console)
        return;
    // The name must not outlive the console it names.
    if (g_Kernel->FindObject("console") == m_console)
        g_Kernel->UnregisterObject("console");
    // Someone else may still hold the console: it must not keep pointers to
    // the variables that go with this object.
#define CVAR(member, type, text, flags) m_console->UnregisterVariable(&member);
#define CVAR_ARRAY(member, count)
#define CVAR_ITEM(member, index, name, type, text, flags) m_console->UnregisterVariable(&member[index]);
#include "core/ClientVars.inc"
#undef CVAR
#undef CVAR_ARRAY
#undef CVAR_ITEM
    IConsole* console = m_console;
    // Cleared before the release, so code that runs while the console goes away cannot reach it
    // through this client.
    m_console = nullptr;
    console->Release();
}

int Client::LoadConsoleConfig(const CStr& fileName)
{
    return m_console ? m_console->LoadConfig(fileName) : 0;
}

int Client::SaveConsoleConfig(const CStr& fileName)
{
    return m_console ? m_console->SaveConfig(fileName) : 0;
}

ClientItemsHost* Client::SetItemsHost(ClientItemsHost* host)
{
    // The client does not own its host: the replaced one is handed back, not deleted.
    ClientItemsHost* previous = m_itemsHost;
    m_itemsHost = host;
    return previous;
}

int Client::GetItemId(const CStr& name)
{
    if (m_itemsHost)
        return m_itemsHost->GetItemId(name);
    // The bare kind flag is index 0 of the game units, so an empty name gets an answer even
    // without a host.
    if (name.empty())
        return ITEM_ID_GAME_UNIT;
    KLOG(LOG_LEVEL_INFO, CStr("Cant find server item for name: '") + name + "'");
    return -1;
}

CStr Client::GetItemName(int id)
{
    return m_itemsHost ? m_itemsHost->GetItemName(id) : CStr();
}

float Client::GetGroundHeight(float x, float z)
{
    return m_itemsHost ? m_itemsHost->GetGroundHeight(x, z) : 0.0f;
}

float Client::GetUnitProperty3008(int id, int sequence)
{
    return m_itemsHost ? m_itemsHost->GetUnitProperty3008(id, sequence) : 0.0f;
}

float Client::GetUnitProperty3009(int id, int sequence)
{
    return m_itemsHost ? m_itemsHost->GetUnitProperty3009(id, sequence) : -1.0f;
}
