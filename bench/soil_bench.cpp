// DynamicScene::ReadSoilProps over generated levels of 64, 256 and 809
// tile kinds (an 8 x 8-cell landscape, 1024 squares, square i showing kind
// i mod the count) and soil files of 16 types with one entry per kind, half
// of them overriding a value, against TinyXML's bare parse of the same
// files in the same run, best of five. Prints each ratio and its growth
// from the smallest level. Target: within 3x of the bare parse at 809
// kinds. The textures come from a device that keeps them in a hash table
// and records nothing (the recording device looks every name up by a walk
// of its table, which would time the test double instead of the reader).
#include "BenchTiming.h"
#include "../tests/Server/SoilTestSupport.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

const int kCells = 8;
const int kSquares = 4 * kCells * 4 * kCells;
const int kTypes = 16;
const int kRuns = 5;

std::string TileName(int kind)
{
    char name[32];
    snprintf(name, sizeof name, "Tile%03d.dds", kind);
    return name;
}

std::vector<std::string> Squares(int kinds)
{
    std::vector<std::string> squares;
    for (int i = 0; i < kSquares; ++i)
        squares.push_back(TileName(i % kinds));
    return squares;
}

std::string SoilFile(int kinds)
{
    std::string text = "<tileprops>\n <types>\n";
    for (int t = 0; t < kTypes; ++t)
        text += "  <type name=\"TYPE" + std::to_string(t) + "\" splash=\"Splash" + std::to_string(t % 5) +
                "\" friction=\"0.8\" resistance=\"0.2\" wheeltracetexture=\"data\\fx\\trace" +
                std::to_string(t % 3) + ".tga\"/>\n";
    text += " </types>\n <tiles>\n";
    for (int k = 0; k < kinds; ++k)
    {
        char name[32];
        snprintf(name, sizeof name, "tile%03d", k);
        text += std::string("  <") + name + " type=\"TYPE" + std::to_string(k % kTypes) + "\"" +
                (k % 2 ? " friction=\"0.5\"" : "") + "/>\n";
    }
    return text + " </tiles>\n</tileprops>\n";
}

class TextureTable : public RecordingRenderDevice
{
public:
    int LoadTexture(const char* fileName, int) override
    {
        auto found = m_ids.find(fileName);
        if (found != m_ids.end())
            return found->second;
        m_names.push_back(fileName);
        return m_ids[fileName] = int(m_names.size()) - 1;
    }
    void AddRefTexture(int) override {}
    void ReleaseTexture(int* texture) override
    {
        if (texture)
            *texture = -1;
    }
    const char* GetTextureName(int texture) override
    {
        return texture >= 0 && size_t(texture) < m_names.size() ? m_names[size_t(texture)].c_str() : "";
    }
    void SetTextureState(int, int, float) override {}

private:
    std::unordered_map<std::string, int> m_ids;
    std::vector<std::string> m_names;
};

struct Figures
{
    int kinds;
    double read, parse;
};

Figures Measure(int kinds, const std::string& folder)
{
    const std::string tiles = folder + "/tiles" + std::to_string(kinds) + ".txt";
    const std::string soil = folder + "/soil" + std::to_string(kinds) + ".xml";
    std::ofstream(soil, std::ios::binary) << SoilFile(kinds);
    TextureTable textures;
    test::SoilLevel level(tiles, Squares(kinds), "", kCells, &textures);
    level.AddRoadset("asphalt", "data\\fx\\road.tga");
    level.scene.GetWheelEffectKindIndex(CStr("Wheel"));
    level.scene.ReadSoilProps(soil.c_str());
    if (int(level.scene.GetTileSoilTypes().size()) != kinds)
    {
        fprintf(stderr, "soil_bench: %d kinds read, %d expected\n", int(level.scene.GetTileSoilTypes().size()), kinds);
        exit(1);
    }
    Figures f{kinds, 0, 0};
    f.parse = bench::Best(kRuns, [&] {
        TiXmlDocument doc;
        if (!doc.LoadFile(soil.c_str(), TIXML_ENCODING_LEGACY))
            abort();
    });
    f.read = bench::Best(kRuns, [&] { level.scene.ReadSoilProps(soil.c_str()); });
    std::remove(tiles.c_str());
    std::remove(soil.c_str());
    return f;
}

}  // namespace

int main()
{
    char folder[] = "/tmp/soil_bench_XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::vector<Figures> figures;
    for (int kinds : {64, 256, 809})
        figures.push_back(Measure(kinds, folder));
    rmdir(folder);
    const double first = figures.front().read / figures.front().parse;
    for (const Figures& f : figures)
    {
        const double ratio = f.read / f.parse;
        printf("soil props, %3d tile kinds: ReadSoilProps %.3f ms, TinyXML parse %.3f ms, ratio %.2f (growth %.2fx)\n",
               f.kinds, f.read, f.parse, ratio, ratio / first);
    }
    const double last = figures.back().read / figures.back().parse;
    printf("target: within 3x of the bare parse at 809 kinds: %s\n", last <= 3.0 ? "met" : "missed");
    return 0;
}
