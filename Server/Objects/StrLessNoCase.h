#pragma once
// The case-blind name order of the game objects' property tables and name
// maps. Only the letters A to Z fold (a 1251 name keeps its other bytes), and
// bytes compare unsigned, so the order is the same under every locale.

#include "core/stringqel.h"

// Negative, zero or positive as a is below, equal to or above b, A-Z folded.
int CompareNoCase(const char* a, const char* b);

// A strict weak order: empty (or null) names come first and are equivalent.
bool CStrLessNoCase(const CStr& a, const CStr& b);

struct StrLessNoCase {
    using is_transparent = void;
    bool operator()(const CStr& a, const CStr& b) const { return CStrLessNoCase(a, b); }
    bool operator()(const CStr& a, const char* b) const { return CompareNoCase(a.c_str(), b) < 0; }
    bool operator()(const char* a, const CStr& b) const { return CompareNoCase(a, b.c_str()) < 0; }
};
