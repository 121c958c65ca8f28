#pragma once
// RawFile: a plain file on disk, read with system calls or through a
// read-only mapping of the whole file.
//
// Opened by the data sources right after creation. In write mode the bytes
// go into a temporary file beside the target, which Close renames over the
// target once every write and the close succeeded; until then, and after any
// failure, the target keeps its old content.
#include "file/FileObject.h"

#include "win32/Types.h"

class RawFile : public StreamFile
{
public:
    explicit RawFile(bool mapping = false) : m_mapping(mapping) {}
    ~RawFile() override;
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    uint32_t GetSize() override { return m_size; }
    uint64_t GetTime() override;
    FileObject* Clone() override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Peek(void* buffer, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    bool IsEof() override;
    uint32_t GetError() override { return m_error; }
    int Flush() override;
    // 0 on success, 1 when refused (already open) or failed (GetError tells).
    int Open(const char* name, int mode) override;
    int Open(const char* name, int mode, bool mapping);
    bool IsOpen() override { return m_file != nullptr; }
    int Seek(long offset, int origin) override;
    uint32_t Tell() override;
    int Close() override;
    void Discard() override;

    virtual uint32_t Position() { return Tell(); }
    // Absolute position; at or behind the end puts it at the end (error 38).
    virtual uint32_t SeekTo(uint32_t position);
    // True (refused, error 6) when closed or opened in another mode.
    virtual bool CheckMode(int mode);

    bool IsMapped() const { return m_view != nullptr; }

protected:
    bool CanReadText() override;
    bool CanWriteText() override;
    bool NextByte(unsigned char& byte) override;
    int TextLimit() override { return m_view ? 0 : 1023; }

private:
    void MapWhole();
    void ReleaseHandles();
    void LogPointerError();

    uint32_t m_error = 0;
    uint32_t m_size = 0;
    HANDLE m_file = nullptr;
    HANDLE m_map = nullptr;
    bool m_mapping;
    int m_mode = FILE_MODE_READ;
    const unsigned char* m_view = nullptr;
    uint32_t m_pos = 0;
    // Write mode: where the bytes go, and where they belong.
    CStr m_temp;
    CStr m_target;
    bool m_owner = false;      // this object renames the temporary file
    bool m_failed = false;     // a write failed or the bytes were discarded
};
