/*
 * Turns class records and the script server's function map into readable text. One formatter
 * builds the signature for both, so methods and global functions look alike. The full dump fetches
 * the live classes and functions from the kernel, then hands them to the writer, which streams
 * banner, classes and functions and closes the file, so the caller gets it back closed. The text
 * builders answer a missing record, function or server with an empty string.
 */
#include "app/ScriptExports.h"

#include "core/BuildText.h"
#include "core/KernelAlloc.h"
#include "core/rtClass.h"
#include "file/FileObject.h"
#include "script/ScriptContext.h"

namespace {

const char kRule[] = "-==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==-\n";

bool IsEmpty(const char* text) { return !text || !*text; }

// A table ends at an entry without a name, so a nameless first entry means no methods. The pointer
// is tested first because a record may have no table.
bool HasMethods(const rtClass* record)
{
    return record->m_scriptMethods && !IsEmpty(record->m_scriptMethods[0].m_name);
}

void WriteBanner(FileObject& file, bool skipEmpty)
{
    file << kRule << "-==\n"
         << "-== Log category  : Generic export description\n"
         << "-== Type\t\t  : " << (skipEmpty ? "Skipping those classes w/ empty export map\n" : "All\n")
         << "-== Build         : " << GetBuildText() << "\n"
         << "-==\n"
         << "-== Note, this is a run-time info, so some functions and classes might\n"
         << "-== be unavailable if, for instance, server is not loaded yet...\n"
         << "-==\n"
         << kRule << "\n";
}

}  // namespace

CStr DescribeScriptFunction(const char* name, const char* resultType, const char* arguments, const char* help)
{
    CStr line = IsEmpty(resultType) ? CStr("??? ") : CStr(resultType) + " ";
    line += CStr(name ? name : "");
    line += IsEmpty(arguments) ? CStr("()") : CStr("( ") + arguments + " )";
    if (!IsEmpty(help))
        line += CStr("   /* ") + help + " */";
    return line;
}

CStr DumpClassExports(const rtClass* record)
{
    if (!record)
        return CStr();
    CStr text = CStr("Class ") + record->m_name;
    if (const rtClass* base = record->GetBase())
        text += CStr(" : public ") + base->m_name;
    text += "\n{\n";
    if (!HasMethods(record))
        text += "\t[Empty export table so far]\n";
    else
        for (const ScriptMethodBinding* b = record->m_scriptMethods; b->m_name; ++b)
        {
            // A method of neither kind gets the tab but no tag.
            text += "\t";
            if (b->m_kind == SCRIPT_METHOD_CONTEXT)
                text += "[M] ";
            else if (b->m_kind == SCRIPT_METHOD_STACK)
                text += "[N] ";
            text += DescribeScriptFunction(b->m_name, b->m_resultType, b->m_arguments, b->m_help) + "\n";
        }
    text += "}";
    return text;
}

CStr DumpGlobalFunctions(const ScriptServer::GlobalFunctionMap& functions, const char* name)
{
    // A null name is looked up as the empty string, so the search never builds a key from null.
    auto it = functions.find(CStr(name ? name : ""));
    if (it == functions.end())
        return CStr();
    const ScriptGlobalFunctionInfo& info = it->second;
    return DescribeScriptFunction(it->first.c_str(), info.m_resultType.c_str(), info.m_arguments.c_str(),
                                  info.m_help.c_str());
}

CStr DumpGlobalFunctions(const char* name)
{
    ScriptServer* server = g_Kernel->GetScriptServer();
    return server ? DumpGlobalFunctions(server->GetGlobalFunctions(), name) : CStr();
}

int WriteScriptExports(FileObject& file, bool skipEmpty, rtClass* const* classes, int classCount,
                       const ScriptServer::GlobalFunctionMap& functions)
{
    WriteBanner(file, skipEmpty);
    file << "** Classes **\n\n";
    for (int i = 0; i < classCount; ++i)
        if (!skipEmpty || HasMethods(classes[i]))
            file << DumpClassExports(classes[i]).c_str() << "\n\n";
    file << "\n\n\n"
         << "** Global native functions **\n\n";
    for (const auto& entry : functions)
        file << DumpGlobalFunctions(functions, entry.first.c_str()).c_str() << "\n\n";
    // A failed write makes the close fail and keep the old file.
    return file.Close() == 0 ? 1 : 0;
}

int DumpScriptExports(FileObject& file, bool skipEmpty)
{
    // Stands in for the function map when there is no script server, so the classes are still
    // written.
    static const ScriptServer::GlobalFunctionMap kNoFunctions;
    ScriptServer* server = g_Kernel->GetScriptServer();
    rtClass** classes = nullptr;
    int count = 0;
    g_Kernel->GetClasses(classes, count);
    int result = WriteScriptExports(file, skipEmpty, classes, count,
                                    server ? server->GetGlobalFunctions() : kNoFunctions);
    // The array goes back to the kernel only after the writer has finished reading it.
    if (classes)
        g_Kernel->m_release(classes, nullptr, 0);
    return result;
}
