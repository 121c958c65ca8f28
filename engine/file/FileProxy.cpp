/*
 * Forwards file calls to the FileObject in m_file, which the proxy owns and deletes. Without one,
 * a forwarding call gives a fixed fallback answer or does nothing, so callers need no null check.
 * Open does not forward: it hands the proxy itself to the kernel's data sources.
 */
#include "file/FileObject.h"

#include "core/DataSources.h"
#include "win32/File.h"

FileProxy::~FileProxy()
{
    delete m_file;
}

void FileProxy::SetFile(FileObject* file)
{
    // Setting the same pointer again must change nothing, or the delete below would leave m_file
    // pointing at freed memory. A null file empties the proxy.
    if (file == m_file)
        return;
    delete m_file;
    m_file = file;
}

// Answers 1 on success, the reverse of RawFile::Open, where 0 means success.
int FileProxy::Open(const char* name, int mode)
{
    DataSources* sources = g_Kernel->GetDataSources();
    if (!sources || !name)
        return 0;
    return sources->OpenFile(this, name, mode) ? 1 : 0;
}

uint32_t FileProxy::GetSize() { return m_file ? m_file->GetSize() : 0; }
uint64_t FileProxy::GetTime() { return m_file ? m_file->GetTime() : 0; }
FileObject* FileProxy::Clone() { return m_file ? m_file->Clone() : nullptr; }
uint32_t FileProxy::Read(void* buffer, uint32_t count) { return m_file ? m_file->Read(buffer, count) : 0; }
uint32_t FileProxy::Peek(void* buffer, uint32_t count) { return m_file ? m_file->Peek(buffer, count) : 0; }
uint32_t FileProxy::Write(const void* buffer, uint32_t count) { return m_file ? m_file->Write(buffer, count) : 0; }
// An empty proxy counts as being at its end, so a loop that reads until IsEof stops.
bool FileProxy::IsEof() { return m_file ? m_file->IsEof() : true; }
uint32_t FileProxy::GetError() { return m_file ? m_file->GetError() : ERROR_OBJECT_NOT_FOUND; }
int FileProxy::Flush() { return m_file ? m_file->Flush() : 0; }
bool FileProxy::IsOpen() { return m_file && m_file->IsOpen(); }

// Returns the proxy rather than the wrapped file, so chained operators keep passing through it.
// Without a file, value keeps what it held.
FileObject& FileProxy::operator>>(float& value)
{
    if (m_file)
        *m_file >> value;
    return *this;
}

FileObject& FileProxy::operator>>(unsigned& value)
{
    if (m_file)
        *m_file >> value;
    return *this;
}

FileObject& FileProxy::operator>>(int& value)
{
    if (m_file)
        *m_file >> value;
    return *this;
}

FileObject& FileProxy::operator>>(CStr& token)
{
    if (m_file)
        *m_file >> token;
    return *this;
}

FileObject& FileProxy::operator<<(float value)
{
    if (m_file)
        *m_file << value;
    return *this;
}

FileObject& FileProxy::operator<<(unsigned value)
{
    if (m_file)
        *m_file << value;
    return *this;
}

FileObject& FileProxy::operator<<(int value)
{
    if (m_file)
        *m_file << value;
    return *this;
}

FileObject& FileProxy::operator<<(const char* text)
{
    if (m_file)
        *m_file << text;
    return *this;
}

int FileProxy::ReadLine(CStr& line) { return m_file ? m_file->ReadLine(line) : 0; }

uint32_t FileProxy::ReadItems(void* buffer, uint32_t itemSize, uint32_t count)
{
    return m_file ? m_file->ReadItems(buffer, itemSize, count) : 0;
}

int FileProxy::Seek(long offset, int origin) { return m_file ? m_file->Seek(offset, origin) : -1; }
// 0 would be a valid position, so an empty proxy answers 0xFFFFFFFF, as RawFile::Tell does when
// the system call fails.
uint32_t FileProxy::Tell() { return m_file ? m_file->Tell() : 0xFFFFFFFFu; }
int FileProxy::Close() { return m_file ? m_file->Close() : -1; }

void FileProxy::Discard()
{
    if (m_file)
        m_file->Discard();
}
