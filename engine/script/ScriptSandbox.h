#pragma once
// ScriptSandbox: runs one Lua chunk that must not reach files, processes or
// the rest of the engine, such as a key-bindings file from a player's
// profile.
//
// The chunk runs in the script server's Lua state, but in a fresh
// environment table of its own that holds only
// - the objects the caller added (AddObject): tables whose methods are the
//   caller's callbacks and nothing else, reachable by their global name and
//   through GET_GLOBAL_OBJECT (which answers nil, with a log line, for every
//   other name);
// - LOG, writing to the engine log as the server's LOG does;
// - the pure parts of the base library (assert, error, ipairs, next, pairs,
//   pcall, rawequal, rawget, rawset, select, setmetatable, getmetatable for
//   tables, tonumber, tostring, type, unpack, _VERSION, _G) and copies of the
//   string (without dump), math (without randomseed) and table libraries.
// Not there: io, os, debug, coroutine, package, require, module, dofile,
// loadfile, load, loadstring, getfenv, setfenv, collectgarbage, gcinfo,
// newproxy, print and xpcall; the server's own globals stay out of reach, so
// rawset and setmetatable only ever touch the chunk's own tables.
//
// An instruction-count hook stops a runaway chunk after the instruction
// limit (SetInstructionLimit) with a run-time error; once stopped, every
// further instruction raises again, so a pcall inside the chunk cannot keep
// it going. The Lua memory the chunk takes is capped as well
// (SetMemoryLimit); beyond it an allocation fails as out of memory.
//
// Results are the script server's statuses: 0, 1 when the server is not
// active, 3 for a run-time error (the calls made before it stand), 4 for a
// text that does not compile (nothing runs), 5 out of memory. A failure
// fills the result and the server's last-error record (chunk, line, message
// without Lua's "chunk:line:" prefix). Main thread only.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstddef>
#include <vector>

// One method of a sandbox object. The script calls it as object:Name(...);
// the first m_stringArgs arguments must be strings (Lua's argument error
// otherwise, before the callback runs) and further arguments are ignored.
// The callback must not call into Lua; its answer is pushed as a number when
// m_hasResult is set.
struct ScriptSandboxMethod
{
    static constexpr int kMaxArgs = 8;

    const char* m_name;
    int m_stringArgs;
    bool m_hasResult;
    int (*m_call)(void* self, const char* const* args);
};

struct ScriptSandboxResult
{
    int m_status = 0;  // eScriptError
    int m_line = 0;    // line of the error in the chunk, 0 when unknown
    CStr m_message;    // Lua's message without its position prefix
};

class ScriptSandbox
{
public:
    KERNEL_ALLOCATED

    static constexpr long kDefaultInstructionLimit = 10000000;
    static constexpr size_t kDefaultMemoryLimit = 64u << 20;

    // The object name is a global of the chunk and answers
    // GET_GLOBAL_OBJECT(name). methods (count entries) and self must live
    // until Run returns.
    void AddObject(const char* name, void* self, const ScriptSandboxMethod* methods, int count);

    // Runs size bytes as one chunk named chunkName (normalised as the
    // server's chunk names are). Answers the status, also in result.
    int Run(const char* text, size_t size, const char* chunkName, ScriptSandboxResult& result);

    // Process-wide limits; each answers the value it replaces.
    static long SetInstructionLimit(long instructions);
    static size_t SetMemoryLimit(size_t bytes);

    struct SandboxObject
    {
        CStr m_name;
        void* m_self;
        const ScriptSandboxMethod* m_methods;
        int m_count;
    };

private:
    std::vector<SandboxObject, KernelAllocator<SandboxObject>> m_objects;
};
