// The renderer, input and sound plug-ins: loading, binding, the sound's
// retries, releases, and the assertion hook that drops the devices first.
#include "app/Application.h"

#include "core/Assert.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Stackwalker.h"
#include "plugins/InputDevice.h"
#include "plugins/SoundDevice.h"
#include "ui/GfxServer.h"
#include "win32/Module.h"
#include "win32/Process.h"

namespace {

void LogPrefixed(const char* prefix, const char* message)
{
    KLOGF(LOG_LEVEL_INFO, "%s%s", prefix, message ? message : "");
}

// The loader has logged its own reason; these are the application's lines.
void LogLocateFailure(const char* what, const char* kind, const char* fileName, const PluginLibrary& library)
{
    KLOGF(LOG_LEVEL_ERROR, "ERROR! Application::%s -- cannot locate %s driver %s", what, kind, fileName);
    const char* why = GetModuleLoadErrorText();
    KLOGF(LOG_LEVEL_ERROR, "GetLastError() = %u%s%s", library.GetLoadError(), *why ? " " : "", why);
}

void ForceSoundOff()
{
    if (Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr)
    {
        client->snd_Enable.SetBool(false, true);
        client->mus_Enable.SetBool(false, true);
    }
}

}  // namespace

void Application::LogRenderer(const char* message) { LogPrefixed("d3d: ", message); }
void Application::LogInput(const char* message) { LogPrefixed("input: ", message); }
void Application::LogSound(const char* message) { LogPrefixed("snd: ", message); }

void Application::SetSleeper(Sleeper sleeper) { m_sleep = sleeper ? sleeper : ::Sleep; }

namespace {

// The application's lines for one renderer or input bind: true when bound.
struct BindTexts
{
    const char* operation;    // "CreateRenderer"
    const char* kind;         // "renderer"
    const char* noFactory;    // the line of a missing factory
    const char* noInterface;  // the line of a factory that answered null
};

bool BindOutcome(const PluginLibrary& library, const char* fileName, const BindTexts& texts)
{
    switch (library.GetResult())
    {
    case PluginLibrary::PLUGIN_NO_LIBRARY:
        LogLocateFailure(texts.operation, texts.kind, fileName, library);
        return false;
    case PluginLibrary::PLUGIN_NO_FACTORY:
        KLOG(LOG_LEVEL_ERROR, texts.noFactory);
        return false;
    case PluginLibrary::PLUGIN_NO_INTERFACE:
        KLOG(LOG_LEVEL_ERROR, texts.noInterface);
        return false;
    default:
        KLOGF(LOG_LEVEL_INFO, "NOTE! %s is bind to %s", texts.kind, fileName);
        return true;
    }
}

}  // namespace

bool Application::CreateRenderer(const char* fileName)
{
    static const BindTexts kTexts = {"CreateRenderer", "renderer",
                                     "ERROR! Application::CreateRenderer -- cannot get factory",
                                     "ERROR! Application::CreateRenderer -- cannot instantiate renderer"};
    m_renderDevice = nullptr;
    RenderDevice* device = BindRenderDevice(m_rendererLibrary, g_Kernel, fileName);
    if (!BindOutcome(m_rendererLibrary, fileName, kTexts))
        return false;
    m_renderDevice = device;
    m_quads.SetDevice(device);
    ShareRenderDevice(device);
    return true;
}

bool Application::CreateInput(const char* fileName)
{
    static const BindTexts kTexts = {"CreateInput", "input", "ERROR! Application::CreateInpuit -- cannot get factory",
                                     "ERROR! Application::CreateInput -- cannot instantiate input"};
    m_input = nullptr;
    InputDevice* input = BindInputDevice(m_inputLibrary, g_Kernel, fileName);
    if (!BindOutcome(m_inputLibrary, fileName, kTexts))
        return false;
    m_input = input;
    m_input->Init(g_Kernel, LogInput);
    return true;
}

// The factory's tries from the given one to the third, one second apart.
bool Application::MakeSound(CreateSoundFn factory, int attempt)
{
    for (;; ++attempt)
    {
        if (attempt > 1)
            m_sound = factory(g_Kernel, GetPluginServices());
        if (m_sound)
            return true;
        KLOGF(LOG_LEVEL_INFO, "Warning: sound was not created after trial %d", attempt);
        m_sleep(1000);
        if (attempt == 3)
            break;
    }
    ForceSoundOff();
    KLOG(LOG_LEVEL_ERROR, "ERROR! qelApplication::CreateSound -- cannot instantiate sound");
    return false;
}

// Three tries of Init, one second apart; the library stays loaded after the
// last failure.
bool Application::InitSound()
{
    Client* client = g_Kernel->GetClient();
    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        if (m_sound->Init(LogSound, client->snd_SampleRate.GetInt(), client->snd_BitsPerSample.GetInt(),
                          client->snd_MaxSounds.GetInt(), client->snd_pathToSoundGroups.GetText().c_str()))
            return true;
        KLOGF(LOG_LEVEL_INFO, "Warning: sound was not inited after trial %d", attempt);
        m_sleep(1000);
    }
    KLOG(LOG_LEVEL_ERROR, "ERROR! qelApplication::CreateSound -- cannot init sound");
    ForceSoundOff();
    m_sound->Release();
    m_sound = nullptr;
    return false;
}

bool Application::CreateSound(const char* fileName)
{
    // The loader makes the first try; the library stays loaded for the rest.
    m_sound = m_soundLibrary.Bind<SoundDevice>(fileName, PLUGIN_SOUND_FACTORY, g_Kernel);
    switch (m_soundLibrary.GetResult())
    {
    case PluginLibrary::PLUGIN_NO_LIBRARY:
        KLOGF(LOG_LEVEL_ERROR, "ERROR! qelApplication::CreateSound -- cannot locate sound driver %s", fileName);
        return false;
    case PluginLibrary::PLUGIN_NO_FACTORY:
        KLOG(LOG_LEVEL_ERROR, "ERROR! qelApplication::CreateSound -- cannot get factory");
        ForceSoundOff();
        return false;
    default:
        break;
    }
    FARPROC proc = GetProcAddress(m_soundLibrary.GetModule(), PLUGIN_SOUND_FACTORY);
    if (!MakeSound(reinterpret_cast<CreateSoundFn>(reinterpret_cast<void (*)()>(proc)), 1))
        return false;
    m_sound->AddRef();
    KLOGF(LOG_LEVEL_INFO, "NOTE! sound is bind to %s", fileName);
    if (!InitSound())
        return false;
    Stackwalker::SetSoundMemoryCallback(SoundMemoryUsed);
    return true;
}

void Application::ReleaseRenderer()
{
    m_quads.SetDevice(nullptr);
    ShareRenderDevice(nullptr);
    if (m_renderDevice)
        m_renderDevice->Release();
    m_renderDevice = nullptr;
    m_rendererLibrary.Unload();
}

void Application::ReleaseInput()
{
    if (m_input)
        m_input->Release();
    m_input = nullptr;
    m_inputLibrary.Unload();
}

void Application::ReleaseSound()
{
    if (m_sound)
    {
        Stackwalker::SetSoundMemoryCallback(nullptr);
        m_sound->Release();
    }
    m_sound = nullptr;
    m_soundLibrary.Unload();
}

void Application::ReleasePluginsOnCrash()
{
    UiSrvShutdownHook();
    ReleaseInput();
    ReleaseRenderer();
}

void Application::AssertionHook(const CStr& location, const CStr& expression)
{
    if (g_App)
        g_App->OnAssertionFailed(location, expression);
}

void Application::OnAssertionFailed(const CStr& location, const CStr& expression)
{
    ReleasePluginsOnCrash();
    KLOGF(LOG_LEVEL_INFO, "Assertion failed at %s\nexpression %s", location.c_str(), expression.c_str());
    CrashNoteText = "";
    AssertFailed(expression.c_str(), location.c_str(), 0);
    // The report was ignored, but the devices are gone, and with them what
    // the scene holds of them (vertex buffers, textures): a frame drawn or
    // stepped on would use freed memory. The run ends at its next pump.
    m_stoppedOnAssertion = true;
    m_quitRequested = true;
    KLOGF(LOG_LEVEL_ERROR, "Error: the game stops: a failed assertion released its renderer and input");
}
