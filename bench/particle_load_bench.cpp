// Particle descriptions at scale: 1,000 and 10,000 PSEditor files loaded
// through LoadParticleSystemFile, against TinyXML's bare parse of the same
// files, and the same descriptions built from their cache records through
// CreateParticleSystemFromDesc. Textures and effects go to a recording
// device with recording off, as the null renderer does.
#include "BenchTiming.h"
#include "particles/ParticleSystem.h"

#include "core/Kernel.h"
#include "plugins/RecordingRenderDevice.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::Best;
using bench::Now;

// A description as the effect editor writes it: every element, twenty keys
// of each kind and two attractors.
std::string Description(int i)
{
    std::string n = std::to_string(i);
    std::string keys;
    // Each key adds one to each of the three low bytes, and i % 7 shifts the lowest byte a little
    // from file to file. For k = 2 and i = 3 the value is -16645627, or 0xFF020205 as 32 bits.
    for (int k = 0; k < 20; ++k)
        keys += " k:" + std::to_string(k) + "=\"" + std::to_string(-16777216 + k * 65793 + i % 7) + "\"";
    std::string sizes;
    // Sizes rise evenly from 0.3 at key 0 to 1.25 at key 19.
    for (int k = 0; k < 20; ++k)
        sizes += " k:" + std::to_string(k) + "=\"" + std::to_string(0.3 + 0.05 * k) + "\"";
    // Every third description, starting with 0, is a StripAll and the others are Quad. Texture
    // names repeat after 16 files and shader types after 4, so large runs reuse the same few
    // resources.
    return "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<PSEditor>\n<PS Name=\"fx" + n +
           "\" Class=\"" + (i % 3 ? "Quad" : "StripAll") +
           "\">\n<Emitter ParticleAgeMin=\"1.000\" ParticleAgeMax=\"2.500\" MaxParticles=\"150\" EmitAtPeriod=\"20.000\" "
           "Phase=\"0.250\" EmitLength=\"1.000\" RepeatPeriod=\"3.000\" ResetTime=\"6.000\" LocalStop=\"0\" "
           "StopTime=\"0.000\" PhaseMax=\"0.750\" />\n<Force Min=\"-1.000 -2.000 -3.000\" Max=\"1.000 2.000 3.000\" "
           "Type=\"box\" PosMin=\"-0.500 0.000 -0.500\" PosMax=\"0.500 1.000 0.500\" />\n<Mesh Enable=\"1\" "
           "Points=\"8\" Radius=\"2.500\" Point1=\"1.000 2.000 3.000\" Point2=\"4.000 5.000 6.000\" "
           "Point2Max=\"7.000 8.000 9.000\" Forv=\"1\" Back=\"0\" />\n<Keys>\n<Color" +
           keys + " />\n<Size" + sizes +
           " />\n</Keys>\n<Render TrailLen=\"12\" ScaleParts=\"1.500\" BlendMode=\"3\" UpdateXForm=\"1\" "
           "SpriteAngle=\"0.500\" Orient=\"0\" Texture=\"textures\\smoke" +
           std::to_string(i % 16) +
           ".tga\" Specific=\"0\" TexTiling=\"0\" ParentDependency=\"0.250\" ShaderType=\"" + std::to_string(i % 4) +
           "\" BBoxMin=\"-5.000 -6.000 -7.000\" BBoxMax=\"5.000 6.000 7.000\" />\n<Attr Name=\"wind\" "
           "Class=\"Space\">\n<Emitter SystemMode=\"cart\" FuncMode=\"sin\" WorkMode=\"vel\" PeriodX=\"4.000\" "
           "PeriodY=\"8.000\" PeriodZ=\"1.000\" Phase=\"0.500\" EmitLength=\"1.000\" RepeatPeriod=\"2.000\" "
           "TimeMode=\"global\" EmitterOn=\"1\" />\n<Force Min=\"0.000 1.000 0.000\" Max=\"0.000 2.000 0.000\" "
           "/>\n</Attr>\n<Attr Name=\"hole\" Class=\"Point\">\n<Emitter WorkMode=\"pos\" Phase=\"0.000\" "
           "EmitLength=\"2.000\" RepeatPeriod=\"2.000\" TimeMode=\"global\" />\n<Force Min=\"-3.000\" Max=\"-1.000\" "
           "Pos=\"1.000 0.000 1.000\" />\n</Attr>\n</PS>\n</PSEditor>\n";
}

// One description in the form that WriteDesc fills and CreateParticleSystemFromDesc reads back.
struct Record
{
    ParticleEffectDesc desc;
    AttractorDescArray attractors;
};

// Writes the files, times the bare parse, the XML load and the build from records in turn, then
// removes the files. They must stay until the records are made, since those come from one more XML
// load.
void Run(int count, const std::string& dir)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
    {
        paths.push_back(dir + "/fx" + std::to_string(i) + ".xml");
        // The temporary stream is closed at the end of the statement, so each file is complete
        // before anything reads it.
        std::ofstream(paths.back(), std::ios::binary) << Description(i);
    }
    double parse = Best(3, [&] {
        for (const std::string& p : paths)
        {
            TiXmlDocument doc;
            // A failed parse aborts, because it would shorten the baseline and spoil the ratio.
            if (!doc.LoadFile(p.c_str(), TIXML_ENCODING_LEGACY))
                abort();
        }
    });
    std::vector<ParticleSystem*> systems(paths.size(), nullptr);
    // The time covers deleting the systems as well as loading them. The record run below does the
    // same, so the two times compare like with like. All systems of a run are alive together
    // before the first is deleted.
    double xml = Best(3, [&] {
        for (size_t i = 0; i < paths.size(); ++i)
            systems[i] = LoadParticleSystemFile(paths[i].c_str());
        for (ParticleSystem*& s : systems)
        {
            delete s;
            s = nullptr;
        }
    });
    std::vector<Record> records(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
    {
        ParticleSystem* s = LoadParticleSystemFile(paths[i].c_str());
        records[i].desc.Clear();
        s->WriteDesc(records[i].desc, records[i].attractors);
        // The record is used after its system is gone, so it must not point into the system.
        delete s;
    }
    double cache = Best(3, [&] {
        for (size_t i = 0; i < records.size(); ++i)
            systems[i] = CreateParticleSystemFromDesc(records[i].desc, records[i].attractors);
        for (ParticleSystem*& s : systems)
        {
            delete s;
            s = nullptr;
        }
    });
    // With a parse of 200 ms, an XML load of 300 ms and records at 20 ms, this prints 1.50x the
    // parse and 15.0x faster than XML.
    printf("%6d descriptions: bare parse %8.1f ms, XML load %8.1f ms (%.2fx the parse), records %7.1f ms "
           "(%.1fx faster than XML)\n",
           count, parse, xml, xml / parse, cache, xml / cache);
    for (const std::string& p : paths)
        std::filesystem::remove(p);
}

}  // namespace

int main()
{
    RecordingRenderDevice device;
    device.SetRecording(false);
    // Set before the first load, since textures and effects go to this device. It is cleared again
    // only after Run has deleted its systems, and before the local device is destroyed.
    ParticleSystem::SetRenderDevice(&device);
    std::string dir = std::filesystem::temp_directory_path().string() + "/particle_load_bench";
    // The directory has to exist before Run, as opening an output stream does not create one.
    std::filesystem::create_directories(dir);
    printf("particle_load_bench (targets: XML load within 2x the bare parse; records at least 10x faster)\n");
    Run(1000, dir);
    Run(10000, dir);
    std::filesystem::remove_all(dir);
    ParticleSystem::SetRenderDevice(nullptr);
    return 0;
}
