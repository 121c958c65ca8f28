#pragma once
// Path normalisation and the comparison functions handed to qsort.
#include "core/stringqel.h"

// '\' to '/', then lower case (code page 1251 tables).
void PathToSlashesLower(CStr& path);
// The part after the last separator, lower-cased; a path without one is
// answered unchanged.
CStr ExtractFileName(const CStr& path);
int CompareInts(const void* a, const void* b);
// Empty texts first, then byte order. Takes pointers to CStr; sort CStr
// arrays with std::sort, since qsort moves elements byte-wise and a CStr
// holding its inline empty text points into itself.
int CompareCStrs(const void* a, const void* b);
