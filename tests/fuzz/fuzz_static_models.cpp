// A StaticModels file and a snapshot from arbitrary bytes: the text before
// a line "#RAW" is the StaticModels file ("@DIR@" names the folder of the
// corpus's models a.gsm and b.gsm), the bytes after it are a.raw. Every
// reference is loaded, the static scene built on a recording device (which
// reports writes past a buffer), every model drawn and queried, and the
// items saved and read back.
#include "FuzzSceneHost.h"
#include "FuzzSupport.h"
#include "core/Kernel.h"
#include "gsmodel/GSModel.h"
#include "scene/servers/StaticModelsServer.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Turns one input into a small folder of files and runs the models server over it twice. The input
// is split into models.xml and a.raw, which lie beside two models copied from the corpus on the
// first call. A first server loads the items and goes through Exercise, then saves them; a second
// one reads that save under the same item names and goes through Exercise as well. Both servers
// work through one static host, which must be installed with SetServerHost before they load
// anything.
const std::string& Folder()
{
    static std::string dir;
    // An empty name marks the first call. Later inputs reuse the folder and its two models, and
    // only the files made from the input change.
    if (dir.empty())
    {
        dir = FuzzFile("static-models");
        mkdir(dir.c_str(), 0700);
        std::string source(__FILE__);
        // The corpus is found from this source's own path: "/src/fuzz/x.cpp" is cut at its last
        // slash and gives "/src/fuzz/corpus/gsm/".
        std::string corpus = source.substr(0, source.rfind('/')) + "/corpus/gsm/";
        WriteFuzzFile(dir + "/a.gsm", ReadFuzzFile(corpus + "container-v3"));
        WriteFuzzFile(dir + "/b.gsm", ReadFuzzFile(corpus + "stream-v2"));
    }
    return dir;
}

void Exercise(StaticModelsServer& server, FuzzSceneHost& host)
{
    CMatrix world = CMatrix::Identity();
    StaticModelRenderRecord draw;
    draw.matrix = &world;
    draw.fade = 0.5f;
    server.RenderItem(-2, nullptr);
    // Runs one id past each end: with three items the ids are -1, 0, 1, 2 and 3, so -1 and 3 must
    // be turned down by every call below.
    for (int id = -1; id <= server.GetItemCount(); ++id)
    {
        server.RenderItem(id, &draw);
        float box[6];
        StaticModelBoxQuery boxQuery;
        boxQuery.box = box;
        server.QueryItem(id, STATIC_QUERY_BOX, &boxQuery);
        uint32_t counts[2] = {0, 0};
        if (server.QueryItem(id, STATIC_QUERY_COLLISION_COUNTS, counts))
        {
            // A vertex takes three floats and a triangle three 16-bit indices, so 4 vertices and 2
            // triangles give 49 and 14 bytes. The spare bytes keep the buffers non-empty at a
            // count of 0, and widening to size_t comes before the multiplication so that a large
            // count does not wrap in 32 bits.
            std::string vertices(size_t(counts[0]) * 12 + 1, '\0'), triangles(size_t(counts[1]) * 6 + 2, '\0');
            StaticModelCollisionQuery mesh{reinterpret_cast<float*>(&vertices[0]),
                                           reinterpret_cast<uint16_t*>(&triangles[0])};
            server.QueryItem(id, STATIC_QUERY_COLLISION_MESH, &mesh);
        }
        for (int32_t part : {0, 1, -1, 1000})
        {
            StaticModelPartQuery query;
            query.part = part;
            server.QueryItem(id, STATIC_QUERY_PART, &query);
        }
        const unsigned char* snapshot = nullptr;
        if (server.QueryItem(id, STATIC_QUERY_SNAPSHOT, &snapshot) && snapshot)
        {
            // The volatile read cannot be dropped by the compiler, so a pointer to freed memory is
            // really touched and the sanitizer sees it.
            volatile unsigned char side = snapshot[0];
            (void)side;
        }
    }
    server.RenderItem(-3, nullptr);
    host.AbortOnMisuse();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static FuzzSceneHost host;
    host.device.SetFormatStride(StaticModelsServer::kVertexFormat, StaticModelsServer::kVertexBytes);
    host.WatchForMisuse();
    SetServerHost(&host);
    const std::string& dir = Folder();
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t cut = input.find("\n#RAW\n");
    // The marker is six characters long: in "abc\n#RAW\nxyz" cut is 3 and the raw part starts at
    // 9. Without a marker cut is npos, and substr takes the whole input as the text.
    std::string xml = input.substr(0, cut), raw = cut == std::string::npos ? "" : input.substr(cut + 6);
    // The search goes on behind the inserted folder name, so the replacement is not scanned again
    // and the loop ends.
    for (size_t at = xml.find("@DIR@"); at != std::string::npos; at = xml.find("@DIR@", at + dir.size()))
        xml.replace(at, 5, dir);
    std::string xmlPath = dir + "/models.xml", saved = dir + "/saved.xml";
    WriteFuzzFile(xmlPath, xml);
    // Removes the snapshot an earlier input may have left, so the result depends on this input
    // alone.
    if (cut == std::string::npos)
        remove((dir + "/a.raw").c_str());
    else
        WriteFuzzFile(dir + "/a.raw", raw);

    StaticModelsServer server;
    ResourceServer::ItemRefs refs;
    for (const char* id : {"a", "b", "A", "c", ""})
    {
        ResourceItemRef ref;
        ref.id = id;
        ref.fileRef = CStr("file:") + xmlPath.c_str();
        refs.push_back(ref);
    }
    server.LoadItemRefs(refs);
    server.AddItem((CStr("file:") + xmlPath.c_str()).c_str(), "z");
    Exercise(server, host);
    if (server.SaveServerFile(saved.c_str()))
    {
        StaticModelsServer back;
        // Items are added in id order under their old names.
        for (int id = 0; id < server.GetItemCount(); ++id)
            back.AddItem((CStr("file:") + saved.c_str()).c_str(), server.GetItemName(id).c_str());
        Exercise(back, host);
    }
    SetServerHost(nullptr);
    return 0;
}
