// The console's command line: registration of commands and variables,
// running a command line, the console's own commands, name completion,
// dumping the output and running command files.
#include "console/ConsoleImp.h"

#include "core/CmdArgs.h"
#include "core/ConsoleVar.h"
#include "core/DataSources.h"
#include "file/FileObject.h"
#include "script/ScriptServer.h"
#include "script/funcStack.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs typed command lines, completes names, dumps the output and plays command files.
// executeCommand looks up a line's first token among the commands, then among the variables, and
// the console's own commands come back to it through Execute with the ids below. ExecFile types a
// file's text through HandleKey, so its lines take the same route as typed ones, and a conExec in
// it nests, with m_execDepth as the count. Completion reads the edit line and puts its result back
// with SetEditLine. m_commands and m_variables stay sorted because registration inserts each entry
// in its place.
enum OwnCommand
{
    CMD_CLEAR = 0,
    CMD_DUMP = 1,
    CMD_CVAR_LIST = 2,
    CMD_CMD_LIST = 3,
    CMD_DEBUG = 4,
    CMD_EXEC = 5,
    CMD_SCRIPT = 6,
};


// Folds only A to Z, so other bytes have to match exactly. The shorter text's terminator differs
// from the other's character, which ends the loop there: "on" against "one" stops at the third
// step. Neither pointer may be null.
bool EqualsNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

const char kScriptNameDelimiters[] = " ,.()\t|+-=/*";

bool IsNameDelimiter(char c)
{
    // strchr also finds the terminator of the list, so without the first test a zero character
    // would count as a delimiter.
    return c && strchr(kScriptNameDelimiters, c) != nullptr;
}

// A token as it has to be typed to read back as itself: in double quotes
// when it is empty or holds a space.
CStr QuotedIfNeeded(const CStr& token)
{
    // An empty token would vanish between two spaces and a token with a space would split in two;
    // the quotes keep the number of arguments as it was.
    if (token.empty() || token.find_first_of(" ") >= 0)
        return CStr("\"") + token + "\"";
    return token;
}

// A file object of the data sources, opened; null when it does not open.
FileProxy* OpenDataFile(const char* name, int mode)
{
    // The caller owns the returned file and has to close and delete it. One that fails to open is
    // deleted here, so null leaves nothing to clean up.
    DataSources* sources = g_Kernel->GetDataSources();
    if (!sources || !name)
        return nullptr;
    FileProxy* file = sources->CreateFile();
    if (file && !file->Open(name, mode))
    {
        delete file;
        file = nullptr;
    }
    return file;
}

}  // namespace

// ---- registration

void ConsoleImp::RegisterCommand(const char* name, int id, ConsoleCommandHandler* handler)
{
    if (!name)
        return;
    // The entry keeps a copy of the name, terminator included, so the caller's string need not
    // outlive the call.
    size_t n = strlen(name) + 1;
    char* copy = static_cast<char*>(KAlloc(n));
    if (!copy)
        return;
    memcpy(copy, name, n);
    // Inserting before the first entry that compares greater keeps the table sorted for
    // conCmdList. A second command of the same name lands behind the first, and executeCommand
    // runs the first match, so the earlier registration wins.
    auto at = std::find_if(m_commands.begin(), m_commands.end(),
                           [copy](const CommandEntry& e) { return CompareText(e.name, copy) > 0; });
    m_commands.insert(at, CommandEntry{id, copy, handler});
}

void ConsoleImp::RegisterVariable(ConsoleVar* var, ConsoleVarValidator* validator)
{
    if (!var)
        return;
    // A null validator leaves the one the variable already has.
    if (validator)
        var->m_validator = validator;
    // A value stored before its variable existed is applied now; the first entry with the name
    // counts. The entry is not removed, so a variable registered again under that name gets the
    // value again.
    for (const PendingValue& pending : m_pendingValues)
        if (pending.first == var->m_name)
        {
            var->SetFromString(pending.second.c_str(), true);
            break;
        }
    // The list holds the pointer and not a copy: the variable has to stay alive until
    // UnregisterVariable takes it out.
    auto at = std::find_if(m_variables.begin(), m_variables.end(),
                           [var](const ConsoleVar* v) { return v->m_name > var->m_name; });
    m_variables.insert(at, var);
}

void ConsoleImp::UnregisterVariable(ConsoleVar* var)
{
    // The search is by address, so another variable of the same name stays registered. An unknown
    // pointer changes nothing, and the variable itself is not deleted.
    auto it = std::find(m_variables.begin(), m_variables.end(), var);
    if (it != m_variables.end())
        m_variables.erase(it);
}

ConsoleVar* ConsoleImp::FindVariable(const char* name) const
{
    for (ConsoleVar* var : m_variables)
        if (var->m_name == name)
            return var;
    return nullptr;
}

void ConsoleImp::RegisterOwnCommands()
{
    // A console initialised again keeps one set of its commands.
    if (m_ownCommandsRegistered)
        return;
    m_ownCommandsRegistered = true;
    // Each id returns as the first argument of Execute, so a new command needs an id, a line here
    // and a case there.
    RegisterCommand("conClear", CMD_CLEAR, this);
    RegisterCommand("conDump", CMD_DUMP, this);
    RegisterCommand("conCVarList", CMD_CVAR_LIST, this);
    RegisterCommand("conCmdList", CMD_CMD_LIST, this);
    RegisterCommand("conDebug", CMD_DEBUG, this);
    RegisterCommand("conExec", CMD_EXEC, this);
    RegisterCommand("conScript", CMD_SCRIPT, this);
}

// ---- command lines

void ConsoleImp::PrintValueLine(ConsoleVar* var)
{
    // A variable may have no default; null prints as empty quotes.
    const char* def = var->GetDefault();
    PrintF(CStr("\"") + var->m_name + "\" = \"" + var->m_text + "\" default: \"" + (def ? def : "") + "\"\n");
}

// String and colour variables take all tokens after the name, joined by single spaces; other types
// take only the first. "/name 10 20 30" gives "10 20 30" to a colour but "10" to a number.
void ConsoleImp::SetVariableFromArgs(ConsoleVar* var, CmdArgs& args)
{
    CStr text;
    if (var->m_type == CVAR_STRING || var->m_type == CVAR_COLOR)
    {
        int count = args.GetTokenCount(' ');
        for (int i = 1; i < count; ++i)
        {
            if (i > 1)
                text += " ";
            text += CStr(args.GetToken(i, ' '));
        }
    }
    else
        text = args.GetToken(1, ' ');
    var->SetFromString(text.c_str(), false);
    // A variable with a null or empty default adopts the value just set as its default. It is read
    // from m_text, which is what the variable holds after SetFromString.
    const char* def = var->GetDefault();
    if (!def || !*def)
        var->SetDefault(var->m_text.c_str());
    PrintF(var->m_name + " changed to \"" + var->m_text + "\"\n");
}

// The first character is skipped unseen, so callers pass the line with its slash or backslash.
// Commands are searched before variables, so a command hides a variable of the same name.
void ConsoleImp::executeCommand(const CStr& line)
{
    CmdArgs args(line.empty() ? "" : line.c_str() + 1);
    CStr name(args.GetToken(0, ' '));
    for (size_t i = 0; i < m_commands.size(); ++i)
        if (name == m_commands[i].name)
        {
            // The handler may register commands: take the entry first.
            CommandEntry entry = m_commands[i];
            if (entry.handler)
                entry.handler->Execute(entry.id, args);
            return;
        }
    if (ConsoleVar* var = FindVariable(name.c_str()))
    {
        // A read-only variable is only printed, even when a value follows the name. For the others
        // the validator is asked first, also when the name stands alone; a refusal or a missing
        // value prints the current value, and only what remains sets it.
        if (var->IsReadOnly())
        {
            PrintF(var->m_name + " is a read-only variable\n");
            PrintValueLine(var);
        }
        else if ((var->m_validator && !var->m_validator->Accept(var, args)) || args.GetTokenCount(' ') == 1)
            PrintValueLine(var);
        else
            SetVariableFromArgs(var, args);
        return;
    }
    PrintF("No command or variable found\n");
}

// ---- the console's own commands

void ConsoleImp::Execute(int id, CmdArgs& args)
{
    // One argument: exactly one token after the name. A quoted token is one
    // argument whatever it holds ("/conDump "my file.txt"" names one file),
    // but an empty one ("") names no file and counts as none.
    CStr argument(args.GetToken(1, ' '));
    // The token count includes the command's name, hence 2: "/conDump a b" has 3 tokens and prints
    // the usage.
    bool oneArgument = args.GetTokenCount(' ') == 2 && !argument.empty();
    switch (id)
    {
    case CMD_CLEAR:
        Clear();
        break;
    case CMD_DUMP:
        if (!oneArgument)
            PrintF("Usage: /conDump <file_name>\n");
        else if (DumpToFile(argument.c_str()))
            PrintF(CStr("Dumped console text to file ") + argument + "\n");
        else
            PrintF(CStr("Failed write file ") + argument + "\n");
        break;
    case CMD_CVAR_LIST:
        for (size_t i = 0; i < m_variables.size(); ++i)
            PrintF(m_variables[i]->m_name + "\n");
        break;
    case CMD_CMD_LIST:
        for (size_t i = 0; i < m_commands.size(); ++i)
            PrintF(CStr(m_commands[i].name) + "\n");
        break;
    case CMD_DEBUG:
        if (oneArgument && EqualsNoCase(argument.c_str(), "on"))
            SetDebug(1);
        else if (oneArgument && EqualsNoCase(argument.c_str(), "off"))
            SetDebug(0);
        else
            PrintF("Usage: /conDebug on|off\n");
        break;
    case CMD_EXEC:
        // This can be reached from within ExecFile, when a line of a command file is itself a
        // conExec.
        if (oneArgument)
            ExecFile(argument.c_str());
        else
            PrintF("Usage: /conExec <filename>\n");
        break;
    case CMD_SCRIPT:
        if (oneArgument)
            RunScriptFile(argument.c_str());
        else
            PrintF("Usage: /conScript <filename>\n");
        break;
    default:
        break;
    }
}

// ---- scripts

void ConsoleImp::PrintScriptError(int status)
{
    // The error is read through static calls, so this also works for SCRIPT_ERROR_NOT_INITIALIZED,
    // when there is no server. The output has the form "(chunk @ line): status", with the message
    // on the next line.
    const ScriptErrorInfo& error = ScriptServer::GetLastError();
    PrintF(CStr("(") + error.m_chunk + " @ " + CStr(error.m_line) + "): " + ScriptServer::GetStatusText(status) + "\n" +
           error.m_message + "\n");
}

void ConsoleImp::RunScriptLine(const CStr& line)
{
    ScriptServer* server = g_Kernel->GetScriptServer();
    // A missing server is turned into a status, so it is reported the same way as a script that
    // fails.
    int status = server ? server->ExecuteString(line.c_str(), "console_string") : SCRIPT_ERROR_NOT_INITIALIZED;
    if (status != SCRIPT_ERROR_SUCCESS)
        PrintScriptError(status);
}

void ConsoleImp::RunScriptFile(const char* fileName)
{
    ScriptServer* server = g_Kernel->GetScriptServer();
    int status = server ? server->executeScriptFile(fileName) : SCRIPT_ERROR_NOT_INITIALIZED;
    if (status != SCRIPT_ERROR_SUCCESS)
        PrintScriptError(status);
}

// ---- completion

void ConsoleImp::ListCompletions()
{
    // Only the first token is completed, with case respected. The leading slash or backslash is
    // optional here, but the rebuilt line always gets a slash.
    const char* line = EditLine();
    CmdArgs args((line[0] == '/' || line[0] == '\\') ? line + 1 : line);
    CStr prefix(args.GetToken(0, ' '));
    int d = prefix.length();

    std::vector<CStr, KernelAllocator<CStr>> candidates;
    // With an empty prefix d is 0, strncmp compares nothing and every name is a candidate.
    for (const CommandEntry& entry : m_commands)
        if (strncmp(entry.name, prefix.c_str(), d) == 0)
            candidates.push_back(CStr(entry.name));
    for (const ConsoleVar* var : m_variables)
        if (strncmp(var->m_name.c_str(), prefix.c_str(), d) == 0)
            candidates.push_back(var->m_name);
    std::stable_sort(candidates.begin(), candidates.end());

    if (!candidates.empty())
    {
        const CStr& first = candidates[0];
        int common = d;
        // Grows the prefix while all candidates agree. With only the console's own commands, "co"
        // becomes "con": length 3 is shared, length 4 is not, as conClear and conDump differ
        // there. A single candidate agrees with itself to the end, so its whole name is taken.
        for (int length = d + 1; length <= first.length(); ++length)
        {
            bool shared = std::all_of(candidates.begin(), candidates.end(), [&](const CStr& c) {
                return strncmp(c.c_str(), first.c_str(), length) == 0;
            });
            if (!shared)
                break;
            common = length;
        }
        prefix = first.substr(0, common);
    }
    if (candidates.size() > 1)
    {
        PrintF(prefix + "\n");
        for (const CStr& c : candidates)
            PrintF(CStr("    ") + c + "\n");
    }

    CStr rebuilt = CStr("/") + prefix;
    if (!prefix.empty())
    {
        // The other arguments are put back after the name, separated by single spaces, with quotes
        // where they need them. A unique name gets a trailing space, ready for the next argument.
        int count = args.GetTokenCount(' ');
        for (int i = 1; i < count; ++i)
            rebuilt += CStr(" ") + QuotedIfNeeded(CStr(args.GetToken(i, ' ')));
        if (candidates.size() == 1)
            rebuilt += " ";
    }
    // The rebuilt line may outgrow its slot (a longer name, quotes dropped
    // and spaces added): it is cut to the slot.
    int cursor = candidates.size() == 1 ? -1 : prefix.length() + 1;
    // For a unique name -1 puts the cursor at the end; otherwise it goes right behind the name,
    // the slash counted, so "con" gives 4.
    SetEditLine(rebuilt.c_str(), cursor);
}

void ConsoleImp::CompleteName()
{
    if (m_length == 0)
        return;
    const char* line = EditLine();
    // p is the index of the character to look at: the last one when the cursor is at the end, and
    // index 1 when it is at the start. leftLength then keeps a line of one character in bounds.
    int p = m_cursor;
    if (m_cursor >= m_length)
        p = m_length - 1;
    if (m_cursor == 0)
        p = 1;
    int leftLength = p + 1 < m_length ? p + 1 : m_length;

    // The word around the cursor; a delimiter in the very first position
    // belongs to the word.
    int wordStart = 0;
    // For "x = pri" with the cursor at the end, the scan starts at 6, finds the space at 3 and
    // sets wordStart to 4, so the word is "pri". If the character looked at is itself a delimiter,
    // the word is what follows it and may be empty.
    for (int i = leftLength - 1; i >= 1; --i)
        if (IsNameDelimiter(line[i]))
        {
            wordStart = i + 1;
            break;
        }
    int wordEnd = leftLength;
    while (wordEnd < m_length && !IsNameDelimiter(line[wordEnd]))
        ++wordEnd;

    CStr full(line);
    CStr head = full.substr(0, wordStart);
    CStr word = full.substr(wordStart, wordEnd - wordStart);
    CStr tail = full.substr(wordEnd);

    ScriptServer* server = g_Kernel->GetScriptServer();
    if (!server)
        return;
    FuncStack stack;
    stack.AddInArg().SetString(word.c_str());
    int status = server->CallFunction("_GET_MOST_APPROPRIATE_GLOBAL_NAME", stack, -1);
    if (status != SCRIPT_ERROR_SUCCESS || stack.GetNumOutArgs() != 1)
        return;
    FuncArg& result = stack.NextOutArg();
    // The line stays untouched unless the script returned exactly one string that differs from the
    // word.
    if (result.GetType() != ARGTYPE_STRING || !result.GetString() || word == result.GetString())
        return;
    // The cursor lands behind the completed word and before the tail: "x = " plus an answer
    // "print" gives 9.
    CStr completed = head + result.GetString();
    // A long answer is cut to the line's slot, the cursor with it.
    SetEditLine((completed + tail).c_str(), completed.length());
}

// ---- dump and command files

bool ConsoleImp::DumpToFile(const char* fileName)
{
    if (m_state == 0)
        return false;
    FileProxy* file = OpenDataFile(fileName, FILE_MODE_WRITE);
    if (!file)
        return false;
    // One line at a time through a buffer as wide as a line.
    char* buffer = static_cast<char*>(KAlloc(m_columns + 2));
    bool ok = buffer != nullptr;
    // The ring holds the m_lines lines that end at m_lastLine: with 9 and 4 these are 6 to 9.
    int first = m_lastLine - m_lines + 1;
    bool started = false;
    for (int k = first; ok && k <= m_lastLine; ++k)
    {
        const char* line = LineAt(k);
        int n = m_columns;
        // Trailing spaces are dropped. Blank lines are left out until the first line with text,
        // then kept as bare line breaks.
        while (n > 0 && line[n - 1] == ' ')
            --n;
        if (n == 0 && !started)
            continue;
        started = true;
        for (int i = 0; i < n; ++i)
            buffer[i] = static_cast<char>(line[i] & 0x7F);
        buffer[n] = '\n';
        // A short write clears ok, which also ends the loop.
        ok = file->Write(buffer, n + 1) == static_cast<uint32_t>(n + 1);
    }
    KFree(buffer);
    if (!ok)
        file->Discard();
    // Close stands first in the condition so that it runs even after a failed write; with ok
    // first, the file would be deleted without being closed.
    ok = file->Close() == 0 && ok;
    delete file;
    return ok;
}

void ConsoleImp::ExecFile(const char* fileName)
{
    // Stops a command file that runs itself, directly or through others. The early returns lie
    // before the increment, so m_execDepth stays balanced.
    if (m_execDepth >= kMaxExecDepth)
    {
        PrintF(CStr("conExec: ") + fileName + " not run: command files nested deeper than " +
               CStr(kMaxExecDepth) + "\n");
        return;
    }
    FileProxy* file = OpenDataFile(fileName, FILE_MODE_READ);
    if (!file)
    {
        PrintF(CStr("Could not run file ") + fileName + "\n");
        return;
    }
    ++m_execDepth;
    CStr line;
    // Lines are typed into the edit line, which Enter has already emptied when a typed conExec
    // runs. A line without a slash or backslash therefore runs as script.
    while (!file->IsEof() && file->ReadLine(line))
    {
        const char* p = line.c_str();
        while (*p == ' ' || *p == '\t')
            ++p;
        // A comment line is one whose first character after spaces and tabs is '#'. Blank lines
        // are not skipped: they still send the Enter key.
        if (*p == '#')
            continue;
        // Only printable characters are typed: a control character in a
        // file must not act as an editing key.
        for (; *p; ++p)
        {
            // Without the cast, bytes above 127 could be negative where char is signed.
            unsigned char c = static_cast<unsigned char>(*p);
            if (c >= 32 && c <= 127)
                HandleKey(c);
        }
        // 4 is the key code of Enter in HandleKey; it runs the line before the next one is read.
        HandleKey(4);
    }
    --m_execDepth;
    file->Close();
    delete file;
}
