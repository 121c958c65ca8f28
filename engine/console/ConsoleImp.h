#pragma once
// ConsoleImp: the console behind IConsole.
//
// Output goes into one fixed 64 KB ring of lines, m_columns characters each
// (spaces in empty cells, no terminators); line number k lives in slot
// k mod m_lines, and m_lastLine grows without bound. The input line is one
// slot of a 32-line history of 256-byte, NUL-terminated lines, so a line
// holds at most 255 characters. Typed lines beginning with "/" or "\" run
// as commands or variable assignments, other lines as Lua chunks.
//
// Sections: ConsoleImp.cpp (ring, printing, state, messages, script
// methods), ConsoleImp_input.cpp (keys, history, clipboard, entering a
// line), ConsoleImp_commands.cpp (registration, command lines, the
// console's own commands, completion, dump and command files),
// console_serialization.cpp (configuration file), ConsoleImp_draw.cpp
// (drawing).

#include "console/IConsole.h"
#include "core/KernelAlloc.h"

#include <cstdint>
#include <utility>
#include <vector>

class ConsoleDrawHost;

class ConsoleImp : public IConsole, public ConsoleCommandHandler
{
    DECLARE_RTCLASS(ConsoleImp)

public:
    KERNEL_ALLOCATED

    static constexpr int kTextSize = 65536;
    static constexpr int kHistoryLines = 32;
    static constexpr int kLineSize = 256;  // an input line and its terminator
    // Command files that run command files stop at this depth.
    static constexpr int kMaxExecDepth = 16;

    // A new console as its constructor leaves it (state 0, empty lists).
    static IConsole* Create();

    ConsoleImp();
    ~ConsoleImp() override;
    Object* Clone() override;

    // IConsole
    void RegisterCommand(const char* name, int id, ConsoleCommandHandler* handler) override;
    void RegisterVariable(ConsoleVar* var, ConsoleVarValidator* validator) override;
    void UnregisterVariable(ConsoleVar* var) override;
    void Init(int width, int height) override;
    void Clear() override;
    void Resize(int width, int height) override;
    void PrintF(const CStr& text) override;
    bool RenderAlone() override;
    void Draw() override;
    void SetDebug(int on) override { m_debug = on != 0; }
    void SetDebugLines(int lines) override { m_debugLines = lines; }
    bool DumpToFile(const char* fileName) override;
    void ScrollUp(int lines) override;
    void ScrollDown(int lines) override;
    bool IsOpen() override { return m_state != 0 && m_state != 3; }
    bool Toggle(bool open) override;
    bool ToggleOpen() override;
    void SetScreenSize(float share) override;
    int InputLine(const CStr& line) override;
    void executeCommand(const CStr& line) override;
    int LoadConfig(const CStr& fileName) override;
    int SaveConfig(const CStr& fileName) override;

    // AppMessageHandler: focus, key and wheel messages.
    int HandleMessage(const AppMessage& message) override;
    // ConsoleCommandHandler: the console's own commands.
    void Execute(int id, CmdArgs& args) override;

    // One key word: the character or control code in the low byte, shift in
    // bits 12-13, control in bits 14-15.
    void HandleKey(uint16_t key);
    // Runs a file of console lines as if typed; comment lines start with "#".
    void ExecFile(const char* fileName);
    // Completes the command or variable name of the edited line (Tab).
    void ListCompletions();
    // Completes a script name at the cursor through the game's scripts.
    void CompleteName();

    // Where Draw draws; null (the default) draws nothing. Not owned.
    void SetDrawHost(ConsoleDrawHost* host) { m_drawHost = host; }
    ConsoleDrawHost* GetDrawHost() const { return m_drawHost; }

    // State for tools and tests.
    int GetState() const { return m_state; }
    int GetColumns() const { return m_columns; }
    int GetLines() const { return m_lines; }
    int GetLastLine() const { return m_lastLine; }
    int GetViewLine() const { return m_viewLine; }
    int GetColumn() const { return m_column; }
    int GetDrawnHeight() const { return m_drawnHeight; }
    float GetScreenShare() const { return m_screenShare; }
    bool GetDebug() const { return m_debug; }
    // Output line number k without its trailing spaces; empty for a line
    // the ring no longer holds.
    CStr GetLineText(int k) const;
    const char* GetEditLine() const { return m_history[m_editSlot]; }
    const char* GetHistoryLine(int slot) const { return m_history[slot & (kHistoryLines - 1)]; }
    int GetCursor() const { return m_cursor; }
    int GetLength() const { return m_length; }
    int GetEditSlot() const { return m_editSlot; }
    int GetBrowseSlot() const { return m_browseSlot; }
    int GetVariableCount() const { return static_cast<int>(m_variables.size()); }
    ConsoleVar* GetVariable(int i) const { return m_variables[i]; }
    ConsoleVar* FindVariable(const char* name) const;
    int GetCommandCount() const { return static_cast<int>(m_commands.size()); }
    const char* GetCommandName(int i) const { return m_commands[i].name; }
    int GetPendingCount() const { return static_cast<int>(m_pendingValues.size()); }

private:
    struct CommandEntry
    {
        int id;
        char* name;  // kernel-allocated copy
        ConsoleCommandHandler* handler;
    };
    typedef std::pair<CStr, CStr> PendingValue;

    // Ring access: the first of m_columns cells of line k.
    char* LineAt(int k);
    const char* LineAt(int k) const;
    void NewLine();
    void PutChar(unsigned char c, const char* rest, bool wordStart);

    // Input line editing.
    char* EditLine() { return m_history[m_editSlot]; }
    void SetEditLine(const char* text, int cursor);
    void InsertText(const char* text, int count);
    void RecallPrevious();
    void RecallNext();
    void Paste();
    void Enter();
    void WordLeft();
    void WordRight();

    // Running lines.
    void RunScriptLine(const CStr& line);
    void RunScriptFile(const char* fileName);
    void PrintScriptError(int status);
    void RegisterOwnCommands();
    void PrintValueLine(ConsoleVar* var);
    void SetVariableFromArgs(ConsoleVar* var, CmdArgs& args);

    // Drawing.
    void DrawShown();
    void DrawHidden();
    void DrawCellText(int cellWidth, const char* text, float x, float y, uint32_t colour, int maxLength);
    void DrawCellChar(int cellWidth, char c, float x, float y, uint32_t colour);

    int m_state = 0;  // 0 not initialised, 3 hidden, 4 shown
    char m_text[kTextSize];
    int m_lastLine = 0;
    int m_column = 0;
    int m_viewLine = 0;
    int m_columns = 0;
    int m_lines = 0;
    int m_drawnHeight = 0;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_charWidth = 10;
    int m_charHeight = 14;
    float m_screenShare = 0.5f;
    bool m_debug = false;
    int m_debugLines = 5;
    char m_history[kHistoryLines][kLineSize];
    int m_cursor = 0;
    int m_length = 0;
    int m_editSlot = 0;
    int m_browseSlot = 0;
    std::vector<CommandEntry, KernelAllocator<CommandEntry>> m_commands;
    std::vector<ConsoleVar*, KernelAllocator<ConsoleVar*>> m_variables;
    std::vector<PendingValue, KernelAllocator<PendingValue>> m_pendingValues;

    bool m_ownCommandsRegistered = false;
    int m_execDepth = 0;
    ConsoleDrawHost* m_drawHost = nullptr;
};
