#pragma once
// CmdArgs: one command line, handed out as tokens split at a chosen
// separator character (the console uses the space).
//
// A token is a run of characters other than the separator; separators before
// the first token, after the last and between tokens count for nothing. A
// token that begins with a double quote runs to the next double quote (or
// the end of the text) and separators inside it do not split it; the quotes
// are not part of the token. Counting and splitting follow the same rule, so
// the tokens after a quoted one keep their numbers. A text with no token
// still counts as one token, the empty one, and a missing token reads as the
// empty text, as 0 and as 0.0.
//
// GetToken, GetTokenInt and GetTokenFloat share one process-wide buffer of
// 1024 bytes: each call overwrites the previous token, so a caller copies a
// token before asking for the next. Longer tokens are cut to 1023 bytes.

#include "core/KernelAlloc.h"

class CmdArgs
{
public:
    KERNEL_ALLOCATED

    static constexpr int kTokenBufferSize = 1024;

    CmdArgs(const char* text = "");
    CmdArgs(const CmdArgs& other);
    CmdArgs& operator=(const CmdArgs& other);
    CmdArgs& operator=(const char* text);
    ~CmdArgs();

    // Copies the text; the buffer grows to fit and never shrinks. When the
    // kernel has no memory left the line becomes empty.
    void Assign(const char* text);
    const char* GetText() const { return m_text ? m_text : ""; }

    int GetTokenCount(char separator);
    // Copies token n into destination (size bytes with the terminator) and
    // answers destination.
    char* GetTokenInto(int n, char* destination, int size, char separator) const;
    const char* GetToken(int n, char separator) const;
    int GetTokenInt(int n, char separator) const;
    // The token read as a number with a decimal point, whatever the locale.
    float GetTokenFloat(int n, char separator) const;

private:
    char* m_text = nullptr;
    int m_capacity = 0;
    int m_count = 0;           // cached token count, 0 = not counted
    char m_countSeparator = 0;  // the separator m_count was counted with
};
