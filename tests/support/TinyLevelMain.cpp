// make_tiny_level folder [-target map] [-drives]: writes the tiny level
// (TinyLevel.h) there; with -target a second level of that map name, the
// target of the first one's exit; with -drives the level's start drives the
// player into the exit.
#include "support/TinyLevel.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    test::TinyLevelOptions options;
    std::string folder;
    bool usage = false;
    for (int i = 1; i < argc && !usage; ++i)
    {
        if (std::strcmp(argv[i], "-drives") == 0)
            options.drives = true;
        else if (std::strcmp(argv[i], "-target") == 0 && i + 1 < argc)
            options.target = argv[++i];
        else if (argv[i][0] != '-' && folder.empty())
            folder = argv[i];
        else
            usage = true;
    }
    // The target names a folder beside the tiny level's.
    if (usage || folder.empty() || options.target.find_first_of("\\/:") != std::string::npos ||
        options.target == "tiny" || options.target == "." || options.target == "..")
    {
        std::fprintf(stderr, "usage: make_tiny_level folder [-target map] [-drives]\n");
        return 2;
    }
    std::string error;
    if (!test::WriteTinyLevel(folder, error, options))
    {
        std::fprintf(stderr, "make_tiny_level: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
