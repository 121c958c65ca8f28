#pragma once
// Models built in code for the vehicle parts' tests, fuzz target and bench:
// their mesh groups are unit cubes; group g stands at (4g, 0, 0), holds
// one cube mesh per variant and its variant v shows mesh v of the group.
#include "core/KernelAlloc.h"
#include "models/AnimatedModel.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace test {

// A unit cube mesh (stride 12, outward triangles) about the centre.
inline void MakeCubeMesh(ModelMesh& mesh, int index, const CVector& c, int bone = 0)
{
    static const float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                        {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    static const uint16_t faces[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                       3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    std::snprintf(mesh.m_name, sizeof(mesh.m_name), "mesh%d", index);
    mesh.m_index = index;
    mesh.m_bone = bone;
    mesh.m_type = 1;
    mesh.m_stride = 12;
    mesh.m_vertexCount = 8;
    float* v = static_cast<float*>(KAlloc(8 * 12));
    for (int k = 0; k < 8; ++k)
    {
        v[3 * k] = c.x + 0.5f * corners[k][0];
        v[3 * k + 1] = c.y + 0.5f * corners[k][1];
        v[3 * k + 2] = c.z + 0.5f * corners[k][2];
    }
    mesh.m_vertices = reinterpret_cast<uint8_t*>(v);
    mesh.m_triangles = static_cast<uint16_t*>(KAlloc(sizeof(faces)));
    std::memcpy(mesh.m_triangles, faces, sizeof(faces));
    mesh.m_triangleCount = 12;
}

// Groups with the given variant counts (0: a group without variants, with
// one mesh); bones[0] is the root, the others are load points, and
// meshBones gives a mesh's bone by its index (missing: the root).
inline void BuildGroupModel(AnimatedModel& model, const std::vector<int>& variantCounts,
                            const std::vector<std::string>& bones = {"root"},
                            const std::vector<int>& meshBones = {})
{
    int total = 0;
    for (int count : variantCounts)
        total += count > 0 ? count : 1;
    model.m_meshes = new ModelMesh[size_t(total)];
    model.m_meshCount = uint32_t(total);
    int mesh = 0;
    for (size_t g = 0; g < variantCounts.size(); ++g)
    {
        SkinGroup group;
        group.name = CStr("G") + CStr(int(g));
        const int meshes = variantCounts[g] > 0 ? variantCounts[g] : 1;
        for (int v = 0; v < meshes; ++v, ++mesh)
        {
            const int bone = size_t(mesh) < meshBones.size() ? meshBones[size_t(mesh)] : 0;
            MakeCubeMesh(model.m_meshes[mesh], mesh, CVector(4.0f * float(g), 0, 0), bone);
            group.meshes.push_back(mesh);
            if (v < variantCounts[g])
                group.variants.push_back(ModelVector<int32_t>(1, v));
        }
        group.maxSize = group.minSize = 1;
        model.m_meshGroups.push_back(group);
    }
    for (size_t b = 0; b < bones.size(); ++b)
    {
        ModelBone bone{};
        // CVector's own constructor leaves it unset, which `{}` does not mend.
        bone.position = CVector(0, 0, 0);
        bone.rotation = Quaternion();
        std::snprintf(bone.name, sizeof(bone.name), "%s", bones[b].c_str());
        bone.id = int32_t(b);
        bone.parent = b ? 0 : -1;
        model.m_bones.push_back(bone);
    }
    model.m_boneCount = int16_t(bones.size());
    model.AssignMeshSkinGroups();
    model.UpdateSkinCount();
    CollisionPrimitive box;
    box.kind = 0;
    box.position = CVector(2, 0, 0);
    box.size = CVector(6, 1, 1);
    model.m_collisionPrimitives.push_back(box);
    model.m_boxMin = CVector(-0.5f, -0.5f, -0.5f);
    model.m_boxMax = CVector(4.0f * float(variantCounts.size()) - 3.5f, 0.5f, 0.5f);
}

}  // namespace test
