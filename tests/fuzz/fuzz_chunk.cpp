// Chunk-file directories from arbitrary bytes, read whole and mapped.
#include "FuzzSupport.h"
#include "file/ChunkFile.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string& path = FuzzFile("chunk");
    WriteFuzzFile(path, data, size);
    for (int mode : {CHUNK_READ, CHUNK_READ_MAPPED})
    {
        ChunkFile f;
        if (f.Open(path.c_str(), mode) != CHUNK_OK)
            continue;
        const char* name = nullptr;
        uint32_t version = 0;
        f.GetName(name);
        f.GetVersion(version);
        volatile size_t length = strlen(name);
        (void)length;
        // Chunk ids of the file: the first few small ids and the standard ones.
        uint32_t ids[] = {0, 1, 2, 3, 4, 5, 0xF001, 0xF002};
        for (uint32_t id : ids)
        {
            ChunkInfo info;
            if (f.GetChunkInfo(id, info) != CHUNK_OK)
                continue;
            std::vector<unsigned char> copy(info.size);
            f.ReadChunk(id, copy.data());
        }
        f.Close();
    }
    return 0;
}
