#pragma once
// The fuzzed bytes as a file: the readers under test open real files; a
// file's bytes back, to compare what a reader saved; and the check that
// stops a target on a broken invariant.
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "file/RawFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// A broken invariant is a finding: it is said and the run aborts, so the
// fuzzer keeps the input.
inline void FuzzCheck(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "%s\n", what);
    abort();
}

// A scratch path of this process for the tag: one file a tag, so the files
// a target writes beside its input stay apart.
inline std::string FuzzFile(const char* tag)
{
    return std::string("/tmp/pvfuzz-") + tag + "-" + std::to_string(getpid());
}

inline void WriteFuzzFile(const std::string& path, const unsigned char* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
}

inline void WriteFuzzFile(const std::string& path, const std::string& bytes)
{
    WriteFuzzFile(path, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The file's bytes; "" when it cannot be opened.
inline std::string ReadFuzzFile(const std::string& path)
{
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

// The document written to path through a real file; answers the bytes
// written.
inline std::string SaveFuzzDocument(XmlDocument* doc, const std::string& path)
{
    RawFile file;
    file.Open(path.c_str(), FILE_MODE_WRITE);
    doc->SaveToFile(&file);
    file.Close();
    return ReadFuzzFile(path);
}

// The file read into a new document (left empty when the file cannot be
// opened or parsed).
inline ref_ptr<XmlDocument> ReadFuzzDocument(const std::string& path)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    RawFile file;
    // RawFile::Open answers 0 on success.
    if (doc && file.Open(path.c_str(), FILE_MODE_READ) == 0)
    {
        doc->LoadFromFile(&file);
        file.Close();
    }
    return doc;
}
