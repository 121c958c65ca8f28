// The dynamic scene file: generated scenes of 1k, 10k and 16k objects (a
// tenth of them with a child, every one with its run-time part) are loaded
// into a level of the test classes as a saved game and saved again, against
// TinyXML's bare parse and print of the same files in the same run. Prints
// the times and the ratios (targets: load and save within 3x at 10k).
#include "../tests/Server/SceneFileSupport.h"
#include "BenchTiming.h"

#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const int kRuns = 5;

// A saved game's scene of count objects in all: every tenth top-level
// object has a child, and the last object is the player.
std::string SceneText(int count)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n"
                       "<DynamicScene PhysicTimeAccumulator=\"0.000\" LastId=\"7\">\n\t<TargetNamesForDestroy />\n";
    // Ids of serial 1, slot by slot.
    int made = 0;
    auto nextId = [&made] { return std::to_string(16384 + made++); };
    for (int i = 0; made < count - 1; ++i)
    {
        text += "\t<Object Prototype=\"thing\" ObjectId=\"" + nextId() + "\" Name=\"object_" + std::to_string(i) +
                "\" Armor=\"" + std::to_string(i % 50) + ".500\" Label=\"label " + std::to_string(i) + "\">\n";
        if (i % 10 == 0 && made < count - 1)
            text += "\t\t<Object Prototype=\"thing\" ObjectId=\"" + nextId() +
                    "\" Label=\"inner\">\n\t\t\t<Runtime />\n\t\t</Object>\n";
        text += "\t\t<Runtime TimeOut=\"1.500\" />\n\t</Object>\n";
    }
    text += "\t<Object Prototype=\"player\" ObjectId=\"" + nextId() + "\" Name=\"hero\" Label=\"\">\n"
            "\t\t<Runtime />\n\t</Object>\n\t<ProcessManager />\n</DynamicScene>\n";
    return text;
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

int main()
{
    const std::string dir = (std::filesystem::temp_directory_path() / ("pv_scene_bench_" + std::to_string(getpid())))
                                .string();
    std::filesystem::create_directories(dir);
    test::SceneLevel level;
    std::printf("%8s %10s %10s %7s %10s %10s %7s\n", "objects", "load ms", "parse ms", "ratio", "save ms",
                "print ms", "ratio");
    for (int count : {1000, 10000, 16000})
    {
        const std::string source = dir + "/scene.xml", saved = dir + "/saved.xml", printed = dir + "/printed.xml";
        Write(source, SceneText(count));
        double load = 1e30, save = 1e30;
        for (int run = 0; run < kRuns; ++run)
        {
            level.Clear();
            theObjects->SetRuntimeMode(1);
            double start = bench::Now();
            if (!level.scene.LoadFromFile(source.c_str(), ObjectClassFilter()))
            {
                std::fprintf(stderr, "the generated scene did not load\n");
                return 1;
            }
            load = std::min(load, bench::Now() - start);
            start = bench::Now();
            if (!level.scene.SaveToFile(saved.c_str()))
            {
                std::fprintf(stderr, "the scene could not be saved\n");
                return 1;
            }
            save = std::min(save, bench::Now() - start);
        }
        const double parse = bench::Best(kRuns, [&] {
            TiXmlDocument doc;
            doc.LoadFile(source.c_str(), TIXML_ENCODING_LEGACY);
        });
        TiXmlDocument tiny;
        tiny.LoadFile(source.c_str(), TIXML_ENCODING_LEGACY);
        const double print = bench::Best(kRuns, [&] { tiny.SaveFile(printed.c_str()); });
        std::printf("%8d %10.2f %10.2f %6.2fx %10.2f %10.2f %6.2fx\n", count, load, parse, load / parse, save, print,
                    save / print);
    }
    level.Clear();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
