#pragma once
// AppCommands: the application's 23 console commands and the six display
// flags they switch.
//
// Register enters the command table into a console (the client's, in the
// program) with this object as handler; the console then calls Execute with
// the command's id for every line that names one. The console only points
// at its handlers and never forgets them, so this object lives as long as
// the console it registered with (the application owns it for the whole
// run). Results and usage lines are printed into that console, never
// logged.
//
// What the commands need of the application goes through AppCommandHost:
// posting messages, the render device and the animated-models server's
// report. Without a host, or without a device, the commands that need them
// do nothing. The graphics benchmark, the script export dump and the data
// sources' reload are the engine's own (Benchmark.h, ScriptExports.h,
// DataSources). The application's frame drawing reads the flags.

#include "console/IConsole.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

class AIParam;
class RenderDevice;

class AppCommandHost
{
public:
    // Appends an engine message to the application's message ring.
    virtual void PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& value) = 0;
    // Null while the application has none.
    virtual RenderDevice* GetRenderDevice() = 0;
    // The animated-models server's report of the loaded models, written to
    // the file; false when it could not be written.
    virtual bool WriteModelsReport(const char* fileName) = 0;

protected:
    ~AppCommandHost() {}
};

class AppCommands : public ConsoleCommandHandler
{
public:
    KERNEL_ALLOCATED

    // The handler's own numbering; "quit" and "exit" share 0.
    enum Command
    {
        CMD_QUIT = 0,
        CMD_BENCHMARK = 1,
        CMD_VIDEO_MODE = 2,
        CMD_MEM_FOOTPRINT = 3,
        CMD_MEM_DEBUG = 4,
        CMD_MEM_SHOW_STATS = 5,
        CMD_SHOW_PROFILERS = 6,
        CMD_SHOW_COUNTERS = 7,
        CMD_RESET_FILESYSTEM = 8,
        CMD_DESC_EXPORT = 9,
        CMD_DESC_NATIVE = 10,
        CMD_DESC_CLASS = 11,
        CMD_RELOAD_SHADERS = 12,
        CMD_SHOW_RENDER_STATS = 13,
        CMD_SHOW_DEVICE_MEM_STATS = 14,
        CMD_SHOW_GRAPHICAL_STATS = 15,
        CMD_RELOAD_TEXTURES = 16,
        CMD_REPAINT_TEXTURES = 17,
        CMD_TEXTURES_INFO = 18,
        CMD_VB_INFO = 19,
        CMD_IB_INFO = 20,
        CMD_MODELS_INFO = 21,
    };

    // Off at start; each command of the same name toggles one.
    enum DisplayFlag
    {
        FLAG_MEMORY_STATS,
        FLAG_PROFILERS,
        FLAG_COUNTERS,
        FLAG_RENDER_STATS,
        FLAG_DEVICE_MEMORY_STATS,
        FLAG_GRAPHICAL_STATS,
        FLAG_COUNT,
    };

    struct CommandEntry
    {
        const char* name;
        int id;
    };
    static constexpr int kCommandCount = 23;
    // The table in registration order.
    static const CommandEntry kCommands[kCommandCount];

    // Application messages the commands post.
    static constexpr int kMessageQuit = 1;
    static constexpr int kMessageDisplayMode = 3;

    explicit AppCommands(AppCommandHost* host = nullptr) : m_host(host) {}

    void SetHost(AppCommandHost* host) { m_host = host; }
    AppCommandHost* GetHost() const { return m_host; }

    // Registers every command with the client's console (nothing without
    // one), or with the given console; the commands print into it.
    void Register();
    void Register(IConsole* console);
    // The same table with another handler that hands each line on (the
    // application's relay); a null handler only makes the console the one
    // the commands print into, for a table registered before.
    void Register(IConsole* console, ConsoleCommandHandler* handler);

    // ConsoleCommandHandler. Ids outside 0-21 do nothing.
    void Execute(int id, CmdArgs& args) override;

    bool GetFlag(DisplayFlag flag) const { return flag >= 0 && flag < FLAG_COUNT && m_flags[flag]; }

    // "models_" + the level file's name without its extension + ".txt".
    static CStr DefaultModelsReportName(const CStr& levelFileName);

private:
    void Print(const CStr& text);
    void Toggle(DisplayFlag flag) { m_flags[flag] = !m_flags[flag]; }
    void PostVideoMode(CmdArgs& args);
    void DescribeExports(CmdArgs& args);
    void DescribeNative(CmdArgs& args);
    void DescribeClass(CmdArgs& args);
    // The render device's reloads and reports; nothing without a device.
    void ExecuteDeviceCommand(int id, CmdArgs& args);
    void WriteModelsReport(CmdArgs& args);

    AppCommandHost* m_host;
    IConsole* m_console = nullptr;
    bool m_flags[FLAG_COUNT] = {};
};
