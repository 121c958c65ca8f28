#pragma once
// ChunkFile: the engine's chunked binary container ("ecbnt,t").
//
// A header, a directory of chunks by 32-bit id and the chunks' bytes; chunk
// 0xF001 holds the file's type name (30 bytes, zero padded) and 0xF002 its
// version. Readers get pointers into the file's bytes, valid until Close.
// Writers collect pieces (copied, or referenced without copying until Close)
// and Close writes the file: into a temporary file beside the target, which
// replaces the target only when every write and the close succeeded.
// A writer whose own steps failed calls Abandon instead of Close.
// Every operation answers a result code (ChunkResult); a directory that does
// not fit the file is refused with a log line.
#include "core/KernelAlloc.h"
#include "core/stringqel.h"
#include "win32/Types.h"

#include <cstdint>
#include <vector>

enum ChunkResult
{
    CHUNK_OK = 0,
    CHUNK_NOT_OPEN = 1,         // not open, or not an operation of this mode
    CHUNK_CANNOT_OPEN = 2,      // modes 1, 3: file or mapping failed
    CHUNK_NOT_CHUNK_FILE = 3,   // short, wrong magic, or a standard chunk missing
    CHUNK_TRUNCATED = 4,        // the file is shorter than its directory says
    CHUNK_NO_SUCH_CHUNK = 6,
    CHUNK_EXISTS = 7,
    CHUNK_FAILED = 100,         // Open: unknown mode; Close: a write failed
    CHUNK_IO_ERROR = 200,       // the file could not be read, mapped or created
};

enum ChunkMode
{
    CHUNK_READ = 0,         // through the data sources, read whole
    CHUNK_READ_MAPPED = 1,  // a plain path, mapped
    CHUNK_READ2 = 2,
    CHUNK_READ_MAPPED2 = 3,
    CHUNK_WRITE_CRC = 4,
    CHUNK_WRITE = 5,
};

struct ChunkInfo
{
    uint32_t id;
    uint32_t size;
    const unsigned char* data;
    uint32_t crc;
};

class ChunkFile
{
public:
    KERNEL_ALLOCATED

    static const uint32_t kNameChunk = 0xF001;
    static const uint32_t kVersionChunk = 0xF002;
    static const uint32_t kNameSize = 30;
    static const uint32_t kHeaderSize = 12;
    static const uint32_t kEntrySize = 16;

    ChunkFile();
    ~ChunkFile();
    ChunkFile(const ChunkFile&) = delete;
    ChunkFile& operator=(const ChunkFile&) = delete;

    int Open(const char* name, int mode);
    int Close();
    // Ends a write without writing: the temporary file is deleted and the
    // target keeps its old bytes. For a writer whose own steps failed.
    int Abandon();
    // Close when the writer's own steps all succeeded, Abandon otherwise;
    // CHUNK_OK only when the file was written.
    int Finish(bool stepsSucceeded) { return stepsSucceeded ? Close() : Abandon(); }

    int GetName(const char*& name);
    int GetVersion(uint32_t& version);
    int GetChunkInfo(uint32_t id, ChunkInfo& info);
    int GetChunkData(uint32_t id, const void*& data);
    // Copies the chunk's whole size into destination.
    int ReadChunk(uint32_t id, void* destination);

    // A name of 30 or more characters keeps its first 29.
    int SetName(const char* name);
    int SetVersion(uint32_t version);
    int AddChunk(uint32_t id);
    int AppendData(uint32_t id, uint32_t size, const void* bytes);
    // The bytes stay the caller's and must live until Close.
    int AppendDataRef(uint32_t id, uint32_t size, const void* bytes);

    bool IsOpen() const { return m_open; }
    int GetMode() const { return m_mode; }
    size_t GetChunkCount() const { return m_chunks.size(); }

private:
    struct Piece
    {
        uint32_t size;
        const unsigned char* data;
        bool owned;
    };
    typedef std::vector<Piece, KernelAllocator<Piece>> Pieces;
    struct Chunk
    {
        uint32_t id;
        uint32_t size;
        const unsigned char* data;
        uint32_t crc;
        Pieces pieces;
    };

    bool Reading() const { return m_open && m_mode >= 0 && m_mode <= 3; }
    bool Writing() const { return m_open && (m_mode == CHUNK_WRITE_CRC || m_mode == CHUNK_WRITE); }
    Chunk* Find(uint32_t id);
    int OpenRead(const char* name, int mode);
    int Parse();
    int OpenWrite(const char* name, int mode);
    int Append(uint32_t id, uint32_t size, const void* bytes, bool copy);
    int WriteAll();
    void FreePieces();
    void ReleaseRead();
    void DropTemporary();

    std::vector<Chunk, KernelAllocator<Chunk>> m_chunks;
    bool m_open = false;
    int m_mode = -1;
    HANDLE m_file = nullptr;
    HANDLE m_map = nullptr;
    unsigned char* m_block = nullptr;
    const unsigned char* m_view = nullptr;
    const unsigned char* m_bytes = nullptr;
    uint32_t m_size = 0;
    unsigned char m_nameBlock[kNameSize];
    CStr m_name;
    uint32_t m_version = 0;
    CStr m_target;
    CStr m_temp;
};
