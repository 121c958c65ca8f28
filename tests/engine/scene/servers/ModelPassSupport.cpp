/*
 * Sets up the world, host and server that the drawing tests run against, and makes the models,
 * items and nodes they draw in memory. The constructor redirects two globals, the server host and
 * the AnimatedModel render device, and the destructor points both back. A test calls NewItem first
 * and passes the id it gets to NewNode, which borrows mesh pointers from that item's level-0
 * model.
 */
#include "ModelPassSupport.h"

namespace test {

ModelPassTest::ModelPassTest()
{
    passWorld.scene = scene.get();
    passWorld.landscape = landscape;
    passHost.world = &passWorld;
    SetServerHost(&passHost);
    previousModelDevice = AnimatedModel::GetRenderDevice();
    AnimatedModel::SetRenderDevice(&passHost.device);
    server.reset(new PassServer);
    passHost.servers.animatedModels = server.get();
    device().SetViewMatrix(CMatrix::Identity());
}

ModelPassTest::~ModelPassTest()
{
    // The pass shaders a test gave the scene are the test device's, which
    // goes first.
    scene->m_objProjectorShader = scene->m_treeProjectorShader = nullptr;
    scene->m_objectLightShader = scene->m_treeLightShader = nullptr;
    scene->m_contourShader = nullptr;
    // The nodes' selections point at meshes of the server's models, so the nodes are dropped
    // before the server is.
    nodes.clear();
    server.reset();
    passHost.servers.animatedModels = nullptr;
    AnimatedModel::SetRenderDevice(previousModelDevice);
    SetServerHost(&host);
}

AnimatedModel* ModelPassTest::NewModel(const std::vector<MeshSpec>& meshes, int materials)
{
    AnimatedModel* model = new AnimatedModel;
    BuildSets(*model, 1, materials);
    BuildMeshes(*model, device(), meshes);
    model->m_boxMin = CVector(-1, 0, -1);
    model->m_boxMax = CVector(1, 2, 1);
    return model;
}

int ModelPassTest::NewItem(const std::vector<MeshSpec>& meshes, int levels, int materials, const char* name)
{
    AnimatedModelItem* item = new AnimatedModelItem;
    for (int i = 0; i < levels; ++i)
        item->m_models[i] = NewModel(meshes, materials);
    item->m_lodCount = uint8_t(levels);
    return server->Add(item, name);
}

PassNode* ModelPassTest::NewNode(int id, const CVector& p, float scale)
{
    PassNode* node = new PassNode;
    node->m_itemId = id;
    node->Place(p, scale);
    // The id must come from NewItem with at least one level, because level 0 is read without a
    // check. Its meshes must not be rebuilt while the node lives.
    AnimatedModel* model = server->GetItem(id)->m_models[0];
    for (uint32_t i = 0; i < model->m_meshCount; ++i)
        node->selection.meshes.push_back(&model->m_meshes[i]);
    nodes.emplace_back(node);
    return node;
}

std::vector<std::string> ModelPassTest::Lines() const
{
    std::vector<std::string> out;
    for (int i = 0; i < passHost.statistics.GetLineCount(); ++i)
        out.push_back(passHost.statistics.GetLine(i).c_str());
    return out;
}

}  // namespace test
