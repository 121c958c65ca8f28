// An "AnimatedModels" list from arbitrary bytes ("@DIR@" names the folder
// of three draft models made on the first run: unit.sam with 8 bones and two
// sequences, its unit_lod2.sam, and still.sam without sequences). The list
// is loaded for a servers file's references with skin filters, a model is
// added on request, the effect names are resolved, every item is queried
// and shown by a model node that plays every action, the report is written,
// a second load keeps a subset, and everything is released.
#include "../engine/models/DraftBytes.h"
#include "FuzzSceneHost.h"
#include "FuzzSupport.h"
#include "core/Kernel.h"
#include "scene/NodeRecords.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/ModelLinkRecord.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

class Host : public FuzzSceneHost
{
public:
    Host()
    {
        device.SetFormatStride(21, 20);
        counting = true;
    }
    // Names starting with "fx" are effects; they make no node here.
    int GetItemId(const CStr& name) override { return name.length() > 2 && name.c_str()[0] == 'f' ? 100 : -1; }
};

const std::string& Folder()
{
    static std::string dir;
    if (dir.empty())
    {
        dir = FuzzFile("model-list");
        mkdir(dir.c_str(), 0700);
        if (!test::WriteDraftModel(dir + "/unit.sam", 8, true) || !test::WriteDraftModel(dir + "/unit_lod2.sam", 3, false) ||
            !test::WriteDraftModel(dir + "/still.sam", 2, false))
            abort();
    }
    return dir;
}

void ShowEveryItem(AnimatedModelsServer& server)
{
    for (int id = -1; id <= server.GetItemCount(); ++id)
    {
        SgAnimatedModelNode* node = new SgAnimatedModelNode;
        int32_t item = id;
        node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &item);
        for (int32_t action = -1; action <= 32; ++action)
        {
            SequenceParamRecord record{node, action, nullptr};
            server.SetItemParam(id, AMODEL_PARAM_ACTION, &record);
            ActionFlagsQuery flags;
            flags.action = action;
            server.QueryItem(id, AMODEL_QUERY_ACTION_FLAGS, &flags);
            ActionTimeQuery time;
            time.action = action;
            server.QueryItem(id, AMODEL_QUERY_ACTION_LENGTH, &time);
            server.QueryItem(id, AMODEL_QUERY_ATTACK_START, &time);
            int32_t looped = action;
            server.QueryItem(id, AMODEL_QUERY_SOUND_LOOPED, &looped);
        }
        SequenceList all;
        for (int32_t action = -2; action < 34; ++action)
            all.push_back(action);
        SequenceParamRecord list{node, 0, &all};
        server.SetItemParam(id, AMODEL_PARAM_ACTION_LIST, &list);
        NodeUpdateRecord update{node, 17};
        server.UpdateItem(id, &update);
        NodeBox box;
        NodeBoxQuery boxQuery{node, &box};
        server.QueryItem(id, AMODEL_QUERY_BOX, &boxQuery);
        ModelLinkRecord link;
        link.modelNode = node;
        if (server.QueryItem(id, AMODEL_QUERY_MESH_LINK, &link))
        {
            KFree(link.scratch);
            server.SetItemParam(id, AMODEL_PARAM_FREE_MESH_LINK, &link);
        }
        delete node;
        CVector size;
        server.GetModelExtent(size, server.GetItemName(id).c_str());
        CMatrix m;
        server.GetModelBoneMatrix(server.GetItemName(id).c_str(), CStr("b3"), m, false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static Host host;
    SetServerHost(&host);
    host.WatchForMisuse();
    const std::string& dir = Folder();
    std::string xml(reinterpret_cast<const char*>(data), size);
    for (size_t at = xml.find("@DIR@"); at != std::string::npos; at = xml.find("@DIR@", at + dir.size()))
        xml.replace(at, 5, dir);
    std::string listPath = dir + "/models.xml";
    WriteFuzzFile(listPath, xml);
    CStr ref = CStr("file:") + listPath.c_str();

    AnimatedModelsServer* server = new AnimatedModelsServer;
    host.servers.animatedModels = server;
    server->Init();
    ResourceServer::ItemRefs refs;
    const char* ids[] = {"a", "b", "A", "c", "", "a"};
    const char* params[] = {"skins:(0,2);", "", "skins:", "skins:1", "skins:(;", "skins:7 ; x"};
    for (int i = 0; i < 6; ++i)
    {
        ResourceItemRef r;
        r.id = ids[i];
        r.fileRef = ref;
        r.params = params[i];
        refs.push_back(r);
    }
    server->LoadItemRefs(refs);
    server->RebuildNameIndex();
    server->AddItem(ref.c_str(), "z");
    server->PostLoad();
    ShowEveryItem(*server);
    server->WriteReport((dir + "/report.txt").c_str());

    ResourceServer::ItemRefs again;
    for (const char* id : {"b", "z", "d"})
    {
        ResourceItemRef r;
        r.id = id;
        r.fileRef = ref;
        again.push_back(r);
    }
    server->LoadItemRefs(again);
    server->RebuildNameIndex();
    ShowEveryItem(*server);
    server->Release();
    host.servers.animatedModels = nullptr;
    delete server;
    host.AbortOnMisuse();
    SetServerHost(nullptr);
    return 0;
}
