// make_tiny_level folder: writes the tiny level (TinyLevel.h) there.
#include "support/TinyLevel.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_tiny_level folder\n");
        return 2;
    }
    std::string error;
    if (!test::WriteTinyLevel(argv[1], error))
    {
        std::fprintf(stderr, "make_tiny_level: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
