// The game's entry point: its own options, the display, the application's
// start, main loop and shut-down.
//
// Exit status: 0 after the quit path, 1 when init fails, 2 for options it
// cannot read, 3 when the log cannot be created in the working folder, 4
// when a failed assertion released the renderer and input.
#include "Game/FixedStepClock.h"
#include "Game/GameApplication.h"
#include "Game/GameOptions.h"
#include "core/ApiHook.h"
#include "core/PathFunctions.h"
#include "mfc/sdl/SdlDisplay.h"
#include "win32/Module.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kExitInitFailed = 1;
const int kExitBadOptions = 2;
const int kExitNoLog = 3;
const int kExitAssertion = 4;
const char kLogFile[] = "game.log";
const char kConfigFile[] = "data\\game.cfg";

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

// The executable's file name as the crash handler records the running one.
CStr ExecutableName()
{
    char path[4096];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return n > 0 && n < sizeof path - 1 ? ExtractFileName(CStr(path)) : CStr();
}

}  // namespace

int main(int argc, char** argv)
{
    GameOptions options;
    if (!options.Parse(std::vector<std::string>(argv + 1, argv + argc)))
    {
        std::fprintf(stderr, "game: %s\n", options.error.c_str());
        std::fprintf(stderr, "usage: game [-headless] [-frames N] [-fixedstep ms] [-level folder] [-save file] [-load file] [-report N]\n");
        return kExitBadOptions;
    }
    // The message-box hooks treat this process as the game.
    SetGameExecutableName(ExecutableName());

    std::unique_ptr<mfc::sdl::SdlDisplay> display;
    if (!options.headless)
    {
        if (!HasDisplay())
            std::fprintf(stderr, "game: no display, running headless\n");
        else
        {
            display = std::make_unique<mfc::sdl::SdlDisplay>();
            if (!display->Open())
            {
                std::fprintf(stderr, "game: no display (%s), running headless\n", display->GetError().c_str());
                display.reset();
            }
        }
    }

    std::unique_ptr<FixedStepClock> clock;
    if (options.fixedStepMs > 0)
        clock = std::make_unique<FixedStepClock>(uint32_t(options.fixedStepMs));

    int status = 0;
    {
        GameApplication app(kLogFile, options, clock.get());
        if (!app.IsConstructed())
            status = kExitNoLog;
        else
        {
            const char* commandLine = options.commandLine.c_str();
            if (display)
                app.SetFramePresenter([&display] { display->PresentCleared(); });
            if (!app.init(nullptr, nullptr, kConfigFile, nullptr, &commandLine) || !app.StartLevel())
                status = kExitInitFailed;
            else
                app.Run();
            if (app.StoppedOnAssertion())
                status = kExitAssertion;
            app.Shutdown();
        }
    }
    clock.reset();
    display.reset();
    return status;
}
