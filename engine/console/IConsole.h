#pragma once
// IConsole: the engine's in-game command window, as engine code, scripts
// and the keyboard see it.
//
// There is one console per process: the client object creates it, holds the
// one counted reference, registers it as the named object "console" and
// hands it every console variable. Engine code prints to it and runs lines
// through it; scripts reach the same operations through the object's script
// methods; the application routes key, wheel and focus messages to it while
// it holds the input focus.
//
// Before Init (state 0) nothing is printed, drawn, scrolled or toggled, and
// DumpToFile fails. Results of commands are printed into the console, never
// logged; only the configuration file reports to the log. Registered
// variables and command handlers belong to their owners: the console only
// points at them, and an owner unregisters a variable before destroying it.

#include "core/AppMessageHandler.h"
#include "core/clazz.h"
#include "core/stringqel.h"

class CmdArgs;
class ConsoleVar;

// A command table: the console itself, and the application's commands.
class ConsoleCommandHandler
{
public:
    virtual ~ConsoleCommandHandler() {}
    // id as registered; args holds the command line without its leading
    // "/", token 0 being the command's name.
    virtual void Execute(int id, CmdArgs& args) = 0;
};

// Asked before a change typed on the console's command line; false keeps
// the variable unchanged.
class ConsoleVarValidator
{
public:
    virtual ~ConsoleVarValidator() {}
    virtual bool Accept(ConsoleVar* var, CmdArgs& args) = 0;
};

class IConsole : public Object, public AppMessageHandler
{
    DECLARE_RTCLASS(IConsole)

public:
    // The IConsole record, whose table holds the script methods.
    virtual rtClass* GetInterfaceClass() const { return &s_rtClass; }

    // Commands are kept in ascending byte order of their names; a name
    // registered again goes after the entries of equal name, and lookups
    // find the first. Registrations are never removed.
    virtual void RegisterCommand(const char* name, int id, ConsoleCommandHandler* handler) = 0;
    // Stores the validator (when not null), applies a value the
    // configuration file holds for the name (forced) and inserts the
    // variable in name order.
    virtual void RegisterVariable(ConsoleVar* var, ConsoleVarValidator* validator) = 0;
    virtual void UnregisterVariable(ConsoleVar* var) = 0;

    virtual void Init(int width, int height) = 0;
    virtual void Clear() = 0;
    virtual void Resize(int width, int height) = 0;
    virtual void PrintF(const CStr& text) = 0;
    virtual bool RenderAlone() = 0;
    virtual void Draw() = 0;
    virtual void SetDebug(int on) = 0;
    virtual void SetDebugLines(int lines) = 0;
    virtual bool DumpToFile(const char* fileName) = 0;
    virtual void ScrollUp(int lines) = 0;
    virtual void ScrollDown(int lines) = 0;
    virtual bool IsOpen() = 0;
    virtual bool Toggle(bool open) = 0;
    virtual bool ToggleOpen() = 0;
    // Kept within 0.2 to 1.0 of the screen height.
    virtual void SetScreenSize(float share) = 0;
    // Types the line as if from the keyboard: whatever was being edited is
    // entered first, then the line is echoed, kept in the history and run.
    virtual int InputLine(const CStr& line) = 0;
    // Runs one command line without echo or history; its first character
    // (normally "/") is dropped unchecked.
    virtual void executeCommand(const CStr& line) = 0;
    // 1 on success, 0 when the file cannot be read or has no "config".
    virtual int LoadConfig(const CStr& fileName) = 0;
    // 1 when the file was written; 0, with a log line, when it was not
    // (the old file then stays).
    virtual int SaveConfig(const CStr& fileName) = 0;
};
