#pragma once
// Test helpers for model files: little-endian packing of GAM records as the
// format's tables lay them out, a container writer, and a recording device
// installed as the models' device for one test.
#include "models/AnimatedModel.h"
#include "file/ChunkFile.h"
#include "plugins/RecordingRenderDevice.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace test {

// Appends fields to a byte string, little-endian.
struct Bytes
{
    std::string s;

    Bytes& I16(int v)
    {
        s.push_back(char(v & 0xFF));
        s.push_back(char((v >> 8) & 0xFF));
        return *this;
    }
    Bytes& I32(int64_t v)
    {
        for (int i = 0; i < 4; ++i)
            s.push_back(char((uint64_t(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& F(float f)
    {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        return I32(bits);
    }
    Bytes& V(float x, float y, float z) { return F(x).F(y).F(z); }
    Bytes& Q(float x, float y, float z, float w) { return F(x).F(y).F(z).F(w); }
    // A name field of exactly size bytes, zero padded (or cut).
    Bytes& Name(const std::string& text, size_t size)
    {
        std::string field = text.substr(0, size);
        field.resize(size, '\0');
        s += field;
        return *this;
    }
    Bytes& Raw(const std::string& bytes)
    {
        s += bytes;
        return *this;
    }
    size_t size() const { return s.size(); }
};

typedef std::map<uint32_t, std::string> GamChunks;

// Writes a chunk container holding the given chunks, titled and versioned.
inline bool WriteContainer(const std::string& path, const GamChunks& chunks, const char* title = "IVR",
                           uint32_t version = 1)
{
    ChunkFile f;
    if (f.Open(path.c_str(), CHUNK_WRITE) != CHUNK_OK)
        return false;
    f.SetName(title);
    f.SetVersion(version);
    for (const auto& c : chunks)
    {
        f.AddChunk(c.first);
        f.AppendData(c.first, static_cast<uint32_t>(c.second.size()), c.second.data());
    }
    return f.Close() == CHUNK_OK;
}

// The recording device as the models' device while it lives.
class ModelDevice
{
public:
    ModelDevice() { AnimatedModel::SetRenderDevice(&device); }
    ~ModelDevice() { AnimatedModel::SetRenderDevice(nullptr); }
    RecordingRenderDevice device;
};

}  // namespace test
