#include "script/Scriptlet.h"

#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "file/FileObject.h"
#include "script/ScriptServer.h"

#include <climits>

namespace {

enum ReadResult
{
    READ_OK,
    READ_NOT_OPENED,
    READ_FAILED,
};

// The whole file through a file object of the kernel's data sources, so a
// name finds its file by its key whatever its letter case on disk, and
// inside packed archives. The text comes from the kernel's allocator (null
// for an empty file); on failure nothing stays allocated.
ReadResult ReadWholeFile(const char* name, char*& text, int& size)
{
    text = nullptr;
    size = 0;
    DataSources* sources = g_Kernel->GetDataSources();
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    if (!file)
        return READ_NOT_OPENED;
    if (!file->Open(name, FILE_MODE_READ))
    {
        delete file;
        return READ_NOT_OPENED;
    }
    uint32_t length = file->GetSize();
    ReadResult result = READ_OK;
    char* buffer = nullptr;
    if (length > static_cast<uint32_t>(INT_MAX) || file->GetError() != 0)
        result = READ_FAILED;
    else if (length > 0)
    {
        buffer = static_cast<char*>(KAlloc(length));
        if (!buffer || file->Read(buffer, length) != length)
            result = READ_FAILED;
    }
    file->Close();
    delete file;
    if (result != READ_OK)
    {
        KFree(buffer);
        return result;
    }
    text = buffer;
    size = static_cast<int>(length);
    return READ_OK;
}

}  // namespace

void Scriptlet::Release()
{
    KFree(m_text);
    m_text = nullptr;
    m_size = 0;
}

int Scriptlet::Load(const char* fileName)
{
    Release();
    m_loaded = false;
    CStr name(fileName ? fileName : "");
    switch (ReadWholeFile(name.c_str(), m_text, m_size))
    {
    case READ_OK: m_loaded = true; return SCRIPT_ERROR_SUCCESS;
    case READ_NOT_OPENED: KLOG(LOG_LEVEL_INFO, CStr("Could not open script file ") + name); break;
    case READ_FAILED: KLOG(LOG_LEVEL_INFO, CStr("Could not read script file ") + name); break;
    }
    return SCRIPT_ERROR_FILE;
}

int Scriptlet::Execute(const char* chunkName)
{
    ScriptServer* server = ScriptServer::GetActive();
    if (!m_loaded)
        return SCRIPT_ERROR_UNKNOWN;
    if (!server)
        return SCRIPT_ERROR_NOT_INITIALIZED;
    return server->ExecuteBuffer(m_text, m_size, chunkName);
}

int Scriptlet::GetStatus() const
{
    return m_loaded ? SCRIPT_ERROR_SUCCESS : SCRIPT_ERROR_UNKNOWN;
}
