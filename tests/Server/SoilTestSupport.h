#pragma once
// The soil tables' level, shared by their tests, fuzz target and bench: a
// recording render device behind the server host, a world of its own whose
// landscape has tile kinds of the given texture names (a name the device
// fails to load gives a kind with texture id -1), and the dynamic scene
// that serves the world.
#include "Server/DynamicScene.h"
#include "landscape/Landscape.h"
#include "landscape/roads/RoadManager.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/servers/ServerHost.h"
#include "world/World.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace test {

class SoilHost : public ServerHost
{
public:
    SoilHost() : m_previous(SetServerHost(this)) {}
    ~SoilHost() override { SetServerHost(m_previous); }
    SoilHost(const SoilHost&) = delete;
    SoilHost& operator=(const SoilHost&) = delete;
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }

    RecordingRenderDevice device;
    SceneServers servers;

private:
    ServerHost* m_previous;
};

class SoilLevel
{
public:
    static constexpr const char* kFolder = "data\\tiles\\";

    // One collision cell (4 x 4 squares) of four tile kinds in this order:
    // "Sand01.dds", "MUD01.tga", "broken.dds" (which the device fails to
    // load) and "grass01.dds". Square (x, z) is entry x + 4 z: (1, 0), (2, 0)
    // and (3, 0) show kinds 1, 2 and 3, (2, 1) mud, (1, 2) grass, the others
    // sand. tileFile: where the level's tile map is written.
    explicit SoilLevel(const std::string& tileFile) : SoilLevel(tileFile, DefaultSquares(), "broken.dds", 1) {}
    // squares: the texture name of every square, x + (4 x cells) z; the
    // kinds are the names in their first order.
    SoilLevel(const std::string& tileFile, const std::vector<std::string>& squares, const std::string& failing,
              int cells)
        : device(host.device)
    {
        if (!failing.empty())
            device.FailLoad((std::string(kFolder) + failing).c_str());
        world.reset(new World);
        land = world->GetLandscape();
        land->PrepareGrids(cells);
        WriteTileMap(tileFile, squares);
        land->ReadTiles(tileFile.c_str());
        scene.SetWorld(world.get());
    }
    ~SoilLevel() { scene.SetWorld(nullptr); }
    SoilLevel(const SoilLevel&) = delete;
    SoilLevel& operator=(const SoilLevel&) = delete;

    static std::vector<std::string> DefaultSquares()
    {
        std::vector<std::string> squares(16, "Sand01.dds");
        squares[1] = "MUD01.tga";
        squares[2] = "broken.dds";
        squares[3] = "grass01.dds";
        squares[2 + 4 * 1] = "MUD01.tga";
        squares[1 + 4 * 2] = "grass01.dds";
        return squares;
    }

    // A road set of the world's road manager with that skid-mark texture.
    Roadset* AddRoadset(const char* name, const char* wheelTrace)
    {
        Roadset* set = new Roadset;
        set->m_name = name;
        set->m_wheelTraceName = wheelTrace;
        world->GetRoadManager().AddRoadset(set);
        return set;
    }

    SoilHost host;
    RecordingRenderDevice& device;
    std::unique_ptr<World> world;
    Landscape* land = nullptr;
    DynamicScene scene;

private:
    // The text form of a tile map: the folder, a word the reader skips,
    // then every square's name and rotation.
    static void WriteTileMap(const std::string& path, const std::vector<std::string>& squares)
    {
        std::ofstream out(path, std::ios::binary);
        out << kFolder << "\ntiles\n";
        for (const std::string& name : squares)
            out << name << " 0\n";
    }
};

}  // namespace test
