/*
 * Builds the road tests' models in memory and sets up and takes down the world they run in. The
 * fixture's constructor installs its own world host, server host and model render device in place
 * of the global ones, then creates scene, landscape and road manager on top. The destructor
 * removes these and puts the earlier globals back, so one test does not affect the next. Within a
 * test, roadsets have to be added before the nodes that name them, because a node looks up its
 * roadset index when it is added.
 */
#include "RoadTestSupport.h"

#include "core/KernelAlloc.h"
#include "landscape/CollisionCell.h"

#include <cstring>

namespace test {

// The caller owns the returned model. Each mesh gets its own copy of the same vertices and
// triangles, and mesh j uses material j, so every set needs one entry per mesh.
AnimatedModel* MakeRoadModel(const std::vector<RoadVertex>& vertices, const std::vector<uint16_t>& triangles, int sets,
                             int meshes)
{
    AnimatedModel* model = new AnimatedModel;
    model->m_noRenderResources = true;
    // One root bone that the static meshes follow.
    ModelBone bone;
    // Clears the whole array, so that the bytes after "root" are defined as well.
    memset(bone.name, 0, sizeof bone.name);
    strcpy(bone.name, "root");
    bone.id = 0;
    bone.parent = -1;
    bone.position = CVector(0, 0, 0);
    bone.rotation = Quaternion(0, 0, 0, 1);
    model->m_bones.push_back(bone);
    model->m_inverseBindMatrices.push_back(CMatrix::Identity());
    model->m_boneCount = 1;
    model->m_staticMeshCount = int16_t(meshes);
    model->m_meshes = new ModelMesh[size_t(meshes)];
    model->m_meshCount = uint32_t(meshes);
    model->m_skins.resize(size_t(sets));
    for (int s = 0; s < sets; ++s)
        model->m_skins[size_t(s)].resize(size_t(meshes));
    // The box starts inside out, so the first vertex replaces both corners. Without vertices it
    // stays that way.
    CVector low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (const RoadVertex& v : vertices)
    {
        low = CVector(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
        high = CVector(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
    }
    model->m_boxMin = low;
    model->m_boxMax = high;
    for (int j = 0; j < meshes; ++j)
    {
        ModelMesh& mesh = model->m_meshes[j];
        snprintf(mesh.m_name, sizeof mesh.m_name, "road%d", j);
        mesh.m_type = MESH_STATIC;
        mesh.m_index = j;
        mesh.m_material = j;
        // Points at the model's own vector, so it holds only as long as the model lives.
        mesh.m_materialSets = &model->m_skins;
        // Six floats of four bytes: position, then normal, in the order packed below. The
        // allocation and the copy offsets rely on the same 24.
        mesh.m_stride = 24;
        mesh.m_vertexFormat = kRoadFormat;
        mesh.m_vertexCount = int32_t(vertices.size());
        mesh.m_vertices = static_cast<uint8_t*>(KAlloc(vertices.size() * 24));
        for (size_t k = 0; k < vertices.size(); ++k)
        {
            const float f[6] = {vertices[k].x, vertices[k].y, vertices[k].z, vertices[k].nx, vertices[k].ny, vertices[k].nz};
            memcpy(mesh.m_vertices + k * 24, f, 24);
        }
        // The draw arrays are the same memory as the source arrays, not second copies, so a change
        // to one shows in the other.
        mesh.m_drawVertices = mesh.m_vertices;
        mesh.m_drawVertexCount = mesh.m_vertexCount;
        mesh.m_triangleCount = uint32_t(triangles.size() / 3);
        // The two extra bytes keep the request above zero when there are no triangles.
        mesh.m_triangles = static_cast<uint16_t*>(KAlloc(triangles.size() * 2 + 2));
        memcpy(mesh.m_triangles, triangles.data(), triangles.size() * 2);
        mesh.m_drawIndices = mesh.m_triangles;
        mesh.m_drawIndexCount = int32_t(triangles.size());
    }
    return model;
}

AnimatedModel* MakeStripModel(const std::vector<float>& xs, float zMin, float zMax)
{
    // Row 0 at zMin (vertices 0 .. n-1), row 1 at zMax (n .. 2n-1).
    std::vector<RoadVertex> vertices;
    for (float z : {zMin, zMax})
        for (float x : xs)
            vertices.push_back(RoadVertex{x, 0, z});
    std::vector<uint16_t> triangles;
    const uint16_t n = uint16_t(xs.size());
    // With three xs, row 0 is 0..2 and row 1 is 3..5, and i = 0 gives (0, 3, 1) and (1, 3, 4). For
    // ascending xs and zMin below zMax, both triangles wind so that their normal points up. Fewer
    // than two xs give no triangles.
    for (uint16_t i = 0; i + 1 < n; ++i)
    {
        triangles.insert(triangles.end(), {i, uint16_t(n + i), uint16_t(i + 1)});
        triangles.insert(triangles.end(), {uint16_t(i + 1), uint16_t(n + i), uint16_t(n + i + 1)});
    }
    return MakeRoadModel(vertices, triangles);
}

RoadTest::RoadTest(int levelSize) : L(levelSize)
{
    space = dSimpleSpaceCreate(nullptr);
    // The geometry belongs to its objects, not to the space.
    dSpaceSetCleanup(space, 0);
    worldHost.space = space;
    previousWorld = SetWorldHost(&worldHost);
    previousHost = SetServerHost(&host);
    RegisterLandscapeClasses();
    device.SetFormatStride(kRoadFormat, 24);
    previousModelDevice = AnimatedModel::GetRenderDevice();
    AnimatedModel::SetRenderDevice(&device);
    scene.reset(new SceneGraph);
    host.world.scene = scene.get();
    host.world.size = L;
    scene->SetWorld(&host.world);
    land = new Landscape;
    land->SetHost(&level);
    level.levelSize = L;
    host.world.land = land;
    EXPECT_TRUE(land->PrepareGrids(L));
    EXPECT_TRUE(land->InitCollision());
    // The low corner, then the high corner of the whole land, 128 units per land unit: with L = 2
    // it runs from 0 to 256 in x and z.
    const float all[6] = {0, 0, 0, L * 128.0f, 0, L * 128.0f};
    scene->ClearVisibleMask();
    scene->MarkCellRect(all, 1, 0xFF);
    scene->BuildRingTable();
    manager.reset(new RoadManager);
    manager->SetLandscape(land);
    manager->Init();
    // Drops what the setup itself made the device record, so a test sees only its own calls.
    device.Log().Clear();
}

RoadTest::~RoadTest()
{
    // The manager's meshes leave the grid before it goes.
    manager.reset();
    delete land;
    scene.reset();
    AnimatedModel::SetRenderDevice(previousModelDevice);
    SetServerHost(previousHost);
    SetWorldHost(previousWorld);
    // The space goes last, after the manager and the landscape that were set up with it.
    dSpaceDestroy(space);
}

Roadset* RoadTest::AddRoadset(const char* name, const std::vector<std::pair<int, AnimatedModel*>>& models)
{
    Roadset* set = new Roadset;
    set->m_name = name;
    for (const auto& entry : models)
        set->AddModel(entry.first, entry.second);
    // The edge tables are built from the models, so this comes after the last AddModel.
    set->BuildEdgeTables();
    manager->AddRoadset(set);
    return set;
}

RoadNode* RoadTest::AddNode(const char* name, const CVector& org, const std::vector<const char*>& links,
                            const char* roadset)
{
    RoadNode* node = new RoadNode;
    node->SetName(name);
    node->m_org = org;
    node->m_roadsetName = roadset;
    // Looked up now and not again here, so a roadset added later does not change the index.
    node->m_roadsetIndex = manager->FindRoadset(CStr(roadset));
    // Only names are stored, and the m_links pointers are left alone. Names beyond the fourth are
    // ignored.
    for (size_t k = 0; k < links.size() && k < 4; ++k)
        node->m_linkNames[k] = links[k];
    manager->GetRoot()->AddChild(node);
    return node;
}

CVector RoadTest::Placed(const RoadNode* node, int k) const
{
    // Positions are packed three floats to a vertex, so k = 2 reads floats 6 to 8. The node must
    // already have positions, and k must lie within them.
    const float* p = node->m_positions + 3 * k;
    return CVector(p[0], p[1], p[2]);
}

}  // namespace test
