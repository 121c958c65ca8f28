#pragma once
// The key-bindings file: a Lua script that rebuilds the whole binding set
// through the script object "IMPULSES".
//
// As written (GameImpulse::SaveToFile) it holds the header
//     IMPULSES = GET_GLOBAL_OBJECT "IMPULSES"
//     <empty line>
//     IMPULSES:UnbindAll()
//     <empty line>
// and one line per bound combination, e.g.
//     IMPULSES:BindKey2("M","KEY_C","KEY_CONTROL","I")
// every line ending in one line feed.
//
// A file may come from the player's profile, so it runs as Lua in a sandbox
// (script/ScriptSandbox.h): any Lua text is accepted (comments, locals,
// loops, string functions, LOG), but the only engine object within reach is
// a stand-in for "IMPULSES" that carries the seven binding methods (BindKey1
// to BindKey3, UnbindKey1 to UnbindKey3, UnbindAll) and nothing else; no
// file, process or other engine object can be reached, and a runaway loop
// is stopped. As with any Lua chunk, a file that does not compile runs
// nothing (status 4) and a run-time error stops it where it stands, the
// bindings made before it staying (status 3).

#include "core/stringqel.h"

#include <cstddef>
#include <vector>

class IGameImpulse;
struct ScriptSandboxResult;

// Runs a bindings file's text on target; chunkName names the chunk as the
// script server names file chunks. Answers the status, also in result.
int RunKeyBindingsScript(IGameImpulse& target, const char* text, size_t size, const char* chunkName,
                         ScriptSandboxResult& result);

// One binding line without its line feed: "IMPULSES:BindKey<n>(...)".
CStr FormatBindingLine(const CStr& mode, const std::vector<CStr>& keys, const CStr& impulse);
// The four header lines, line feeds included.
const char* GetKeyBindingsHeader();
