#pragma once
// Static-model files built byte by byte from the formats' rules: the plain
// stream (148-byte header, vertices, triangles) and the chunked container
// "GSM" (header of 12 bytes, 16-byte directory entries, the chunks, then the
// name and version chunks, as the container writes them).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test {

struct GsmVertex
{
    float x, y, z, nx, ny, nz, u, v;
};

struct GsmTriangle
{
    uint16_t a, b, c;
};

void PutU16(std::string& out, uint16_t v);
void PutU32LE(std::string& out, uint32_t v);
void PutF32(std::string& out, float v);

// 32 bytes each, fields in order.
std::string GsmVertices(const std::vector<GsmVertex>& vertices);
// 6 bytes each.
std::string GsmTriangles(const std::vector<GsmTriangle>& triangles);
// Chunk 1: "GSSM", field version, counts, flag byte, the name in 131 bytes.
std::string GsmChunkHeader(uint32_t vertices, uint32_t triangles, uint8_t flags, const std::string& texture,
                           uint32_t fieldVersion = 2);
// The stream: version, counts, flag byte, the name in 135 bytes, then the
// vertex and triangle bytes given.
std::string GsmStream(int32_t version, uint32_t vertices, uint32_t triangles, uint8_t flags,
                      const std::string& texture, const std::string& vertexBytes, const std::string& triangleBytes);

typedef std::vector<std::pair<uint32_t, std::string>> Chunks;
// A container with the chunks in order, then name (30 bytes, zero padded)
// and version; every crc 0.
std::string ChunkContainer(const Chunks& chunks, const std::string& name, uint32_t version);

}  // namespace test
