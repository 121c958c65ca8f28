#pragma once
// PackFile: one packed archive (".GDP") opened for reading.
//
// The archive's directory is read once by Open and checked against the
// archive: a record that runs out of the directory, a name without its zero
// byte or an entry whose bytes lie outside the archive is refused with a log
// line (earlier records stay usable). Entries are served straight from a
// read-only mapping when the mapping flag is on and it works, otherwise
// through buffers read (and for compressed entries inflated) on request.
// A buffer number stands for one read; the caller gives it back with
// FreeBuffer. Packs are reference counted and created on the heap: the
// data sources hold one reference for each pack they list, and every open
// entry file holds one, so a pack goes with the last of them.
#include "core/KernelAlloc.h"
#include "core/stringqel.h"
#include "win32/Types.h"

#include <cstdint>
#include <map>
#include <vector>

class PackFile
{
public:
    KERNEL_ALLOCATED

    static const uint32_t kHeaderSize = 36;
    static const uint32_t kRecordFixedSize = 44;

    explicit PackFile(bool mapping = false) : m_mapping(mapping) {}
    ~PackFile();
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;

    int AddRef() { return ++m_refCount; }
    int Release();

    // 0 on success, 2 when the file cannot be opened, 13 when it is not an
    // archive. An archive of another version, or whose directory cannot be
    // read whole, opens with no entries.
    int Open(const char* path);
    bool HasEntry(const CStr& name) const;
    // A buffer number, 0 (null pointer) when the name is absent or the entry
    // is damaged.
    int ReadEntry(const CStr& name, const unsigned char*& data, uint32_t& size);
    // A buffer number, 0 when the offset lies at or behind the end.
    int ReadRange(uint32_t offset, uint32_t length, uint32_t& size, const unsigned char*& data);
    void FreeBuffer(int number);
    void Close();
    // Every entry name in byte order.
    void GetEntryNames(std::vector<CStr>& names) const;

    bool IsMapped() const { return m_view != nullptr; }
    size_t GetBufferCount() const { return m_buffers.size(); }

private:
    struct Entry
    {
        bool compressed;
        uint32_t offset;
        uint32_t stored;
        uint32_t unpacked;
    };
    struct Buffer
    {
        unsigned char* data;
        uint32_t size;
    };
    typedef std::map<CStr, Entry, std::less<CStr>, KernelAllocator<std::pair<const CStr, Entry>>> Directory;
    typedef std::map<int, Buffer, std::less<int>, KernelAllocator<std::pair<const int, Buffer>>> Buffers;

    void ReadDirectory(const unsigned char* dir, uint32_t dirSize, uint32_t count);
    int Record(unsigned char* data, uint32_t size);

    HANDLE m_file = nullptr;
    HANDLE m_map = nullptr;
    bool m_mapping;
    int m_counter = 0;
    const unsigned char* m_view = nullptr;
    uint32_t m_size = 0;
    Directory m_directory;
    Buffers m_buffers;
    int m_refCount = 0;
    CStr m_path;
};
