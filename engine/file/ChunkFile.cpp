/*
 * Reads and writes chunk containers through one object, whose mode decides which half of the calls
 * will answer. A reader gets all the bytes at Open, by loading or mapping; Parse checks the
 * directory and leaves each chunk pointing into them. A writer opens just an empty temporary file,
 * gathers pieces in memory, and does the layout and output at Close. Both directions share one
 * chunk list, searched by id; readers use a chunk's data pointer, writers its pieces.
 */
#include "file/ChunkFile.h"

#include "core/DataSources.h"
#include "core/Log.h"
#include "file/FileObject.h"
#include "file/LittleEndian.h"
#include "win32/File.h"

#include <cstring>
#include <zlib.h>

namespace {

// Seven characters with no terminator. WriteAll puts a zero in the eighth header byte, and Parse
// compares just these seven.
const char kMagic[7] = {'e', 'c', 'b', 'n', 't', ',', 't'};

CStr NativePath(const char* name)
{
    CStr path(name);
    char* s = const_cast<char*>(path.c_str());
    for (char* p = s; *p; ++p)
        if (*p == '\\')
            *p = '/';
    return path;
}

}  // namespace

ChunkFile::ChunkFile()
{
    memset(m_nameBlock, 0, sizeof m_nameBlock);
}

// A writer still open is written out here and its result code is lost; dropping the data takes an
// explicit Abandon.
ChunkFile::~ChunkFile()
{
    if (m_open)
        Close();
    FreePieces();
}

// Answers the first match, so a repeated id in a read directory hides the later ones. The pointer
// goes stale when AddChunk grows the vector.
ChunkFile::Chunk* ChunkFile::Find(uint32_t id)
{
    for (Chunk& c : m_chunks)
        if (c.id == id)
            return &c;
    return nullptr;
}

int ChunkFile::Open(const char* name, int mode)
{
    if (m_open)
        Close();
    FreePieces();
    m_chunks.clear();
    m_name = CStr();
    m_version = 0;
    if (!name)
        return CHUNK_IO_ERROR;
    if (mode >= 0 && mode <= 3)
        return OpenRead(name, mode);
    if (mode == CHUNK_WRITE_CRC || mode == CHUNK_WRITE)
        return OpenWrite(name, mode);
    return CHUNK_FAILED;
}

int ChunkFile::OpenRead(const char* name, int mode)
{
    if (mode == CHUNK_READ || mode == CHUNK_READ2)
    {
        DataSources* sources = g_Kernel->GetDataSources();
        FileObject* file = sources ? sources->CreateFile() : nullptr;
        if (!file || !file->Open(name, FILE_MODE_READ))
        {
            delete file;
            return CHUNK_IO_ERROR;
        }
        uint32_t size = file->GetSize();
        m_block = static_cast<unsigned char*>(KAlloc(size ? size : 1));
        uint32_t got = m_block ? file->Read(m_block, size) : 0;
        file->Close();
        delete file;
        if (!m_block || got != size)
        {
            KLOG(LOG_LEVEL_INFO, CStr("ChunkFile::Open error - cannot read ") + name);
            ReleaseRead();
            return CHUNK_IO_ERROR;
        }
        m_bytes = m_block;
        m_size = size;
    }
    else
    {
        CStr path = NativePath(name);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return CHUNK_CANNOT_OPEN;
        DWORD high = 0;
        m_size = GetFileSize(file, &high);
        // Sizes and offsets here are 32-bit, so a file of 4 GiB or more, with a nonzero high word,
        // is not mapped.
        m_map = high ? nullptr : CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        CloseHandle(file);
        if (!m_map)
            return CHUNK_CANNOT_OPEN;
        m_view = static_cast<const unsigned char*>(MapViewOfFile(m_map, FILE_MAP_READ, 0, 0, 0));
        if (!m_view)
        {
            ReleaseRead();
            return CHUNK_IO_ERROR;
        }
        m_bytes = m_view;
    }
    m_mode = mode;
    int rc = Parse();
    if (rc != CHUNK_OK)
    {
        if (rc == CHUNK_TRUNCATED)
            KLOG(LOG_LEVEL_INFO, CStr("ChunkFile::Open error - directory does not fit the file ") + name);
        ReleaseRead();
        m_chunks.clear();
        m_mode = -1;
        return rc;
    }
    m_open = true;
    return CHUNK_OK;
}

int ChunkFile::Parse()
{
    if (m_size < kHeaderSize || memcmp(m_bytes, kMagic, sizeof kMagic) != 0)
        return CHUNK_NOT_CHUNK_FILE;
    uint32_t count = GetU32(m_bytes + 8);
    // The sum is done in 64 bits, since a count of 0x10000000 times 16 would wrap to 0 in 32 bits.
    // Passing it also bounds the reserve below by the file's size.
    if (uint64_t(kHeaderSize) + uint64_t(kEntrySize) * count > m_size)
        return CHUNK_TRUNCATED;
    m_chunks.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        // An entry holds id, size, offset and checksum, four bytes each; entry 2 starts at 12 + 16
        // * 2 = 44.
        const unsigned char* e = m_bytes + kHeaderSize + kEntrySize * i;
        uint32_t size = GetU32(e + 4), offset = GetU32(e + 8);
        // A chunk whose bytes lie outside the file would hand out pointers
        // into memory that is not the file's.
        if (uint64_t(offset) + size > m_size)
            return CHUNK_TRUNCATED;
        m_chunks.push_back(Chunk{GetU32(e), size, m_bytes + offset, GetU32(e + 12), Pieces()});
    }
    Chunk* name = Find(kNameChunk);
    Chunk* version = Find(kVersionChunk);
    if (!name || !version || version->size < 4)
        return CHUNK_NOT_CHUNK_FILE;
    // The stored name may lack a zero, so at most 29 bytes are taken and a terminator is added. A
    // 10-byte chunk without a zero gives 10 characters.
    uint32_t limit = name->size < kNameSize - 1 ? name->size : kNameSize - 1;
    const void* zero = memchr(name->data, 0, limit);
    uint32_t length = zero ? static_cast<uint32_t>(static_cast<const unsigned char*>(zero) - name->data) : limit;
    char text[kNameSize];
    memcpy(text, name->data, length);
    text[length] = 0;
    m_name = text;
    m_version = GetU32(version->data);
    return CHUNK_OK;
}

int ChunkFile::OpenWrite(const char* name, int mode)
{
    CStr path = NativePath(name);
    DWORD attributes = GetFileAttributesA(path.c_str());
    // A missing target passes, as its attributes are invalid. A read-only file or a directory is
    // refused now rather than at the final move.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return CHUNK_IO_ERROR;
    int slash = path.rfind('/');
    // The temporary file goes into the target's own directory, because the closing move does not
    // allow copying between volumes. "x/y/a.bin" gives "x/y", "a.bin" gives "." and "/a.bin" gives
    // "/".
    CStr dir = slash < 0 ? CStr(".") : slash == 0 ? CStr("/") : path.substr(0, slash);
    char temp[MAX_PATH];
    if (!GetTempFileNameA(dir.c_str(), "~pv", 0, temp))
        return CHUNK_IO_ERROR;
    // GetTempFileNameA with 0 has already created the file under a unique name, so this opens it
    // again and a failure has to delete it.
    m_file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE)
    {
        m_file = nullptr;
        DeleteFileA(temp);
        return CHUNK_IO_ERROR;
    }
    m_temp = temp;
    m_target = path;
    memset(m_nameBlock, 0, sizeof m_nameBlock);
    m_mode = mode;
    m_open = true;
    return CHUNK_OK;
}

void ChunkFile::ReleaseRead()
{
    KFree(m_block);
    m_block = nullptr;
    if (m_view)
        UnmapViewOfFile(m_view);
    m_view = nullptr;
    if (m_map)
        CloseHandle(m_map);
    m_map = nullptr;
    m_bytes = nullptr;
    m_size = 0;
}

// Only copied pieces are freed; referenced bytes belong to the caller. Emptying the lists keeps a
// second call from freeing anything twice.
void ChunkFile::FreePieces()
{
    for (Chunk& c : m_chunks)
    {
        for (Piece& p : c.pieces)
            if (p.owned)
                KFree(const_cast<unsigned char*>(p.data));
        c.pieces.clear();
    }
}

int ChunkFile::Close()
{
    if (!m_open)
        return CHUNK_NOT_OPEN;
    int rc = CHUNK_OK;
    if (Writing())
    {
        rc = WriteAll();
        FreePieces();
        // The handle closes before the move, and a failed close counts as a failed write, so
        // incomplete data does not replace the target.
        BOOL closed = CloseHandle(m_file);
        m_file = nullptr;
        if (rc == CHUNK_OK && (!closed || !MoveFileExA(m_temp.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING)))
            rc = CHUNK_FAILED;
        if (rc != CHUNK_OK)
            DropTemporary();
    }
    else
        ReleaseRead();
    m_name = CStr();
    m_open = false;
    return rc;
}

// Both callers close the handle first: the file was opened without sharing, so it could not be
// deleted while open.
void ChunkFile::DropTemporary()
{
    DeleteFileA(m_temp.c_str());
    KLOG(LOG_LEVEL_INFO, CStr("ChunkFile::Close error - could not write ") + m_target + ", the old file stays");
}

// For a reader this is a plain Close. A writer gets CHUNK_FAILED even when the clean-up works, so
// Finish cannot report success.
int ChunkFile::Abandon()
{
    if (!Writing())
        return Close();
    FreePieces();
    CloseHandle(m_file);
    m_file = nullptr;
    DropTemporary();
    m_name = CStr();
    m_open = false;
    return CHUNK_FAILED;
}

int ChunkFile::WriteAll()
{
    if (m_chunks.empty())
        return CHUNK_OK;
    // The standard chunks go behind the caller's; a caller that added either
    // id itself gets the standard bytes appended to it.
    if (!Find(kNameChunk))
        AddChunk(kNameChunk);
    int rc = Append(kNameChunk, kNameSize, m_nameBlock, true);
    if (!Find(kVersionChunk))
        AddChunk(kVersionChunk);
    unsigned char version[4];
    PutU32(version, m_version);
    if (rc == CHUNK_OK)
        rc = Append(kVersionChunk, 4, version, true);
    if (rc != CHUNK_OK)
        return CHUNK_FAILED;

    uint32_t count = static_cast<uint32_t>(m_chunks.size());
    // Chunk bytes start right behind the directory: three chunks give 12 + 16 * 3 = 60. Each
    // offset then grows by the size of the chunk before it.
    uint64_t offset = kHeaderSize + uint64_t(kEntrySize) * count;
    std::vector<unsigned char, KernelAllocator<unsigned char>> head(kHeaderSize + kEntrySize * size_t(count));
    memcpy(head.data(), kMagic, sizeof kMagic);
    head[7] = 0;
    PutU32(&head[8], count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Chunk& c = m_chunks[i];
        if (offset + c.size > 0xFFFFFFFFu)
            return CHUNK_FAILED;  // offsets are 32-bit
        unsigned char* e = &head[kHeaderSize + kEntrySize * i];
        PutU32(e, c.id);
        PutU32(e + 4, c.size);
        PutU32(e + 8, static_cast<uint32_t>(offset));
        PutU32(e + 12, m_mode == CHUNK_WRITE_CRC ? c.crc : 0);
        offset += c.size;
    }
    DWORD written = 0;
    if (!WriteFile(m_file, head.data(), static_cast<DWORD>(head.size()), &written, nullptr) || written != head.size())
        return CHUNK_FAILED;
    for (Chunk& c : m_chunks)
        for (Piece& p : c.pieces)
        {
            if (p.size && (!WriteFile(m_file, p.data, p.size, &written, nullptr) || written != p.size))
                return CHUNK_FAILED;
            // Freed as soon as it is written; clearing owned stops FreePieces in Close from
            // freeing it twice. After an early return Close still releases the rest.
            if (p.owned)
                KFree(const_cast<unsigned char*>(p.data));
            p.owned = false;
        }
    return CHUNK_OK;
}

int ChunkFile::GetName(const char*& name)
{
    if (!Reading())
        return CHUNK_NOT_OPEN;
    name = m_name.c_str();
    return CHUNK_OK;
}

int ChunkFile::GetVersion(uint32_t& version)
{
    if (!Reading())
        return CHUNK_NOT_OPEN;
    version = m_version;
    return CHUNK_OK;
}

int ChunkFile::GetChunkInfo(uint32_t id, ChunkInfo& info)
{
    if (!Reading())
        return CHUNK_NOT_OPEN;
    Chunk* c = Find(id);
    if (!c)
        return CHUNK_NO_SUCH_CHUNK;
    info = ChunkInfo{c->id, c->size, c->data, c->crc};
    return CHUNK_OK;
}

int ChunkFile::GetChunkData(uint32_t id, const void*& data)
{
    if (!Reading())
        return CHUNK_NOT_OPEN;
    Chunk* c = Find(id);
    if (!c)
        return CHUNK_NO_SUCH_CHUNK;
    data = c->data;
    return CHUNK_OK;
}

int ChunkFile::ReadChunk(uint32_t id, void* destination)
{
    if (!Reading())
        return CHUNK_NOT_OPEN;
    Chunk* c = Find(id);
    if (!c)
        return CHUNK_NO_SUCH_CHUNK;
    if (c->size)
        memcpy(destination, c->data, c->size);
    return CHUNK_OK;
}

int ChunkFile::SetName(const char* name)
{
    if (!Writing())
        return CHUNK_NOT_OPEN;
    // Clearing the whole block first keeps the tail of a longer earlier name out of the file.
    // Since at most 29 bytes are copied, the last stays zero.
    memset(m_nameBlock, 0, sizeof m_nameBlock);
    if (name)
    {
        size_t n = strnlen(name, kNameSize - 1);
        memcpy(m_nameBlock, name, n);
    }
    return CHUNK_OK;
}

int ChunkFile::SetVersion(uint32_t version)
{
    if (!Writing())
        return CHUNK_NOT_OPEN;
    m_version = version;
    return CHUNK_OK;
}

// Chunks are written in the order they are added, and Append works only on ids added before.
int ChunkFile::AddChunk(uint32_t id)
{
    if (!Writing())
        return CHUNK_NOT_OPEN;
    if (Find(id))
        return CHUNK_EXISTS;
    m_chunks.push_back(Chunk{id, 0, nullptr, 0, Pieces()});
    return CHUNK_OK;
}

int ChunkFile::AppendData(uint32_t id, uint32_t size, const void* bytes)
{
    return Append(id, size, bytes, true);
}

// In checksum mode the CRC is taken now, so the caller must not change the bytes before Close
// writes them.
int ChunkFile::AppendDataRef(uint32_t id, uint32_t size, const void* bytes)
{
    return Append(id, size, bytes, false);
}

int ChunkFile::Append(uint32_t id, uint32_t size, const void* bytes, bool copy)
{
    if (!Writing())
        return CHUNK_NOT_OPEN;
    Chunk* c = Find(id);
    if (!c)
        return CHUNK_NO_SUCH_CHUNK;
    if (!size || !bytes)
        return CHUNK_OK;
    // A chunk's size is 32-bit: 0xFFFFFFF0 plus 0x20 would wrap to 0x10.
    if (uint64_t(c->size) + size > 0xFFFFFFFFu)
        return CHUNK_FAILED;
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    if (copy)
    {
        unsigned char* block = static_cast<unsigned char*>(KAlloc(size));
        if (!block)
            return CHUNK_FAILED;
        memcpy(block, bytes, size);
        data = block;
    }
    c->size += size;
    // crc32 continues from the earlier value, so appending "ab" and then "cd" gives the checksum
    // of "abcd".
    if (m_mode == CHUNK_WRITE_CRC)
        c->crc = static_cast<uint32_t>(crc32(c->crc, data, size));
    c->pieces.push_back(Piece{size, data, copy});
    return CHUNK_OK;
}
