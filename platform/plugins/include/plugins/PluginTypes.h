#pragma once
// What the engine and its three plug-in libraries share: the library and
// factory names, the factory and log-callback types, and the export macro.
//
// A plug-in is a shared library with one exported factory that takes the
// kernel and answers an interface, or null when it cannot make one. The
// answered interface carries no reference yet: the caller takes one
// (AddRef) and drops it (Release) before it unloads the library; the
// plug-in destroys the object when the last reference goes.
//
// A plug-in links nothing of the engine and includes none of its headers.
// It may call the kernel only through its virtual operations (the kernel is
// passed on, as an opaque pointer, to the device operations that take it);
// memory and log lines reach it through the PluginServices its factory is
// handed: g_Kernel, KLOG and the engine's classes are not there inside a
// plug-in. Engine strings cross the boundary as const char* or as const
// CStr& whose text the plug-in only reads.

#include <cstddef>

class Kernel;
class RenderDevice;
class InputDevice;
class SoundDevice;

// One message of a plug-in for the engine log; the engine adds the
// plug-in's prefix ("d3d: ", "input: ", "snd: ") and writes it at level 18.
typedef void (*PluginLogFn)(const char* message);

// What the engine hands every factory beside the kernel, valid for the whole
// run: the kernel's allocate and release callbacks (the same signatures as
// the kernel's own; a plug-in's objects live in the kernel's memory) and a
// log line at level 18 without a prefix.
struct PluginServices
{
    void* (*allocate)(size_t size, const char* file, int line);
    void (*release)(void* block, const char* file, int line);
    PluginLogFn log;
};

typedef RenderDevice* (*CreateRendererFn)(Kernel* kernel, const PluginServices* services);
typedef InputDevice* (*CreateInputFn)(Kernel* kernel, const PluginServices* services);
typedef SoundDevice* (*CreateSoundFn)(Kernel* kernel, const PluginServices* services);

// The engine's names for its plug-ins; the module layer maps them to the
// Linux files ("dxrender9.dll" is dxrender9.so beside the executable).
#define PLUGIN_RENDERER_LIBRARY "dxrender9.dll"
#define PLUGIN_RENDERER_FACTORY "createIRenderer"
#define PLUGIN_INPUT_LIBRARY "input_di8.dll"
#define PLUGIN_INPUT_FACTORY "createIInput"
#define PLUGIN_SOUND_LIBRARY "sound.dll"
#define PLUGIN_SOUND_FACTORY "createISound"

// Marks a plug-in's factory; plug-ins are built with hidden visibility, so
// the factory is the library's only export.
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
