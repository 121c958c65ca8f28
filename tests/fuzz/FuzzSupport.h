#pragma once
// The fuzzed bytes as a file: the readers under test open real files; a
// file's bytes back, to compare what a reader saved; and the check that
// stops a target on a broken invariant.
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "file/RawFile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <glob.h>
#include <set>
#include <string>
#include <system_error>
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

// The scratch paths this process handed out, removed when it ends together
// with what a target wrote beside or under one (the path with a suffix, a
// folder's contents), so that replays and fuzzing runs leave nothing behind
// in /tmp. A run that aborts on a finding keeps them.
class FuzzScratch
{
public:
    ~FuzzScratch()
    {
        for (const std::string& path : m_paths)
        {
            glob_t found = {};
            if (glob((path + "*").c_str(), GLOB_NOSORT, nullptr, &found) == 0)
                for (size_t i = 0; i < found.gl_pathc; ++i)
                {
                    const std::string name = found.gl_pathv[i];
                    // Another process's number can begin with this one's.
                    std::error_code ignored;
                    if (name.size() == path.size() || !std::isdigit(static_cast<unsigned char>(name[path.size()])))
                        std::filesystem::remove_all(name, ignored);
                }
            globfree(&found);
        }
    }
    void Add(const std::string& path) { m_paths.insert(path); }

private:
    std::set<std::string> m_paths;
};

// A scratch path of this process for the tag: one file a tag, so the files
// a target writes beside its input stay apart.
inline std::string FuzzFile(const char* tag)
{
    static FuzzScratch scratch;
    std::string path = std::string("/tmp/pvfuzz-") + tag + "-" + std::to_string(getpid());
    scratch.Add(path);
    return path;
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
