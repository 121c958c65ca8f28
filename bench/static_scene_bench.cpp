// The static scene's build: 500, 2,000 and 8,000 generated models (24
// vertices, 12 triangles each) packed into the shared buffers of a
// recording device with recording off, against a memcpy of the same vertex
// and index bytes. Target: within 2x, growing linearly.
#include "BenchHosts.h"
#include "BenchTiming.h"

#include "core/Kernel.h"
#include "file/LittleEndian.h"
#include "gsmodel/GSModel.h"
#include "scene/servers/StaticModelsServer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Generates model files on disk, loads them through a StaticModelsServer and times its
// BuildStaticScene against plain copies of equally many bytes. ModelBytes makes each file's
// contents, Write stores them, and main lists them in a scene.xml that the item refs point to. The
// host must be set before a server loads and stays set until the last server is gone. Both
// constants shape the files as well as the memcpy sizes, so the two sides stay comparable.
const uint32_t kVertices = 24;
const uint32_t kTriangles = 12;

// A version 3 stream model: 148-byte header, the vertices, the triangles.
std::string ModelBytes(int seed)
{
    std::string out;
    AppendU32(out, 3);
    AppendU32(out, kVertices);
    AppendU32(out, kTriangles);
    // Three 4-byte fields, this byte and the 135 zeros below add up to the 148-byte header.
    out += '\0';
    out += std::string(135, '\0');
    // Eight floats make a 32-byte vertex, the size the memcpy in main assumes. The seed shifts the
    // values: vertex 1 starts at 8 in model 0 and at 9 in model 1.
    for (uint32_t i = 0; i < kVertices; ++i)
        for (int k = 0; k < 8; ++k)
            AppendF32(out, float(seed + i * 8 + k));
    for (uint32_t t = 0; t < kTriangles * 3; ++t)
    {
        // The 36 indices run 0 to 23 and then wrap to 0 to 11, so each stays within the vertices.
        // They are written low byte first.
        uint16_t index = uint16_t(t % kVertices);
        out += char(index & 0xFF);
        out += char(index >> 8);
    }
    return out;
}

void Write(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f)
    {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
}

}  // namespace

int main()
{
    bench::SceneHost host;
    host.device.SetRecording(false);
    host.device.SetFormatStride(StaticModelsServer::kVertexFormat, StaticModelsServer::kVertexBytes);
    SetServerHost(&host);
    std::string dir = "/tmp/pvbench-static-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    std::printf("static scene build (models of %u vertices, %u triangles)\n", kVertices, kTriangles);
    std::printf("%8s %12s %12s %8s %14s\n", "models", "build ms", "memcpy ms", "ratio", "build us/model");
    for (int count : {500, 2000, 8000})
    {
        std::string xml = "<StaticModels>\n";
        ResourceServer::ItemRefs refs;
        for (int i = 0; i < count; ++i)
        {
            std::string file = dir + "/m" + std::to_string(i) + ".gsm";
            Write(file, ModelBytes(i));
            xml += "<model id=\"m" + std::to_string(i) + "\" file=\"" + file + "\" />\n";
            ResourceItemRef ref;
            ref.id = ("m" + std::to_string(i)).c_str();
            ref.fileRef = ("file:" + dir + "/scene.xml").c_str();
            refs.push_back(ref);
        }
        Write(dir + "/scene.xml", xml + "</StaticModels>\n");
        StaticModelsServer server;
        server.LoadItemRefs(refs);
        // A short load would make the build pack fewer models than the memcpy copies, and the
        // ratio would mean nothing.
        if (server.GetItemCount() != count)
        {
            std::printf("only %d of %d models loaded\n", server.GetItemCount(), count);
            return 1;
        }
        // The files are already loaded here, so disk reads and XML parsing stay out of the time.
        double build = bench::Best(7, [&] { server.BuildStaticScene(); });

        size_t vertexBytes = size_t(count) * kVertices * 32, indexBytes = size_t(count) * kTriangles * 6;
        std::vector<unsigned char> vertices(vertexBytes), indices(indexBytes);
        std::vector<unsigned char> vertexTarget(vertexBytes), indexTarget(indexBytes);
        double copy = bench::Best(7, [&] {
            // Copies model by model, 768 vertex bytes and 72 index bytes each, instead of in one
            // large block.
            for (int i = 0; i < count; ++i)
            {
                memcpy(&vertexTarget[size_t(i) * kVertices * 32], &vertices[size_t(i) * kVertices * 32],
                       kVertices * 32);
                memcpy(&indexTarget[size_t(i) * kTriangles * 6], &indices[size_t(i) * kTriangles * 6],
                       kTriangles * 6);
            }
        });
        std::printf("%8d %12.3f %12.3f %7.2fx %14.3f\n", count, build, copy, build / copy, build * 1000.0 / count);
        for (int i = 0; i < count; ++i)
            remove((dir + "/m" + std::to_string(i) + ".gsm").c_str());
    }
    // Each round overwrites scene.xml, so one removal is enough. It comes before rmdir, which only
    // removes an empty directory.
    remove((dir + "/scene.xml").c_str());
    rmdir(dir.c_str());
    SetServerHost(nullptr);
    return 0;
}
