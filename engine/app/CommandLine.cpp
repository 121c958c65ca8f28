/*
 * Cuts the start text into tokens in one pass and answers switch queries by a linear,
 * case-sensitive search through them.
 */
#include "app/CommandLine.h"

#include <cstring>

namespace {

bool IsTokenByte(unsigned char c) { return c >= 33 && c <= 126; }

}  // namespace

int CommandLine::Parse(const char* text)
{
    m_text = text ? text : "";
    m_tokens.clear();
    const char* p = m_text.c_str();
    while (*p)
    {
        while (*p && !IsTokenByte(static_cast<unsigned char>(*p)))
            ++p;
        const char* start = p;
        // The terminating zero is no token byte, so this loop stops there by itself.
        while (IsTokenByte(static_cast<unsigned char>(*p)))
            ++p;
        // Trailing separators leave an empty run.
        if (p > start)
            m_tokens.push_back(CStr(start, static_cast<int>(p - start)));
    }
    return static_cast<int>(m_tokens.size());
}

bool CommandLine::HasSwitch(const char* name) const
{
    if (!name)
        return false;
    for (const CStr& token : m_tokens)
        if (strcmp(token.c_str(), name) == 0)
            return true;
    return false;
}
