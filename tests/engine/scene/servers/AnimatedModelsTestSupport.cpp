#include "AnimatedModelsTestSupport.h"

#include "../../models/DraftBytes.h"
#include "scene/SgAnimatedModelNode.h"

namespace test {

IMPLEMENT_RTCLASS(EffectNode, SgNode, nullptr)

std::vector<std::string> EffectNode::s_destroyed;

EffectNode::~EffectNode()
{
    // GetName still works here because the SgNode part is destroyed after this body.
    s_destroyed.push_back(GetName().c_str());
}

int AnimDevice::CreateResource(int format, int vertexCount, const CStr& name, int flags)
{
    // A forced failure returns before the recording device is called, so it leaves no entry in the
    // log. Creations answer -1 and the locks below answer null.
    return failCreate ? -1 : RecordingRenderDevice::CreateResource(format, vertexCount, name, flags);
}

int AnimDevice::CreateIndexBuffer(int indexCount, int flags)
{
    return failCreate ? -1 : RecordingRenderDevice::CreateIndexBuffer(indexCount, flags);
}

int AnimDevice::CreateTexture(const char* name, int width, int height, int format)
{
    return failCreate ? -1 : RecordingRenderDevice::CreateTexture(name, width, height, format);
}

void* AnimDevice::LockVertexBuffer(int buffer, int count, int* first, int flags)
{
    return failLock ? nullptr : RecordingRenderDevice::LockVertexBuffer(buffer, count, first, flags);
}

uint16_t* AnimDevice::LockIndexBuffer(int buffer, int count, int* first, int flags)
{
    return failLock ? nullptr : RecordingRenderDevice::LockIndexBuffer(buffer, count, first, flags);
}

int AnimHost::GetItemId(const CStr& name)
{
    auto it = effectIds.find(name.c_str());
    return it == effectIds.end() ? -1 : it->second;
}

SgNode* AnimHost::CreateNodeFromId(int packedId)
{
    // Ids are noted in call order, repeats included, so a test can count how often an effect was
    // made.
    created.push_back(packedId);
    EffectNode* node = new EffectNode;
    node->SetName(("fx" + std::to_string(packedId)).c_str());
    EffectNode* part = new EffectNode;
    part->SetName(("fx" + std::to_string(packedId) + ".part").c_str());
    node->AddChild(part);
    return node;
}

AnimServerTest::AnimServerTest()
{
    // The kernel keeps its classes from one test to the next, so the class is registered only the
    // first time.
    if (!g_Kernel->FindClass(CStr(EffectNode::GetStaticClass()->m_name)))
        g_Kernel->RegisterClass(EffectNode::GetStaticClass());
    animHost.world = &world;
    // The host must be in place before the server is constructed, so that the server finds this
    // one from the start.
    SetServerHost(&animHost);
    server.reset(new AnimatedModelsServer);
    animHost.servers.animatedModels = server.get();
    EffectNode::s_destroyed.clear();
}

AnimServerTest::~AnimServerTest()
{
    // The nodes leave the server before it goes.
    scene->Clear();
    server.reset();
    animHost.servers.animatedModels = nullptr;
    // Comes last, so that the nodes and the server are torn down while their own host is still
    // active.
    SetServerHost(&host);
}

std::string AnimServerTest::WriteList(const std::string& name, const std::string& models)
{
    std::string path = Path(name);
    WriteFile(path, "<?xml version=\"1.0\"?>\n<AnimatedModels>\n" + models + "</AnimatedModels>\n");
    return path;
}

ResourceServer::ItemRefs AnimServerTest::Refs(const std::vector<std::string>& ids, const std::string& list,
                                              const std::vector<std::string>& params)
{
    ResourceServer::ItemRefs refs;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        ResourceItemRef ref;
        ref.id = ids[i].c_str();
        ref.fileRef = ("file:" + list).c_str();
        // The params list may be shorter than the ids; references beyond its end keep their
        // default params.
        if (i < params.size())
            ref.params = params[i].c_str();
        refs.push_back(ref);
    }
    return refs;
}

void AnimServerTest::Load(const std::vector<std::string>& ids, const std::string& list,
                          const std::vector<std::string>& params)
{
    ResourceServer::ItemRefs refs = Refs(ids, list, params);
    server->LoadItemRefs(refs);
    // Loading is followed by a rebuild of the name index, so that items can be looked up by name
    // afterwards.
    server->RebuildNameIndex();
}

SgAnimatedModelNode* AnimServerTest::AddModelNode(const char* name, int id)
{
    SgAnimatedModelNode* node = Add<SgAnimatedModelNode>(name);
    // The raw setter reads through a pointer, so the id is first copied into a variable of exactly
    // 32 bits.
    int32_t item = id;
    node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &item);
    return node;
}

std::vector<std::string> AnimServerTest::ItemNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < server->GetItemCount(); ++i)
        names.push_back(server->GetItemName(i).c_str());
    return names;
}

}  // namespace test
