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
// A plug-in links nothing of the engine. It may call the kernel only
// through its virtual operations and its allocation callbacks (the kernel's
// m_allocate / m_release pointers); g_Kernel, KLOG and the engine's classes
// are not there inside a plug-in. Engine strings cross the boundary as
// const char* or as const CStr& whose text the plug-in only reads.

class Kernel;
class RenderDevice;
class InputDevice;
class SoundDevice;

// One message of a plug-in for the engine log; the engine adds the
// plug-in's prefix ("d3d: ", "input: ", "snd: ") and writes it at level 18.
typedef void (*PluginLogFn)(const char* message);

typedef RenderDevice* (*CreateRendererFn)(Kernel* kernel);
typedef InputDevice* (*CreateInputFn)(Kernel* kernel);
typedef SoundDevice* (*CreateSoundFn)(Kernel* kernel);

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
