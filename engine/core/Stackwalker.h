#pragma once
// The crash handler: turns an unhandled exception (a fatal signal) into
// three files in the folder "exceptions" under the working directory, one
// number for all three:
//
//   <name>NNNN.log       the exception report: header, the call stack with
//                        memory figures, and the registers (appended)
//   <name>NNNN.dmp       the minidump (dbghelp/DbgHelp.h documents it)
//   <name>NNNN_game.log  a copy of the kernel's log
//
// <name> is the executable's file name in lower case, NNNN the first number
// (at least four digits) whose report does not exist yet. Then it tells the
// user through the kernel's message box, and the process ends by the signal.
// The same stack report serves on demand (WriteCurrentStack).
//
// Before Install the files are "exceptions/exceptions.log",
// "exceptions/dump.dmp" and "exceptions/karvost.log", relative to the
// working directory at the time of writing.
//
// Stack reports from any thread are serialised by the report lock; every
// line of one report begins with its number. The handler itself runs once:
// a fault inside it, or a report that stalls, ends the process by the first
// signal (dbghelp/Exception.h).
//
// Memory: the report writes through the C library's streams and the symbol
// engine reads the modules' files; both allocate from the C heap. Nothing on
// the crash path allocates from the kernel's pool: the file names are formed
// at Install and only read afterwards.
#include "core/stringqel.h"
#include "dbghelp/DbgHelp.h"

#include <cstdint>
#include <cstdio>

// The running executable's file name in lower case, recorded by
// Stackwalker::Install (empty before); the message-box replacements compare
// it with the game's, and the application's assertion handler empties it.
extern CStr CrashNoteText;

// The folder part of a path: the text before its last "/" after "\" became
// "/" and, unless the path is absolute, letters went to lower case (empty
// when that "/" is the first character); a path without "/" is answered
// unchanged.
CStr ExtractFilePath(const CStr& path);

// What one walked frame gave, for its report lines.
struct StackFrameFacts
{
    uint64_t pc = 0;

    bool symbolFound = false;
    const char* decoratedName = "";
    const char* undecoratedName = "";  // the name alone
    const char* declaration = "";      // the complete declaration
    int64_t symbolDisplacement = 0;
    unsigned symbolError = 0;

    bool lineLookup = false;  // the line lookup is available
    bool lineFound = false;
    const char* sourceFile = "";
    unsigned long lineNumber = 0;
    int64_t lineDisplacement = 0;
    unsigned lineError = 0;

    bool moduleFound = false;
    const char* moduleName = "";
    uint64_t moduleBase = 0;
    bool moduleHasSymbols = false;
    const char* loadedImage = "";
    unsigned moduleError = 0;
};

class Stackwalker
{
public:
    // mode 0 compact, 1 detailed. Chooses the file names, logs them,
    // installs the filter when asked and loads the debugging help; answers
    // 0 ready, 1 it could not be loaded, 2 it was loaded already.
    static int Install(int mode, bool installFilter);
    static int InitStackWalk(int mode);
    // 0 loaded (also before), 1 failed.
    static int LoadDbgHelp();
    // Unloads the debugging help and puts back the signal handlers that were
    // there before Install; answers 0.
    static int Shutdown();

    // Writes the three files and shows the box; answers 1 (the process
    // ends).
    static LONG UnhandledExceptionFilter(EXCEPTION_POINTERS* pointers);
    // error: 0, or the system's error number.
    static void WriteMiniDump(const char* path, EXCEPTION_POINTERS* pointers, unsigned* error);
    // Appends the report to path (standard error when it cannot); answers
    // result.
    static int WriteExceptionReport(EXCEPTION_POINTERS* pointers, int result, const char* path, unsigned dumpError);

    // The stack report of a thread from a register context; out null is
    // standard error. Only the calling thread can be walked.
    static void ShowStack(HANDLE thread, CONTEXT* context, FILE* out, PREAD_PROCESS_MEMORY_ROUTINE reader,
                          HANDLE process);
    static void ShowStackOfContext(CONTEXT* context, FILE* out);
    static void WriteStackToFile(CONTEXT* context, const char* path);
    // The calling thread's stack from here, appended to the report file.
    static void WriteCurrentStack();

    static const char* GetExceptionName(DWORD code);
    // For an access violation with two parameters the read or write text
    // with the address; otherwise "". One buffer shared by all callers.
    static const char* GetAccessText(const EXCEPTION_RECORD* record);
    static void WriteDateTime(FILE* out, bool asAttributes);

    // dir + "/exceptions/" + name + the number (at least four digits) + tail.
    static CStr MakeCrashFileName(const CStr& dir, const CStr& name, unsigned number, const char* tail);
    // The lines of one frame of a report (mode 0 or 1).
    static void WriteFrameLines(FILE* out, unsigned long counter, int mode, int frame, const StackFrameFacts& facts);

    static const CStr& GetReportPath();
    static const CStr& GetDumpPath();
    static const CStr& GetGameLogCopyPath();

    // The memory the sound system uses, set by the application; without it
    // the report leaves the line out.
    typedef size_t (*SoundMemoryFn)();
    static void SetSoundMemoryCallback(SoundMemoryFn callback);

private:
    static void LoadModules(HANDLE process, DWORD processId, FILE* out);
    static bool SetUpSymbols(HANDLE process, FILE* out, unsigned long counter);
    static void WriteMemory(FILE* out, unsigned long counter);
    static void Walk(HANDLE thread, CONTEXT* context, FILE* out, PREAD_PROCESS_MEMORY_ROUTINE reader, HANDLE process,
                     unsigned long counter);
    static void GatherFacts(HANDLE process, uint64_t pc, StackFrameFacts* facts, char* undecorated,
                            char* declaration);
};
