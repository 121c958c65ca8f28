#pragma once
// CStr: the engine's string.
//
// A NUL-terminated 8-bit text (code page 1251) with a small inline buffer
// that holds the empty text; any other text lives in a heap buffer taken
// from the kernel's allocation callbacks, so every string allocation goes
// through the memory pool. The empty string costs no allocation. Capacities
// chosen by Reserve are multiples of 32. Byte order (unsigned, case-sensitive,
// no locale) is the order of every name-keyed map. Misuse (an index outside
// the text) is an assertion and is answered with something safe.

#include "core/CVector.h"

#include <cstdint>
#include <vector>

class CStr
{
public:
    CStr();
    CStr(const char* text);
    // The first length bytes of text, for a caller that knows the length:
    // the text is not measured again. Null or a length below 1 is empty.
    CStr(const char* text, int length);
    CStr(const CStr& other);
    CStr(CStr&& other) noexcept;
    explicit CStr(char c);
    explicit CStr(int value);
    explicit CStr(long long value);
    explicit CStr(unsigned long value);
    explicit CStr(const CVector& v);
    ~CStr();

    // Empties the text and makes room for n bytes (terminator included).
    void Reserve(int n);

    int length() const;
    bool empty() const;
    const char* c_str() const { return m_charPtr; }
    // Size of the heap buffer; 0 while the text is the inline empty one.
    int capacity() const { return m_capacity; }

    CStr& operator=(const CStr& other);
    CStr& operator=(CStr&& other) noexcept;
    CStr& operator+=(const CStr& other);

    int find(const char* pattern, int start = 0) const;
    int findChar(char c, int start = 0) const;
    // Distance from start to the first character at or after start that is
    // in set; -1 when none, or when start lies outside the text.
    int find_first_of(const char* set, int start = 0) const;
    int rfind(char c) const;
    // At most count characters from start; count -1 means to the end.
    CStr substr(int start, int count = -1) const;
    char operator[](int index) const;
    // Removes count characters at index and answers the new length.
    int erase(int index, int count);
    // Lower-cases in place; locale -1 is the user's default.
    void MakeLower(int locale = -1);

    static void SplitByDelimiters(const CStr* source, std::vector<CStr>& tokens, const char* delimiters);

private:
    void SetText(const char* text, int len);
    void FreeBuffer();
    bool OwnsBuffer() const { return m_charPtr != m_inline; }

    char* m_charPtr;
    int m_capacity;
    char m_inline[4];
};

// -1, 0 or 1 by unsigned bytes; null counts as the empty text.
int CompareText(const char* a, const char* b);

inline bool operator==(const CStr& a, const CStr& b) { return CompareText(a.c_str(), b.c_str()) == 0; }
inline bool operator==(const CStr& a, const char* b) { return CompareText(a.c_str(), b) == 0; }
inline bool operator==(const char* a, const CStr& b) { return CompareText(a, b.c_str()) == 0; }
inline bool operator!=(const CStr& a, const CStr& b) { return CompareText(a.c_str(), b.c_str()) != 0; }
inline bool operator!=(const CStr& a, const char* b) { return CompareText(a.c_str(), b) != 0; }
inline bool operator<(const CStr& a, const CStr& b) { return CompareText(a.c_str(), b.c_str()) < 0; }
inline bool operator>(const CStr& a, const CStr& b) { return CompareText(a.c_str(), b.c_str()) > 0; }
inline bool operator<=(const CStr& a, const CStr& b) { return CompareText(a.c_str(), b.c_str()) <= 0; }
inline bool operator>=(const CStr& a, const CStr& b) { return CompareText(a.c_str(), b.c_str()) >= 0; }

CStr operator+(const CStr& a, const CStr& b);

// Formats into target (which keeps at least 1024 bytes of room) and answers
// the length. The whole result is kept, however long.
int FormatCStr(CStr& target, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The formatted text as a new string.
CStr StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// '/' to '\', then lower case.
void PathToBackslashesLower(CStr& path);
// "%f %f %f" into x, y, z; missing components are 0.
void StrToVector(CVector& out, const CStr& text);
// "%.3f %.3f %.3f".
CStr VectorToStr(const CVector& v);

// The wide twin, used where the system hands over wide text.
class CWideStr
{
public:
    CWideStr();
    CWideStr(const wchar_t* text);
    CWideStr(const CWideStr&) = delete;
    CWideStr& operator=(const CWideStr&) = delete;
    ~CWideStr();

    void Reserve(int n);
    const wchar_t* c_str() const { return m_charPtr; }
    int length() const;
    CStr ToCStr(unsigned codePage) const;

private:
    void FreeBuffer();

    wchar_t* m_charPtr;
    int m_capacity;
    wchar_t m_inline[2];
};
