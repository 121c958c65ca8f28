/*
 * Loads a plug-in library, looks up its factory and records how far the attempt got, and supplies
 * the table of kernel services that factories receive. The Bind template in the header drives the
 * private steps: Open loads the module and resolves the export, the template calls the factory,
 * and Settle records and logs the answer. The typed Bind helpers at the end add the caller's
 * reference to the interface.
 */
#include "plugins/PluginLibrary.h"

#include "core/Kernel.h"
#include "core/Log.h"
#include "plugins/InputDevice.h"
#include "plugins/RenderDevice.h"
#include "plugins/SoundDevice.h"
#include "win32/Error.h"
#include "win32/Module.h"

namespace {

void* PluginAllocate(size_t size, const char* file, int line)
{
    return g_Kernel->m_allocate(size, file, line);
}

void PluginRelease(void* block, const char* file, int line)
{
    g_Kernel->m_release(block, file, line);
}

void PluginLog(const char* message)
{
    // The text goes through "%s", so percent signs in a plug-in's message are printed as they are
    // and not taken as format directives.
    g_Kernel->Printf("%s", message ? message : "");
}

const PluginServices kServices = {PluginAllocate, PluginRelease, PluginLog};

}  // namespace

const PluginServices* GetPluginServices()
{
    return &kServices;
}

FARPROC PluginLibrary::Open(const char* fileName, const char* factoryName)
{
    // One object holds at most one module, so an interface from an earlier Bind must be released
    // before this point. Unload also resets m_result, which then stays PLUGIN_NOT_LOADED until a
    // failure or Settle changes it.
    Unload();
    m_module = LoadLibraryA(fileName);
    // Read directly after the load, before logging or another system call can overwrite the
    // thread's last error.
    m_loadError = m_module ? 0 : GetLastError();
    if (!m_module)
    {
        DWORD error = m_loadError;
        const char* why = GetModuleLoadErrorText();
        KLOGF(LOG_LEVEL_ERROR, "ERROR! PluginLibrary::Bind -- cannot load plug-in %s, GetLastError() = %u%s%s", fileName,
              error, *why ? ": " : "", why);
        m_result = PLUGIN_NO_LIBRARY;
        return nullptr;
    }
    FARPROC factory = GetProcAddress(m_module, factoryName);
    if (!factory)
    {
        KLOGF(LOG_LEVEL_ERROR, "ERROR! PluginLibrary::Bind -- plug-in %s has no factory %s", fileName, factoryName);
        // The null factory falls through to the return, and Bind then stops before Settle, so this
        // result stands.
        m_result = PLUGIN_NO_FACTORY;
    }
    return factory;
}

void PluginLibrary::Settle(bool made, const char* fileName, const char* factoryName)
{
    if (!made)
    {
        KLOGF(LOG_LEVEL_ERROR, "ERROR! PluginLibrary::Bind -- factory %s of plug-in %s made no interface", factoryName,
              fileName);
        m_result = PLUGIN_NO_INTERFACE;
        return;
    }
    KLOGF(LOG_LEVEL_INFO, "NOTE! plug-in %s is bound", fileName);
    m_result = PLUGIN_BOUND;
}

void PluginLibrary::Unload()
{
    if (m_module)
        FreeLibrary(m_module);
    // m_loadError is left alone here, so GetLoadError still tells why the last load failed after
    // an unload.
    m_module = nullptr;
    m_result = PLUGIN_NOT_LOADED;
}

RenderDevice* BindRenderDevice(PluginLibrary& library, Kernel* kernel, const char* fileName)
{
    RenderDevice* device = library.Bind<RenderDevice>(fileName, PLUGIN_RENDERER_FACTORY, kernel);
    if (device)
        device->AddRef();
    return device;
}

InputDevice* BindInputDevice(PluginLibrary& library, Kernel* kernel, const char* fileName)
{
    InputDevice* device = library.Bind<InputDevice>(fileName, PLUGIN_INPUT_FACTORY, kernel);
    if (device)
        device->AddRef();
    return device;
}

SoundDevice* BindSoundDevice(PluginLibrary& library, Kernel* kernel, const char* fileName)
{
    SoundDevice* device = library.Bind<SoundDevice>(fileName, PLUGIN_SOUND_FACTORY, kernel);
    if (device)
        device->AddRef();
    return device;
}
