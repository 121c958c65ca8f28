#pragma once
// The key-bindings file: a Lua script in a fixed form that rebuilds the whole
// binding set through the script object "IMPULSES".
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
// A file comes from the player's profile, so it is not run with the script
// server's full library: KeyBindingsScript reads the Lua subset the format
// needs (comments, blank lines, ';', either quote, long brackets, escapes,
// "local", the GET_GLOBAL_OBJECT alias and the seven binding methods called
// with string arguments) and runs the calls on the binding object. Like a
// Lua chunk, a file that does not parse runs nothing; a call that cannot run
// (an unknown method or variable, a missing argument) stops the file there
// and the calls before it stand.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

class IGameImpulse;

struct KeyBindingsError
{
    int m_status = 0;  // eScriptError: 0 none, 2 file, 3 run time, 4 syntax
    int m_line = 0;
    CStr m_message;
};

class KeyBindingsScript
{
public:
    // Reads the whole text; false with the error (status 4) when it is no
    // file of this form.
    bool Parse(const char* text, size_t size, KeyBindingsError& error);
    // Runs the calls in order on target; 0, or 3 with the error at the first
    // call that cannot run.
    int Run(IGameImpulse& target, KeyBindingsError& error) const;

    struct Statement
    {
        int m_line = 0;
        bool m_isCall = false;  // else an assignment of the variable
        CStr m_variable;
        CStr m_method;          // calls; for assignments the object name
        std::vector<CStr> m_args;
    };
    const std::vector<Statement>& GetStatements() const { return m_statements; }

private:
    std::vector<Statement> m_statements;
};

// One binding line without its line feed: "IMPULSES:BindKey<n>(...)".
CStr FormatBindingLine(const CStr& mode, const std::vector<CStr>& keys, const CStr& impulse);
// The four header lines, line feeds included.
const char* GetKeyBindingsHeader();
