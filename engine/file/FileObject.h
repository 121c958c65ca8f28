#pragma once
// The file layer: one interface over plain files, mapped files and entries
// of packed archives, with a small text stream on top.
//
// Callers never create files themselves: they take a FileProxy from the
// data sources (DataSources::CreateFile), Open it by name (mode 1 read,
// 0 write), use it, Close it and delete it. The proxy owns the file the data
// sources chose for it. Failures answer a neutral value (0, -1, false) and
// record an error number (the system's numbers: 6 invalid handle, 12 invalid
// access, 38 end of file); nothing is raised.
//
// A file opened for writing is written beside its target and replaces the
// target only when Close finds every write succeeded; a failed write, a
// failed close or Discard leaves the old file as it was.
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstdint>

enum FileMode
{
    FILE_MODE_WRITE = 0,
    FILE_MODE_READ = 1,
};

class FileObject
{
public:
    KERNEL_ALLOCATED

    virtual ~FileObject() {}
    virtual uint32_t GetSize() = 0;
    // Last-write time: 100-nanosecond intervals since 1 January 1601.
    virtual uint64_t GetTime() = 0;
    virtual FileObject* Clone() = 0;
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    virtual uint32_t Peek(void* buffer, uint32_t count) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
    virtual bool IsEof() = 0;
    virtual uint32_t GetError() = 0;
    virtual int Flush() = 0;
    // FileProxy: nonzero when a file is open afterwards. RawFile: 0 on
    // success, 1 on failure.
    virtual int Open(const char* name, int mode) = 0;
    virtual bool IsOpen() = 0;

    // Text stream. Numbers are read from one token; written as "%.3f",
    // "%u" and "%d" without separators.
    virtual FileObject& operator>>(float& value) = 0;
    virtual FileObject& operator>>(unsigned& value) = 0;
    virtual FileObject& operator>>(int& value) = 0;
    virtual FileObject& operator>>(CStr& token) = 0;
    virtual FileObject& operator<<(float value) = 0;
    virtual FileObject& operator<<(unsigned value) = 0;
    virtual FileObject& operator<<(int value) = 0;
    virtual FileObject& operator<<(const char* text) = 0;
    // 1 while the file is open (also for an empty last line), else 0.
    virtual int ReadLine(CStr& line) = 0;
    virtual uint32_t ReadItems(void* buffer, uint32_t itemSize, uint32_t count) = 0;
    // origin 0 start, 1 current, 2 end; 0 on success, -1 on failure.
    virtual int Seek(long offset, int origin) = 0;
    virtual uint32_t Tell() = 0;
    virtual int Close() = 0;
    // Drops what was written since Open: Close then leaves the target as it
    // was and answers an error. Readers ignore it.
    virtual void Discard() = 0;
};

// The handle callers hold; forwards to the file the data sources put in it.
class FileProxy : public FileObject
{
public:
    FileProxy() {}
    ~FileProxy() override;
    FileProxy(const FileProxy&) = delete;
    FileProxy& operator=(const FileProxy&) = delete;

    // Replaces the held file (the previous one is destroyed); used by the
    // data sources.
    void SetFile(FileObject* file);
    FileObject* GetFile() const { return m_file; }

    uint32_t GetSize() override;
    uint64_t GetTime() override;
    FileObject* Clone() override;
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Peek(void* buffer, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    bool IsEof() override;
    uint32_t GetError() override;
    int Flush() override;
    int Open(const char* name, int mode) override;
    bool IsOpen() override;
    FileObject& operator>>(float& value) override;
    FileObject& operator>>(unsigned& value) override;
    FileObject& operator>>(int& value) override;
    FileObject& operator>>(CStr& token) override;
    FileObject& operator<<(float value) override;
    FileObject& operator<<(unsigned value) override;
    FileObject& operator<<(int value) override;
    FileObject& operator<<(const char* text) override;
    int ReadLine(CStr& line) override;
    uint32_t ReadItems(void* buffer, uint32_t itemSize, uint32_t count) override;
    int Seek(long offset, int origin) override;
    uint32_t Tell() override;
    int Close() override;
    void Discard() override;

private:
    FileObject* m_file = nullptr;
};

// The shared text stream of the real files: tokens, numbers and lines over
// the byte reader each file provides.
class StreamFile : public FileObject
{
public:
    FileObject& operator>>(float& value) override;
    FileObject& operator>>(unsigned& value) override;
    FileObject& operator>>(int& value) override;
    FileObject& operator>>(CStr& token) override;
    FileObject& operator<<(float value) override;
    FileObject& operator<<(unsigned value) override;
    FileObject& operator<<(int value) override;
    FileObject& operator<<(const char* text) override;
    int ReadLine(CStr& line) override;
    uint32_t ReadItems(void* buffer, uint32_t itemSize, uint32_t count) override;

protected:
    // Whether the stream operators may read / write; a refusal records the
    // error itself.
    virtual bool CanReadText() = 0;
    virtual bool CanWriteText() = 0;
    // The next byte; false at the end.
    virtual bool NextByte(unsigned char& byte) = 0;
    // Most bytes one token or line may hold; 0 means no limit.
    virtual int TextLimit() { return 0; }

private:
    // Skips bytes in skip, then collects bytes until one in stop (both
    // predicates on the byte value).
    void Collect(CStr& out, bool lines);
};
