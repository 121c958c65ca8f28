/*
 * Compares names byte by byte, with CStrLessNoCase settling empty names before CompareNoCase sees
 * the rest.
 */
#include "Server/Objects/StrLessNoCase.h"

namespace {

inline unsigned FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

} // namespace

int CompareNoCase(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    for (;; ++a, ++b) {
        const unsigned ca = FoldAscii(static_cast<unsigned char>(*a));
        const unsigned cb = FoldAscii(static_cast<unsigned char>(*b));
        // A shorter name ends first: "gun" against "GUN2" compares 0 with '2' and gives -1.
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

bool CStrLessNoCase(const CStr& a, const CStr& b) {
    if (b.empty()) return false;
    if (a.empty()) return true;
    return CompareNoCase(a.c_str(), b.c_str()) < 0;
}
