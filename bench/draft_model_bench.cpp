// Draft model files at scale: generated skinned models of 10k, 50k and 200k
// vertices (30 bones, 3 sequences of 30 frames) read as verification models
// (no device), against opening the same file with ChunkFile and copying
// every chunk; saved, against writing the same bytes to a temporary file
// and renaming it.
#include "BenchTiming.h"
#include "models/AnimatedModel.h"

#include "file/ChunkFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Now;

// The best times of a and of b, measured in alternating blocks of runs so
// that both see the same machine (a shared machine's load and clock change
// from second to second), until each has had at least `runs` runs and the
// blocks have taken at least budget milliseconds: a measurement of a few
// hundredths of a millisecond is the best of hundreds. Within a block the
// same work repeats back to back, so each side's best is with its own data
// as warm as running alone would leave it.
template <class A, class B>
void BestInBlocks(int runs, double budget, A a, B b, double& bestA, double& bestB)
{
    const int kBlock = 8;
    bestA = bestB = 1e30;
    double start = Now();
    for (int done = 0; done < runs || Now() - start < budget; done += kBlock)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            double t = Now();
            a();
            bestA = std::min(bestA, Now() - t);
        }
        for (int i = 0; i < kBlock; ++i)
        {
            double t = Now();
            b();
            bestB = std::min(bestB, Now() - t);
        }
    }
}

const int kRuns = 9;
const double kBudget = 400;  // milliseconds for each pair of measurements

const int kBones = 30;
const int kFrames = 30;
const int kMeshVertices = 50000;  // below the 16-bit index limit

struct Out
{
    std::string s;
    Out& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s.push_back(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Out& I16(int v)
    {
        s.push_back(char(v & 0xFF));
        s.push_back(char((v >> 8) & 0xFF));
        return *this;
    }
    Out& F(float f)
    {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        return U32(bits);
    }
    Out& Name(const char* text, size_t field)
    {
        std::string f(text);
        f.resize(field, '\0');
        s += f;
        return *this;
    }
    Out& Transform(float x, float y, float z) { return F(x).F(y).F(z).F(0).F(0).F(0).F(1).F(1).F(1).F(1); }
};

// One skinned mesh: positions, normals, texture coordinates, two weights a
// vertex, and one triangle a vertex.
void PackMesh(Out& out, int vertices, int seed)
{
    out.U32(2).I16(0).U32(uint32_t(vertices)).U32(uint32_t(vertices)).I16(0).U32(4);
    out.U32(0).U32(12).U32(1).U32(12).U32(3).U32(8).U32(22).U32(0);
    for (int v = 0; v < vertices; ++v)
        out.F(float(v % 97)).F(float(v % 89 + seed)).F(float(v % 83));
    for (int v = 0; v < vertices; ++v)
        out.F(0).F(0).F(1);
    for (int v = 0; v < vertices; ++v)
        out.F(float(v % 7) / 7).F(float(v % 11) / 11);
    for (int v = 0; v < vertices; ++v)
        out.U32(2).I16(v % kBones).F(0.75f).I16((v + 1) % kBones).F(0.25f);
    for (int i = 0; i < 3 * vertices; ++i)
        out.I16((i * 7) % vertices);
}

std::map<uint32_t, std::string> Chunks(int total)
{
    int meshes = (total + kMeshVertices - 1) / kMeshVertices;
    std::map<uint32_t, std::string> c;
    c[6] = Out().U32(uint32_t(meshes)).U32(1).U32(kBones).U32(3).s;
    Out bones;
    for (int b = 0; b < kBones; ++b)
    {
        char name[16];
        snprintf(name, sizeof name, "bone%d", b);
        bones.Name(name, 40).I16(b - 1).Transform(0, 1, 0);
    }
    c[3] = bones.s;
    Out m;
    for (int j = 0, left = total; j < meshes; ++j, left -= kMeshVertices)
        PackMesh(m, left < kMeshVertices ? left : kMeshVertices, j);
    c[1] = m.s;
    Out sequences;
    for (const char* name : {"STAND1", "ATTACK1", "BLOCK1"})
    {
        sequences.Name(name, 25).U32(kFrames).U32(33).U32(0).U32(0);
        for (int f = 0; f < kFrames; ++f)
            for (int b = 0; b < kBones; ++b)
                sequences.Transform(0, 1, 0.01f * f);
    }
    c[4] = sequences.s;
    Out skins;
    skins.U32(1);
    for (int i = 0; i < 17; ++i)
        skins.F(1);
    skins.U32(0).U32(0);
    c[8] = skins.s;
    c[9] = Out().U32(0).s;
    return c;
}

bool WriteChunks(const std::string& path, const std::map<uint32_t, std::string>& chunks)
{
    ChunkFile f;
    if (f.Open(path.c_str(), CHUNK_WRITE) != CHUNK_OK)
        return false;
    f.SetName("DFT");
    f.SetVersion(1);
    for (const auto& c : chunks)
    {
        f.AddChunk(c.first);
        f.AppendData(c.first, uint32_t(c.second.size()), c.second.data());
    }
    return f.Close() == CHUNK_OK;
}

std::vector<uint8_t> g_copy;

size_t ReadChunks(const std::string& path)
{
    ChunkFile f;
    if (f.Open(path.c_str(), CHUNK_READ) != CHUNK_OK)
        return 0;
    size_t bytes = 0;
    for (uint32_t id = 1; id <= 11; ++id)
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

std::string ReadAll(const std::string& path)
{
    std::string s;
    if (FILE* f = fopen(path.c_str(), "rb"))
    {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        fclose(f);
    }
    return s;
}

bool WriteBytes(const std::string& path, const std::string& bytes)
{
    std::string temp = path + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = fclose(f) == 0 && ok;
    return ok && rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main()
{
    // As in the GAM benchmark: above glibc's mmap threshold each model's
    // blocks would be fresh pages, whose first touch costs more than the
    // conversion; the heap is told to reuse its memory.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    std::string dir = "/tmp/pv-draft-bench-" + std::to_string(getpid());
    std::string mk = "mkdir -p " + dir;
    if (system(mk.c_str()) != 0)
        return 1;
    printf("Draft model load vs ChunkFile read + copy of every chunk; save vs writing the same bytes (best of at least 9 runs and 0.4 s, in blocks alternating with the floor)\n");
    bool met = true;
    for (int vertices : {10000, 50000, 200000})
    {
        std::string path = dir + "/model" + std::to_string(vertices) + ".sam";
        std::string saved = dir + "/saved" + std::to_string(vertices) + ".sam";
        if (!WriteChunks(path, Chunks(vertices)))
        {
            printf("cannot write %s\n", path.c_str());
            return 1;
        }
        size_t bytes = ReadChunks(path);
        bool ok = true;
        double readFloor = 0, load = 0;
        BestInBlocks(
            kRuns, kBudget, [&] { bytes = ReadChunks(path); },
            [&] {
                AnimatedModel model;
                model.m_noRenderResources = true;
                ok = model.LoadFromDraft(path.c_str(), false) && ok;
            },
            readFloor, load);
        AnimatedModel model;
        model.m_noRenderResources = true;
        ok = model.LoadFromDraft(path.c_str(), false) && ok;
        ok = model.Save(saved.c_str()) && ok;
        std::string image = ReadAll(saved);
        double writeFloor = 0, save = 0;
        BestInBlocks(
            kRuns, kBudget, [&] { ok = WriteBytes(saved, image) && ok; },
            [&] { ok = model.Save(saved.c_str()) && ok; }, writeFloor, save);
        double loadRatio = load / readFloor, saveRatio = save / writeFloor;
        met = met && loadRatio <= 4.0 && saveRatio <= 3.0;
        printf("%7d vertices (%8zu bytes): load %8.3f ms / floor %7.3f ms = %5.2f (%.4f ms per 1k vertices); "
               "save %8.3f ms / floor %7.3f ms = %5.2f (%.4f ms per 1k vertices)%s\n",
               vertices, bytes, load, readFloor, loadRatio, load * 1000.0 / vertices, save, writeFloor, saveRatio,
               save * 1000.0 / vertices, ok ? "" : " (FAILED)");
        remove(path.c_str());
        remove(saved.c_str());
    }
    rmdir(dir.c_str());
    printf("target (load within 4x, save within 3x): %s\n", met ? "met" : "NOT met");
    return 0;
}
