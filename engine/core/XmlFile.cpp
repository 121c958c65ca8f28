/*
 * Reads typed attribute values from XML nodes and moves whole documents between files and memory.
 * The attribute readers share one pattern: a null or empty node yields no text, and an out value
 * is written only once the text has proved usable. Loading opens a file through the kernel's data
 * sources, parses it into a new document and closes the file whatever the parser said. Saving
 * prints into a temporary file, closes it and only then renames it over the target, so each step
 * must succeed before the next runs.
 */
#include "core/XmlFile.h"

#include "core/Assert.h"
#include "core/DataSources.h"
#include "file/FileObject.h"
#include "win32/CodePage.h"
#include "win32/File.h"

#include <cstring>

namespace {

bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (Cp1251ToLower(static_cast<unsigned char>(*a)) != Cp1251ToLower(static_cast<unsigned char>(*b)))
            return false;
    // The loop stops at the first end of either string, so this holds only when both ended
    // together: "yes" against "yesterday" stops at the zero and the "t" and is unequal.
    return *a == *b;
}

}  // namespace

bool XmlGetAttributeString(CStr& out, XmlNode* node, const char* name)
{
    const char* value = node && !node->IsNull() ? node->GetAttribute(name) : nullptr;
    if (!value)
        return false;
    out = value;
    return true;
}

const char* XmlAttributeText(XmlNode* node, const char* name, const char* fallback)
{
    const char* value = node && !node->IsNull() ? node->GetAttribute(name) : nullptr;
    return value ? value : fallback;
}

bool XmlGetAttributeBool(bool& out, XmlNode* node, const char* name)
{
    const char* value = node && !node->IsNull() ? node->GetAttribute(name) : nullptr;
    if (!value)
        return false;
    static const char* const yes[] = {"true", "1", "yes", "yeah", "yep"};
    static const char* const no[] = {"false", "0", "no", "nope", "none"};
    for (const char* word : yes)
        if (EqualsIgnoringCase(value, word))
        {
            out = true;
            return true;
        }
    for (const char* word : no)
        if (EqualsIgnoringCase(value, word))
        {
            out = false;
            return true;
        }
    return false;
}

bool XmlGetAttributeInt64(int64_t& out, XmlNode* node, const char* name)
{
    const char* p = node && !node->IsNull() ? node->GetAttribute(name) : nullptr;
    if (!p || !*p)
        return false;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // A sign must be followed directly by a digit: "-" and "- 5" fail here with out untouched,
    // while "12px" passes and gives 12.
    if (*p < '0' || *p > '9')
        return false;
    // Accumulate toward the sign so that the most negative value fits.
    int64_t value = 0;
    // Once this is set, the remaining digits are read past without changing the value.
    bool saturated = false;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        int digit = *p - '0';
        if (!saturated)
        {
            // The limit is tested before multiplying, since signed overflow is undefined. With
            // value 922337203685477580, digit 7 gives a limit of 922337203685477580 and the result
            // is exactly INT64_MAX; digit 8 lowers the limit to 922337203685477579 and saturates.
            if (negative ? value < (INT64_MIN + digit) / 10 : value > (INT64_MAX - digit) / 10)
            {
                saturated = true;
                value = negative ? INT64_MIN : INT64_MAX;
            }
            else
                value = value * 10 + (negative ? -digit : digit);
        }
    }
    out = value;
    return true;
}

XmlFileResult LoadXmlFile(const char* name, XmlDocument*& doc, CStr* parserError)
{
    doc = nullptr;
    DataSources* sources = g_Kernel ? g_Kernel->GetDataSources() : nullptr;
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    if (!file || !name || !file->Open(name, FILE_MODE_READ))
    {
        delete file;
        return XML_FILE_NOT_OPENED;
    }
    XmlDocument* document = g_Kernel->NewXmlDocument();
    bool ok = document && document->LoadFromFile(file);
    file->Close();
    delete file;
    if (!ok)
    {
        if (parserError)
        {
            const char* text = document ? document->GetErrorText() : "out of memory";
            *parserError = text ? text : "";
        }
        if (document)
            document->Release();
        return XML_FILE_NOT_PARSED;
    }
    doc = document;
    return XML_FILE_READ;
}

XmlDocument* ReadXmlFile(const char* name, CStr* error)
{
    XmlDocument* document = nullptr;
    // LoadXmlFile leaves document null on both failures, so it can be returned without looking at
    // the result.
    XmlFileResult result = LoadXmlFile(name, document);
    if (result != XML_FILE_READ && error)
        *error = CStr(result == XML_FILE_NOT_OPENED ? "ReadXmlFile: Cannot open file " : "ReadXmlFile: Cannot parse file ") +
                 name;
    return document;
}

int WriteXmlFile(const char* target, XmlDocument* document, CStr& error)
{
    QEL_ASSERT(target && document);
    if (!target || !document)
    {
        error = CStr("WriteXmlFile: Error occured while saving config in ") + target;
        return 0;
    }
    DataSources* sources = g_Kernel->GetDataSources();
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    // The temporary file lies beside the target, so the final rename never
    // crosses file systems.
    CStr path = DataSources::NativeForm(target);
    int slash = path.rfind('/');
    // "cfg/a.xml" gives "cfg", "a.xml" gives ".", and "/a.xml" gives "/", where the plain
    // substring would be empty.
    CStr dir = slash < 0 ? CStr(".") : slash == 0 ? CStr("/") : path.substr(0, slash);
    char made[MAX_PATH];
    if (!file || !GetTempFileNameA(dir.c_str(), "temp", 0, made))
    {
        error = "WriteXmlFile: Cannot create temp file name, cant save cfg";
        delete file;
        return 0;
    }
    CStr temp = DataSources::NativeForm(made);
    // From here on the temporary file may exist on disk, so every failure leaves through this
    // lambda, which deletes the file and the proxy and returns 0.
    auto fail = [&](const CStr& reason) {
        error = reason;
        DeleteFileA(temp.c_str());
        sources->ForgetFile(temp.c_str());
        delete file;
        return 0;
    };
    if (!file->Open(temp.c_str(), FILE_MODE_WRITE))
        return fail(CStr("WriteXmlFile: Cannot save config because cannot open temp file ") + temp);
    if (!document->SaveToFile(file))
    {
        file->Discard();
        file->Close();
        return fail(CStr("WriteXmlFile: Error occured while saving config in ") + temp);
    }
    // A write can fail as late as the close, so its result is checked before the old target is
    // replaced.
    if (file->Close() != 0)
        return fail(CStr("WriteXmlFile: Error occured while saving config in ") + temp);
    DWORD attributes = GetFileAttributesA(path.c_str());
    // A target that does not exist yet gives INVALID_FILE_ATTRIBUTES, which has all bits set;
    // without ruling it out first, the flag test would refuse every first save.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return fail(CStr("WriteXmlFile: Could not delete original file ") + target);
    // One step replaces the old file: there is no moment without a target.
    if (!MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        return fail(CStr("WriteXmlFile: Cannot rename temp file ") + temp + " to " + target);
    sources->ForgetFile(temp.c_str());
    delete file;
    return 1;
}
