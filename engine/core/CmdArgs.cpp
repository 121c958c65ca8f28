/*
 * Keeps one command line as plain text and splits it on demand: no token list is stored, so each
 * request scans again from the start. NextToken holds the single splitting rule, and counting and
 * extraction both loop over it, which keeps their token numbers in agreement. The numeric getters
 * convert whatever GetToken hands back.
 */
#include "core/CmdArgs.h"

#include "core/NumberText.h"

#include <cstdlib>
#include <cstring>

namespace {

char g_tokenBuffer[CmdArgs::kTokenBufferSize];

// The bounds of one token: [begin, end) and where scanning goes on.
struct TokenSpan
{
    const char* begin;
    const char* end;
    const char* next;
};

// The token that starts at or after p; false when only separators remain.
bool NextToken(const char* p, char separator, TokenSpan& span)
{
    while (*p && *p == separator)
        ++p;
    if (!*p)
        return false;
    if (*p == '"')
    {
        span.begin = p + 1;
        const char* close = strchr(span.begin, '"');
        // An unclosed quote runs to the terminator and next then stays on it, so the following
        // call ends the scan instead of reading past the text.
        span.end = close ? close : span.begin + strlen(span.begin);
        span.next = close ? close + 1 : span.end;
        return true;
    }
    span.begin = p;
    while (*p && *p != separator)
        ++p;
    span.end = span.next = p;
    return true;
}

}  // namespace

CmdArgs::CmdArgs(const char* text)
{
    Assign(text);
}

CmdArgs::CmdArgs(const CmdArgs& other)
{
    Assign(other.GetText());
}

CmdArgs& CmdArgs::operator=(const CmdArgs& other)
{
    if (this != &other)
        Assign(other.GetText());
    return *this;
}

CmdArgs& CmdArgs::operator=(const char* text)
{
    Assign(text);
    return *this;
}

CmdArgs::~CmdArgs()
{
    KFree(m_text);
    m_text = nullptr;
}

void CmdArgs::Assign(const char* text)
{
    if (!text)
        text = "";
    int need = static_cast<int>(strlen(text)) + 1;
    // The cached count belongs to the old text, so it is dropped before the early return below.
    m_count = 0;
    if (m_capacity < need)
    {
        char* buffer = static_cast<char*>(KAlloc(need));
        KFree(m_text);
        m_text = buffer;
        m_capacity = buffer ? need : 0;
        if (!buffer)
            return;
    }
    // The text may point into m_text itself. Such a tail always fits the present capacity, so the
    // buffer was not replaced above, and memmove copes with the overlap.
    memmove(m_text, text, need);
}

int CmdArgs::GetTokenCount(char separator)
{
    if (m_count != 0 && m_countSeparator == separator)
        return m_count;
    int count = 0;
    TokenSpan span;
    for (const char* p = GetText(); NextToken(p, separator, span); p = span.next)
        ++count;
    // With a space as separator, bind "a b" c counts 3. The minimum of 1 also keeps 0 free to mean
    // "not counted".
    m_count = count > 0 ? count : 1;
    m_countSeparator = separator;
    return m_count;
}

char* CmdArgs::GetTokenInto(int n, char* destination, int size, char separator) const
{
    if (!destination || size <= 0)
        return destination;
    destination[0] = 0;
    if (n < 0)
        return destination;
    TokenSpan span;
    const char* p = GetText();
    for (int i = 0;; ++i, p = span.next)
    {
        if (!NextToken(p, separator, span))
            return destination;
        if (i == n)
            break;
    }
    size_t length = static_cast<size_t>(span.end - span.begin);
    // One byte is kept for the terminator: with size 4, hello becomes hel.
    if (length > static_cast<size_t>(size - 1))
        length = static_cast<size_t>(size - 1);
    memcpy(destination, span.begin, length);
    destination[length] = 0;
    return destination;
}

const char* CmdArgs::GetToken(int n, char separator) const
{
    return GetTokenInto(n, g_tokenBuffer, sizeof g_tokenBuffer, separator);
}

int CmdArgs::GetTokenInt(int n, char separator) const
{
    return atoi(GetToken(n, separator));
}

float CmdArgs::GetTokenFloat(int n, char separator) const
{
    return static_cast<float>(TextToDouble(GetToken(n, separator)));
}
