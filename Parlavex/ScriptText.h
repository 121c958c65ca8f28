#pragma once
// Script and text conversions shared by the replies file and the syntax
// check.
//
// Reply scripts are stored on one line with single-quoted strings and shown
// one statement a line with double-quoted strings. The conversions follow
// Lua's own reading of the text (strings, long brackets, comments), so they
// never change what a valid script means: quotes inside strings are escaped
// as needed, a ";" inside a string never breaks a line, and a "--" comment is
// turned into a bracketed comment before lines are joined, so that it cannot
// swallow the statements after it. A text that does not read as Lua (an
// unfinished string, say) is converted character by character.

#include "core/stringqel.h"

// Double-quoted strings become single-quoted ones.
CStr FixScriptTextOnSave(const CStr& text);
// Single-quoted strings become double-quoted ones.
CStr FixScriptTextOnLoad(const CStr& text);
// Every CR LF pair becomes one space; for texts and chunk names.
CStr JoinLinesForXml(const CStr& text);
// A script on one line: line breaks between tokens become spaces, "--"
// comments become bracketed comments, line breaks inside strings become
// "\n" escapes.
CStr JoinScriptLines(const CStr& text);
// A CR LF after every ";" that ends a statement (one space behind it is
// dropped), except a ";" that ends the text or is followed by one final
// space.
CStr BreakScriptLines(const CStr& text);

// The stored form of a shown script, and the reverse.
CStr ScriptTextToStored(const CStr& shown);
CStr ScriptTextToShown(const CStr& stored);

// The condition wrapped into a statement that the script server can check;
// empty for an empty condition.
CStr MakeConditionCheckScript(const CStr& condition);
// The message of the script server's last error for a failed status; empty
// for status 0.
CStr GetScriptErrorMessage(int status);
