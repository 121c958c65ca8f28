#pragma once
// Models built in memory for the drawing tests: meshes of a given kind,
// bone, material index and vertex format, each with real mesh buffers of
// the recording device, and material sets of plain materials.
#include "models/AnimatedModel.h"
#include "core/KernelAlloc.h"
#include "plugins/RecordingRenderDevice.h"

#include <cstring>
#include <string>
#include <vector>

namespace test {

struct MeshSpec
{
    int type = MESH_STATIC;
    int bone = 0;
    int material = 0;
    int format = VERTEX_XYZNT1;
    int vertices = 4;
    int triangles = 2;
    const char* name = "mesh";
};

// Fills model's meshes from specs; every mesh gets a vertex buffer (not a
// skinned one: it draws from the dynamic buffer), an index buffer and a
// system copy of 32-byte vertices whose first float is the mesh index.
inline void BuildMeshes(AnimatedModel& model, RenderDevice& device, const std::vector<MeshSpec>& specs)
{
    model.m_meshes = new ModelMesh[specs.size()];
    model.m_meshCount = static_cast<uint32_t>(specs.size());
    for (size_t i = 0; i < specs.size(); ++i)
    {
        const MeshSpec& s = specs[i];
        ModelMesh& m = model.m_meshes[i];
        std::strncpy(m.m_name, s.name, sizeof m.m_name - 1);
        m.m_type = s.type;
        m.m_bone = s.bone;
        m.m_index = static_cast<int32_t>(i);
        m.m_material = s.material;
        m.m_materialSets = &model.m_skins;
        m.m_vertexFormat = s.format;
        m.m_stride = 32;
        m.m_vertexCount = s.vertices;
        m.m_vertices = static_cast<uint8_t*>(KAlloc(size_t(s.vertices) * 32 + 1));
        std::memset(m.m_vertices, 0, size_t(s.vertices) * 32);
        float first = static_cast<float>(i);
        for (int v = 0; v < s.vertices; ++v)
            std::memcpy(m.m_vertices + v * 32, &first, sizeof first);
        m.m_drawVertices = m.m_vertices;
        m.m_drawVertexCount = s.vertices;
        m.m_triangleCount = uint32_t(s.triangles);
        m.m_triangles = static_cast<uint16_t*>(KAlloc(size_t(s.triangles) * 6 + 2));
        for (int t = 0; t < s.triangles * 3; ++t)
            m.m_triangles[t] = uint16_t(t % (s.vertices > 0 ? s.vertices : 1));
        m.m_drawIndices = m.m_triangles;
        m.m_drawIndexCount = s.triangles * 3;
        if (s.type != MESH_SKINNED)
            m.m_vertexBuffer = device.CreateMeshVertexBuffer(s.format, s.vertices);
        m.m_indexBuffer = device.CreateMeshIndexBuffer(s.triangles * 3);
    }
}

// count sets of `materials` materials; material j of set s has the shader
// name "s<s>m<j>" (not loaded) and no texture.
inline void BuildSets(AnimatedModel& model, int count, int materials)
{
    model.m_skins.clear();
    for (int s = 0; s < count; ++s)
    {
        MaterialSet set;
        for (int j = 0; j < materials; ++j)
        {
            ModelMaterial material;
            material.shaderName = ("s" + std::to_string(s) + "m" + std::to_string(j)).c_str();
            for (int k = 0; k < 17; ++k)
                material.values[k] = float(s * 100 + j * 10 + k);
            set.push_back(material);
        }
        model.m_skins.push_back(set);
    }
}

inline MaterialTexture Texture(int kind, int channel, const char* name, int id)
{
    MaterialTexture t;
    t.kind = kind;
    t.channel = channel;
    t.name = name;
    t.textureId = id;
    return t;
}

}  // namespace test
