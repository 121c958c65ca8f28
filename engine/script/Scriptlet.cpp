#include "script/Scriptlet.h"

#include "core/Log.h"
#include "script/ScriptFile.h"
#include "script/ScriptServer.h"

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
    CStr name(fileName);
    switch (ReadScriptFile(name, m_text, m_size))
    {
    case SCRIPT_FILE_OK: m_loaded = true; return SCRIPT_ERROR_SUCCESS;
    case SCRIPT_FILE_OPEN_FAILED: KLOG(LOG_LEVEL_INFO, CStr("Could not open script file ") + name); break;
    case SCRIPT_FILE_READ_FAILED: KLOG(LOG_LEVEL_INFO, CStr("Could not read script file ") + name); break;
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
