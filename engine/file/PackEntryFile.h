#pragma once
// PackEntryFile: one entry of a packed archive, read from memory.
//
// It holds the pack's buffer of the entry (straight from the pack's mapping
// or inflated) and a counted reference to the pack from Open (or Clone)
// until Close or destruction, so an open entry keeps its pack, its mapping
// and its buffer alive when the data sources let the pack go (a reload of
// the file system). Writing is not supported: Write answers 0 and the write
// operators do nothing.
#include "file/FileObject.h"

class PackFile;

class PackEntryFile : public StreamFile
{
public:
    PackEntryFile() {}
    PackEntryFile(const CStr& name, PackFile* pack);
    ~PackEntryFile() override;
    PackEntryFile(const PackEntryFile&) = delete;
    PackEntryFile& operator=(const PackEntryFile&) = delete;

    // Points this file at another entry (the previous one is given back).
    bool Open(PackFile* pack, const CStr& name);

    uint32_t GetSize() override { return m_size; }
    uint64_t GetTime() override { return 0; }
    FileObject* Clone() override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Peek(void* buffer, uint32_t count) override;
    uint32_t Write(const void*, uint32_t) override { return 0; }
    bool IsEof() override { return !m_buffer || m_pos >= m_size; }
    uint32_t GetError() override { return m_error; }
    int Flush() override { return 1; }
    int Open(const char*, int) override { return 0; }
    bool IsOpen() override { return m_buffer != 0; }
    int Seek(long offset, int origin) override;
    uint32_t Tell() override { return m_buffer ? m_pos : 0; }
    int Close() override;
    void Discard() override {}

    virtual uint32_t Position() { return Tell(); }
    virtual uint32_t SeekTo(uint32_t position);

protected:
    bool CanReadText() override { return m_buffer != 0; }
    bool CanWriteText() override { return false; }
    bool NextByte(unsigned char& byte) override;

private:
    void HoldPack(PackFile* pack);

    uint32_t m_error = 0;
    uint32_t m_size = 0;
    PackFile* m_pack = nullptr;
    int m_buffer = 0;
    const unsigned char* m_data = nullptr;
    uint32_t m_pos = 0;
};
