#pragma once
// CommandLine: the text the program was started with and its tokens.
//
// A token is a maximal run of the printable ASCII characters 33-126; every
// other byte (0-32, 127, 128-255) separates tokens, so blanks, tabs and
// 1251 letters never belong to one. Switches are compared byte for byte:
// "-console" is not "-Console".
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

class CommandLine
{
public:
    typedef std::vector<CStr, KernelAllocator<CStr>> Tokens;

    // Replaces the text and the tokens; answers the number of tokens. A
    // null text is the empty one.
    int Parse(const char* text);
    bool HasSwitch(const char* name) const;

    const CStr& GetText() const { return m_text; }
    const Tokens& GetTokens() const { return m_tokens; }

private:
    CStr m_text;
    Tokens m_tokens;
};
