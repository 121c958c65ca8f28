/*
 * Opens a packed archive, indexes its directory by name and hands out entry bytes under buffer
 * numbers. Open reads the header and directory through ReadRange, the same path ReadEntry uses
 * later, so mapped and unmapped archives are parsed alike. Heap blocks are listed in m_buffers
 * until FreeBuffer or Close frees them, while mapped ranges point straight into m_view and are not
 * listed. Close ends the life of both kinds of pointer.
 */
#include "file/PackFile.h"

#include "core/Log.h"
#include "core/PathFunctions.h"
#include "win32/File.h"

#include <cstring>
#include <zlib.h>

namespace {

// Assembles the number from single bytes, so p needs no alignment: 24 01 00 00 in hex gives 0x124,
// or 292.
uint32_t U32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// zlib's deflate cannot shrink data by more than about 1032 to 1; an entry
// that claims more is damaged, and its size must not drive an allocation.
bool PlausibleUnpacked(uint32_t stored, uint32_t unpacked)
{
    // The product is formed in 64 bits so that a large stored size cannot wrap. Ten stored bytes
    // allow up to 10 * 1032 + 64 = 10384 unpacked ones.
    return uint64_t(unpacked) <= uint64_t(stored) * 1032u + 64u;
}

}  // namespace

PackFile::~PackFile()
{
    Close();
}

// The count starts at 0, so a new pack belongs to nobody until the first AddRef. The new count is
// kept in a local because the member is gone after the delete.
int PackFile::Release()
{
    int count = --m_refCount;
    if (count <= 0)
        delete this;
    return count;
}

// Invalidates every data pointer handed out so far. m_counter is not reset, so numbering continues
// after a reopen instead of repeating recent numbers.
void PackFile::Close()
{
    for (auto& b : m_buffers)
        KFree(b.second.data);
    m_buffers.clear();
    m_directory.clear();
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_map)
        CloseHandle(m_map);
    if (m_file)
        CloseHandle(m_file);
    m_view = nullptr;
    m_map = nullptr;
    m_file = nullptr;
    m_size = 0;
}

int PackFile::Open(const char* path)
{
    Close();
    m_path = path;
    m_file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE)
    {
        m_file = nullptr;
        return 2;
    }
    DWORD high = 0;
    m_size = GetFileSize(m_file, &high);
    // INVALID_FILE_SIZE is both the failure answer and a possible low half of the size, and either
    // way the archive is refused. Sizes and offsets here are 32-bit.
    if (high || m_size == INVALID_FILE_SIZE)
    {
        KLOG(LOG_LEVEL_INFO, CStr("PackFile::Open error - archive is too large: ") + m_path);
        Close();
        return 13;
    }
    if (m_mapping)
    {
        // An empty file cannot be mapped. If mapping fails for whatever reason, the flag is
        // cleared and ReadRange reads through m_file instead, also after a later Open of this
        // object.
        m_map = m_size ? CreateFileMappingA(m_file, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
        if (m_map)
            m_view = static_cast<const unsigned char*>(MapViewOfFile(m_map, FILE_MAP_READ, 0, 0, 0));
        if (!m_view)
        {
            if (m_map)
                CloseHandle(m_map);
            m_map = nullptr;
            m_mapping = false;
        }
    }
    uint32_t got = 0;
    const unsigned char* header = nullptr;
    int headerBuffer = ReadRange(0, kHeaderSize, got, header);
    // ReadRange shortens a range at the archive's end, so a file under 36 bytes shows up as a
    // small got.
    if (!headerBuffer || got < kHeaderSize || memcmp(header, "GDP", 3) != 0)
    {
        FreeBuffer(headerBuffer);
        return 13;
    }
    if (header[3] == 1)
    {
        uint32_t count = U32(header + 12), dirSize = U32(header + 16);
        // Added in 64 bits: a dirSize of 0xFFFFFFFF plus 36 would wrap to 35 in 32 bits and pass
        // the check.
        if (uint64_t(kHeaderSize) + dirSize > m_size)
            KLOG(LOG_LEVEL_INFO, CStr("PackFile::Open error - directory runs past the end of ") + m_path);
        else if (dirSize)
        {
            const unsigned char* dir = nullptr;
            int dirBuffer = ReadRange(kHeaderSize, dirSize, got, dir);
            if (dirBuffer && got == dirSize)
                ReadDirectory(dir, dirSize, count);
            FreeBuffer(dirBuffer);
        }
    }
    FreeBuffer(headerBuffer);
    return 0;
}

// Walks records of varying length, each giving its own length in its first four bytes. A broken
// length or name ends the walk, as the next record cannot be found without it, while bad entry
// values only drop that one entry.
void PackFile::ReadDirectory(const unsigned char* dir, uint32_t dirSize, uint32_t count)
{
    uint32_t at = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Guarantees the fixed part and at least one name byte, so the reads below stay inside and
        // room is at least 1. at never passes dirSize, because length is checked before it is
        // added.
        if (dirSize - at < kRecordFixedSize + 1)
        {
            KLOGF(LOG_LEVEL_INFO, "PackFile::Open error - record %u runs past the directory of %s", i, m_path.c_str());
            return;
        }
        const unsigned char* rec = dir + at;
        uint32_t length = U32(rec);
        uint32_t room = dirSize - at - kRecordFixedSize;
        const void* zero = memchr(rec + kRecordFixedSize, 0, room);
        // The terminator must lie inside the record itself, not just inside the directory. A
        // five-letter name needs a length of at least 44 + 5 + 1 = 50; with 49 its zero byte falls
        // outside and the record is refused.
        if (!zero || length < kRecordFixedSize + 1 || length > dirSize - at ||
            static_cast<const unsigned char*>(zero) >= rec + length)
        {
            KLOGF(LOG_LEVEL_INFO, "PackFile::Open error - damaged record %u in the directory of %s", i, m_path.c_str());
            return;
        }
        Entry e{(rec[12] & 0xFF) != 0, U32(rec + 16), U32(rec + 20), U32(rec + 24)};
        CStr name(reinterpret_cast<const char*>(rec + kRecordFixedSize));
        at += length;
        // In a 1000-byte archive, offset 990 with 11 stored bytes is refused, while an empty entry
        // at offset 1000 is accepted. at has already moved on, so continue goes to the next
        // record.
        if (uint64_t(e.offset) + e.stored > m_size || (e.stored && e.offset >= m_size) ||
            (e.compressed && !PlausibleUnpacked(e.stored, e.unpacked)))
        {
            KLOG(LOG_LEVEL_INFO, CStr("PackFile::Open error - damaged entry ") + name + " in " + m_path);
            continue;
        }
        if (!e.compressed)
            e.unpacked = e.stored;
        // A later record with the same name replaces the earlier one.
        m_directory[name] = e;
    }
}

// Normalises a copy of the name exactly as ReadEntry does; the two must stay in step to agree on
// what exists.
bool PackFile::HasEntry(const CStr& name) const
{
    CStr key(name);
    PathToSlashesLower(key);
    return m_directory.count(key) != 0;
}

// Takes over data, which FreeBuffer or Close later passes to KFree. 0 is kept out of the numbers
// because it means failure to callers.
int PackFile::Record(unsigned char* data, uint32_t size)
{
    if (++m_counter <= 0)
        m_counter = 1;
    m_buffers[m_counter] = Buffer{data, size};
    return m_counter;
}

int PackFile::ReadRange(uint32_t offset, uint32_t length, uint32_t& size, const unsigned char*& data)
{
    size = 0;
    data = nullptr;
    if (!m_file || offset >= m_size)
        return 0;
    // The offset was checked first, so this cannot wrap. In a 1000-byte archive, offset 990 and
    // length 50 give 10 bytes, and callers must compare size with what they asked for.
    if (length > m_size - offset)
        length = m_size - offset;
    if (m_view)
    {
        // Nothing is allocated, so the number is not recorded and FreeBuffer finds nothing to free
        // for it.
        data = m_view + offset;
        size = length;
        if (++m_counter <= 0)
            m_counter = 1;
        return m_counter;
    }
    unsigned char* block = static_cast<unsigned char*>(KAlloc(length ? length : 1));
    if (!block)
    {
        KLOG(LOG_LEVEL_INFO, CStr("PackFile::ReadRange error - out of memory reading ") + m_path);
        return 0;
    }
    // The offset travels with the read, so no seek is needed first and the handle's current
    // position does not matter.
    OVERLAPPED at{};
    at.Offset = offset;
    DWORD read = 0;
    if (length)
        ReadFile(m_file, block, length, &read, &at);
    data = block;
    size = read;
    return Record(block, read);
}

int PackFile::ReadEntry(const CStr& name, const unsigned char*& data, uint32_t& size)
{
    data = nullptr;
    size = 0;
    CStr key(name);
    PathToSlashesLower(key);
    auto it = m_directory.find(key);
    if (it == m_directory.end())
        return 0;
    const Entry& e = it->second;
    // The one-byte block gives an empty entry a real number and pointer, which sets it apart from
    // an absent name.
    if (!e.compressed && !e.stored)
    {
        // An empty entry may sit at the very end, where no range starts.
        unsigned char* block = static_cast<unsigned char*>(KAlloc(1));
        if (!block)
            return 0;
        data = block;
        return Record(block, 0);
    }
    uint32_t got = 0;
    const unsigned char* stored = nullptr;
    int storedBuffer = ReadRange(e.offset, e.stored, got, stored);
    if (!storedBuffer || got != e.stored)
    {
        // storedBuffer may be 0 here, which FreeBuffer ignores because no buffer has that number.
        FreeBuffer(storedBuffer);
        KLOG(LOG_LEVEL_INFO, CStr("PackFile::ReadEntry error - cannot read ") + key + " from " + m_path);
        return 0;
    }
    if (!e.compressed)
    {
        data = stored;
        size = got;
        return storedBuffer;
    }
    unsigned char* block = static_cast<unsigned char*>(KAlloc(e.unpacked ? e.unpacked : 1));
    if (!block)
    {
        FreeBuffer(storedBuffer);
        KLOG(LOG_LEVEL_INFO, CStr("PackFile::ReadEntry error - out of memory inflating ") + key);
        return 0;
    }
    // uncompress takes the room in block from produced and writes back the length it made. Output
    // that is too long fails in zlib, and output that is too short is caught by the comparison
    // below.
    uLongf produced = e.unpacked;
    int rc = uncompress(block, &produced, stored, e.stored);
    FreeBuffer(storedBuffer);
    if (rc != Z_OK || produced != e.unpacked)
    {
        KFree(block);
        KLOG(LOG_LEVEL_INFO, CStr("PackFile::ReadEntry error - damaged compressed entry ") + key + " in " + m_path);
        return 0;
    }
    data = block;
    size = static_cast<uint32_t>(produced);
    return Record(block, size);
}

void PackFile::FreeBuffer(int number)
{
    auto it = m_buffers.find(number);
    if (it == m_buffers.end())
        return;
    KFree(it->second.data);
    m_buffers.erase(it);
}

void PackFile::GetEntryNames(std::vector<CStr>& names) const
{
    names.clear();
    for (auto& entry : m_directory)
        names.push_back(entry.first);
}
