/*
 * Implements the engine's narrow and wide text classes with their searching, splitting and
 * formatting helpers. A string points either at a tiny array inside itself, with capacity 0, or at
 * one kernel-allocated block that it must free. Copying goes through SetText, which reserves room
 * and then fills it; appending builds a separate block, and formatting prints straight into
 * reserved space. Lengths are not stored, so they are measured from the terminator on demand.
 */
#include "core/stringqel.h"

#include "core/Assert.h"
#include "core/KernelAlloc.h"
#include "core/NumberText.h"
#include "win32/CodePage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

int Length(const char* s) { return s ? static_cast<int>(strlen(s)) : 0; }

// Whether s holds at least n characters before its terminator. Reads n + 1
// bytes at most, so checking an index near the start of a long text does
// not measure the whole text (text code walks long strings by index).
bool HasAtLeast(const char* s, int n)
{
    return n <= 0 || (s && strnlen(s, size_t(n)) == size_t(n));
}

// Whether index names a character of s (not its terminator).
bool IsInside(const char* s, int index)
{
    return index >= 0 && s && HasAtLeast(s, index) && s[index] != 0;
}

}  // namespace

// Bytes compare as unsigned, so those from 0x80 up sort after ASCII, and null counts as empty
// text. With "ab" and "abc" the loop stops at the terminator against 'c' and the answer is -1.
int CompareText(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    while (*x && *x == *y)
        ++x, ++y;
    return *x < *y ? -1 : *x > *y ? 1 : 0;
}

CStr::CStr() : m_charPtr(m_inline), m_capacity(0), m_inline{0, 0, 0, 0} {}

CStr::CStr(const char* text) : CStr()
{
    if (text)
        SetText(text, Length(text));
}

CStr::CStr(const char* text, int length) : CStr()
{
    if (text && length > 0)
        SetText(text, length);
}

CStr::CStr(const CStr& other) : CStr()
{
    if (!other.empty())
        SetText(other.m_charPtr, other.length());
}

// Takes over the block and puts the source back on its inline array, so just one destructor frees
// it. A source that owns no block leaves this string empty.
CStr::CStr(CStr&& other) noexcept : CStr()
{
    if (other.OwnsBuffer())
    {
        m_charPtr = other.m_charPtr;
        m_capacity = other.m_capacity;
        other.m_charPtr = other.m_inline;
        other.m_capacity = 0;
        other.m_inline[0] = 0;
    }
}

CStr::CStr(char c) : CStr()
{
    Reserve(2);
    m_charPtr[0] = c;
    m_charPtr[1] = 0;
}

CStr::CStr(int value) : CStr()
{
    // The digits printf's "%d" gives, without parsing a format.
    char buf[24];
    int n = FormatInt(buf, sizeof buf, value);
    SetText(buf, n);
}

CStr::CStr(long long value) : CStr()
{
    // The digits printf's "%lld" gives, without parsing a format.
    char buf[24];
    int n = FormatInt(buf, sizeof buf, value);
    SetText(buf, n);
}

CStr::CStr(unsigned long value) : CStr()
{
    // The digits printf's "%lu" gives, without parsing a format.
    char buf[24];
    int n = FormatUInt(buf, sizeof buf, value);
    SetText(buf, n);
}

CStr::CStr(const CVector& v) : CStr()
{
    char buf[128];
    int n = snprintf(buf, sizeof buf, "%.3f %.3f %.3f", double(v.x), double(v.y), double(v.z));
    // snprintf answers the length it wanted, not what it stored. Three values near the float
    // maximum want about 131 characters, so the copy is cut at 127.
    SetText(buf, n < int(sizeof buf) ? n : int(sizeof buf) - 1);
}

CStr::~CStr()
{
    FreeBuffer();
}

void CStr::FreeBuffer()
{
    if (OwnsBuffer())
        KFree(m_charPtr);
    m_charPtr = m_inline;
    m_capacity = 0;
    m_inline[0] = 0;
}

// Makes room for n bytes, terminator included, and discards the current text. Sizes round up to
// multiples of 32: 33 gives (33 + 31) / 32 * 32 = 64. A big enough block is kept and merely
// emptied.
void CStr::Reserve(int n)
{
    int rounded = (n + 31) / 32 * 32;
    if (rounded < 32)
        rounded = 32;
    if (OwnsBuffer() && m_capacity >= rounded)
    {
        m_charPtr[0] = 0;
        return;
    }
    FreeBuffer();
    char* buffer = static_cast<char*>(KAlloc(rounded));
    if (!buffer)
        return;  // out of memory: the text stays the inline empty one
    m_charPtr = buffer;
    m_capacity = rounded;
    m_charPtr[0] = 0;
}

// Reserve, then copy len bytes of text (which must not alias this string's
// buffer unless it fits, as assignment guarantees).
void CStr::SetText(const char* text, int len)
{
    Reserve(len + 1);
    // Without a block the pointer still refers to the tiny inline array, which cannot take text of
    // arbitrary length.
    if (!OwnsBuffer())
        return;
    memmove(m_charPtr, text, len);
    m_charPtr[len] = 0;
}

int CStr::length() const
{
    return Length(m_charPtr);
}

bool CStr::empty() const
{
    return !m_charPtr || !m_charPtr[0];
}

CStr& CStr::operator=(const CStr& other)
{
    // Copying a string onto itself would lose it, since Reserve empties the text before it is
    // read.
    if (this == &other)
        return *this;
    if (other.empty())
        FreeBuffer();
    else
        SetText(other.m_charPtr, other.length());
    return *this;
}

CStr& CStr::operator=(CStr&& other) noexcept
{
    if (this == &other)
        return *this;
    if (!other.OwnsBuffer())
        return *this = static_cast<const CStr&>(other);
    FreeBuffer();
    m_charPtr = other.m_charPtr;
    m_capacity = other.m_capacity;
    other.m_charPtr = other.m_inline;
    other.m_capacity = 0;
    other.m_inline[0] = 0;
    return *this;
}

// Joins both texts in a new block of exactly la + lb + 1 bytes: "abc" and "def" need 7. The block
// is not rounded up, so a later Reserve replaces one this small.
CStr& CStr::operator+=(const CStr& other)
{
    int la = length(), lb = other.length();
    int total = la + lb + 1;
    if (total == 1)
    {
        FreeBuffer();
        return *this;
    }
    char* buffer = static_cast<char*>(KAlloc(total));
    if (!buffer)
        return *this;  // out of memory: the text is left as it was
    memcpy(buffer, m_charPtr ? m_charPtr : "", la);
    memcpy(buffer + la, other.m_charPtr ? other.m_charPtr : "", lb);
    buffer[la + lb] = 0;
    // The old buffer goes only after both copies, so s += s works.
    FreeBuffer();
    m_charPtr = buffer;
    m_capacity = total;
    return *this;
}

CStr operator+(const CStr& a, const CStr& b)
{
    CStr result(a);
    result += b;
    return result;
}

// start may equal the length, where just an empty pattern matches. The answer counts from the
// beginning of the text, not from start.
int CStr::find(const char* pattern, int start) const
{
    if (!pattern || !m_charPtr || start < 0 || !HasAtLeast(m_charPtr, start))
        return -1;
    const char* hit = strstr(m_charPtr + start, pattern);
    return hit ? static_cast<int>(hit - m_charPtr) : -1;
}

int CStr::findChar(char c, int start) const
{
    QEL_ASSERT(m_charPtr);
    if (!m_charPtr || start < 0 || !HasAtLeast(m_charPtr, start))
        return -1;
    if (c == 0)
        return -1;  // the terminator is not part of the text
    for (const char* q = m_charPtr + start; *q; ++q)
        if (*q == c)
            return static_cast<int>(q - m_charPtr);
    return -1;
}

// Unlike find and findChar, the answer is the distance from start: in "a,b;c" with set ";" and
// start 2 the hit at index 3 gives 1.
int CStr::find_first_of(const char* set, int start) const
{
    QEL_ASSERT(m_charPtr);
    if (!set || !IsInside(m_charPtr, start))
        return -1;
    for (const char* q = m_charPtr + start; *q; ++q)
        if (strchr(set, *q))
            return static_cast<int>(q - m_charPtr) - start;
    return -1;
}

int CStr::rfind(char c) const
{
    QEL_ASSERT(m_charPtr);
    for (int i = length() - 1; i >= 0; --i)
        if (m_charPtr[i] == c)
            return i;
    return -1;
}

// A negative count takes everything to the end, and a count past the end is cut there. A pos equal
// to the length gives an empty string without tripping an assertion.
CStr CStr::substr(int pos, int count) const
{
    // Only the part of the text up to the end of the copy is read: a short
    // piece near the start of a long text costs the piece, not the text.
    const bool inside = HasAtLeast(m_charPtr, pos);
    QEL_ASSERT(pos >= 0);
    QEL_ASSERT(inside);
    CStr result;
    if (pos < 0 || !inside || !m_charPtr)
        return result;
    const char* from = m_charPtr + pos;
    const size_t n = count < 0 ? strlen(from) : strnlen(from, size_t(count));
    if (n > 0)
        result.SetText(from, static_cast<int>(n));
    return result;
}

char CStr::operator[](int index) const
{
    const bool inside = IsInside(m_charPtr, index);
    QEL_ASSERT(inside);
    if (!inside)
        return 0;
    return m_charPtr[index];
}

int CStr::erase(int index, int count)
{
    int len = length();
    QEL_ASSERT(index >= 0 && index < len);
    QEL_ASSERT(count > 0);
    if (index < 0 || index >= len || count <= 0)
        return len;
    if (count > len - index)
        count = len - index;
    // The extra byte carries the terminator along: length 5, index 1 and count 2 move 5 - 1 - 2 +
    // 1 = 3 bytes, the last two characters and the zero.
    memmove(m_charPtr + index, m_charPtr + index + count, len - index - count + 1);
    return len - count;
}

void CStr::MakeLower(int)
{
    if (empty() || !OwnsBuffer())
        return;
    CharLowerBuffA(m_charPtr, static_cast<DWORD>(length()));
}

// Runs of delimiters count as one and produce no empty tokens: ",a,,b" with "," gives "a" and "b".
// source must not be an element of tokens, because clear runs before its text is read. A null or
// empty source returns earlier and leaves tokens as it was.
void CStr::SplitByDelimiters(const CStr* source, std::vector<CStr>& tokens, const char* delimiters)
{
    if (!source || source->empty())
        return;
    tokens.clear();
    const char* s = source->c_str();
    const char* delims = delimiters ? delimiters : "";
    int len = source->length();
    for (int i = 0; i < len;)
    {
        while (i < len && strchr(delims, s[i]))
            ++i;
        int begin = i;
        while (i < len && !strchr(delims, s[i]))
            ++i;
        if (i > begin)
        {
            CStr token;
            token.SetText(s + begin, i - begin);
            tokens.push_back(static_cast<CStr&&>(token));
        }
    }
}

// Formats in two passes, first to measure and then to print. Reserve empties target in between, so
// no argument may point into target's own text. A length of 1500 reserves 1501 bytes, rounded to
// 1504.
static int VFormat(CStr& target, const char* format, va_list args)
{
    va_list copy;
    // Printing uses up a va_list, so measuring works on a copy and args stays fresh for the second
    // pass.
    va_copy(copy, args);
    char probe[1];
    int need = vsnprintf(probe, sizeof probe, format, copy);
    va_end(copy);
    if (need < 0)
        need = 0;
    target.Reserve(need + 1 > 1024 ? need + 1 : 1024);
    if (target.capacity() == 0)
        return 0;
    vsnprintf(const_cast<char*>(target.c_str()), target.capacity(), format, args);
    return target.length();
}

int FormatCStr(CStr& target, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = VFormat(target, format, args);
    va_end(args);
    return n;
}

CStr StrFormat(const char* format, ...)
{
    CStr text;
    va_list args;
    va_start(args, format);
    VFormat(text, format, args);
    va_end(args);
    // Keep the result tight: a 1024-byte buffer per log line adds up.
    return CStr(text.c_str());
}

void PathToBackslashesLower(CStr& path)
{
    if (path.empty())
        return;
    CStr copy(path);
    char* s = const_cast<char*>(copy.c_str());
    for (char* p = s; *p; ++p)
        if (*p == '/')
            *p = '\\';
    copy.MakeLower(-1);
    path = copy;
}

// Components that cannot be parsed keep the zero set first: "1 2" gives (1, 2, 0).
void StrToVector(CVector& out, const CStr& text)
{
    out = CVector(0, 0, 0);
    if (text.empty())
        return;
    sscanf(text.c_str(), "%f %f %f", &out.x, &out.y, &out.z);
}

CStr VectorToStr(const CVector& v)
{
    return CStr(v);
}

CWideStr::CWideStr() : m_charPtr(m_inline), m_capacity(0), m_inline{0, 0} {}

CWideStr::CWideStr(const wchar_t* text) : CWideStr()
{
    if (!text)
        return;
    int n = 0;
    while (text[n])
        ++n;
    Reserve(n + 1);
    if (m_capacity == 0)
        return;
    memcpy(m_charPtr, text, sizeof(wchar_t) * (n + 1));
}

CWideStr::~CWideStr()
{
    FreeBuffer();
}

void CWideStr::FreeBuffer()
{
    if (m_charPtr != m_inline)
        KFree(m_charPtr);
    m_charPtr = m_inline;
    m_capacity = 0;
    m_inline[0] = 0;
}

// Counts wide characters, not bytes, terminator included; the byte size is worked out at the
// allocation. As with CStr, the old text is lost.
void CWideStr::Reserve(int n)
{
    int rounded = (n + 31) / 32 * 32;
    if (rounded < 32)
        rounded = 32;
    if (m_charPtr != m_inline && m_capacity >= rounded)
    {
        m_charPtr[0] = 0;
        return;
    }
    FreeBuffer();
    wchar_t* buffer = static_cast<wchar_t*>(KAlloc(sizeof(wchar_t) * rounded));
    if (!buffer)
        return;
    m_charPtr = buffer;
    m_capacity = rounded;
    m_charPtr[0] = 0;
}

int CWideStr::length() const
{
    int n = 0;
    while (m_charPtr && m_charPtr[n])
        ++n;
    return n;
}

// The first call only measures; passing -1 makes the size include the terminator, so the second
// call fills a complete string. A failed measurement or allocation gives empty text.
CStr CWideStr::ToCStr(unsigned codePage) const
{
    int size = WideCharToMultiByte(codePage, 0, m_charPtr, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return CStr();
    char* buffer = static_cast<char*>(KAlloc(size));
    if (!buffer)
        return CStr();
    WideCharToMultiByte(codePage, 0, m_charPtr, -1, buffer, size, nullptr, nullptr);
    CStr result(buffer);
    KFree(buffer);
    return result;
}
