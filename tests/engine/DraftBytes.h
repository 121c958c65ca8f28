/*
 * Builds the chunks of a model file as byte strings. Small records such as transforms, bones and
 * float arrays are packed by chained Bytes calls, and larger blocks take their bytes in through
 * Raw. Small gathers finished blocks into numbered chunks, and Write puts those in a container.
 * Counts come from the vectors passed in, and nothing here checks that the parts agree.
 */
#pragma once
// Test helpers for draft model files: records packed byte by byte from the
// draft format's tables (independent of the reader and the writer), and a
// small model to start a test from.
#include "GamBytes.h"

#include <string>
#include <utility>
#include <vector>

namespace test {
namespace draftfile {

inline Bytes Header(int meshes, int materials, int bones, int sequences)
{
    Bytes b;
    b.I32(meshes).I32(materials).I32(bones).I32(sequences);
    return b;
}

// The defaults are the identity: no offset, the unit quaternion with w last, and scale 1.
struct Transform
{
    float p[3] = {0, 0, 0};
    float q[4] = {0, 0, 0, 1};
    float s[3] = {1, 1, 1};
};

// Turns are about z alone: qz and qw are the sine and cosine of half the angle, stored as given,
// so a quarter turn is about 0.707 and 0.707.
inline Transform At(float x, float y, float z, float qz = 0, float qw = 1)
{
    Transform t;
    t.p[0] = x, t.p[1] = y, t.p[2] = z;
    t.q[2] = qz, t.q[3] = qw;
    return t;
}

inline Bytes Put(const Transform& t)
{
    Bytes b;
    b.V(t.p[0], t.p[1], t.p[2]).Q(t.q[0], t.q[1], t.q[2], t.q[3]).V(t.s[0], t.s[1], t.s[2]);
    return b;
}

inline Bytes Bone(const std::string& name, int parent, const Transform& rest)
{
    Bytes b;
    b.Name(name, 40).I16(parent);
    std::string t = Put(rest).s;
    b.Raw(t);
    return b;
}

typedef std::vector<std::pair<int, float>> Influences;

struct Mesh
{
    int kind = 1;
    int material = 0;
    int vertices = 3;
    int bone = 0;
    std::vector<std::pair<int, int>> components;  // type, size
    std::vector<std::string> data;                // one a component, as stored
    std::vector<int> triangles = {0, 1, 2};
    int triangleCount = -1;  // -1: triangles.size() / 3
};

inline Bytes Floats(const std::vector<float>& values)
{
    Bytes b;
    for (float f : values)
        b.F(f);
    return b;
}

inline std::string Weights(const std::vector<Influences>& perVertex)
{
    Bytes b;
    for (const Influences& v : perVertex)
    {
        // The count goes before the pairs, so a vertex without influences still takes up its
        // count.
        b.I32(int64_t(v.size()));
        for (const auto& i : v)
            b.I16(i.first).F(i.second);
    }
    return b.s;
}

inline Bytes MeshBlock(const Mesh& m)
{
    Bytes b;
    // A count of 0 or more wins over the derived one, so a test can write a block whose count
    // disagrees with its indices. Left at -1, six indices give 2 triangles.
    int t = m.triangleCount >= 0 ? m.triangleCount : int(m.triangles.size() / 3);
    b.I32(m.kind).I16(m.material).I32(m.vertices).I32(t).I16(m.bone).I32(int64_t(m.components.size()));
    for (const auto& c : m.components)
        b.I32(c.first).I32(c.second);
    for (const std::string& d : m.data)
        b.Raw(d);
    for (int i : m.triangles)
        b.I16(i);
    return b;
}

// Three vertices: positions (seed + v, 2v, -v), normals (0, 0, 1), texture
// coordinates (v, seed).
inline Mesh Triangle(int kind, int bone, int material, float seed)
{
    Mesh m;
    m.kind = kind;
    m.bone = bone;
    m.material = material;
    // The sizes are in bytes: 12 for the three floats of a position or normal, 8 for the two of a
    // texture coordinate. The order must match that of data below.
    m.components = {{0, 12}, {1, 12}, {3, 8}};
    std::vector<float> p, n, uv;
    for (int v = 0; v < 3; ++v)
    {
        p.insert(p.end(), {seed + v, 2.0f * v, -1.0f * v});
        n.insert(n.end(), {0, 0, 1});
        uv.insert(uv.end(), {float(v), seed});
    }
    m.data = {Floats(p).s, Floats(n).s, Floats(uv).s};
    return m;
}

inline Bytes SequenceBlock(const std::string& name, int frames, int steps, int next,
                           const std::vector<std::vector<int>>& events, const std::vector<Transform>& transforms)
{
    Bytes b;
    b.Name(name, 25).I32(frames).I32(steps).I32(next).I32(int64_t(events.size()));
    // An event is read by index, so it must hold at least three values.
    for (const auto& e : events)
        b.I32(e[0]).I16(e[1]).I16(e[2]);
    // No count is written for the transforms, so the caller must pass as many as the block's
    // reader will expect.
    for (const Transform& t : transforms)
        b.Raw(Put(t).s);
    return b;
}

struct Texture
{
    std::string name;
    int value;
    int kind;
};

inline Bytes Material(float base, const std::string& shader, const std::vector<Texture>& textures)
{
    Bytes b;
    // Seventeen floats counting up from base make a swapped or skipped field show: base 100 gives
    // 100 to 116.
    for (int i = 0; i < 17; ++i)
        b.F(base + i);
    b.I32(int64_t(textures.size())).I32(int64_t(shader.size())).Raw(shader);
    for (const Texture& t : textures)
        b.Name(t.name, 40).I32(t.value).I32(t.kind);
    return b;
}

struct Group
{
    std::string name;
    int upper, lower;
    std::vector<int> meshes;
};

inline Bytes Groups(const std::vector<Group>& groups)
{
    Bytes b;
    b.I32(int64_t(groups.size()));
    for (const Group& g : groups)
    {
        b.Name(g.name, 20).I32(g.upper).I32(g.lower).I32(int64_t(g.meshes.size()));
        for (int m : g.meshes)
            b.I32(m);
    }
    return b;
}

// A small complete model: bones "root" and "arm" (child of root), one rigid
// triangle on "arm", one skin of one plain material, no sequence.
inline GamChunks Small(std::vector<Mesh> meshes, int sequences = 0)
{
    GamChunks c;
    // A nonzero sequences changes this header count alone; the caller adds the sequence chunk.
    c[6] = Header(int(meshes.size()), 1, 2, sequences).s;
    c[3] = Bone("root", -1, At(0, 0, 0)).s + Bone("arm", 0, At(1, 0, 0)).s;
    std::string block;
    for (const Mesh& m : meshes)
        block += MeshBlock(m).s;
    c[1] = block;
    c[2] = Material(0, "", {}).s;
    return c;
}

inline bool Write(const std::string& path, const GamChunks& chunks, const char* title = "DFT", uint32_t version = 1)
{
    return WriteContainer(path, chunks, title, version);
}

}  // namespace draftfile
}  // namespace test
