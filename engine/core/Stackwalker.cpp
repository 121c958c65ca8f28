/*
 * Writes crash and stack reports through the debugging help library, whose functions are looked up
 * at run time. Install picks an unused numbered set of file names, can set the unhandled exception
 * filter, and loads the library. On an exception the filter writes the minidump, then the report
 * with any dump error in it, then the copy of the game log, and last shows a message box. Every
 * stack ends in ShowStack, which holds g_lock while it writes the memory figures, sets up symbols
 * if needed and walks; each frame passes through GatherFacts and then WriteFrameLines. The lock
 * matters because g_symbol, g_modules and the static buffers of the walk are shared by all
 * callers.
 */
#include "core/Stackwalker.h"

#include "core/BuildText.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/PathFunctions.h"
#include "dbghelp/Exception.h"
#include "dbghelp/MemoryStatus.h"
#include "dbghelp/ToolHelp.h"
#include "win32/Directory.h"
#include "win32/Dispatch.h"
#include "win32/File.h"
#include "win32/MessageBox.h"
#include "win32/Process.h"
#include "win32/Sync.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// Empty until Install stores the executable's file name here.
CStr CrashNoteText;

namespace {

// A walk stops after this many frames, so a damaged stack that loops cannot fill the disk.
const int kMaxFrames = 200;
const int kMaxNameLength = 1024;
const int kSearchPathLimit = 8095;
// Counts handles, not bytes: EnumProcessModules is given this times sizeof(HMODULE), 2024 * 8 =
// 16192 bytes with 8-byte handles.
const DWORD kModuleHandleLimit = 2024;

// The debugging help, found by name.
struct DbgHelpFunctions
{
    decltype(&SymCleanup) symCleanup;
    decltype(&SymFunctionTableAccess) symFunctionTableAccess;
    decltype(&SymGetLineFromAddr) symGetLineFromAddr;
    decltype(&SymGetModuleBase) symGetModuleBase;
    decltype(&SymGetModuleInfo) symGetModuleInfo;
    decltype(&SymGetOptions) symGetOptions;
    decltype(&SymGetSymFromAddr) symGetSymFromAddr;
    decltype(&SymInitialize) symInitialize;
    decltype(&SymSetOptions) symSetOptions;
    decltype(&StackWalk) stackWalk;
    decltype(&UnDecorateSymbolName) unDecorateSymbolName;
    decltype(&SymLoadModule) symLoadModule;
    decltype(&MiniDumpWriteDump) miniDumpWriteDump;
};

// One loaded image as handed to SymLoadModule. Either of the two enumerations below fills it; the
// second can leave strings empty or numbers 0 where a query gave nothing.
struct ModuleEntry
{
    CStr imagePath;
    CStr moduleName;
    uint64_t base;
    uint64_t size;
};

// True only between a complete LoadDbgHelp and Shutdown. g_lock is initialised and g_fn is filled
// for just that span, so test this before using either.
bool g_loaded = false;
HMODULE g_library = nullptr;
DbgHelpFunctions g_fn = {};
CRITICAL_SECTION g_lock;
// Number of the latest report, put before its lines to tell reports in one file apart. Atomic
// because ShowStack reads it without the lock when the library is not loaded.
std::atomic<unsigned> g_counter{0};
// Layout of the frames: 0 gives one line for each frame with a known source line, 1 a block with
// symbol, declaration, line and module.
int g_mode = 0;
// True while the symbol engine still has to be set up. Walk clears it, a failed load in ShowStack
// clears it too, and Shutdown raises it again after freeing the library.
bool g_firstReport = true;
// Allocated by the first report that needs it and kept from then on, also across Shutdown and a
// new load. Its Name buffer is overwritten by each symbol lookup.
IMAGEHLP_SYMBOL* g_symbol = nullptr;
bool g_filterInstalled = false;
Stackwalker::SoundMemoryFn g_soundMemory = nullptr;
// Filled anew by LoadModules; the names must live only as long as the SymLoadModule calls made
// from them.
std::vector<ModuleEntry> g_modules;

// Function-local so that they exist before any static constructor calls
// into the handler.
CStr& ReportPath()
{
    static CStr path("exceptions/exceptions.log");
    return path;
}

CStr& DumpPath()
{
    static CStr path("exceptions/dump.dmp");
    return path;
}

CStr& GameLogCopyPath()
{
    static CStr path("exceptions/karvost.log");
    return path;
}

// Stores the address even when it is null, so the entry is defined either way; the answer tells
// whether the library has the function.
template <class Fn>
bool Find(const char* name, Fn* fn)
{
    *fn = ProcCast<Fn>(DbgHelpGetProcAddress(g_library, name));
    return *fn != nullptr;
}

// Never answers null: a null, empty or unopenable path sends the text to stderr, so a report is
// not lost for want of a file. Close the answer with CloseStream, not fclose.
FILE* OpenAppend(const char* path)
{
    FILE* f = path && *path ? fopen(path, "a") : nullptr;
    return f ? f : stderr;
}

// The stderr that OpenAppend may have handed out must stay open for the rest of the process, so it
// is only flushed.
void CloseStream(FILE* f)
{
    if (f && f != stderr)
        fclose(f);
    else if (f)
        fflush(f);
}

// The folder the report goes to: "exceptions" of the current directory
// before Install, the one under the data sources' root after it (the two are
// one while the working directory has not changed).
void CreateReportFolder()
{
    // The results are ignored, since a folder that is already there also counts as a failure. If
    // none can be made, OpenAppend falls back to stderr.
    CreateDirectoryA("exceptions", nullptr);
    const char* path = ReportPath().c_str();
    const char* slash = strrchr(path, '/');
    char folder[4096];
    // For "C:/game/exceptions/game.exe0000.log" the part before the last slash is
    // "C:/game/exceptions". A length of 4095 still fits with its terminating zero; a longer one is
    // skipped.
    size_t n = slash ? static_cast<size_t>(slash - path) : 0;
    if (n > 0 && n < sizeof folder)
    {
        memcpy(folder, path, n);
        folder[n] = 0;
        CreateDirectoryA(folder, nullptr);
    }
}

// True for a folder of that name as well, so Install passes over such a number too.
bool FileExists(const CStr& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The working directory the files go under: the folder of the data
// sources' root, with its letter case as on the disk.
CStr CrashDirectory()
{
    CStr root;
    if (g_Kernel && g_Kernel->GetDataSources())
        root = g_Kernel->GetDataSources()->GetRootDir();
    // Without a kernel or a root the current directory serves. The added slash makes
    // ExtractFilePath drop only the slash: "C:/work/" gives "C:/work", where "C:/work" would give
    // "C:".
    if (root.empty())
    {
        char cwd[4096];
        DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
        if (n > 0 && n < sizeof cwd)
            root = CStr(cwd) + "/";
    }
    CStr dir = ExtractFilePath(root);
    if (dir.empty())
        return dir;
    return CStr(ResolveSystemPath(dir.c_str()).c_str());
}

CStr ExecutableFileName()
{
    char path[4096];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result that fills the buffer may be a name cut short, so it is treated like a failure and
    // "unknown" goes into the file names.
    if (n == 0 || n >= sizeof path - 1)
        return CStr("unknown");
    return ExtractFileName(CStr(path));
}

// Copies a file through a temporary beside the target, so that a copy cut
// short never replaces an earlier one.
void CopyFileReplacing(const char* from, const char* to)
{
    FILE* in = fopen(from, "rb");
    if (!in)
        return;
    CStr temporary = CStr(to) + ".tmp";
    FILE* out = fopen(temporary.c_str(), "wb");
    bool ok = out != nullptr;
    char buffer[4096];
    size_t n;
    // The loop ends on end of file, a read error or a short write. fread gives 0 for the first two
    // alike, which is why ferror is asked afterwards.
    while (ok && (n = fread(buffer, 1, sizeof buffer, in)) > 0)
        ok = fwrite(buffer, 1, n, out) == n;
    ok = ok && !ferror(in);
    fclose(in);
    // fclose stands first in the condition so that the file is closed even after an earlier
    // failure. Its result counts because buffered bytes may reach the disk only here.
    if (out)
        ok = fclose(out) == 0 && ok;
    if (ok)
        ok = MoveFileExA(temporary.c_str(), to, MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok)
        DeleteFileA(temporary.c_str());
}

// Null and empty parts add nothing, so an environment variable that is not set leaves no empty
// entry. Each part ends in ";"; SymbolSearchPath takes off the last one.
void AppendSearchPart(CStr& path, const char* part)
{
    if (part && *part)
    {
        path += part;
        path += ";";
    }
}

// Joins, in search order, the current directory, the executable's folder, the two symbol path
// variables and SYSTEMROOT. With none of the variables set, "C:\work" and "C:\game\a.exe" give
// "C:\work;C:\game". A result over kSearchPathLimit is cut at that length, even inside an entry.
CStr SymbolSearchPath()
{
    CStr path;
    char cwd[4096];
    DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    if (n > 0 && n < sizeof cwd)
        AppendSearchPart(path, cwd);
    char exe[4096];
    n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (n > 0 && n < sizeof exe - 1)
    {
        // Cut at the last separator; a drive's ":" stays.
        int cut = -1;
        // The loop runs from the end and stops at the first separator met. "C:\game\a.exe" is cut
        // at index 7 to "C:\game", while "C:a.exe" keeps its colon and becomes "C:". A separator
        // at index 0 is not looked at.
        for (int i = static_cast<int>(n) - 1; i > 0 && cut < 0; --i)
            if (exe[i] == '\\' || exe[i] == '/' || exe[i] == ':')
                cut = exe[i] == ':' ? i + 1 : i;
        if (cut > 0)
        {
            exe[cut] = 0;
            AppendSearchPart(path, exe);
        }
    }
    AppendSearchPart(path, getenv("_NT_SYMBOL_PATH"));
    AppendSearchPart(path, getenv("_NT_ALTERNATE_SYMBOL_PATH"));
    AppendSearchPart(path, getenv("SYSTEMROOT"));
    if (!path.empty())
        path = path.substr(0, path.length() - 1);
    if (path.length() > kSearchPathLimit)
        path = path.substr(0, kSearchPathLimit);
    return path;
}

// Appends without clearing, so LoadModules empties g_modules first and takes a still empty list as
// the sign to use the other enumeration.
void ModulesByToolHelp(DWORD processId)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (!snapshot)
        return;
    MODULEENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry))
        g_modules.push_back({entry.szExePath, entry.szModule, reinterpret_cast<uintptr_t>(entry.modBaseAddr),
                             entry.modBaseSize});
    CloseToolhelp32Snapshot(snapshot);
}

// The second way to list modules, used when the tool help gave none. Its failures are lines in the
// report and leave the list empty; the walk still runs, only with less to say about each frame.
void ModulesByProcessStatus(HANDLE process, FILE* out, unsigned long counter)
{
    g_modules.clear();
    std::vector<HMODULE> handles(kModuleHandleLimit);
    DWORD needed = 0;
    if (!EnumProcessModules(process, handles.data(), kModuleHandleLimit * sizeof(HMODULE), &needed))
    {
        fprintf(out, "%lu: EPM failed, GetLastError = %lu\n", counter, static_cast<unsigned long>(GetLastError()));
        return;
    }
    // needed is the size in bytes that the whole list takes. If it exceeds the buffer the list is
    // incomplete, and none of it is used.
    if (needed > kModuleHandleLimit * sizeof(HMODULE))
    {
        fprintf(out, "%lu: More than %lu module handles. Huh?\n", counter,
                static_cast<unsigned long>(kModuleHandleLimit));
        return;
    }
    std::vector<char> path(8096), name(8096);
    for (DWORD i = 0; i < needed / sizeof(HMODULE); ++i)
    {
        // info and both strings are cleared in each round, so a failed query yields zeros or empty
        // names rather than those of the module before.
        MODULEINFO info = {};
        GetModuleInformation(process, handles[i], &info, sizeof info);
        path[0] = name[0] = 0;
        GetModuleFileNameExA(process, handles[i], path.data(), static_cast<DWORD>(path.size()));
        GetModuleBaseNameA(process, handles[i], name.data(), static_cast<DWORD>(name.size()));
        g_modules.push_back({path.data(), name.data(), reinterpret_cast<uintptr_t>(info.lpBaseOfDll),
                             info.SizeOfImage});
    }
}

}  // namespace

// The part before the last slash, without that slash; a path with no slash comes back unchanged.
// "C:\Game\data.txt" gives "C:/Game" with its letter case kept, whereas a relative path goes
// through PathToSlashesLower first.
CStr ExtractFilePath(const CStr& path)
{
    CStr copy(path);
    // An absolute folder is opened as it is spelt: no scan maps a
    // lower-cased one back to the letters on disk.
    if (DataSources::IsAbsolute(path.c_str()))
    {
        std::string slashed(path.c_str());
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        copy = slashed.c_str();
    }
    else
        PathToSlashesLower(copy);
    int slash = copy.empty() ? -1 : copy.rfind('/');
    return slash < 0 ? path : copy.substr(0, slash);
}

const CStr& Stackwalker::GetReportPath() { return ReportPath(); }
const CStr& Stackwalker::GetDumpPath() { return DumpPath(); }
const CStr& Stackwalker::GetGameLogCopyPath() { return GameLogCopyPath(); }

void Stackwalker::SetSoundMemoryCallback(SoundMemoryFn callback) { g_soundMemory = callback; }

// The number has at least four digits: folder "C:/game", name "game.exe", number 7 and tail ".log"
// give "C:/game/exceptions/game.exe0007.log". The folder part must use "/" because
// CreateReportFolder splits there.
CStr Stackwalker::MakeCrashFileName(const CStr& dir, const CStr& name, unsigned number, const char* tail)
{
    return StrFormat("%s/exceptions/%s%04u%s", dir.c_str(), name.c_str(), number, tail);
}

// Answers 0 when the library was loaded now, 1 when that failed and 2 when it was loaded already.
// File names and filter are set in all three cases, but after a 2 the earlier mode stays in force.
int Stackwalker::Install(int mode, bool installFilter)
{
    CStr dir = CrashDirectory();
    CStr name = ExecutableFileName();
    CrashNoteText = name;
    // Counts up from 0 until no report with that number exists. Only the ".log" is tested; the
    // dump and the game log copy take the same number, so the three files of one run belong
    // together.
    for (unsigned n = 0;; ++n)
    {
        ReportPath() = MakeCrashFileName(dir, name, n, ".log");
        if (!FileExists(ReportPath()))
        {
            DumpPath() = MakeCrashFileName(dir, name, n, ".dmp");
            GameLogCopyPath() = MakeCrashFileName(dir, name, n, "_game.log");
            break;
        }
    }
    KLOG(LOG_LEVEL_INFO, CStr("Stackwalker: log file name will be '") + ReportPath() + "'");
    KLOG(LOG_LEVEL_INFO, CStr("Stackwalker: dump file name will be '") + DumpPath() + "'");
    KLOG(LOG_LEVEL_INFO, CStr("Stackwalker: game log file name will be '") + GameLogCopyPath() + "'");
    if (installFilter)
    {
        SetUnhandledExceptionFilter(&Stackwalker::UnhandledExceptionFilter);
        g_filterInstalled = true;
    }
    if (g_loaded)
        return 2;
    g_mode = mode;
    return LoadDbgHelp();
}

// Sets the mode and loads the library without choosing file names or setting the filter. Unlike
// Install it changes the mode even when the library is already loaded, which it answers with 2.
int Stackwalker::InitStackWalk(int mode)
{
    g_mode = mode;
    if (g_loaded)
        return 2;
    return LoadDbgHelp();
}

// All or nothing: 0 with g_fn filled and g_lock ready, or 1 with library and pointers reset, so a
// later call can start afresh. Messages go to stdout since no report need be open yet.
int Stackwalker::LoadDbgHelp()
{
    if (g_loaded)
        return 0;
    g_library = DbgHelpLoadLibrary();
    if (!g_library)
    {
        fprintf(stdout, "LoadLibrary( \"dbghelp.dll\" ): GetLastError = %lu\n",
                static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    bool all = Find("SymCleanup", &g_fn.symCleanup);
    // Find stands before "&& all" so that each function is looked up even after one was missing;
    // the other way round the lookups would stop at the first gap.
    all = Find("SymFunctionTableAccess", &g_fn.symFunctionTableAccess) && all;
    Find("SymGetLineFromAddr", &g_fn.symGetLineFromAddr);  // the one optional function
    all = Find("SymGetModuleBase", &g_fn.symGetModuleBase) && all;
    all = Find("SymGetModuleInfo", &g_fn.symGetModuleInfo) && all;
    all = Find("SymGetOptions", &g_fn.symGetOptions) && all;
    all = Find("SymGetSymFromAddr", &g_fn.symGetSymFromAddr) && all;
    all = Find("SymInitialize", &g_fn.symInitialize) && all;
    all = Find("SymSetOptions", &g_fn.symSetOptions) && all;
    all = Find("StackWalk", &g_fn.stackWalk) && all;
    all = Find("UnDecorateSymbolName", &g_fn.unDecorateSymbolName) && all;
    all = Find("SymLoadModule", &g_fn.symLoadModule) && all;
    all = Find("MiniDumpWriteDump", &g_fn.miniDumpWriteDump) && all;
    if (!all)
    {
        fprintf(stdout, "GetProcAddress(): some required function not found.\n");
        DbgHelpFreeLibrary(g_library);
        g_library = nullptr;
        g_fn = DbgHelpFunctions();
        return 1;
    }
    // Set only once all required pointers are in place. The critical section made here is deleted
    // by Shutdown, which pairs the two for each load.
    g_loaded = true;
    InitializeCriticalSection(&g_lock);
    return 0;
}

// Undoes Install or InitStackWalk and may be called when nothing was loaded. The chosen file
// names, g_mode and g_symbol stay as they are.
int Stackwalker::Shutdown()
{
    if (g_loaded)
    {
        EnterCriticalSection(&g_lock);
        g_loaded = false;
        // Must come before the library is freed, since symCleanup points into it.
        g_fn.symCleanup(GetCurrentProcess());
        DbgHelpFreeLibrary(g_library);
        g_library = nullptr;
        g_fn = DbgHelpFunctions();
        // The symbol engine is gone: a later load sets it up again.
        g_firstReport = true;
        LeaveCriticalSection(&g_lock);
        DeleteCriticalSection(&g_lock);
    }
    if (g_filterInstalled)
    {
        // Null gives unhandled exceptions back to the default handling; done only if Install set
        // the filter.
        SetUnhandledExceptionFilter(nullptr);
        g_filterInstalled = false;
    }
    return 0;
}

// The last stop of a crash. The dump is written before the report because the report states the
// dump's error; the box comes after the files, so they exist while it is on screen. Tolerates null
// pointers and a missing kernel, giving zeros in the text or no box.
LONG Stackwalker::UnhandledExceptionFilter(EXCEPTION_POINTERS* pointers)
{
    CreateReportFolder();
    unsigned dumpError = 0;
    WriteMiniDump(DumpPath().c_str(), pointers, &dumpError);
    WriteExceptionReport(pointers, 1, ReportPath().c_str(), dumpError);
    if (g_Kernel && g_Kernel->m_Log && !g_Kernel->m_Log->GetPath().empty())
        CopyFileReplacing(g_Kernel->m_Log->GetPath().c_str(), GameLogCopyPath().c_str());
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    char text[256];
    snprintf(text, sizeof text,
             "*** Unhandled Exception!\n   ExpCode: 0x%8.8X\n   ExpFlags: %d\n   ExpAddress: 0x%16.16" PRIX64
             "\n   Please report!",
             record ? record->ExceptionCode : 0u, record ? static_cast<int>(record->ExceptionFlags) : 0,
             record ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(record->ExceptionAddress)) : 0);
    if (g_Kernel)
        g_Kernel->MessageBox(nullptr, text, "Application Error", MB_ICONERROR | MB_TASKMODAL);
    // Tells the system that the exception was handled here, which ends the process without its own
    // error dialog.
    return EXCEPTION_EXECUTE_HANDLER;
}

// Leaves the error code in *error, 0 meaning success. It is also 0 when the library is not loaded:
// no dump is written then and the report does not mention one.
void Stackwalker::WriteMiniDump(const char* path, EXCEPTION_POINTERS* pointers, unsigned* error)
{
    *error = 0;
    if (!g_fn.miniDumpWriteDump)
        return;
    // Written beside the target and renamed over it, so a dump cut short
    // never stands under the report's number.
    char temporary[4096];
    // snprintf answers the length the whole name would need, so 4096 or more means it was cut. A
    // cut name could point at another file, hence the refusal.
    if (snprintf(temporary, sizeof temporary, "%s.tmp", path) >= static_cast<int>(sizeof temporary))
    {
        *error = ERROR_INVALID_PARAMETER;
        return;
    }
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        *error = GetLastError();
        return;
    }
    // FALSE says that the exception pointers are addresses in this process, the one being dumped.
    // Without pointers the dump is written with no exception record.
    MINIDUMP_EXCEPTION_INFORMATION info = {GetCurrentThreadId(), pointers, FALSE};
    BOOL written = g_fn.miniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpWithDataSegs,
                                          pointers ? &info : nullptr, nullptr, nullptr);
    if (!written)
        *error = GetLastError();
    // A flush error is recorded only if the dump itself was written, so the first cause is the one
    // that is kept.
    if (!FlushFileBuffers(file) && written)
        *error = GetLastError();
    // Closed before the rename, because an open handle that does not share deletion would block
    // it.
    CloseHandle(file);
    if (*error == 0 && !MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING))
        *error = GetLastError();
    if (*error)
        DeleteFileA(temporary);
}

// Appends header, stack and registers to the file at path, or to stderr if it will not open.
// result is handed back untouched. Null pointers give code and address 0 and leave out stack and
// registers.
int Stackwalker::WriteExceptionReport(EXCEPTION_POINTERS* pointers, int result, const char* path,
                                      unsigned dumpError)
{
    FILE* f = OpenAppend(path);
    const char* rule = "-==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==-\n";
    fputs(rule, f);
    fputs("-==\n", f);
    fputs("-== Log category   : Unhandled exception info\n", f);
    fprintf(f, "-== Build          : %s\n", GetBuildText());
    fputs("-==\n", f);
    if (dumpError)
        fprintf(f, "-== Minidump could not be written, GetLastError = %lu\n", static_cast<unsigned long>(dumpError));
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    DWORD code = record ? record->ExceptionCode : 0;
    uint64_t address = record ? reinterpret_cast<uintptr_t>(record->ExceptionAddress) : 0;
    fprintf(f, "-== Exception      : 0x%8.8X at address 0x%16.16" PRIX64 "\n", code, address);
    fprintf(f, "-== Exception type : %s %s\n", GetExceptionName(code), GetAccessText(record));
    fputs("-==\n", f);
    fputs(rule, f);
    fputs("\n", f);
    CONTEXT* context = pointers ? pointers->ContextRecord : nullptr;
    if (context)
    {
        // ShowStack walks on a copy of the context, so the registers printed below are still those
        // of the exception.
        ShowStackOfContext(context, f);
        fputs("Registers:\n", f);
        fprintf(f, "\tCS:RIP 0x%4.4X:%16.16" PRIX64 "\n", context->SegCs, context->Rip);
        fprintf(f, "\tSS:RSP 0x%4.4X:%16.16" PRIX64 "\n", context->SegSs, context->Rsp);
        fprintf(f, "\tDS:RDI 0x%4.4X:%16.16" PRIX64 "\n", context->SegDs, context->Rdi);
        fprintf(f, "\tES:RSI 0x%4.4X:%16.16" PRIX64 "\n", context->SegEs, context->Rsi);
        fprintf(f, "\t   RAX        %16.16" PRIX64 "\n", context->Rax);
        fprintf(f, "\t   RBX        %16.16" PRIX64 "\n", context->Rbx);
        fprintf(f, "\t   RCX        %16.16" PRIX64 "\n", context->Rcx);
        fprintf(f, "\t   RDX        %16.16" PRIX64 "\n", context->Rdx);
        fputs("\n", f);
    }
    CloseStream(f);
    return result;
}

// The context must belong to the calling thread of this process. The null reader leaves it to
// StackWalk to read memory in its default way.
void Stackwalker::ShowStackOfContext(CONTEXT* context, FILE* out)
{
    ShowStack(GetCurrentThread(), context, out, nullptr, GetCurrentProcess());
}

void Stackwalker::WriteStackToFile(CONTEXT* context, const char* path)
{
    FILE* f = OpenAppend(path);
    ShowStackOfContext(context, f);
    CloseStream(f);
}

// Kept out of line so that it has a frame of its own for the captured registers to describe.
__attribute__((noinline)) void Stackwalker::WriteCurrentStack()
{
    CreateReportFolder();
    FILE* f = OpenAppend(ReportPath().c_str());
    // The registers of this very function: the walk's first frame is here.
    CONTEXT context;
    RtlCaptureContext(&context);
    ShowStackOfContext(&context, f);
    CloseStream(f);
}

// Local time, as "12/31/99 23:59:59", or as date="12/31/99" time="23:59:59" with a trailing space
// so that more attributes can follow.
void Stackwalker::WriteDateTime(FILE* out, bool asAttributes)
{
    if (!out)
        return;
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char date[16], clock[16];
    strftime(date, sizeof date, "%m/%d/%y", &local);
    strftime(clock, sizeof clock, "%H:%M:%S", &local);
    if (asAttributes)
        fprintf(out, "date=\"%s\" time=\"%s\" ", date, clock);
    else
        fprintf(out, "%s %s", date, clock);
}

const char* Stackwalker::GetExceptionName(DWORD code)
{
    switch (code)
    {
    case 0x40010005: return "DBG CONTROL C ";
    case 0x80000002: return "DATATYPE MISALIGNMENT";
    case 0x80000003: return "BREAKPOINT";
    case 0x80000004: return "SINGLE STEP";
    case 0xC0000005: return "ACCESS VIOLATION";
    case 0xC0000006: return "IN PAGE ERROR";
    case 0xC000001D: return "ILLEGAL INSTRUCTION";
    case 0xC0000025: return "NONCONTINUABLE EXCEPTION";
    case 0xC0000026: return "INVALID DISPOSITION";
    case 0xC000008C: return "ARRAY BOUNDS EXCEEDED";
    case 0xC000008D: return "FLT DENORMAL OPERAND";
    case 0xC000008E: return "FLT DIVIDE BY ZERO";
    case 0xC000008F: return "FLT INEXACT RESULT";
    case 0xC0000090: return "FLT INVALID OPERATION";
    case 0xC0000091: return "FLT OVERFLOW";
    case 0xC0000092: return "FLT STACK CHECK";
    case 0xC0000093: return "FLT UNDERFLOW";
    case 0xC0000094: return "INT DIVIDE BY ZERO";
    case 0xC0000095: return "INT OVERFLOW";
    case 0xC0000096: return "PRIV INSTRUCTION";
    case 0xC00000FD: return "STACK OVERFLOW";
    default: return "<unkown exception>";
    }
}

// Empty unless the record is an access violation with two parameters: the kind of access, 0 read
// or 1 write, and the address. Other kinds, such as 8 for execution, also give an empty text. The
// buffer is static, so the next call overwrites the answer.
const char* Stackwalker::GetAccessText(const EXCEPTION_RECORD* record)
{
    static char text[64];
    text[0] = 0;
    if (record && record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters == 2)
    {
        const char* kind = record->ExceptionInformation[0] ? "write" : "read";
        if (record->ExceptionInformation[0] <= 1)
            snprintf(text, sizeof text, " %s attempt to address 0x%16.16" PRIX64 " ", kind,
                     static_cast<uint64_t>(record->ExceptionInformation[1]));
    }
    return text;
}

// Writes one numbered report: time, memory, frames. context must not be null; a null out means
// stderr. The library is loaded here if nobody did so before.
void Stackwalker::ShowStack(HANDLE thread, CONTEXT* context, FILE* out, PREAD_PROCESS_MEMORY_ROUTINE reader,
                            HANDLE process)
{
    if (!out)
        out = stderr;
    if (!g_loaded)
    {
        // One attempt only: a failed load clears g_firstReport, and later calls write the line
        // below without trying again. The number shown is that of the last report, or 0.
        if (g_firstReport)
            LoadDbgHelp();
        if (!g_loaded)
        {
            fprintf(out, "%lu: Stackwalker not initialized (or was not able to initialize)!\n",
                    static_cast<unsigned long>(g_counter.load()));
            g_firstReport = false;
            return;
        }
    }
    // StackWalk changes the context as it moves up the stack; the copy keeps the caller's
    // registers intact.
    CONTEXT copy = *context;
    EnterCriticalSection(&g_lock);
    unsigned long counter = ++g_counter;
    fprintf(out, "%lu: ", counter);
    WriteDateTime(out, false);
    fputs("\n", out);
    WriteMemory(out, counter);
    if (!g_symbol)
    {
        // The name is stored at the end of the structure and runs past it, hence the extra
        // kMaxNameLength bytes. If the allocation fails, the report still has its time and memory
        // part but no frames.
        g_symbol = static_cast<IMAGEHLP_SYMBOL*>(malloc(sizeof(IMAGEHLP_SYMBOL) + kMaxNameLength));
        if (g_symbol)
        {
            memset(g_symbol, 0, sizeof(IMAGEHLP_SYMBOL) + kMaxNameLength);
            g_symbol->SizeOfStruct = sizeof(IMAGEHLP_SYMBOL);
            g_symbol->MaxNameLength = kMaxNameLength;
        }
    }
    // The symbols are set up only while g_firstReport is true. If that fails the flag stays true
    // and the next report tries again; once Walk has run, later reports go straight to the walk.
    if (g_symbol && (!g_firstReport || SetUpSymbols(process, out, counter)))
        Walk(thread, &copy, out, reader, process, counter);
    fputs("\n\n", out);
    fflush(out);
    LeaveCriticalSection(&g_lock);
}

void Stackwalker::WriteMemory(FILE* out, unsigned long counter)
{
    MEMORYSTATUSEX status;
    memset(&status, 0, sizeof status);
    // The length has to be filled in before the call, which uses it to recognise the structure.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        fprintf(out, "%lu: GlobalMemoryStatusEx(): GetLastError = %lu\n", counter,
                static_cast<unsigned long>(GetLastError()));
    else
    {
        // Shifting by 20 turns bytes into whole megabytes: 8589934592 >> 20 is 8192.
        fprintf(out, "%lu: Physical memory =%5" PRIu64 " MB\n", counter, status.ullTotalPhys >> 20);
        fprintf(out, "%lu: Total memory    =%5" PRIu64 " MB\n", counter, status.ullTotalPageFile >> 20);
        fprintf(out, "%lu: Physical memory available      =%5" PRIu64 " MB\n", counter, status.ullAvailPhys >> 20);
        fprintf(out, "%lu: Total virtual memory           =%5" PRIu64 " MB\n", counter,
                status.ullTotalVirtual >> 20);
        fprintf(out, "%lu: Total virtual memory available =%5" PRIu64 " MB\n", counter,
                status.ullAvailVirtual >> 20);
        fprintf(out, "%lu: Page file available            =%5" PRIu64 " MB\n", counter,
                status.ullAvailPageFile >> 20);
    }
    fprintf(out, "\n%lu: Data from MemoryManager:\n", counter);
    // Without a kernel these figures are written as 0, so the report keeps the same lines either
    // way.
    size_t used = g_Kernel ? g_Kernel->GetMemoryUsed() : 0;
    size_t allocated = g_Kernel ? g_Kernel->GetMemorySystemBytes() : 0;
    size_t overhead = g_Kernel ? g_Kernel->GetMemoryOverhead() : 0;
    size_t last = g_Kernel ? g_Kernel->GetLastAllocSize() : 0;
    fprintf(out, "%lu: mem used:          %10zu\n", counter, used);
    fprintf(out, "%lu: mem allocated:     %10zu\n", counter, allocated);
    fprintf(out, "%lu: mem overhead:      %10zu\n", counter, overhead);
    fprintf(out, "%lu: last allocation:   %10zu\n", counter, last);
    if (g_soundMemory)
        fprintf(out, "%lu: mem used by sound: %10zu\n", counter, g_soundMemory());
    fputs("\n", out);
}

// Runs once for each loaded library. FALSE keeps SymInitialize from loading modules itself, so
// that the options can be set first and LoadModules then loads them under those options.
bool Stackwalker::SetUpSymbols(HANDLE process, FILE* out, unsigned long counter)
{
    CStr path = SymbolSearchPath();
    if (!g_fn.symInitialize(process, path.c_str(), FALSE))
    {
        fprintf(out, "%lu: SymInitialize(): GetLastError = %lu\n", counter,
                static_cast<unsigned long>(GetLastError()));
        return false;
    }
    DWORD options = g_fn.symGetOptions();
    // Names are wanted decorated, as GatherFacts makes both a short name and a full declaration
    // from them. Without deferred loads the symbols are read at SymLoadModule, not in the middle
    // of the walk.
    options &= ~(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
    options |= SYMOPT_LOAD_LINES;
    g_fn.symSetOptions(options);
    LoadModules(process, GetCurrentProcessId(), out);
    return true;
}

void Stackwalker::LoadModules(HANDLE process, DWORD processId, FILE* out)
{
    g_modules.clear();
    ModulesByToolHelp(processId);
    if (g_modules.empty())
        ModulesByProcessStatus(process, out, g_counter.load());
    for (const ModuleEntry& m : g_modules)
        g_fn.symLoadModule(process, nullptr, m.imagePath.c_str(), m.moduleName.c_str(), m.base,
                           static_cast<DWORD>(m.size));
}

// Collects what is known about one address. Each lookup stands alone, so a missing symbol does not
// prevent the line or the module, and each failure keeps its own error code. The texts point into
// g_symbol, the callers' buffers and the static module, so they must be written out before the
// next call.
void Stackwalker::GatherFacts(HANDLE process, uint64_t pc, StackFrameFacts* facts, char* undecorated,
                              char* declaration)
{
    facts->pc = pc;
    if (pc == 0)
        return;
    DWORD64 displacement = 0;
    if (g_fn.symGetSymFromAddr(process, pc, &displacement, g_symbol))
    {
        facts->symbolFound = true;
        facts->decoratedName = g_symbol->Name;
        facts->symbolDisplacement = static_cast<int64_t>(displacement);
        // Name only, for the short form; the second call gives the whole declaration. An empty
        // string marks failure, and WriteFrameLines then falls back to the decorated name. Both
        // buffers must hold kMaxNameLength characters.
        if (!g_fn.unDecorateSymbolName(g_symbol->Name, undecorated, kMaxNameLength, UNDNAME_NAME_ONLY))
            undecorated[0] = 0;
        if (!g_fn.unDecorateSymbolName(g_symbol->Name, declaration, kMaxNameLength, UNDNAME_COMPLETE))
            declaration[0] = 0;
        facts->undecoratedName = undecorated;
        facts->declaration = declaration;
    }
    else
        facts->symbolError = GetLastError();
    facts->lineLookup = g_fn.symGetLineFromAddr != nullptr;
    if (facts->lineLookup)
    {
        IMAGEHLP_LINE line = {};
        line.SizeOfStruct = sizeof line;
        DWORD lineDisplacement = 0;
        if (g_fn.symGetLineFromAddr(process, pc, &lineDisplacement, &line))
        {
            facts->lineFound = true;
            facts->sourceFile = line.FileName;
            facts->lineNumber = line.LineNumber;
            facts->lineDisplacement = lineDisplacement;
        }
        else
            facts->lineError = GetLastError();
    }
    // Static because the facts keep pointers into it after the return; g_lock, held by ShowStack,
    // keeps other threads out.
    static IMAGEHLP_MODULE module;
    memset(&module, 0, sizeof module);
    module.SizeOfStruct = sizeof module;
    if (g_fn.symGetModuleInfo(process, pc, &module))
    {
        facts->moduleFound = true;
        facts->moduleName = module.ModuleName;
        facts->moduleBase = module.BaseOfImage;
        facts->moduleHasSymbols = module.SymType != SymNone;
        facts->loadedImage = module.LoadedImageName;
    }
    else
        facts->moduleError = GetLastError();
}

// Goes from the given registers outwards, one StackWalk call for each frame, and writes every
// frame before taking the next. Needs g_lock held, g_symbol allocated and the symbols set up;
// context is changed.
void Stackwalker::Walk(HANDLE thread, CONTEXT* context, FILE* out, PREAD_PROCESS_MEMORY_ROUTINE reader,
                       HANDLE process, unsigned long counter)
{
    // Kept off the stack: a report may run on the signal stack after an
    // overflow.
    static STACKFRAME frame;
    static char undecorated[kMaxNameLength + 1];
    static char declaration[kMaxNameLength + 1];
    memset(&frame, 0, sizeof frame);
    // The starting point: the instruction and the frame pointer from the registers, as flat 64-bit
    // addresses. StackWalk takes over the frame from there.
    frame.AddrPC.Offset = context->Rip;
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrFrame.Offset = context->Rbp;
    frame.AddrFrame.Mode = AddrModeFlat;
    g_firstReport = false;
    bool walkFailed = false;
    DWORD walkError = 0;
    int n = 0;
    for (; n < kMaxFrames; ++n)
    {
        if (!g_fn.stackWalk(IMAGE_FILE_MACHINE_AMD64, process, thread, &frame, context, reader,
                            g_fn.symFunctionTableAccess, g_fn.symGetModuleBase, nullptr))
        {
            walkFailed = true;
            walkError = GetLastError();
            break;
        }
        StackFrameFacts facts;
        GatherFacts(process, frame.AddrPC.Offset, &facts, undecorated, declaration);
        WriteFrameLines(out, counter, g_mode, n, facts);
        // Tested after the frame is written, so the outermost one, which has no return address,
        // still appears. This is the normal end; a failing StackWalk is reported below.
        if (frame.AddrReturn.Offset == 0)
            break;
    }
    if (walkFailed)
        fprintf(out, "\n%lu: StackWalk(): GetLastError = %lu\n", counter, static_cast<unsigned long>(walkError));
    // Both ways out of the loop leave n below the limit, so equality means that the limit itself
    // ended the walk.
    if (n == kMaxFrames)
        fprintf(out, "\nToo much frames: %d\n", kMaxFrames);
}

// Only formats: everything comes from the facts, with no further lookup. In mode 0 a frame looks
// like "3: main.cpp(42) +5 bytes (Run)", where 3 is the report and +5 the distance from the start
// of the line; a frame without a line shows at most an error.
void Stackwalker::WriteFrameLines(FILE* out, unsigned long counter, int mode, int frame,
                                  const StackFrameFacts& facts)
{
    if (mode == 1)
        fprintf(out, "\n%lu: %3d", counter, frame);
    if (facts.pc == 0)
    {
        if (mode == 0)
            fprintf(out, "%lu: (-nosymbols- PC == 0)\n", counter);
        else
            fputs("   (-nosymbols- PC == 0)\n", out);
        return;
    }
    const char* name = "";
    if (facts.symbolFound)
    {
        // The readable name if undecorating worked, otherwise the decorated one, which mode 1
        // marks with "Sig:".
        name = facts.undecoratedName[0] ? facts.undecoratedName : facts.decoratedName;
        if (mode == 1)
        {
            if (facts.undecoratedName[0])
                fprintf(out, "     %s %+" PRId64 " bytes\n", name, facts.symbolDisplacement);
            else
                fprintf(out, "     Sig:  %s %+" PRId64 " bytes\n", name, facts.symbolDisplacement);
            fprintf(out, "%lu:     Decl: %s\n", counter, facts.declaration);
        }
    }
    else if (mode == 1)
    {
        // This code merely means that no symbol covers the address, so it is not shown as an
        // error. The newline ends the line begun with the frame number.
        if (facts.symbolError == ERROR_INVALID_ADDRESS)
            fputs("\n", out);
        else
            fprintf(out, "   SymGetSymFromAddr(): GetLastError = %lu\n", static_cast<unsigned long>(facts.symbolError));
    }
    if (facts.lineLookup)
    {
        if (facts.lineFound)
        {
            if (mode == 0)
                fprintf(out, "%lu: %s(%lu) %+" PRId64 " bytes (%s)\n", counter, facts.sourceFile, facts.lineNumber,
                        facts.lineDisplacement, name);
            else
                fprintf(out, "%lu:     Line: %s(%lu) %+" PRId64 " bytes\n", counter, facts.sourceFile,
                        facts.lineNumber, facts.lineDisplacement);
        }
        else if (facts.lineError != ERROR_INVALID_ADDRESS && frame > 0)
            fprintf(out, "%lu: SymGetLineFromAddr(): GetLastError = %lu\n", counter,
                    static_cast<unsigned long>(facts.lineError));
    }
    if (mode != 1)
        return;
    // The module is named even when it has no symbols. "Offset" is then the full address; take off
    // the base to get the place in the image: 0x140001234 less a base of 0x140000000 is 0x1234.
    if (facts.moduleFound)
    {
        fprintf(out, "%lu:     Mod:  %s, base: %016" PRIx64 "h\n", counter, facts.moduleName, facts.moduleBase);
        if (!facts.moduleHasSymbols)
        {
            fprintf(out, "%lu:     Offset: 0x%16.16" PRIx64 "\n", counter, facts.pc);
            fprintf(out, "%lu:     Sym:  type: %s, file: %s\n", counter, "-nosymbols-", facts.loadedImage);
        }
    }
    else
        fprintf(out, "%lu: SymGetModuleInfo): GetLastError = %lu\n", counter,
                static_cast<unsigned long>(facts.moduleError));
}
