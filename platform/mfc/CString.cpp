/*
 * Implements a text class over one std::string, in which every index and length counts bytes. Case
 * folding goes through the code page 1251 helpers, so CompareNoCase, MakeLower and MakeUpper agree
 * with each other, while Compare goes by raw bytes. The searches answer -1 when nothing matches,
 * and Left, Mid and Right accept out-of-range counts and return new strings. Trim, Format,
 * LoadString and the case changes rewrite the object itself.
 */
#include "mfc/CString.h"

#include "mfc/Resources.h"
#include "win32/CodePage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

char CString::GetAt(int index) const
{
    // The index equal to the length also answers '\0', as reading the terminator would.
    if (index < 0 || index >= GetLength())
        return '\0';
    return m_text[index];
}

CString& CString::operator=(const char* text)
{
    m_text = text ? text : "";
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    m_text += other.m_text;
    return *this;
}

CString& CString::operator+=(const char* text)
{
    if (text)
        m_text += text;
    return *this;
}

CString& CString::operator+=(char c)
{
    m_text += c;
    return *this;
}

int CString::Compare(const char* other) const
{
    int r = strcmp(m_text.c_str(), other ? other : "");
    // strcmp promises only the sign of its result, so it is reduced to exactly -1, 0 or 1.
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CompareNoCase(const char* other) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(m_text.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(other ? other : "");
    for (;; ++a, ++b)
    {
        // Bytes are compared unsigned, so those above 0x7F sort after ASCII. The terminator takes
        // part too: "ab" against "abc" compares 0 with 'c' and gives -1.
        unsigned char x = Cp1251ToLower(*a), y = Cp1251ToLower(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}

int CString::Find(char c, int start) const
{
    if (start < 0 || start > GetLength())
        return -1;
    size_t at = m_text.find(c, start);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub, int start) const
{
    // A start equal to the length is allowed; there only an empty sub is found.
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t at = m_text.find(sub, start);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char c) const
{
    size_t at = m_text.rfind(c);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString CString::Left(int count) const
{
    if (count <= 0)
        return CString();
    return CString(m_text.substr(0, count));
}

CString CString::Mid(int first, int count) const
{
    // A negative start moves to 0 without shortening the count: Mid(-2, 3) of "hello" is "hel".
    if (first < 0)
        first = 0;
    if (first >= GetLength() || count == 0)
        return CString();
    return CString(count < 0 ? m_text.substr(first) : m_text.substr(first, count));
}

CString CString::Right(int count) const
{
    if (count <= 0)
        return CString();
    // Needed before the subtraction below, which is unsigned and would wrap for a count above the
    // size.
    if (count >= GetLength())
        return *this;
    return CString(m_text.substr(m_text.size() - count));
}

void CString::MakeLower()
{
    for (char& c : m_text)
        c = static_cast<char>(Cp1251ToLower(static_cast<unsigned char>(c)));
}

void CString::MakeUpper()
{
    for (char& c : m_text)
        c = static_cast<char>(Cp1251ToUpper(static_cast<unsigned char>(c)));
}

CString& CString::Trim()
{
    size_t first = m_text.find_first_not_of(" \t\r\n");
    // Text of blanks only has no first character to keep, and substr would throw on npos.
    if (first == std::string::npos)
    {
        m_text.clear();
        return *this;
    }
    size_t last = m_text.find_last_not_of(" \t\r\n");
    // For "  ab " first is 2 and last is 3, so 2 characters are kept.
    m_text = m_text.substr(first, last - first + 1);
    return *this;
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so it works on a copy and leaves args for the real
    // write.
    va_copy(copy, args);
    int need = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (need < 0)
        m_text.clear();
    else
    {
        // One extra byte holds the terminator and is cut off again by resize. The text is built
        // apart and swapped in last, so the string's own text may be one of the arguments.
        std::string out(static_cast<size_t>(need) + 1, '\0');
        vsnprintf(&out[0], out.size(), format, args);
        out.resize(need);
        m_text.swap(out);
    }
    va_end(args);
}

BOOL CString::LoadString(UINT id)
{
    const char* text = mfc::FindString(id);
    m_text = text ? text : "";
    // An unknown id empties the string and answers FALSE, which tells it from a registered empty
    // string.
    return text != nullptr;
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, const char* b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const char* a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b)
{
    CString r(a);
    r += b;
    return r;
}
