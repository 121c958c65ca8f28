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

struct Transform
{
    float p[3] = {0, 0, 0};
    float q[4] = {0, 0, 0, 1};
    float s[3] = {1, 1, 1};
};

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
        b.I32(int64_t(v.size()));
        for (const auto& i : v)
            b.I16(i.first).F(i.second);
    }
    return b.s;
}

inline Bytes MeshBlock(const Mesh& m)
{
    Bytes b;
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
    for (const auto& e : events)
        b.I32(e[0]).I16(e[1]).I16(e[2]);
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

inline Transform Scaled(Transform t, float s)
{
    t.s[0] = t.s[1] = t.s[2] = s;
    return t;
}

// A draft model of `bones` bones b0 .. b(n-1), bone i the child of i - 1 one
// unit along x (so bone i's bind pose is at (i, 0, 0)), one rigid triangle
// on b0; with sequences, STAND1 of 2 key frames of 10 ms and ATTACK1 of 3
// key frames of 20 ms, every key at rest.
inline bool WriteDraftModel(const std::string& path, int bones = 8, bool sequences = true)
{
    GamChunks c;
    c[6] = Header(1, 1, bones, sequences ? 2 : 0).s;
    std::string bonesBlock;
    for (int i = 0; i < bones; ++i)
        bonesBlock += Bone("b" + std::to_string(i), i - 1, i == 0 ? At(0, 0, 0) : At(1, 0, 0)).s;
    c[3] = bonesBlock;
    c[1] = MeshBlock(Triangle(1, 0, 0, 0)).s;
    c[2] = Material(0, "", {}).s;
    if (sequences)
    {
        std::vector<Transform> rest;
        for (int i = 0; i < bones; ++i)
            rest.push_back(i == 0 ? At(0, 0, 0) : At(1, 0, 0));
        std::vector<Transform> two, three;
        for (int f = 0; f < 2; ++f)
            two.insert(two.end(), rest.begin(), rest.end());
        for (int f = 0; f < 3; ++f)
            three.insert(three.end(), rest.begin(), rest.end());
        c[4] = SequenceBlock("STAND1", 2, 10, 0, {}, two).s + SequenceBlock("ATTACK1", 3, 20, 1, {}, three).s;
    }
    return Write(path, c);
}

// Bones root, spine (child of root), head (child of spine); meshes rigid on
// head, skinned, static with tangent and binormal, empty; sequences STAND1,
// ATTACK1 (one event), BLOCK1; two skins of two materials; every optional chunk.
inline GamChunks Fixture()
{
    GamChunks c;
    c[6] = Header(4, 2, 3, 3).s;
    c[3] = Bone("root", -1, At(0, 0, 0)).s + Bone("spine", 0, Scaled(At(1, 0, 0), 7)).s +
           Bone("head", 1, At(0, 2, 0, 0.6f, 0.8f)).s;

    Mesh rigid = Triangle(1, 2, 0, 10);
    Mesh skinned = Triangle(2, 0, 1, 20);
    skinned.components.push_back({22, 0});
    skinned.data.push_back(Weights({{{0, 0.1f}, {1, 0.4f}, {2, 0.05f}, {0, 0.2f}, {1, 0.15f}, {2, 0.1f}},
                                    {{1, 1.0f}},
                                    {{2, 0.25f}, {0, 0.75f}}}));
    Mesh tangent = Triangle(4, 0, 0, 30);
    tangent.components.push_back({20, 12});
    tangent.components.push_back({21, 12});
    tangent.data.push_back(Floats({1, 0, 0, 1, 0, 0, 1, 0, 0}).s);
    tangent.data.push_back(Floats({0, 1, 0, 0, -1, 0, 0, 0, 0}).s);
    Mesh empty = Triangle(4, 0, 0, 40);
    empty.vertices = 0;
    empty.data = {"", "", ""};
    empty.triangles.clear();
    c[1] = MeshBlock(rigid).s + MeshBlock(skinned).s + MeshBlock(tangent).s + MeshBlock(empty).s;

    std::vector<Transform> stand = {At(0, 0, 0), At(1, 0, 0), At(0, 2, 0), At(0, 0, 0), At(1, 0, 0), At(0, 3, 0)};
    c[4] = SequenceBlock("STAND1", 2, 10, 5, {}, stand).s +
           SequenceBlock("ATTACK1", 1, 7, 0, {{0, 1, -1}}, {At(5, 0, 0), At(6, 0, 0), At(7, 0, 0, 0.6f, 0.8f)}).s +
           SequenceBlock("BLOCK1", 1, 3, 0, {}, {At(0, 0, 0), At(0, 0, 0), At(0, 0, 0)}).s;

    Bytes skins;
    skins.I32(2);
    skins.Raw(Material(1, "metal", {{"Anything", 7, 3}, {"Body.DDS", 2, 0}}).s);
    skins.Raw(Material(100, "", {}).s);
    skins.Raw(Material(200, "", {{"paint.dds", 0, 0}}).s);
    skins.Raw(Material(300, "", {}).s);
    c[8] = skins.s;

    c[5] = Bytes().I32(3).I32(1).V(0, 0, 0).V(1, 0, 0).V(0, 1, 0).I16(0).I16(1).I16(2).s;
    c[7] = Bytes().I32(1).I32(2).V(1, 2, 3).Q(0, 0, 0, 1).V(4, 5, 6).s;
    c[10] = Bytes().I32(1).I32(1).V(1, 2, 3).Q(0, 0, 0, 1).V(4, 5, 6).I32(2).s;
    c[11] = Bytes()
                .I32(3)
                .I32(5).V(-1, -1, -1).V(1, 1, 1)
                .I32(2).V(-2, -2, -2).V(2, 2, 2)
                .I32(5).V(-3, -3, -3).V(3, 3, 3)
                .s;
    c[9] = Groups({{"all", -1, -1, {0, 1, 2, 3}}, {"pair", 9, 7, {0, 1}}, {"some", 3, 4, {0, 1, 2, 3}}}).s;
    return c;
}

}  // namespace draftfile

using draftfile::WriteDraftModel;

}  // namespace test
