#pragma once
// The debugging-help subset the crash handler calls: register contexts and
// exception records, the stack walk, symbols and source lines, and the
// minidump, over libunwind and libdw (elfutils).
//
// Loading: DbgHelpLoadLibrary stands in for loading "dbghelp.dll" and
// DbgHelpGetProcAddress finds the thirteen functions below by their names.
//
// Addresses are 64-bit. One symbol engine exists per process (the process
// handle is that of GetCurrentProcess()); its functions are not thread-safe
// and callers serialise them. Failures answer FALSE or 0 and set the
// thread's last error (win32/Error.h); a lookup that finds nothing sets
// ERROR_INVALID_ADDRESS.
#include "win32/Error.h"
#include "win32/Module.h"
#include "win32/Types.h"

typedef uint64_t DWORD64;

#ifndef ERROR_INVALID_ADDRESS
#define ERROR_INVALID_ADDRESS 487u
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259u
#endif
#ifndef ERROR_NOACCESS
#define ERROR_NOACCESS 998u
#endif

// The x86-64 registers. Segment registers the signal context lacks (DS, ES)
// are 0.
struct CONTEXT
{
    DWORD ContextFlags;
    DWORD EFlags;
    WORD SegCs, SegDs, SegEs, SegFs, SegGs, SegSs;
    DWORD64 Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi;
    DWORD64 R8, R9, R10, R11, R12, R13, R14, R15;
    DWORD64 Rip;
};

#define EXCEPTION_MAXIMUM_PARAMETERS 15

struct EXCEPTION_RECORD
{
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;
    void* ExceptionAddress;
    DWORD NumberParameters;
    uintptr_t ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};

struct EXCEPTION_POINTERS
{
    EXCEPTION_RECORD* ExceptionRecord;
    CONTEXT* ContextRecord;
};

#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define EXCEPTION_FLT_INEXACT_RESULT 0xC000008Fu
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_FLT_OVERFLOW 0xC0000091u
#define EXCEPTION_FLT_UNDERFLOW 0xC0000093u
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_INT_OVERFLOW 0xC0000095u
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDu
#define EXCEPTION_BREAKPOINT 0x80000003u

// The registers of the caller at the point of the call.
void RtlCaptureContext(CONTEXT* context);

// ---- The stack walk ----------------------------------------------------

#define IMAGE_FILE_MACHINE_AMD64 0x8664u

enum ADDRESS_MODE
{
    AddrMode1616,
    AddrMode1632,
    AddrModeReal,
    AddrModeFlat
};

struct ADDRESS
{
    DWORD64 Offset;
    WORD Segment;
    ADDRESS_MODE Mode;
};

// Zero a frame before the first StackWalk and do not copy it during the
// walk: the unwinder's state lives inside it.
struct STACKFRAME
{
    ADDRESS AddrPC;      // the frame's instruction: the fault, then return addresses
    ADDRESS AddrReturn;  // the next frame's instruction; 0 at the stack's end
    ADDRESS AddrFrame;   // the frame's RBP
    ADDRESS AddrStack;   // the frame's RSP
    alignas(16) unsigned char WalkState[2560];
};

typedef BOOL (*PREAD_PROCESS_MEMORY_ROUTINE)(HANDLE process, DWORD64 base, void* buffer, DWORD size, DWORD* read);
typedef void* (*PFUNCTION_TABLE_ACCESS_ROUTINE)(HANDLE process, DWORD64 base);
typedef DWORD64 (*PGET_MODULE_BASE_ROUTINE)(HANDLE process, DWORD64 address);
typedef DWORD64 (*PTRANSLATE_ADDRESS_ROUTINE)(HANDLE process, HANDLE thread, ADDRESS* address);

// One frame a call: the first call reports the context's own frame, each
// later call the caller of the frame before. Only the calling thread of the
// current process can be walked, machine IMAGE_FILE_MACHINE_AMD64; the
// routines are accepted and not needed (the unwinder reads the unwind
// tables itself). FALSE ends the walk: ERROR_NO_MORE_ITEMS past the last
// frame, ERROR_NOACCESS when a frame cannot be unwound.
BOOL StackWalk(DWORD machine, HANDLE process, HANDLE thread, STACKFRAME* frame, void* context,
               PREAD_PROCESS_MEMORY_ROUTINE readMemory, PFUNCTION_TABLE_ACCESS_ROUTINE functionTableAccess,
               PGET_MODULE_BASE_ROUTINE getModuleBase, PTRANSLATE_ADDRESS_ROUTINE translateAddress);

// ---- Symbols -----------------------------------------------------------

#define SYMOPT_UNDNAME 0x00000002u
#define SYMOPT_DEFERRED_LOADS 0x00000004u
#define SYMOPT_LOAD_LINES 0x00000010u

#define UNDNAME_COMPLETE 0x0000u
#define UNDNAME_NAME_ONLY 0x1000u

// Allocate with room for MaxNameLength characters after the record.
struct IMAGEHLP_SYMBOL
{
    DWORD SizeOfStruct;
    DWORD64 Address;
    DWORD Size;
    DWORD Flags;
    DWORD MaxNameLength;
    char Name[1];
};

struct IMAGEHLP_LINE
{
    DWORD SizeOfStruct;
    void* Key;
    DWORD LineNumber;
    const char* FileName;  // valid until SymCleanup
    DWORD64 Address;
};

enum SYM_TYPE
{
    SymNone = 0,
    SymCoff,
    SymCv,
    SymPdb,
    SymExport,
    SymDeferred,
    SymSym,
    SymDia,
    SymVirtual
};

struct IMAGEHLP_MODULE
{
    DWORD SizeOfStruct;
    DWORD64 BaseOfImage;
    DWORD64 ImageSize;
    DWORD TimeDateStamp;
    DWORD CheckSum;
    DWORD NumSyms;
    SYM_TYPE SymType;  // SymNone: no symbol table; SymDia: symbols (and lines when present)
    char ModuleName[32];
    char ImageName[256];
    char LoadedImageName[256];
};

// searchPath: folders separated by ";" where separate debugging files are
// looked for (besides the files themselves). invade is not supported
// (modules are reported with SymLoadModule).
BOOL SymInitialize(HANDLE process, const char* searchPath, BOOL invade);
BOOL SymCleanup(HANDLE process);
DWORD SymGetOptions();
DWORD SymSetOptions(DWORD options);
// Reports a module loaded at base; answers base, 0 when the file cannot be
// read. file must be null.
DWORD64 SymLoadModule(HANDLE process, HANDLE file, const char* imageName, const char* moduleName, DWORD64 base,
                      DWORD size);
// The symbol covering address (its decorated name, or the undecorated one
// with SYMOPT_UNDNAME) and the address's displacement from its start.
BOOL SymGetSymFromAddr(HANDLE process, DWORD64 address, DWORD64* displacement, IMAGEHLP_SYMBOL* symbol);
// The source line of address (with SYMOPT_LOAD_LINES) and the displacement
// from the line's first instruction.
BOOL SymGetLineFromAddr(HANDLE process, DWORD64 address, DWORD* displacement, IMAGEHLP_LINE* line);
BOOL SymGetModuleInfo(HANDLE process, DWORD64 address, IMAGEHLP_MODULE* info);
DWORD64 SymGetModuleBase(HANDLE process, DWORD64 address);
// Always null: the unwinder finds the unwind tables itself.
void* SymFunctionTableAccess(HANDLE process, DWORD64 address);
// The C++ (Itanium) demangling of name into out; UNDNAME_NAME_ONLY leaves
// out the parameters and qualifiers. A name that is not mangled is copied.
// Answers the length written (cut to size - 1), 0 on failure.
DWORD UnDecorateSymbolName(const char* name, char* out, DWORD size, DWORD flags);

// ---- The minidump ------------------------------------------------------
//
// Not the system's format: a small dump of our own, all fields
// little-endian, written field by field.
//
//   offset  size   field
//   0       4      signature "PVMD"
//   4       4      version, 1
//   8       4      process id
//   12      4      thread id of the exception (the writer's when none)
//   16      8      time written, seconds since 1970 (UTC)
//   24      4      exception code (0 when there is no exception)
//   28      4      exception flags
//   32      8      exception address
//   40      4      number of exception parameters n (at most 15)
//   44      4      0
//   48      120    15 parameters of 8 bytes (those past n are 0)
//   168     144    registers of 8 bytes: RIP RSP RBP RAX RBX RCX RDX RSI RDI
//                  R8 R9 R10 R11 R12 R13 R14 R15 EFLAGS (the exception's
//                  context, else the writer's)
//   312     8      segments of 2 bytes: CS SS DS ES
//   320     4      module count m
//   324     4      0
//   328     ...    m modules: base (8), size (8), path length p (4), p path
//                  bytes without a terminator
//   then           stack: start address (8), length s (4), s bytes read
//                  upward from RSP, s at most 65536 (less where the stack's
//                  memory ends)
#define MINIDUMP_SIGNATURE "PVMD"
#define MINIDUMP_VERSION 1u
#define MINIDUMP_STACK_LIMIT 65536u

enum MINIDUMP_TYPE
{
    MiniDumpNormal = 0x0000,
    MiniDumpWithDataSegs = 0x0001  // accepted; data segments are not written
};

struct MINIDUMP_EXCEPTION_INFORMATION
{
    DWORD ThreadId;
    EXCEPTION_POINTERS* ExceptionPointers;
    BOOL ClientPointers;
};

// file is a handle of CreateFileA (win32/File.h). Writes from the calling
// thread without allocating. userStream and callback must be null.
BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE type,
                       const MINIDUMP_EXCEPTION_INFORMATION* exception, const void* userStream,
                       const void* callback);

// The calling thread's id (as the system numbers threads) and the process's.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// ---- Loading -----------------------------------------------------------

// Sets the layer up; null (and the last error) when it cannot be.
HMODULE DbgHelpLoadLibrary();
// One of the thirteen functions above by name ("SymCleanup", ...,
// "MiniDumpWriteDump"); null (ERROR_PROC_NOT_FOUND) for other names.
FARPROC DbgHelpGetProcAddress(HMODULE module, const char* name);
BOOL DbgHelpFreeLibrary(HMODULE module);
