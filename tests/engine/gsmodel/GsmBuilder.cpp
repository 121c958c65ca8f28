/*
 * Builds static-model files in memory as byte strings. Numbers are appended low byte first
 * whatever the host's byte order, and the vertex and triangle blocks made from them are handed to
 * the stream builder or wrapped as chunks by the caller. Counts and versions are written as given
 * and not compared with the data, so a test can also describe a file that contradicts itself.
 */
#include "GsmBuilder.h"

#include <cstring>

namespace test {

void PutU16(std::string& out, uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void PutU32LE(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

void PutF32(std::string& out, float v)
{
    // Copying the bytes keeps the exact bit pattern of the float and avoids reading it through a
    // pointer of another type.
    uint32_t bits;
    memcpy(&bits, &v, 4);
    PutU32LE(out, bits);
}

std::string GsmVertices(const std::vector<GsmVertex>& vertices)
{
    std::string out;
    for (const GsmVertex& v : vertices)
        for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v})
            PutF32(out, f);
    return out;
}

std::string GsmTriangles(const std::vector<GsmTriangle>& triangles)
{
    std::string out;
    for (const GsmTriangle& t : triangles)
    {
        PutU16(out, t.a);
        PutU16(out, t.b);
        PutU16(out, t.c);
    }
    return out;
}

namespace {

// The result has exactly the given size. Longer text is cut, and text that fills the field has no
// terminating zero.
std::string Padded(const std::string& text, size_t size)
{
    std::string out = text.substr(0, size);
    out.resize(size, '\0');
    return out;
}

}  // namespace

std::string GsmChunkHeader(uint32_t vertices, uint32_t triangles, uint8_t flags, const std::string& texture,
                           uint32_t fieldVersion)
{
    std::string out = "GSSM";
    PutU32LE(out, fieldVersion);
    PutU32LE(out, vertices);
    PutU32LE(out, triangles);
    out += char(flags);
    // 4 + 3 * 4 + 1 + 131 makes 148 bytes.
    return out + Padded(texture, 131);
}

std::string GsmStream(int32_t version, uint32_t vertices, uint32_t triangles, uint8_t flags,
                      const std::string& texture, const std::string& vertexBytes, const std::string& triangleBytes)
{
    std::string out;
    PutU32LE(out, uint32_t(version));
    PutU32LE(out, vertices);
    PutU32LE(out, triangles);
    out += char(flags);
    // Without the four-byte tag the name field is four bytes longer, so the header again comes to
    // 148 bytes.
    return out + Padded(texture, 135) + vertexBytes + triangleBytes;
}

std::string ChunkContainer(const Chunks& chunks, const std::string& name, uint32_t version)
{
    Chunks all = chunks;
    all.emplace_back(0xF001, Padded(name, 30));
    std::string v;
    PutU32LE(v, version);
    all.emplace_back(0xF002, v);
    // The length is given because the literal contains a zero byte, at which construction from a
    // plain C string would stop.
    std::string out("ecbnt,t\0", 8);
    PutU32LE(out, uint32_t(all.size()));
    // Data begins behind the header and the whole directory. One chunk from the caller plus name
    // and version make three entries, so the first offset is 12 + 16 * 3 = 60.
    uint32_t offset = 12 + 16 * uint32_t(all.size());
    for (const auto& c : all)
    {
        PutU32LE(out, c.first);
        PutU32LE(out, uint32_t(c.second.size()));
        PutU32LE(out, offset);
        PutU32LE(out, 0);
        offset += uint32_t(c.second.size());
    }
    for (const auto& c : all)
        out += c.second;
    return out;
}

}  // namespace test
