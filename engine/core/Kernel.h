#pragma once
// The kernel: the one engine object of the process, reached through g_Kernel.
//
// It is the first static object built and the last destroyed, so every other
// static object and every plug-in may allocate, log and create objects at any
// time. It owns the memory pool (exposed as three allocation callbacks), the
// log, the class registry, the named-object registry, the client services,
// the data sources, the timer and the script server. Plug-ins receive the
// kernel pointer and call it through its virtual operations only.
//
// Named objects are not reference-counted by the registry; owners unregister
// them before destroying them. Failures are answered with null or false and a
// log line; misuse (a second kernel, a second log) is an assertion.

#include "core/stringqel.h"

#include <cstddef>

struct HWND__;
class Object;
struct rtClass;
class Log;
class MemoryPool;
class DataSources;
class Timer;
class Client;
class ScriptServer;
class XmlDocument;
class IniOptions;

typedef void* (*KernelAllocFn)(size_t size, const char* file, int line);
typedef void* (*KernelReallocFn)(void* p, size_t size, const char* file, int line);
typedef void (*KernelFreeFn)(void* p, const char* file, int line);

class Kernel
{
public:
    Kernel();
    virtual ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // Class registry: names are compared byte for byte.
    virtual void RegisterClass(rtClass* record);
    virtual void UnregisterClass(rtClass* record);
    virtual rtClass* FindClass(const CStr& name);
    // A new array of the records in name order, taken from the allocate
    // callback; the caller gives it back with the release callback.
    virtual void GetClasses(rtClass**& records, int& count);
    virtual Object* CreateObject(rtClass* record);
    virtual Object* New(const CStr& className);

    // Named objects. An existing name keeps its object, which is answered.
    virtual Object* RegisterObject(Object* object, const CStr& name);
    virtual Object* FindObject(const CStr& name);
    virtual void UnregisterObject(const CStr& name);

    virtual void ReservedHook(int) {}
    virtual void MemoryReservedA(int);
    virtual void MemoryReservedB(int);
    virtual size_t GetMemoryUsed();
    virtual size_t GetMemorySystemBytes();
    virtual size_t GetMemoryOverhead();
    virtual size_t GetLastAllocSize();

    // location is "source path:line"; handed to the application's assertion
    // handler, or logged when there is no application.
    virtual void OnAssert(const CStr& location, const CStr& expression);
    virtual IniOptions* CreateOptions();
    virtual XmlDocument* NewXmlDocument();
    virtual Timer* GetTimer() { return m_timer; }
    virtual DataSources* GetDataSources() { return m_dataSources; }
    virtual ScriptServer* GetScriptServer() { return m_scriptServer; }
    virtual Client* GetClient() { return m_client; }
    virtual CStr GetClipboardText();
    virtual bool SetClipboardText(const CStr& text);
    // One log line at level 18 (INFO) with the formatted text.
    virtual void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The system's message box, never redirected.
    virtual int MessageBox(HWND__* window, const char* text, const char* caption, unsigned style);

    // Creates and opens the log; false when the file cannot be created.
    bool InitLog(const char* name);

    // Whether this object is the process's kernel (a second one is inert).
    bool IsLive() const { return m_live; }

    MemoryPool* m_pool = nullptr;
    DataSources* m_dataSources = nullptr;
    Timer* m_timer = nullptr;
    Client* m_client = nullptr;
    ScriptServer* m_scriptServer = nullptr;
    KernelAllocFn m_allocate = nullptr;
    KernelReallocFn m_reallocate = nullptr;
    KernelFreeFn m_release = nullptr;
    Log* m_Log = nullptr;

    // The application's assertion handler (set by the application frame).
    typedef void (*AssertionHandler)(const CStr& location, const CStr& expression);
    AssertionHandler m_appAssertHandler = nullptr;

private:
    void CreateMembers();
    void DestroyMembers();
    void CreateScriptServer();
    void DestroyScriptServer();

    bool m_live = false;
};

extern Kernel* g_Kernel;
