#include "core/Kernel.h"

#include "core/ApiHook.h"
#include "core/Assert.h"
#include "core/Client.h"
#include "core/DataSources.h"
#include "core/IniOptions.h"
#include "core/KernelAlloc.h"
#include "core/Log.h"
#include "core/MemoryPool.h"
#include "core/OdeMemory.h"
#include "core/Stackwalker.h"
#include "core/Xml.h"
#include "core/Timer.h"
#include "core/clazz.h"
#include "script/ScriptServer.h"
#include "dbghelp/Exception.h"
#include "win32/Clipboard.h"
#include "win32/CodePage.h"
#include "win32/Directory.h"
#include "win32/Dispatch.h"
#include "win32/MessageBox.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

Kernel* g_Kernel = nullptr;

namespace {

MemoryPool* g_pool = nullptr;

typedef std::map<CStr, rtClass*, std::less<CStr>, KernelAllocator<std::pair<const CStr, rtClass*>>> ClassMap;
typedef std::map<CStr, Object*, std::less<CStr>, KernelAllocator<std::pair<const CStr, Object*>>> ObjectMap;

ClassMap* g_classes = nullptr;
// Nodes and objects are made by class name over and over, mostly of one
// class in a row: the class found last answers such a run without a search.
rtClass* g_lastFoundClass = nullptr;
ObjectMap* g_objects = nullptr;

void* PoolAlloc(size_t size, const char* file, int line)
{
    return g_pool->Alloc(size, file, line);
}

void* PoolRealloc(void* p, size_t size, const char* file, int line)
{
    return g_pool->Realloc(p, size, file, line);
}

void PoolFree(void* p, const char*, int)
{
    g_pool->Free(p);
}

template <class T>
T* KernelNew()
{
    void* p = KAlloc(sizeof(T));
    return p ? new (p) T() : nullptr;
}

template <class T>
void KernelDelete(T* p)
{
    if (p)
    {
        p->~T();
        KFree(p);
    }
}

// The message-box hooks: in the game a box raised by any code is logged with
// the call stack instead of blocking a full-screen game.
ApiHook* g_messageBoxA = nullptr;
ApiHook* g_messageBoxW = nullptr;

typedef int (*MessageBoxAFn)(HWND, const char*, const char*, UINT);
typedef int (*MessageBoxWFn)(HWND, const wchar_t*, const wchar_t*, UINT);

// Stops in a debugger when one is attached; a process without one goes on.
void BreakIntoDebugger()
{
    if (IsDebuggerPresent())
        DebugBreak();
}

int MessageBoxAReplacement(HWND window, const char* text, const char* caption, UINT style)
{
    if (!IsGameExecutable())
        return ProcCast<MessageBoxAFn>(g_messageBoxA->GetSystemAddress())(window, text, caption, style);
    KLOG(LOG_LEVEL_INFO, CStr("MessageBoxA called, caption='") + (caption ? caption : "") + "', text='" +
                             (text ? text : "") + "'");
    Stackwalker::WriteCurrentStack();
    BreakIntoDebugger();
    return IDOK;
}

// The application's code page is the system's ANSI one (1251, one byte a
// character), until the application frame brings its own.
unsigned NarrowCodePage()
{
    return GetACP();
}

int MessageBoxWReplacement(HWND window, const wchar_t* text, const wchar_t* caption, UINT style)
{
    if (!IsGameExecutable())
        return ProcCast<MessageBoxWFn>(g_messageBoxW->GetSystemAddress())(window, text, caption, style);
    CWideStr wideCaption(caption ? caption : L"");
    CWideStr wideText(text ? text : L"");
    unsigned codePage = NarrowCodePage();
    KLOG(LOG_LEVEL_INFO, CStr("MessageBoxW called, caption='") + wideCaption.ToCStr(codePage) + "', text='" +
                             wideText.ToCStr(codePage) + "'");
    Stackwalker::WriteCurrentStack();
    BreakIntoDebugger();
    return IDOK;
}

ApiHook* NewHook(const char* module, const char* function, FARPROC replacement)
{
    void* p = KAlloc(sizeof(ApiHook));
    return p ? new (p) ApiHook(module, function, replacement, false) : nullptr;
}

}  // namespace

// The kernel is the first static object of the program and the last one
// destroyed: everything else may allocate and log from its own constructor
// and destructor.
static Kernel s_kernel __attribute__((init_priority(101)));

Kernel::Kernel()
{
    m_Log = nullptr;
    if (g_Kernel)
    {
        // A second kernel stays inert; the process keeps the first.
        AssertFailed("NULL == g_Kernel", __FILE__, __LINE__);
        return;
    }
    g_Kernel = this;
    m_live = true;
    CreateMembers();
}

void Kernel::CreateMembers()
{
    // The pool exists before the callbacks do, so it comes from malloc.
    void* raw = malloc(sizeof(MemoryPool));
    m_pool = raw ? new (raw) MemoryPool() : nullptr;
    // The engine's small objects, the physics library's among them, then
    // share a few large pages and their translation entries.
    if (m_pool)
        m_pool->SetSmallChunkPages(nullptr, nullptr, 0);
    g_pool = m_pool;
    m_allocate = PoolAlloc;
    m_reallocate = PoolRealloc;
    m_release = PoolFree;

    g_classes = KernelNew<ClassMap>();
    RegisterClass(Object::GetStaticClass());
    g_objects = KernelNew<ObjectMap>();
    m_client = new Client();

    // The list is read before the root is set: ":" lines resolve against an
    // empty root while it is read.
    m_dataSources = new DataSources();
    if (m_dataSources)
    {
        m_dataSources->Load("data\\datasources.txt");
        char cwd[4096];  // Linux paths outgrow the 256 bytes the system once allowed
        DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
        if (n > 0 && n < sizeof cwd)
            m_dataSources->SetRootDir(cwd);
    }

    m_timer = new Timer();
    CreateScriptServer();
    SetOdeAllocHandlers();
    g_messageBoxA = NewHook("User32.dll", "MessageBoxA", ProcCast<FARPROC>(&MessageBoxAReplacement));
    g_messageBoxW = NewHook("User32.dll", "MessageBoxW", ProcCast<FARPROC>(&MessageBoxWReplacement));
}

void Kernel::CreateScriptServer()
{
    rtClass* record = ScriptServer::GetStaticClass();
    RegisterClass(record);
    m_scriptServer = static_cast<ScriptServer*>(CreateObject(record));
    if (!m_scriptServer)
        return;
    m_scriptServer->AddRef();
    m_scriptServer->init();
    RegisterObject(m_scriptServer, "script server");
}

void Kernel::DestroyScriptServer()
{
    if (!m_scriptServer)
        return;
    UnregisterObject("script server");
    m_scriptServer->done();
    m_scriptServer->Release();
    m_scriptServer = nullptr;
}

Kernel::~Kernel()
{
    if (!m_live)
        return;
    DestroyMembers();
}

void Kernel::DestroyMembers()
{
    // The client goes first (its console points at its variables); the log's closing banner is
    // written while the pool still exists.
    delete m_client;
    m_client = nullptr;
    if (m_dataSources)
    {
        m_dataSources->Unload();
        delete m_dataSources;
        m_dataSources = nullptr;
    }
    delete m_timer;
    m_timer = nullptr;
    DestroyScriptServer();
    KernelDelete(g_objects);
    g_objects = nullptr;
    KernelDelete(g_classes);
    g_classes = nullptr;
    g_lastFoundClass = nullptr;
    if (m_Log)
    {
        KernelDelete(m_Log);
        m_Log = nullptr;
    }
    KernelDelete(g_messageBoxA);
    g_messageBoxA = nullptr;
    KernelDelete(g_messageBoxW);
    g_messageBoxW = nullptr;
    // The physics library's memory lives in the pool: it is shut down first.
    CloseOde();
    if (m_pool)
    {
        m_pool->~MemoryPool();
        free(m_pool);
        m_pool = nullptr;
        g_pool = nullptr;
    }
}

void Kernel::RegisterClass(rtClass* record)
{
    if (!g_classes || !record)
        return;
    CStr name(record->m_name);
    if (g_classes->count(name))
    {
        AssertFailed("NULL == cl", __FILE__, __LINE__);
        return;
    }
    record->m_classId = static_cast<int>(g_classes->size());
    (*g_classes)[name] = record;
}

void Kernel::UnregisterClass(rtClass* record)
{
    if (!g_classes || !record)
        return;
    auto it = g_classes->find(CStr(record->m_name));
    if (it == g_classes->end())
    {
        AssertFailed("cmi != m_classes->end()", __FILE__, __LINE__);
        return;
    }
    if (it->second == g_lastFoundClass)
        g_lastFoundClass = nullptr;
    g_classes->erase(it);
}

rtClass* Kernel::FindClass(const CStr& name)
{
    if (!g_classes)
        return nullptr;
    if (g_lastFoundClass && CompareText(g_lastFoundClass->m_name, name.c_str()) == 0)
        return g_lastFoundClass;
    auto it = g_classes->find(name);
    if (it == g_classes->end())
        return nullptr;
    g_lastFoundClass = it->second;
    return it->second;
}

void Kernel::GetClasses(rtClass**& records, int& count)
{
    count = g_classes ? static_cast<int>(g_classes->size()) : 0;
    records = static_cast<rtClass**>(KAlloc(sizeof(rtClass*) * (count > 0 ? count : 1)));
    if (!records)
    {
        count = 0;
        return;
    }
    int i = 0;
    if (g_classes)
        for (auto& entry : *g_classes)
            records[i++] = entry.second;
}

Object* Kernel::CreateObject(rtClass* record)
{
    if (!record)
        return nullptr;
    Object* object = record->CreateObject();
    if (object)
        object->m_scriptRef = 0;
    return object;
}

Object* Kernel::New(const CStr& className)
{
    rtClass* record = FindClass(className);
    if (!record)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Kernel::New -- class ") + className + " is not registered ");
        return nullptr;
    }
    return CreateObject(record);
}

Object* Kernel::RegisterObject(Object* object, const CStr& name)
{
    if (!g_objects)
        return object;
    auto it = g_objects->find(name);
    if (it != g_objects->end())
        return it->second;
    (*g_objects)[name] = object;
    return object;
}

Object* Kernel::FindObject(const CStr& name)
{
    if (!g_objects)
        return nullptr;
    auto it = g_objects->find(name);
    return it == g_objects->end() ? nullptr : it->second;
}

void Kernel::UnregisterObject(const CStr& name)
{
    if (g_objects)
        g_objects->erase(name);
}

void Kernel::MemoryReservedA(int)
{
    if (m_pool)
        m_pool->ReservedA(1);
}

void Kernel::MemoryReservedB(int value)
{
    if (m_pool)
        m_pool->ReservedB(value);
}

size_t Kernel::GetMemoryUsed() { return m_pool ? m_pool->GetBytesInUse() : 0; }
size_t Kernel::GetMemorySystemBytes() { return m_pool ? m_pool->GetBytesFromSystem() : 0; }
size_t Kernel::GetMemoryOverhead() { return m_pool ? m_pool->GetOverhead() : 0; }
size_t Kernel::GetLastAllocSize() { return m_pool ? m_pool->GetLastRequestSize() : 0; }

void Kernel::OnAssert(const CStr& location, const CStr& expression)
{
    if (m_appAssertHandler)
    {
        m_appAssertHandler(location, expression);
        return;
    }
    // No application object (the editor has none): the location and the
    // expression go to the log, and the caller goes on.
    KLOG(LOG_LEVEL_INFO, CStr("Assertion failed at ") + location + "\nexpression " + expression);
    fprintf(stderr, "Assertion failed at %s: %s\n", location.c_str(), expression.c_str());
}

IniOptions* Kernel::CreateOptions()
{
    IniOptions* options = new IniOptions();
    if (options && !options->GetDocument())
    {
        delete options;
        return nullptr;
    }
    return options;
}

XmlDocument* Kernel::NewXmlDocument()
{
    return CreateXmlDocument();
}

CStr Kernel::GetClipboardText()
{
    CStr text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(CF_TEXT))
        if (const char* locked = static_cast<const char*>(GlobalLock(data)))
        {
            // The clipboard's text need not be terminated inside its block.
            size_t size = GlobalSize(data);
            size_t n = strnlen(locked, size);
            char* copy = static_cast<char*>(KAlloc(n + 1));
            if (copy)
            {
                memcpy(copy, locked, n);
                copy[n] = 0;
                text = copy;
                KFree(copy);
            }
            GlobalUnlock(data);
        }
    CloseClipboard();
    return text;
}

bool Kernel::SetClipboardText(const CStr& text)
{
    if (!OpenClipboard(nullptr))
        return false;
    if (EmptyClipboard())
    {
        size_t n = text.length();
        if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, n + 1))
        {
            if (char* locked = static_cast<char*>(GlobalLock(mem)))
            {
                memcpy(locked, text.c_str(), n + 1);
                GlobalUnlock(mem);
                if (!SetClipboardData(CF_TEXT, mem))
                    GlobalFree(mem);
            }
            else
                GlobalFree(mem);
        }
    }
    return CloseClipboard() != 0;
}

void Kernel::Printf(const char* format, ...)
{
    // The whole text is formatted, however long; the original fixed buffer
    // would overflow.
    CStr text;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    char probe[1];
    int need = vsnprintf(probe, sizeof probe, format, copy);
    va_end(copy);
    if (need >= 0)
    {
        text.Reserve(need + 1);
        if (text.capacity() > need)
            vsnprintf(const_cast<char*>(text.c_str()), need + 1, format, args);
    }
    va_end(args);
    KLOG(LOG_LEVEL_INFO, text);
}

int Kernel::MessageBox(HWND__* window, const char* text, const char* caption, unsigned style)
{
    if (g_messageBoxA && g_messageBoxA->GetSystemAddress())
        return ProcCast<MessageBoxAFn>(g_messageBoxA->GetSystemAddress())(window, text, caption, style);
    return MessageBoxA(window, text, caption, style);
}

bool Kernel::InitLog(const char* name)
{
    if (m_Log)
    {
        AssertFailed("m_Log == 0", __FILE__, __LINE__);
        return m_Log->IsOn();
    }
    m_Log = KernelNew<Log>();
    if (!m_Log)
        return false;
    return m_Log->Open(name, true);
}
