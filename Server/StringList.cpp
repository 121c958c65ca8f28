/*
 * Splits and joins space-separated names in vectors that use the standard allocator.
 */
#include "StringList.h"

#include <cstring>
#include <string>

void SplitString(std::vector<CStr>& out, const CStr& text)
{
    out.clear();
    const char* s = text.c_str();
    int len = text.length();
    int i = 0;
    while (i < len && s[i] == ' ')
        ++i;
    while (i < len)
    {
        int begin = i;
        while (i < len && s[i] != ' ')
            ++i;
        out.push_back(text.substr(begin, i - begin));
        while (i < len && s[i] == ' ')
            ++i;
        // A space after the last name adds one empty piece: "a b " gives "a", "b" and "", while "a
        // b" gives two pieces.
        if (i == len && s[len - 1] == ' ')
            out.push_back(CStr());
    }
}

CStr JoinStrings(const std::vector<CStr>& names)
{
    size_t total = 0;
    for (const CStr& n : names)
        total += n.length() + 1;
    std::string joined;
    joined.reserve(total);
    for (size_t i = 0; i < names.size(); ++i)
    {
        // The separator goes before each name but the first, so none trails.
        if (i)
            joined += ' ';
        joined.append(names[i].c_str(), names[i].length());
    }
    return CStr(joined.c_str());
}
