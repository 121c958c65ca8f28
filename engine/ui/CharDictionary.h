#pragma once
// TCharDictionary: the characters bitmap fonts cover, as code-page bytes in
// rendering order, with the names of their charset and code page.
//
// There is one dictionary (GetCharDictionary), made on its first use after
// the kernel, holding by default every byte from 32 to 255. Rendering,
// loading and saving a font and every per-symbol loop of a font walk its
// string from first to last character; a character may occur twice (a load
// appends without removing duplicates), and is then handled twice.
//
// Errors: LoadFromFile logs its reason and answers false; the characters
// change only on success. Main thread only.
#include "core/stringqel.h"

class TCharDictionary
{
public:
    TCharDictionary();

    // "ANSI_CHARSET", "CP_ACP" and the bytes 32 to 255; the file name stays.
    void SetDefaults();
    // Appends the "chars" of the file's "Dictionary" element to the
    // characters and takes its code page and charset names.
    bool LoadFromFile(const CStr& fileName);

    CStr m_chars;
    CStr m_charSetName;
    CStr m_codePageName;
    CStr m_fileName;  // the file last parsed
};

// The one dictionary of the system.
TCharDictionary& GetCharDictionary();
