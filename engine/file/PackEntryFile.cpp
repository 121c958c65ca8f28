/*
 * Serves one pack entry as a file by moving m_pos over the bytes that PackFile::ReadEntry hands
 * out. Open takes a pack reference and a buffer number, and Close gives both back. The reading and
 * seeking methods keep m_pos within 0 to m_size.
 */
#include "file/PackEntryFile.h"

#include "file/PackFile.h"
#include "win32/File.h"

#include <cstring>

PackEntryFile::PackEntryFile(const CStr& name, PackFile* pack)
{
    Open(pack, name);
}

PackEntryFile::~PackEntryFile()
{
    Close();
}

// Does not release an earlier pack, so m_pack must be empty: Open runs Close first and Clone calls
// this on a new object.
void PackEntryFile::HoldPack(PackFile* pack)
{
    if (pack)
        pack->AddRef();
    m_pack = pack;
}

bool PackEntryFile::Open(PackFile* pack, const CStr& name)
{
    Close();
    HoldPack(pack);
    m_pos = 0;
    m_size = 0;
    if (pack)
        m_buffer = pack->ReadEntry(name, m_data, m_size);
    m_error = m_buffer ? 0 : ERROR_FILE_NOT_FOUND;
    return m_buffer != 0;
}

int PackEntryFile::Close()
{
    if (m_buffer && m_pack)
        m_pack->FreeBuffer(m_buffer);
    m_buffer = 0;
    m_data = nullptr;
    m_pos = 0;
    // The buffer goes back before the reference: this may be the last one.
    PackFile* pack = m_pack;
    m_pack = nullptr;
    if (pack)
        pack->Release();
    return 1;
}

// The copy shares the pack but has no buffer, so it stays closed until its own Open names an
// entry.
FileObject* PackEntryFile::Clone()
{
    PackEntryFile* copy = new PackEntryFile();
    if (copy)
        copy->HoldPack(m_pack);
    return copy;
}

uint32_t PackEntryFile::Read(void* buffer, uint32_t count)
{
    if (!m_buffer || !buffer)
        return 0;
    // m_pos never exceeds m_size, so the subtraction cannot wrap. At 90 of 100 bytes, a request
    // for 20 gives 10.
    uint32_t n = count < m_size - m_pos ? count : m_size - m_pos;
    memcpy(buffer, m_data + m_pos, n);
    m_pos += n;
    return n;
}

uint32_t PackEntryFile::Peek(void* buffer, uint32_t count)
{
    if (!m_buffer || !buffer)
        return 0;
    uint32_t n = count < m_size - m_pos ? count : m_size - m_pos;
    memcpy(buffer, m_data + m_pos, n);
    return n;
}

bool PackEntryFile::NextByte(unsigned char& byte)
{
    if (m_pos >= m_size)
        return false;
    byte = m_data[m_pos++];
    return true;
}

int PackEntryFile::Seek(long offset, int origin)
{
    if (!m_buffer)
    {
        m_error = ERROR_INVALID_HANDLE;
        return -1;
    }
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(m_pos) : origin == 2 ? int64_t(m_size) : -1;
    if (base < 0)
    {
        m_error = ERROR_INVALID_PARAMETER;
        return -1;
    }
    int64_t target = base + offset;
    // Reaching the end from origin 0 or 1 notes ERROR_HANDLE_EOF yet still succeeds. With 100
    // bytes, Seek(100, 0) sets the error while Seek(0, 2) reaches the same place without it.
    if ((origin != 2 && target >= int64_t(m_size)) || (origin == 2 && offset > 0))
        m_error = ERROR_HANDLE_EOF;
    m_pos = static_cast<uint32_t>(target < 0 ? 0 : target > int64_t(m_size) ? int64_t(m_size) : target);
    return 0;
}

uint32_t PackEntryFile::SeekTo(uint32_t position)
{
    if (!m_buffer)
    {
        m_error = ERROR_INVALID_HANDLE;
        return 0;
    }
    if (position >= m_size)
    {
        position = m_size;
        m_error = ERROR_HANDLE_EOF;
    }
    m_pos = position;
    return position;
}
