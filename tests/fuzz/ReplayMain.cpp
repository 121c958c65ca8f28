// Runs one fuzz target over stored inputs, without libFuzzer: the test build
// replays every target's corpus under the same sanitizers as the other
// tests, so an input that once broke a reader keeps being tried on every
// change. Mutation runs, which find new inputs, are tests/fuzz/run-fuzz.
// Usage: fuzz_replay <target> <folder or file>...
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <cstring>

namespace {

struct FuzzReplayTarget
{
    const char* name;
    int (*run)(const unsigned char* data, size_t size);
};

#include "FuzzReplayTargets.inc"

const FuzzReplayTarget* FindTarget(const char* name)
{
    for (const FuzzReplayTarget& target : kFuzzReplayTargets)
        if (std::strcmp(target.name, name) == 0)
            return &target;
    return nullptr;
}

bool ReadWhole(const std::filesystem::path& path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The files of each argument: a folder gives its regular files in name
// order (runs repeat exactly), a file itself; a missing folder gives none.
std::vector<std::filesystem::path> CollectInputs(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        std::filesystem::path arg(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(arg, error))
        {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(arg, error))
                if (entry.is_regular_file(error))
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        }
        else if (std::filesystem::exists(arg, error))
            inputs.push_back(arg);
        else
            std::printf("no inputs at %s\n", argv[i]);
    }
    return inputs;
}

}  // namespace

int main(int argc, char** argv)
{
    const FuzzReplayTarget* target = argc > 1 ? FindTarget(argv[1]) : nullptr;
    if (!target)
    {
        std::fprintf(stderr, "usage: fuzz_replay <target> <folder or file>...\ntargets:");
        for (const FuzzReplayTarget& known : kFuzzReplayTargets)
            std::fprintf(stderr, " %s", known.name);
        std::fprintf(stderr, "\n");
        return 2;
    }

    // libFuzzer always tries the empty input first; so does the replay.
    static const unsigned char kNothing[1] = {0};
    target->run(kNothing, 0);

    int replayed = 0;
    // The target's name stands where a program's own name would.
    for (const auto& path : CollectInputs(argc - 1, argv + 1))
    {
        std::vector<unsigned char> bytes;
        if (!ReadWhole(path, bytes))
        {
            std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
            return 1;
        }
        target->run(bytes.empty() ? kNothing : bytes.data(), bytes.size());
        ++replayed;
    }
    std::printf("replayed %d stored inputs of %s and the empty one\n", replayed, target->name);
    return 0;
}
