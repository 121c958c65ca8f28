#pragma once
// PluginLibrary: one loaded plug-in library and the interface its factory
// made.
//
// Bind loads the library by its engine name (win32/Module.h maps it to the
// file), finds the exported factory and calls it with the kernel and the
// engine's PluginServices (GetPluginServices: the kernel's allocation
// callbacks and its log, the only ways a plug-in reaches them). Each
// failure is logged at level 24 with the library's name and answered with
// null; the library stays loaded after a missing factory or a null answer,
// as the application expects, and is unloaded by Unload or the destructor.
// The typed Bind* helpers take the one reference the caller holds; drop it
// (Release) before the library is unloaded, because the object's code lives
// in the library.

#include "plugins/PluginTypes.h"
#include "win32/Module.h"

// The services every factory is handed: they forward to the kernel's
// callbacks as they are at the moment of each call, and log at level 18.
const PluginServices* GetPluginServices();

class PluginLibrary
{
public:
    enum Result
    {
        PLUGIN_NOT_LOADED,   // nothing tried yet, or unloaded
        PLUGIN_BOUND,        // the factory answered an interface
        PLUGIN_NO_LIBRARY,   // the library is missing or does not load
        PLUGIN_NO_FACTORY,   // the library has no such export
        PLUGIN_NO_INTERFACE  // the factory answered null
    };

    PluginLibrary() = default;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    ~PluginLibrary() { Unload(); }

    // The factory's answer, or null with a log line. A library already
    // loaded by this object is unloaded first. T is the interface the
    // factory answers: its type is T* (*)(Kernel*, const PluginServices*).
    template <class T>
    T* Bind(const char* fileName, const char* factoryName, Kernel* kernel)
    {
        typedef T* (*Factory)(Kernel*, const PluginServices*);
        FARPROC proc = Open(fileName, factoryName);
        if (!proc)
            return nullptr;
        // Through void (*)(), the type any function pointer converts to.
        T* object = reinterpret_cast<Factory>(reinterpret_cast<void (*)()>(proc))(kernel, GetPluginServices());
        Settle(object != nullptr, fileName, factoryName);
        return object;
    }
    void Unload();

    Result GetResult() const { return m_result; }
    // The module layer's error number of the last failed load (126 not
    // found, 193 does not load), 0 after a load that worked.
    DWORD GetLoadError() const { return m_loadError; }
    HMODULE GetModule() const { return m_module; }

private:
    FARPROC Open(const char* fileName, const char* factoryName);
    void Settle(bool made, const char* fileName, const char* factoryName);

    HMODULE m_module = nullptr;
    Result m_result = PLUGIN_NOT_LOADED;
    DWORD m_loadError = 0;
};

// The three plug-ins, bound by their engine names unless a name is given,
// with one reference taken.
RenderDevice* BindRenderDevice(PluginLibrary& library, Kernel* kernel, const char* fileName = PLUGIN_RENDERER_LIBRARY);
InputDevice* BindInputDevice(PluginLibrary& library, Kernel* kernel, const char* fileName = PLUGIN_INPUT_LIBRARY);
SoundDevice* BindSoundDevice(PluginLibrary& library, Kernel* kernel, const char* fileName = PLUGIN_SOUND_LIBRARY);
