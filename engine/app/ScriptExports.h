#pragma once
// The script export dump: a plain-text description of everything scripts can
// call, every registered class with its script methods and every global
// native function of the script server. The console's "descExport",
// "descNative" and "descClass" print or save it.
//
// Everything here only reads the class records and the script server's
// function map. A class record is expected to point to a binding table (one
// that points to none is described as an empty table).

#include "core/stringqel.h"
#include "script/ScriptServer.h"

class FileObject;
struct rtClass;

// One function or method: result type + " " (or "??? " without one), the
// name, "( " + arguments + " )" (or "()"), and "   /* " + help + " */" when
// there is help.
CStr DescribeScriptFunction(const char* name, const char* resultType, const char* arguments, const char* help);

// "Class " + name, " : public " + base name when there is a base, "\n{\n",
// one line per script method ("\t[M] " for context methods, "\t[N] " for
// stack methods, then its description) or "\t[Empty export table so far]\n",
// and "}". Empty for a null record.
CStr DumpClassExports(const rtClass* record);

// The description of the named global function; empty when there is none.
CStr DumpGlobalFunctions(const ScriptServer::GlobalFunctionMap& functions, const char* name);
// The same for the kernel's script server (empty without one).
CStr DumpGlobalFunctions(const char* name);

// Writes the banner (with the engine's build text), the classes in the
// order given (with skipEmpty, only those whose table holds a method) and
// the global functions in name order into the file opened for writing, and
// closes it. 1 when every write and the close succeeded; 0 otherwise, and
// the file object then keeps the target's old content.
int WriteScriptExports(FileObject& file, bool skipEmpty, rtClass* const* classes, int classCount,
                       const ScriptServer::GlobalFunctionMap& functions);
// The same for the kernel's registered classes (in name order) and its
// script server's functions.
int DumpScriptExports(FileObject& file, bool skipEmpty);
