/*
 * Turns console lines into engine actions: a fixed table pairs command names with ids, Register
 * hands the pairs to a console, and Execute later switches on the id that comes back. Ids without
 * a case in Execute go on to ExecuteDeviceCommand, which needs a render device and ignores what it
 * does not know either. Arguments are read from the line by token number, and answers go through
 * Print to the console that Register remembered. Before that, commands still run but print
 * nothing.
 */
#include "app/AppCommands.h"

#include "app/Benchmark.h"
#include "app/ScriptExports.h"
#include "core/AIParam.h"
#include "core/Client.h"
#include "core/CmdArgs.h"
#include "core/DataSources.h"
#include "core/PathFunctions.h"
#include "core/rtClass.h"
#include "file/FileObject.h"
#include "plugins/RenderDevice.h"

#include <cstdlib>
#include <cstring>

// Register passes the id stored in each row, so a row's position carries no meaning and two names
// may share an id. Keep kCommandCount equal to the number of rows: one row too many does not
// compile, and one too few leaves a zeroed entry whose null name would be registered.
const AppCommands::CommandEntry AppCommands::kCommands[kCommandCount] = {
    {"quit", CMD_QUIT},
    {"exit", CMD_QUIT},
    {"benchmark", CMD_BENCHMARK},
    {"mem_footprint", CMD_MEM_FOOTPRINT},
    {"mem_debug", CMD_MEM_DEBUG},
    {"mem_showstats", CMD_MEM_SHOW_STATS},
    {"showProfilers", CMD_SHOW_PROFILERS},
    {"showCounters", CMD_SHOW_COUNTERS},
    {"resetFilesystem", CMD_RESET_FILESYSTEM},
    {"descExport", CMD_DESC_EXPORT},
    {"descNative", CMD_DESC_NATIVE},
    {"descClass", CMD_DESC_CLASS},
    {"r_videomode", CMD_VIDEO_MODE},
    {"r_reloadShaders", CMD_RELOAD_SHADERS},
    {"r_showStats", CMD_SHOW_RENDER_STATS},
    {"r_showDeviceMemStats", CMD_SHOW_DEVICE_MEM_STATS},
    {"r_showGraphicalStats", CMD_SHOW_GRAPHICAL_STATS},
    {"r_reloadTextures", CMD_RELOAD_TEXTURES},
    {"r_repainTextures", CMD_REPAINT_TEXTURES},
    {"r_texturesInfo", CMD_TEXTURES_INFO},
    {"r_vbInfo", CMD_VB_INFO},
    {"r_ibInfo", CMD_IB_INFO},
    {"s_modelsInfo", CMD_MODELS_INFO},
};

namespace {

const char kSeparator = ' ';

// Token 0 is the command itself, so a line with two arguments counts 3 and its first argument is
// token 1.
int TokenCount(CmdArgs& args) { return args.GetTokenCount(kSeparator); }
CStr Token(CmdArgs& args, int n) { return CStr(args.GetToken(n, kSeparator)); }

}  // namespace

void AppCommands::Register()
{
    // The kernel must exist by now, since it is used untested; a missing client or console just
    // leaves nothing registered.
    Client* client = g_Kernel->GetClient();
    if (client && client->GetConsole())
        Register(client->GetConsole());
}

void AppCommands::Register(IConsole* console) { Register(console, this); }

void AppCommands::Register(IConsole* console, ConsoleCommandHandler* handler)
{
    if (!console)
        return;
    // Stored before the handler is tested, so a null handler still redirects the output. A null
    // console returned above, leaving the earlier one in place.
    m_console = console;
    if (!handler)
        return;
    for (const CommandEntry& entry : kCommands)
        console->RegisterCommand(entry.name, entry.id, handler);
}

void AppCommands::Print(const CStr& text)
{
    if (m_console)
        m_console->PrintF(text);
}

CStr AppCommands::DefaultModelsReportName(const CStr& levelFileName)
{
    CStr name = ExtractFileName(levelFileName);
    // The last dot counts: "a.b.map" has it at 3 and gives "models_a.b.txt". A name without a dot
    // is kept whole, and an empty one gives "models_.txt".
    int dot = name.empty() ? -1 : name.rfind('.');
    return CStr("models_") + (dot < 0 ? name : name.substr(0, dot)) + ".txt";
}

void AppCommands::Execute(int id, CmdArgs& args)
{
    switch (id)
    {
    case CMD_QUIT:
        // Only queues the request; the application acts on it when it takes the message from its
        // ring, after this command has returned.
        if (m_host)
            m_host->PostMessage(kMessageQuit, 0, 0, 0, 0, CStr(), AIParam());
        break;
    case CMD_BENCHMARK:
        // The device is asked for on each run and not kept, because the application may have none
        // or change it between commands.
        if (RenderDevice* device = m_host ? m_host->GetRenderDevice() : nullptr)
            if (Timer* timer = g_Kernel->GetTimer())
                RunBenchmark(*device, *timer);
        break;
    case CMD_VIDEO_MODE:
        PostVideoMode(args);
        break;
    case CMD_MEM_FOOTPRINT:
        g_Kernel->MemoryReservedA(0);
        break;
    case CMD_MEM_DEBUG:
        break;
    case CMD_MEM_SHOW_STATS:
        Toggle(FLAG_MEMORY_STATS);
        break;
    case CMD_SHOW_PROFILERS:
        Toggle(FLAG_PROFILERS);
        break;
    case CMD_SHOW_COUNTERS:
        Toggle(FLAG_COUNTERS);
        break;
    case CMD_RESET_FILESYSTEM:
        if (DataSources* sources = g_Kernel->GetDataSources())
            sources->Reload("data\\datasources.txt");
        break;
    case CMD_DESC_EXPORT:
        DescribeExports(args);
        break;
    case CMD_DESC_NATIVE:
        DescribeNative(args);
        break;
    case CMD_DESC_CLASS:
        DescribeClass(args);
        break;
    case CMD_SHOW_RENDER_STATS:
        Toggle(FLAG_RENDER_STATS);
        break;
    case CMD_SHOW_DEVICE_MEM_STATS:
        Toggle(FLAG_DEVICE_MEMORY_STATS);
        break;
    case CMD_SHOW_GRAPHICAL_STATS:
        Toggle(FLAG_GRAPHICAL_STATS);
        break;
    case CMD_MODELS_INFO:
        WriteModelsReport(args);
        break;
    default:
        // The device commands share one test for a device, so they are grouped behind this
        // default.
        ExecuteDeviceCommand(id, args);
        break;
    }
}

void AppCommands::PostVideoMode(CmdArgs& args)
{
    // "r_videomode 1280 720 1" counts 4 and posts 1280, 720 and 1; "r_videomode 800 600" counts 3
    // and posts a fullscreen value of 0.
    int count = TokenCount(args);
    // Missing arguments become 0, so they end in the same usage branch as sizes below 1.
    int width = count >= 3 ? args.GetTokenInt(1, kSeparator) : 0;
    int height = count >= 3 ? args.GetTokenInt(2, kSeparator) : 0;
    // A client of no pixels would be divided by in every screen conversion.
    if (width < 1 || height < 1)
    {
        Print("Usage: /videomode <width> <heigth> [<fullscreen>]\n");
        return;
    }
    int fullScreen = count == 4 ? args.GetTokenInt(3, kSeparator) : 0;
    if (m_host)
        m_host->PostMessage(kMessageDisplayMode, width, height, fullScreen, 0, CStr(), AIParam());
}

void AppCommands::ExecuteDeviceCommand(int id, CmdArgs& args)
{
    RenderDevice* device = m_host ? m_host->GetRenderDevice() : nullptr;
    if (!device)
        return;
    // Held in a local so that the pointer from c_str() stays valid during the report calls below.
    // Without an argument it is empty, and each report falls back to its own default name.
    CStr file = TokenCount(args) >= 2 ? Token(args, 1) : CStr();
    switch (id)
    {
    case CMD_RELOAD_SHADERS:
        Print(device->ReloadShaders() ? "Reloaded shaders OK\n"
                                      : "Some errors occured while reloading shaders. See log...\n");
        break;
    case CMD_RELOAD_TEXTURES:
    {
        int reloaded = device->ReloadTextures();
        // Both branches are made CStr because the conditional needs one common type. A count of 0
        // is reported as nothing to reload, not as an error.
        Print(reloaded ? CStr("Reloaded ") + CStr(reloaded) + " textures OK\n" : CStr("No textures to reload\n"));
        break;
    }
    case CMD_REPAINT_TEXTURES:
        device->RepaintTextures();
        break;
    case CMD_TEXTURES_INFO:
        Print(device->WriteTexturesInfo(file.empty() ? "UsedTextures.txt" : file.c_str())
                  ? "Textures info saved ok...\n"
                  : "Failed to save textures info...\n");
        break;
    case CMD_VB_INFO:
        Print(device->WriteVertexBuffersInfo(file.empty() ? "vb_info.txt" : file.c_str())
                  ? "Vertex buffers info saved ok...\n"
                  : "Failed to save vertex buffers info...\n");
        break;
    case CMD_IB_INFO:
        Print(device->WriteIndexBuffersInfo(file.empty() ? "ib_info.txt" : file.c_str())
                  ? "Index buffers info saved ok...\n"
                  : "Failed to save index buffers info...\n");
        break;
    default:
        break;
    }
}

void AppCommands::WriteModelsReport(CmdArgs& args)
{
    if (!m_host)
        return;
    CStr file;
    if (TokenCount(args) >= 2)
        file = Token(args, 1);
    else
    {
        Client* client = g_Kernel->GetClient();
        // Without a client the level name is empty, which still yields a usable file name.
        file = DefaultModelsReportName(client ? client->levFileName.GetText() : CStr());
    }
    Print(m_host->WriteModelsReport(file.c_str()) ? "Models info saved ok...\n" : "Failed to save models info...\n");
}

void AppCommands::DescribeExports(CmdArgs& args)
{
    int count = TokenCount(args);
    if (count < 2)
    {
        Print("Usage: /descExport <file name> [skip empty? (yes by default)]\n");
        return;
    }
    CStr name = Token(args, 1);
    // Empty entries are skipped when the argument is absent or 1; "descExport out.txt 0" counts 3,
    // reads 0 and so includes them.
    bool skipEmpty = count < 3 || args.GetTokenInt(2, kSeparator) == 1;
    DataSources* sources = g_Kernel->GetDataSources();
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    // The steps short-circuit from left to right, so the dump runs only on an open file. A failure
    // in any of them gives the same failure message.
    bool saved = file && file->Open(name.c_str(), FILE_MODE_WRITE) && DumpScriptExports(*file, skipEmpty);
    Print(saved ? CStr("Export description is saved to ") + name + "\n" : CStr("Could not create file ") + name + "\n");
    // The proxy belongs to this method on success and failure alike; deleting null does nothing.
    delete file;
}

void AppCommands::DescribeNative(CmdArgs& args)
{
    if (TokenCount(args) < 2)
    {
        Print("Usage: /descNative <native function name>\n");
        return;
    }
    // The temporary token lives until the end of this statement, long enough for the call that
    // reads its characters.
    CStr line = DumpGlobalFunctions(Token(args, 1).c_str());
    Print("\nDescription:\n");
    Print(line.empty() ? CStr("No such native found...\n") : line + "\n");
    Print("\n");
}

void AppCommands::DescribeClass(CmdArgs& args)
{
    if (TokenCount(args) < 2)
    {
        Print("Usage: /descClass <class name>\n");
        return;
    }
    CStr name = Token(args, 1);
    rtClass** classes = nullptr;
    int count = 0;
    // Fills in an array of class pointers that this method must give back; the null and 0 set
    // above make the loop and the release skip when nothing is returned.
    g_Kernel->GetClasses(classes, count);
    CStr description;
    for (int i = 0; i < count; ++i)
        if (strcmp(classes[i]->m_name, name.c_str()) == 0)
        {
            // The text is built while the array is still held. Names are compared with case, and
            // the first match ends the search.
            description = DumpClassExports(classes[i]);
            break;
        }
    // Releases only the array through the kernel that supplied it, not the classes it points to.
    if (classes)
        g_Kernel->m_release(classes, nullptr, 0);
    Print("\nDescription:\n");
    Print(description.empty() ? CStr("No such class found...\n") : description + "\n");
    Print("\n");
}
