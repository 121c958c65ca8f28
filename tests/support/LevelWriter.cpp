/*
 * Writes level data under a root folder: folders, plain files, chunk files, box models and pass
 * maps. Each writer joins the relative path to the root and reports a failure through one shared
 * method, which keeps the first message and returns false. The box model is built in memory with
 * one mesh, its bones and a collision box, then saved. The plain file writer makes no folders, so
 * theirs must exist first.
 */
#include "support/LevelWriter.h"

#include "Server/PlayerPassMap.h"
#include "core/KernelAlloc.h"
#include "core/Quaternion.h"
#include "file/ChunkFile.h"
#include "models/AnimatedModel.h"
#include "models/DraftFormat.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace test {

const char kLevelXmlHead[] = "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n";

bool BuildBoxModel(AnimatedModel& model, const CVector& half, const std::vector<BoxBone>& bones)
{
    static const float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                        {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // Two triangles for each of the six sides, as indices into the corners above; 0, 2, 1 and 0,
    // 3, 2 cover the side at z = -1.
    static const uint16_t faces[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                       3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    const int stride = 32;  // position, normal, one texture coordinate pair
    // The kernel's pool answers null when it is out of memory.
    ModelMesh* meshes = new ModelMesh[1];
    float* v = static_cast<float*>(KAlloc(8 * stride));
    uint16_t* triangles = static_cast<uint16_t*>(KAlloc(sizeof(faces)));
    // Nothing is hung on the model until all three blocks exist, so a failure leaves it as it
    // came.
    if (!meshes || !v || !triangles)
    {
        delete[] meshes;
        KFree(v);
        KFree(triangles);
        return false;
    }
    model.m_meshes = meshes;
    model.m_meshCount = 1;
    ModelMesh& mesh = meshes[0];
    std::snprintf(mesh.m_name, sizeof(mesh.m_name), "box");
    mesh.m_type = MESH_BONE_ATTACHED;
    mesh.m_material = -1;
    mesh.m_stride = stride;
    mesh.m_vertexFormat = 7;
    // The three components fill the stride, 12 + 12 + 8 = 32 bytes or eight floats, which is why
    // each vertex below starts at 8 * k.
    mesh.m_components.push_back(VertexComponent{draft::COMPONENT_POSITION, 12});
    mesh.m_components.push_back(VertexComponent{draft::COMPONENT_NORMAL, 12});
    mesh.m_components.push_back(VertexComponent{draft::COMPONENT_UV1, 8});
    mesh.m_vertexCount = 8;
    for (int k = 0; k < 8; ++k)
    {
        float* out = v + 8 * k;
        out[0] = half.x * corners[k][0];
        out[1] = half.y * corners[k][1];
        out[2] = half.z * corners[k][2];
        // The corner's direction stands in for the normal of its faces.
        const float n = 0.57735027f;
        // 0.577 is one over the square root of three, so three equal parts give a length of one.
        out[3] = n * corners[k][0];
        out[4] = n * corners[k][1];
        out[5] = n * corners[k][2];
        out[6] = corners[k][0] > 0 ? 1.0f : 0.0f;
        out[7] = corners[k][1] > 0 ? 1.0f : 0.0f;
    }
    mesh.m_vertices = reinterpret_cast<uint8_t*>(v);
    mesh.m_triangles = triangles;
    std::memcpy(mesh.m_triangles, faces, sizeof(faces));
    mesh.m_triangleCount = 12;
    SkinGroup group;
    group.name = "body";
    group.meshes.push_back(0);
    group.maxSize = group.minSize = 1;
    model.m_meshGroups.push_back(group);
    for (size_t b = 0; b < bones.size(); ++b)
    {
        ModelBone bone{};
        std::snprintf(bone.name, sizeof(bone.name), "%s", bones[b].name);
        bone.id = int32_t(b);
        // The first bone is the root and the later ones hang from it, so the list's order matters.
        bone.parent = b ? 0 : -1;
        bone.position = bones[b].position;
        // A quaternion takes half the angle: one quarter turn is 90 degrees, so 45 here, giving
        // about 0.707 for both x and w.
        const float halfAngle = 0.7853982f * float(bones[b].quarterTurnsX);
        bone.rotation = Quaternion(std::sin(halfAngle), 0, 0, std::cos(halfAngle));
        model.m_bones.push_back(bone);
    }
    model.m_boneCount = int16_t(bones.size());
    model.AssignMeshSkinGroups();
    model.UpdateSkinCount();
    CollisionPrimitive box;
    box.kind = 0;
    box.position = CVector(0, 0, 0);
    // Full edge lengths, not halves: a half of 0.5, 0.8, 0.5 makes a box of 1, 1.6, 1.
    box.size = CVector(2 * half.x, 2 * half.y, 2 * half.z);
    model.m_collisionPrimitives.push_back(box);
    model.m_boxMin = CVector(-half.x, -half.y, -half.z);
    model.m_boxMax = half;
    return true;
}

bool LevelWriter::Dir(const std::string& relative)
{
    std::string path = m_root;
    // Makes each folder on the way down: data/levels/demo gives data, data/levels, then the whole.
    // The loop runs one past the end so that the last part is made too.
    for (size_t at = 0; at <= relative.size(); ++at)
        if (at == relative.size() || relative[at] == '/')
        {
            path = m_root + "/" + relative.substr(0, at);
            if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
                return Fail("cannot make the folder " + path);
        }
    return true;
}

bool LevelWriter::File(const std::string& relative, const std::string& bytes)
{
    std::string path = m_root + "/" + relative;
    // Written beside the target and renamed over it, so a failed write does not leave half a file
    // under the real name.
    std::string temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f)
        return Fail("cannot write " + path);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes the buffer, so a write error may show only here; the file is closed even
    // after a short write.
    written = std::fclose(f) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return Fail("cannot write " + path);
    }
    return true;
}

bool LevelWriter::Chunks(const std::string& relative, const char* type, uint32_t version,
                         const std::vector<std::pair<uint32_t, std::string>>& chunks)
{
    std::string path = m_root + "/" + relative;
    ChunkFile file;
    if (file.Open(path.c_str(), CHUNK_WRITE) != CHUNK_OK)
        return Fail("cannot write " + path);
    bool ok = file.SetName(type) == CHUNK_OK && file.SetVersion(version) == CHUNK_OK;
    for (const auto& chunk : chunks)
        ok = ok && file.AddChunk(chunk.first) == CHUNK_OK &&
             file.AppendData(chunk.first, uint32_t(chunk.second.size()), chunk.second.data()) == CHUNK_OK;
    // Finish runs even after a failed step and is told of it; both results must be good.
    if (file.Finish(ok) != CHUNK_OK || !ok)
        return Fail("cannot write " + path);
    return true;
}

bool LevelWriter::Model(const std::string& relative, const CVector& half, const std::vector<BoxBone>& bones)
{
    AnimatedModel model;
    std::string path = m_root + "/" + relative;
    return (BuildBoxModel(model, half, bones) && model.Save(CStr(path.c_str()))) ||
           Fail("cannot write the model " + path);
}

bool LevelWriter::PassMap(const std::string& relative, int side)
{
    PlayerPassMap map;
    map.Create(side, true);
    std::string path = m_root + "/" + relative;
    return map.SaveToFile(path.c_str()) || Fail("cannot write " + path);
}

bool LevelWriter::Fail(const std::string& why)
{
    if (m_error.empty())
        m_error = why;
    return false;
}

}  // namespace test
