#pragma once
// The fuzzed bytes as a file: the readers under test open real files.
#include <cstdio>
#include <string>
#include <unistd.h>

inline const std::string& FuzzFile(const char* tag)
{
    static std::string path = std::string("/tmp/pvfuzz-") + tag + "-" + std::to_string(getpid());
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
