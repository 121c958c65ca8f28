// GAM model loading at scale: generated models of 1k, 10k and 100k vertices
// (a third each in a static, a bone-attached and a skinned mesh), loaded
// with the null device, against the floor of reading the same file with
// ChunkFile and copying each chunk once.
#include "BenchTiming.h"
#include "models/AnimatedModel.h"

#include "file/ChunkFile.h"
#include "plugins/RecordingRenderDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Best;
using bench::Now;

const int kBones = 16;
const uint32_t kStride = 32;  // VERTEX_XYZNT1

void FillMesh(ModelMesh& mesh, int index, int type, int vertices)
{
    snprintf(mesh.m_name, sizeof mesh.m_name, "mesh%d", index);
    mesh.m_type = type;
    mesh.m_index = index;
    mesh.m_bone = type == MESH_BONE_ATTACHED ? kBones - 1 : 0;
    mesh.m_stride = kStride;
    mesh.m_vertexFormat = VERTEX_XYZNT1;
    mesh.m_vertexCount = vertices;
    mesh.m_vertices = static_cast<uint8_t*>(KAlloc(size_t(vertices) * kStride));
    for (size_t i = 0; i < size_t(vertices) * kStride; ++i)
        mesh.m_vertices[i] = uint8_t(i * 13);
    mesh.m_drawVertices = mesh.m_vertices;
    mesh.m_drawVertexCount = vertices;
    mesh.m_triangleCount = uint32_t(vertices);
    mesh.m_triangles = static_cast<uint16_t*>(KAlloc(size_t(vertices) * 6));
    for (int i = 0; i < 3 * vertices; ++i)
        mesh.m_triangles[i] = uint16_t((i * 7) % vertices);
    mesh.m_drawIndices = mesh.m_triangles;
    mesh.m_drawIndexCount = 3 * vertices;
    if (type != MESH_SKINNED)
        return;
    mesh.m_skinVertices = static_cast<SkinVertex*>(KAlloc(sizeof(SkinVertex) * size_t(vertices)));
    for (int v = 0; v < vertices; ++v)
    {
        SkinVertex& s = mesh.m_skinVertices[v];
        s.count = 2;
        for (int k = 0; k < kMaxInfluences; ++k)
            s.influences[k] = SkinInfluence{uint16_t((v + k) % kBones), 0.5f, CVector(v, k, 1), CVector(0, 1, 0)};
    }
}

// Writes a model of about total vertices (split over three meshes, each
// below the 16-bit index limit) and answers whether it was saved.
bool WriteModel(const std::string& path, int total)
{
    AnimatedModel model;
    model.m_noRenderResources = true;
    for (int b = 0; b < kBones; ++b)
    {
        ModelBone bone;
        memset(bone.name, 0, sizeof bone.name);
        snprintf(bone.name, sizeof bone.name, "bone%d", b);
        bone.id = b;
        bone.parent = b - 1;
        bone.position = CVector(0, 1, 0);
        bone.rotation = Quaternion();
        model.m_bones.push_back(bone);
        model.m_inverseBindMatrices.push_back(CMatrix::Identity());
    }
    model.m_boneCount = kBones;
    int per = total / 3;
    int meshesPerType = (per + 59999) / 60000;
    int each = per / meshesPerType;
    model.m_meshCount = uint32_t(3 * meshesPerType);
    model.m_meshes = new ModelMesh[model.m_meshCount];
    model.m_rigidMeshCount = model.m_skinnedMeshCount = model.m_staticMeshCount = int16_t(meshesPerType);
    const int types[] = {MESH_STATIC, MESH_BONE_ATTACHED, MESH_SKINNED};
    for (uint32_t j = 0; j < model.m_meshCount; ++j)
    {
        FillMesh(model.m_meshes[j], int(j), types[j % 3], each);
        model.m_meshes[j].m_materialSets = &model.m_skins;
    }
    model.m_skins.resize(1);
    model.m_skins[0].resize(1);
    model.m_sequences.resize(1);
    ModelSequence& s = model.m_sequences[0];
    strcpy(s.name, "STAND1");
    s.channelCount = kBones;
    s.frameCount = 30;
    s.ticksPerFrame = 33;
    s.keys.resize(size_t(kBones) * 30, SequenceKey{0, CVector(0, 1, 0), Quaternion()});
    model.m_sequenceCount = 1;
    return model.SaveGAM(path.c_str());
}

// The floor: the container read whole and each chunk copied once, into
// memory made and touched before the timing so that the floor is reading
// and copying, not the system's first touch of fresh pages.
std::vector<uint8_t> g_copy;

size_t ReadChunks(const std::string& path)
{
    ChunkFile f;
    if (f.Open(path.c_str(), CHUNK_READ) != CHUNK_OK)
        return 0;
    size_t bytes = 0;
    for (uint32_t id : {1u, 2u, 4u, 8u, 15u, 240u})
    {
        ChunkInfo info;
        if (f.GetChunkInfo(id, info) != CHUNK_OK)
            continue;
        if (g_copy.size() < bytes + info.size)
            g_copy.resize(bytes + info.size, 1);
        memcpy(g_copy.data() + bytes, info.data, info.size);
        bytes += info.size;
    }
    f.Close();
    return bytes;
}

}  // namespace

int main()
{
    // The null device keeps each buffer in its own heap block; above glibc's
    // mmap threshold every block would be fresh pages, whose first touch
    // costs more than the copy itself on a virtual machine. A device keeps
    // its pools, so the heap is told to reuse its memory too.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    RecordingRenderDevice device;
    device.SetRecording(false);
    device.SetFormatStride(VERTEX_XYZNT1, kStride);
    AnimatedModel::SetRenderDevice(&device);
    std::string dir = "/tmp/pv-gam-bench-" + std::to_string(getpid());
    std::string mk = "mkdir -p " + dir;
    if (system(mk.c_str()) != 0)
        return 1;
    printf("GAM load vs ChunkFile read + one copy per chunk (best of 15)\n");
    bool met = true;
    for (int vertices : {1000, 10000, 100000})
    {
        std::string path = dir + "/model" + std::to_string(vertices) + ".gam";
        if (!WriteModel(path, vertices))
        {
            printf("cannot write %s\n", path.c_str());
            return 1;
        }
        size_t bytes = ReadChunks(path);  // sizes the copy's memory
        double floor = Best(15, [&] { bytes = ReadChunks(path); });
        bool ok = true;
        double load = Best(15, [&] {
            AnimatedModel model;
            ok = model.LoadGAM(path.c_str(), false) && ok;
        });
        AnimatedModel::SetRenderDevice(nullptr);
        double bare = Best(15, [&] {
            AnimatedModel model;
            ok = model.LoadGAM(path.c_str(), false) && ok;
        });
        AnimatedModel::SetRenderDevice(&device);
        double ratio = load / floor;
        met = met && ratio <= 3.0;
        printf("%7d vertices (%8zu bytes): load %8.3f ms, floor %8.3f ms, ratio %.2f (without a device %.2f)%s\n",
               vertices, bytes, load, floor, ratio, bare / floor, ok ? "" : " (LOAD FAILED)");
        remove(path.c_str());
    }
    rmdir(dir.c_str());
    AnimatedModel::SetRenderDevice(nullptr);
    printf("target (within 3x at every size): %s\n", met ? "met" : "missed");
    return 0;
}
