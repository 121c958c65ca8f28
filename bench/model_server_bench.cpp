// The animated models server at scale: a generated model list of 500, 1,000
// and 2,000 draft models (each its own file, the size of a small unit: 16
// bones, a rigid and a skinned mesh of 200 vertices each, three sequences
// of 8 key frames),
// loaded by a servers file naming every one, against AnimatedModel's
// LoadFromDraft of the same files one after the other, the models kept (the
// part of a load that reads models); then a servers file naming every second model, which
// drops half the items and keeps the rest without reading a file, against
// the first load. No device: neither side makes render resources. The
// models are named as the game names them, relative to the data folder
// ("data\models\unit7.sam"), and found through the data sources' scan.
#include "BenchServersFile.h"
#include "BenchTiming.h"

#include "../tests/engine/models/DraftBytes.h"
#include "models/AnimatedModel.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "scene/NameIndexRegistry.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/ServerHost.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::Best;

class BenchHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return nullptr; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return &statistics; }
    SceneServers& GetServers() override { return servers; }

    NameIndexRegistry statistics;
    SceneServers servers;
};

test::GamChunks UnitModel()
{
    using namespace test::draftfile;
    const int bones = 16, vertices = 200, frames = 8;
    test::GamChunks c;
    c[6] = Header(2, 1, bones, 3).s;
    std::string block;
    for (int i = 0; i < bones; ++i)
        block += Bone(i == 15 ? "head" : "b" + std::to_string(i), i - 1, i == 0 ? At(0, 0, 0) : At(0, 0.1f, 0)).s;
    c[3] = block;
    Mesh rigid, skinned;
    for (Mesh* m : {&rigid, &skinned})
    {
        m->kind = m == &rigid ? 1 : 2;
        m->bone = m == &rigid ? 3 : 0;
        m->vertices = vertices;
        m->components = {{0, 12}, {1, 12}, {3, 8}};
        std::vector<float> p, n, uv;
        for (int v = 0; v < vertices; ++v)
        {
            p.insert(p.end(), {float(v % 7), float(v % 11) * 0.2f, float(v % 5)});
            n.insert(n.end(), {0, 1, 0});
            uv.insert(uv.end(), {float(v % 3) * 0.5f, float(v % 4) * 0.25f});
        }
        m->data = {Floats(p).s, Floats(n).s, Floats(uv).s};
        m->triangles.clear();
        for (int t = 0; t + 2 < vertices; ++t)
            m->triangles.insert(m->triangles.end(), {t, t + 1, t + 2});
    }
    std::vector<Influences> weights;
    for (int v = 0; v < vertices; ++v)
        weights.push_back({{v % bones, 0.75f}, {(v + 1) % bones, 0.25f}});
    skinned.components.push_back({22, 0});
    skinned.data.push_back(Weights(weights));
    c[1] = MeshBlock(rigid).s + MeshBlock(skinned).s;
    c[2] = Material(0, "", {{"unit.dds", 0, 0}}).s;
    std::string sequences;
    for (const char* name : {"STAND1", "MOVE1", "ATTACK1"})
    {
        std::vector<Transform> keys;
        for (int f = 0; f < frames; ++f)
            for (int i = 0; i < bones; ++i)
                keys.push_back(At(0, i == 0 ? 0 : 0.1f, 0.01f * f, 0, 1));
        sequences += SequenceBlock(name, frames, 40, 0, {}, keys).s;
    }
    c[4] = sequences;
    return c;
}

std::string ModelList(const std::vector<std::string>& files)
{
    std::string text = "<?xml version=\"1.0\" ?>\n<AnimatedModels>\n";
    for (size_t i = 0; i < files.size(); ++i)
    {
        std::string n = std::to_string(i);
        text += "  <model id=\"unit" + n + "\" file=\"" + files[i] + "\" shadow=\"1\" trans=\"" + std::to_string(i % 2) +
                "\">\n    <sound action=\"ATTACK1\" id=\"swing" + n +
                "\"/>\n    <action name=\"ATTACK1\" startAttackFrame=\"1\"><lp id=\"head\" effect_id=\"spark\"/>"
                "</action>\n  </model>\n";
    }
    return text + "</AnimatedModels>\n";
}

std::string ServersFile(int count, int step, const std::string& list)
{
    std::string text = "<?xml version=\"1.0\" ?>\n<Servers>\n<AnimatedModelsServer>\n";
    for (int i = 0; i < count; i += step)
        text += "  <Item id=\"unit" + std::to_string(i) + "\" file=\"" + list + "\" params=\"skins:(0);\"/>\n";
    return text + "</AnimatedModelsServer>\n</Servers>\n";
}

void Save(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

int main()
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "pv_model_server_bench";
    std::filesystem::create_directories(dir / "data" / "models");
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    BenchHost host;
    SetServerHost(&host);
    std::string model = (dir / "model.sam").string();
    DataSources* sources = g_Kernel->GetDataSources();
    test::draftfile::Write(model, UnitModel());
    std::printf("%8s %12s %10s %8s %10s %8s %12s\n", "models", "draft ms", "load ms", "ratio", "reload ms", "ratio",
                "load/model");
    for (int count : {500, 1000, 2000})
    {
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i)
        {
            std::string name = "unit" + std::to_string(i) + ".sam";
            if (!std::filesystem::exists(dir / "data" / "models" / name))
                std::filesystem::copy_file(model, dir / "data" / "models" / name);
            files.push_back("data\\models\\" + name);
        }
        sources->AddDirectory("data\\models", "*.*", true);
        std::string list = (dir / ("list" + std::to_string(count) + ".xml")).string();
        Save(list, ModelList(files));
        Save((dir / "full.xml").string(), ServersFile(count, 1, list));
        Save((dir / "half.xml").string(), ServersFile(count, 2, list));
        bench::ServersSection full = bench::ReadServersSection((dir / "full.xml").string(), "AnimatedModelsServer");
        bench::ServersSection half = bench::ReadServersSection((dir / "half.xml").string(), "AnimatedModelsServer");

        // The models stay alive until the timing ends, as the server's do.
        double draft = 1e30;
        for (int run = 0; run < 3; ++run)
        {
            std::vector<AnimatedModel*> models;
            models.reserve(files.size());
            double t = bench::Now();
            for (const std::string& file : files)
            {
                AnimatedModel* m = new AnimatedModel;
                m->LoadFromDraft(CStr(file.c_str()), true);
                models.push_back(m);
            }
            draft = std::min(draft, bench::Now() - t);
            for (AnimatedModel* m : models)
            {
                m->Clear();
                delete m;
            }
        }
        double loadMs = 1e30, reloadMs = 1e30;
        int kept = 0, loaded = 0;
        for (int run = 0; run < 3; ++run)
        {
            AnimatedModelsServer* server = new AnimatedModelsServer;
            double t = bench::Now();
            server->LoadFromXml(full.doc.get(), full.element.get());
            loadMs = std::min(loadMs, bench::Now() - t);
            loaded = server->GetItemCount();
            t = bench::Now();
            server->LoadFromXml(half.doc.get(), half.element.get());
            reloadMs = std::min(reloadMs, bench::Now() - t);
            kept = server->GetItemCount();
            delete server;
        }
        std::printf("%8d %12.2f %10.2f %8.2f %10.2f %8.3f %12.4f   (%d loaded, %d kept)\n", count, draft, loadMs,
                    loadMs / draft, reloadMs, reloadMs / loadMs, loadMs / count, loaded, kept);
    }
    SetServerHost(nullptr);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    return 0;
}
