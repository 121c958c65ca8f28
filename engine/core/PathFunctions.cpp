/*
 * Normalises paths through a working copy and supplies three-way comparisons that answer -1, 0 or
 * 1 for integers and order texts with empty ones first.
 */
#include "core/PathFunctions.h"

#include "win32/CodePage.h"

void PathToSlashesLower(CStr& path)
{
    if (path.empty())
        return;
    CStr copy(path);
    char* s = const_cast<char*>(copy.c_str());
    for (char* p = s; *p; ++p)
        if (*p == '\\')
            *p = '/';
    // The length + 1 takes the terminator through the mapping too.
    LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, s, copy.length() + 1, s, copy.length() + 1);
    path = copy;
}

CStr ExtractFileName(const CStr& path)
{
    CStr copy(path);
    PathToSlashesLower(copy);
    int slash = copy.empty() ? -1 : copy.rfind('/');
    // "Maps\A.TXT" gives "a.txt", but "A.TXT" has no separator and keeps its capitals.
    return slash < 0 ? path : copy.substr(slash + 1);
}

int CompareInts(const void* a, const void* b)
{
    int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    // Comparing avoids the overflow that x - y would have for INT_MIN and 1.
    return x < y ? -1 : x > y ? 1 : 0;
}

int CompareCStrs(const void* a, const void* b)
{
    const CStr& x = *static_cast<const CStr*>(a);
    const CStr& y = *static_cast<const CStr*>(b);
    if (x.empty() || y.empty())
        return x.empty() == y.empty() ? 0 : x.empty() ? -1 : 1;
    return CompareText(x.c_str(), y.c_str());
}
