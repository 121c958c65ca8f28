/*
 * Reads and writes disk files through Win32 handles. Reading uses either a mapped view, with the
 * position in m_pos, or the handle's own file pointer, so the reading and positioning methods
 * branch on m_view. Writing goes to a temporary file beside the target, which the owner's Close
 * moves over the target, or deletes if a write failed or Discard was called, leaving the old
 * content in place.
 */
#include "file/RawFile.h"

#include "core/Assert.h"
#include "core/Log.h"
#include "win32/File.h"

#include <cstring>

namespace {

// Must run before DirectoryOf, which looks for '/' alone.
CStr NativePath(const char* name)
{
    CStr path(name);
    char* s = const_cast<char*>(path.c_str());
    for (char* p = s; *p; ++p)
        if (*p == '\\')
            *p = '/';
    return path;
}

// "data/a.txt" gives "data", "a.txt" gives "." and "/a.txt" gives "/", so the result is never
// empty.
CStr DirectoryOf(const CStr& path)
{
    int slash = path.rfind('/');
    return slash < 0 ? CStr(".") : slash == 0 ? CStr("/") : path.substr(0, slash);
}

}  // namespace

// Destroying an open written file also commits it through Close, so a caller that wants to drop
// the output must call Discard first.
RawFile::~RawFile()
{
    if (IsOpen())
        Close();
}

// The mapping flag is kept and also applies to later calls of the two-argument Open.
int RawFile::Open(const char* name, int mode, bool mapping)
{
    m_mapping = mapping;
    return Open(name, mode);
}

// Answers 0 on success and 1 on failure. An object that is already open also answers 1 and keeps
// its current file.
int RawFile::Open(const char* name, int mode)
{
    if (IsOpen())
        return 1;
    QEL_ASSERT(mode == FILE_MODE_READ || mode == FILE_MODE_WRITE);
    if ((mode != FILE_MODE_READ && mode != FILE_MODE_WRITE) || !name)
    {
        m_error = ERROR_INVALID_PARAMETER;
        return 1;
    }
    CStr path = NativePath(name);
    m_mode = mode;
    m_pos = 0;
    // Cleared for each opening, or an earlier failed or discarded write would make Close throw
    // this one away.
    m_failed = false;
    if (mode == FILE_MODE_WRITE)
    {
        DWORD attributes = GetFileAttributesA(path.c_str());
        // A missing target is fine for writing. It has to be tested for first, because
        // INVALID_FILE_ATTRIBUTES has all bits set and would look like a read-only directory.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        {
            m_error = ERROR_ACCESS_DENIED;
            return 1;
        }
        char temp[MAX_PATH];
        // Placed in the target's directory so that the move in Close stays on one volume. The call
        // also creates the empty file, which is why a failed CreateFileA below has to delete it.
        if (!GetTempFileNameA(DirectoryOf(path).c_str(), "~pv", 0, temp))
        {
            m_error = GetLastError();
            return 1;
        }
        m_file = CreateFileA(temp, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_file == INVALID_HANDLE_VALUE)
        {
            m_error = GetLastError();
            m_file = nullptr;
            DeleteFileA(temp);
            return 1;
        }
        m_temp = temp;
        m_target = path;
        m_owner = true;
        m_size = 0;
        m_error = 0;
        return 0;
    }
    m_file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    if (m_file == INVALID_HANDLE_VALUE)
    {
        m_error = GetLastError();
        m_file = nullptr;
        return 1;
    }
    DWORD high = 0;
    DWORD size = GetFileSize(m_file, &high);
    if (high)
    {
        // Sizes are 32-bit: a larger file is not ours to read.
        ReleaseHandles();
        m_error = ERROR_INVALID_DATA;
        return 1;
    }
    m_size = size;
    m_error = 0;
    // An empty file cannot be mapped. When mapping fails, m_view stays null and reading goes
    // through the handle.
    if (m_mapping && m_size > 0)
        MapWhole();
    return 0;
}

// Leaves m_map and m_view either both set or both null.
void RawFile::MapWhole()
{
    m_map = CreateFileMappingA(m_file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (m_map)
        m_view = static_cast<const unsigned char*>(MapViewOfFile(m_map, FILE_MAP_READ, 0, 0, 0));
    if (!m_view && m_map)
    {
        CloseHandle(m_map);
        m_map = nullptr;
    }
}

// Drops the handles without the commit step of Close and without touching m_error.
void RawFile::ReleaseHandles()
{
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_map)
        CloseHandle(m_map);
    if (m_file)
        CloseHandle(m_file);
    m_view = nullptr;
    m_map = nullptr;
    m_file = nullptr;
}

int RawFile::Close()
{
    if (!IsOpen())
        return m_error = ERROR_INVALID_HANDLE;
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_map)
        CloseHandle(m_map);
    m_view = nullptr;
    m_map = nullptr;
    // The handle must be closed before the move, since it was opened without delete sharing and
    // would block the rename.
    bool closed = CloseHandle(m_file) != 0;
    m_file = nullptr;
    m_error = closed ? 0 : GetLastError();
    if (m_mode == FILE_MODE_WRITE && m_owner)
    {
        m_owner = false;
        if (closed && !m_failed && MoveFileExA(m_temp.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING))
            return m_error = 0;
        // A failed CloseHandle keeps its own code. Otherwise a failed or discarded write reports
        // ERROR_WRITE_FAULT, and a failed move reports the system's error, read before DeleteFileA
        // can change it.
        if (!m_error)
            m_error = m_failed ? ERROR_WRITE_FAULT : GetLastError();
        DeleteFileA(m_temp.c_str());
        KLOG(LOG_LEVEL_INFO, CStr("RawFile::Close error - ") + m_target + " kept its old content, error " +
                                 CStr(static_cast<int>(m_error)));
    }
    return m_error;
}

// Only marks the file; the temporary file stays until Close deletes it.
void RawFile::Discard()
{
    if (IsOpen() && m_mode == FILE_MODE_WRITE)
        m_failed = true;
}

// True means the call must be refused: the file is closed or open in the other mode.
bool RawFile::CheckMode(int mode)
{
    if (!IsOpen() || m_mode != mode)
    {
        m_error = ERROR_INVALID_HANDLE;
        return true;
    }
    return false;
}

bool RawFile::CanReadText()
{
    if (CheckMode(FILE_MODE_READ))
    {
        // Replaces the ERROR_INVALID_HANDLE that CheckMode has just set, so text access reports
        // its own code.
        m_error = ERROR_INVALID_ACCESS;
        return false;
    }
    return true;
}

bool RawFile::CanWriteText()
{
    if (CheckMode(FILE_MODE_WRITE))
    {
        m_error = ERROR_INVALID_ACCESS;
        return false;
    }
    return true;
}

uint32_t RawFile::Read(void* buffer, uint32_t count)
{
    if (CheckMode(FILE_MODE_READ) || !buffer)
        return 0;
    if (m_view)
    {
        // m_pos stays at or below m_size, so the subtraction cannot wrap and a read at the end
        // copies 0 bytes.
        uint32_t n = count < m_size - m_pos ? count : m_size - m_pos;
        memcpy(buffer, m_view + m_pos, n);
        m_pos += n;
        return n;
    }
    DWORD read = 0;
    m_error = ReadFile(m_file, buffer, count, &read, nullptr) ? 0 : GetLastError();
    return read;
}

uint32_t RawFile::Peek(void* buffer, uint32_t count)
{
    if (CheckMode(FILE_MODE_READ) || !buffer)
        return 0;
    if (m_view)
    {
        uint32_t n = count < m_size - m_pos ? count : m_size - m_pos;
        memcpy(buffer, m_view + m_pos, n);
        return n;
    }
    DWORD read = 0;
    m_error = ReadFile(m_file, buffer, count, &read, nullptr) ? 0 : GetLastError();
    // Steps back by the bytes really read, not by count: asking for 10 with 4 left moves the
    // pointer back 4.
    if (read)
        SetFilePointer(m_file, -static_cast<LONG>(read), nullptr, FILE_CURRENT);
    return read;
}

// False means either the end or a failed read; only the failure sets m_error.
bool RawFile::NextByte(unsigned char& byte)
{
    if (m_view)
    {
        if (m_pos >= m_size)
            return false;
        byte = m_view[m_pos++];
        return true;
    }
    DWORD read = 0;
    if (!ReadFile(m_file, &byte, 1, &read, nullptr))
        m_error = GetLastError();
    return read == 1;
}

uint32_t RawFile::Write(const void* buffer, uint32_t count)
{
    if (CheckMode(FILE_MODE_WRITE) || !buffer)
        return 0;
    DWORD written = 0;
    if (WriteFile(m_file, buffer, count, &written, nullptr))
        m_error = 0;
    else
    {
        m_error = GetLastError();
        m_failed = true;
    }
    // A short write counts as failure even when the system reports success, so Close will not
    // replace the target with cut-off content.
    if (written < count)
        m_failed = true;
    // Seek and SeekTo clamp to m_size, so it has to follow the file as it grows.
    DWORD size = GetFileSize(m_file, nullptr);
    if (size != INVALID_FILE_SIZE)
        m_size = size;
    return written;
}

bool RawFile::IsEof()
{
    if (!IsOpen())
        return true;
    if (m_view)
        return m_pos >= m_size;
    // Moving by 0 only asks for the position. If that fails the file counts as ended, so reading
    // loops stop.
    DWORD pos = SetFilePointer(m_file, 0, nullptr, FILE_CURRENT);
    return pos == INVALID_SET_FILE_POINTER || pos >= GetFileSize(m_file, nullptr);
}

// 0 means success here; a closed file answers 1.
int RawFile::Flush()
{
    return IsOpen() && FlushFileBuffers(m_file) ? 0 : 1;
}

uint64_t RawFile::GetTime()
{
    FILETIME t{0, 0};
    if (!IsOpen() || !GetFileTime(m_file, nullptr, nullptr, &t))
        return 0;
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

void RawFile::LogPointerError()
{
    KLOG(LOG_LEVEL_ERROR, CStr("Error: could not set file pointer, fileSize = ") + CStr(static_cast<unsigned long>(m_size)));
}

int RawFile::Seek(long offset, int origin)
{
    if (!IsOpen())
    {
        m_error = ERROR_INVALID_HANDLE;
        return -1;
    }
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(Tell()) : origin == 2 ? int64_t(m_size) : -1;
    // 0xFFFFFFFF is Tell's failure answer and must not serve as a base.
    if (base < 0 || (origin == 1 && Tell() == 0xFFFFFFFFu))
    {
        m_error = ERROR_INVALID_PARAMETER;
        return -1;
    }
    int64_t target = base + offset;
    bool pastEnd = target >= int64_t(m_size);
    int64_t clamped = target < 0 ? 0 : pastEnd ? int64_t(m_size) : target;
    if (m_view)
    {
        // With 100 bytes, Seek(100, 0) lands on the end without an error, while Seek(101, 0) also
        // lands on 100 but notes ERROR_HANDLE_EOF. Both answer 0.
        if (target > int64_t(m_size) || (origin == 2 && offset > 0))
            m_error = ERROR_HANDLE_EOF;
        m_pos = static_cast<uint32_t>(clamped);
        return 0;
    }
    // A negative offset from the start goes to the system as it is, which
    // refuses it.
    int64_t handed = origin == 0 && offset < 0 ? offset : clamped;
    LONG high = static_cast<LONG>(handed >> 32);
    // INVALID_SET_FILE_POINTER can also be the low half of a valid position, so the last error
    // decides.
    if (SetFilePointer(m_file, static_cast<LONG>(handed), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != 0)
    {
        m_error = GetLastError();
        LogPointerError();
        return -1;
    }
    return 0;
}

uint32_t RawFile::Tell()
{
    if (!IsOpen())
        return 0;
    if (m_view)
        return m_pos;
    DWORD pos = SetFilePointer(m_file, 0, nullptr, FILE_CURRENT);
    if (pos == INVALID_SET_FILE_POINTER)
    {
        m_error = GetLastError();
        LogPointerError();
    }
    return pos;
}

uint32_t RawFile::SeekTo(uint32_t position)
{
    if (!IsOpen())
    {
        m_error = ERROR_INVALID_HANDLE;
        return 0;
    }
    // Unlike Seek, landing exactly on the end already notes ERROR_HANDLE_EOF. The answer is the
    // clamped position.
    if (position >= m_size)
    {
        position = m_size;
        m_error = ERROR_HANDLE_EOF;
    }
    if (m_view)
        m_pos = position;
    else
        SetFilePointer(m_file, static_cast<LONG>(position), nullptr, FILE_BEGIN);
    return position;
}

FileObject* RawFile::Clone()
{
    RawFile* copy = new RawFile(m_mapping);
    // A closed original gives a closed copy that keeps the mapping flag; a failed duplication
    // gives a closed copy carrying the error.
    if (!copy || !IsOpen())
        return copy;
    HANDLE dup = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), m_file, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS))
    {
        copy->m_error = GetLastError();
        return copy;
    }
    // A duplicated handle shares its file pointer with the original, so unmapped clones move
    // together. A mapped clone gets its own view and m_pos and moves alone.
    copy->m_file = dup;
    copy->m_size = m_size;
    copy->m_mode = m_mode;
    // The original renames its temporary file; the clone only writes into it.
    copy->m_target = m_target;
    copy->m_temp = m_temp;
    if (m_view)
    {
        copy->MapWhole();
        copy->m_pos = m_pos;
    }
    return copy;
}
