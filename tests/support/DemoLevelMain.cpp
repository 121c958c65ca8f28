// make_demo_level folder: writes the demo level (DemoLevel.h) there.
#include "support/DemoLevel.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // The count is tested first, so argv[1] exists; "-h" gets the usage text instead of becoming a
    // folder name.
    if (argc != 2 || argv[1][0] == '-')
    {
        std::fprintf(stderr, "usage: make_demo_level folder\n");
        return 2;
    }
    std::string error;
    if (!test::WriteDemoLevel(argv[1], error))
    {
        std::fprintf(stderr, "make_demo_level: %s\n", error.c_str());
        // Status 1 means the level failed, 2 a wrong command line.
        return 1;
    }
    return 0;
}
