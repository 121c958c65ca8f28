#pragma once
// CString: the framework's text type, code page 1251 bytes.
//
// A value type over a byte string; it converts to const char* so it can be
// passed wherever the window calls take text. Comparison is byte-wise,
// CompareNoCase uses the fixed 1251 case tables (never the C locale).
#include "mfc/WinDef.h"

#include <string>

class CString
{
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(const char* text, int length) : m_text(text ? std::string(text, length) : std::string()) {}
    CString(char c, int repeat = 1) : m_text(repeat > 0 ? repeat : 0, c) {}
    CString(const std::string& text) : m_text(text) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    const char* GetString() const { return m_text.c_str(); }
    operator LPCTSTR() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    char GetAt(int index) const;
    char operator[](int index) const { return GetAt(index); }

    CString& operator=(const char* text);
    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char c);

    int Compare(const char* other) const;
    int CompareNoCase(const char* other) const;
    int Find(char c, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char c) const;
    CString Left(int count) const;
    CString Mid(int first, int count = -1) const;
    CString Right(int count) const;
    void MakeLower();
    void MakeUpper();
    CString& Trim();

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The string resource of that id (mfc/Resources.h); false and empty when
    // there is none.
    BOOL LoadString(UINT id);

private:
    std::string m_text;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
CString operator+(const CString& a, char b);
inline bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
inline bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const CString& b) { return !(b == a); }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
