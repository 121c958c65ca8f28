// The sounds server at scale: a generated sounds file of 1k, 5k, 20k and 50k
// models (single, double and triple in turn) loaded by a list naming every
// one, then by a list naming every second one (half the items dropped, the
// rest kept), each against TinyXML's bare parse of the same sounds file.
// The read column is the engine's own ReadXmlFile of the sounds file, the
// part of a load that is parsing. The device is a recording one with recording off, as the null plug-in.
#include "BenchServersFile.h"
#include "BenchTiming.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "plugins/RecordingRenderDevice.h"
#include "plugins/RecordingSoundDevice.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/SoundsServer.h"

#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using bench::Best;

class BenchHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &render; }
    SoundDevice* GetSoundDevice() override { return &sound; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }

    RecordingRenderDevice render;
    RecordingSoundDevice sound;
    SceneServers servers;
};

std::string SoundsFile(int count)
{
    std::string text = "<?xml version=\"1.0\" ?>\n<sounds>\n";
    for (int i = 0; i < count; ++i)
    {
        std::string n = std::to_string(i);
        switch (i % 3)
        {
        case 0:
            text += "  <model id=\"snd" + n + "\" group=\"WEAPONS\" file=\"data/sounds/s" + n + ".wav\" />\n";
            break;
        case 1:
            text += "  <model id=\"snd" + n + "\" type=\"DOUBLE\" file_start=\"data/sounds/a" + n +
                    ".wav\" file_end=\"data/sounds/b" + n + ".wav\" />\n";
            break;
        default:
            text += "  <model id=\"snd" + n + "\" type=\"TRIPLE\" group=\"ENGINES\" file_start=\"data/sounds/a" + n +
                    ".wav\" file_loop=\"data/sounds/l" + n + ".wav\" file_end=\"data/sounds/e" + n + ".wav\" />\n";
        }
    }
    return text + "</sounds>\n";
}

std::string ServersFile(int count, int step)
{
    std::string text = "<?xml version=\"1.0\" ?>\n<Servers>\n<SoundsServer>\n";
    for (int i = 0; i < count; i += step)
        text += "  <Item id=\"snd" + std::to_string(i) + "\" />\n";
    return text + "</SoundsServer>\n</Servers>\n";
}

void Save(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

int main()
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "pv_sounds_bench";
    std::filesystem::create_directories(dir);
    BenchHost host;
    host.sound.SetRecording(false);
    SetServerHost(&host);
    Client* client = g_Kernel->GetClient();
    client->snd_Enable.SetFromString("yes", true);
    std::printf("%8s %10s %10s %8s %10s %8s %10s %8s\n", "models", "parse ms", "read ms", "ratio", "full ms", "ratio",
                "half ms", "ratio");
    for (int count : {1000, 5000, 20000, 50000})
    {
        std::string soundsPath = (dir / ("sounds" + std::to_string(count) + ".xml")).string();
        Save(soundsPath, SoundsFile(count));
        Save((dir / "full.xml").string(), ServersFile(count, 1));
        Save((dir / "half.xml").string(), ServersFile(count, 2));
        client->snd_pathToSounds.SetFromString(soundsPath.c_str(), true);
        bench::ServersSection full = bench::ReadServersSection((dir / "full.xml").string(), "SoundsServer");
        bench::ServersSection half = bench::ReadServersSection((dir / "half.xml").string(), "SoundsServer");

        double parse = Best(5, [&] {
            TiXmlDocument doc;
            doc.LoadFile(soundsPath.c_str());
        });
        double readMs = Best(5, [&] { ref_ptr<XmlDocument> doc(ReadXmlFile(soundsPath.c_str())); });
        double fullMs = 1e30, halfMs = 1e30;
        int items = 0;
        for (int run = 0; run < 5; ++run)
        {
            SoundsServer server;
            double t = bench::Now();
            server.LoadFromXml(full.doc.get(), full.element.get());
            fullMs = std::min(fullMs, bench::Now() - t);
            t = bench::Now();
            server.LoadFromXml(half.doc.get(), half.element.get());
            halfMs = std::min(halfMs, bench::Now() - t);
            items = server.GetItemCount();
        }
        std::printf("%8d %10.2f %10.2f %8.2f %10.2f %8.2f %10.2f %8.2f   (%d items kept)\n", count, parse, readMs,
                    readMs / parse, fullMs, fullMs / parse, halfMs, halfMs / parse, items);
    }
    SetServerHost(nullptr);
    std::filesystem::remove_all(dir);
    return 0;
}
