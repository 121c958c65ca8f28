#pragma once
// Space-separated name lists, the form in which the quests and replies files
// store following replies, preceding quests, levels and mutex groups. The
// lists may use any allocator (the model's keep theirs in kernel memory).
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

// Clears the list and fills it with the pieces between spaces (only ' '
// separates): leading spaces and runs of spaces separate like one space, a
// text that ends in spaces gives one empty piece at the end (so a text of
// spaces only is one empty piece), and an empty text gives an empty list.
template <class A>
void SplitString(std::vector<CStr, A>& out, const CStr& text)
{
    out.clear();
    const char* s = text.c_str();
    int len = text.length();
    int i = 0;
    while (s && i < len)
    {
        while (i < len && s[i] == ' ')
            ++i;
        int begin = i;
        while (i < len && s[i] != ' ')
            ++i;
        out.push_back(text.substr(begin, i - begin));
    }
}

// The names with one space between neighbours; empty for an empty list.
template <class A>
CStr JoinStrings(const std::vector<CStr, A>& names)
{
    size_t total = 1;
    for (const CStr& n : names)
        total += n.length() + 1;
    std::vector<char, KernelAllocator<char>> joined;
    joined.reserve(total);
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i)
            joined.push_back(' ');
        joined.insert(joined.end(), names[i].c_str(), names[i].c_str() + names[i].length());
    }
    joined.push_back(0);
    return CStr(joined.data());
}
