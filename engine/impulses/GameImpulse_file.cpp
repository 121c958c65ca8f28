// Loading and saving the key bindings as key-bindings files.
#include "impulses/GameImpulse.h"

#include "core/Client.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "file/FileObject.h"
#include "impulses/KeyBindingsFile.h"
#include "script/ScriptSandbox.h"
#include "script/ScriptServer.h"

#include <vector>

namespace {

const char* const kDefaultBindingsPath = "data\\scripts\\DefaultKeyBindings.lua";

// Owns a file object for one scope, so every return of ReadWholeFile closes and deletes it; a null
// pointer is skipped. A copy would delete the same object twice, so keep it a plain local.
struct FileCloser
{
    FileProxy* m_file;
    ~FileCloser()
    {
        if (m_file)
        {
            m_file->Close();
            delete m_file;
        }
    }
};

// The whole file, or false when it cannot be opened or read.
bool ReadWholeFile(const CStr& name, std::vector<char>& bytes)
{
    DataSources* sources = g_Kernel->GetDataSources();
    FileCloser file{sources ? sources->CreateFile() : nullptr};
    if (!file.m_file || !file.m_file->Open(name.c_str(), FILE_MODE_READ))
        return false;
    uint32_t size = file.m_file->GetSize();
    bytes.resize(size);
    // An empty file counts as read: size 0 answers true without a call to Read. Otherwise a short
    // read fails, so 80 bytes out of 100 give false although bytes already has 100 elements.
    return !size || file.m_file->Read(bytes.data(), size) == size;
}

}  // namespace

CStr GameImpulse::GetDefaultsFileName() const
{
    // Read at the moment of use, so a change of the variable acts at once.
    Client* client = g_Kernel->GetClient();
    // Without a client there is no variable to ask, so the built-in relative path is used.
    return client ? client->pathToDefaultKeyBindings.GetText() : CStr(kDefaultBindingsPath);
}

CStr GameImpulse::GetProfileFileName()
{
    return GetProfileFolder() + "\\" + m_profileFileName;
}

// Reads the file whole and runs it in the sandbox, where its binding calls land back on this
// object. Changed bindings are cleared before the read, so a failed load does not bring them back;
// LoadFromProfile meets that case by loading the defaults.
bool GameImpulse::LoadFromFile(const CStr& fileName)
{
    if (!m_inited)
    {
        KLOG(LOG_LEVEL_INFO, "Key bindings: error loading from file cause is not inited");
        return false;
    }
    // Stays set over UnbindAll and every binding call of the script. It is cleared before either
    // outcome is handled, so no return below leaves it on and PostChanged runs with it off.
    m_loading = 1;
    if (m_changed)
        UnbindAll();
    // The chunk is named as the script server names file chunks.
    CStr chunk = fileName;
    // Only the error log uses this changed copy; the file is opened, and the script run, under the
    // name as given.
    PathToBackslashesLower(chunk);
    std::vector<char> bytes;
    ScriptSandboxResult result;
    int status;
    if (!ReadWholeFile(fileName, bytes))
    {
        // A read failure is put into the same result that a script error fills, so both kinds
        // reach the one log line below.
        status = result.m_status = SCRIPT_ERROR_FILE;
        result.m_message = CStr("cannot open or read ") + fileName;
    }
    else
        status = RunKeyBindingsScript(*this, bytes.data(), bytes.size(), fileName.c_str(), result);
    m_loading = 0;
    if (status != SCRIPT_ERROR_SUCCESS)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Key bindings: loading error - ") + "(" + chunk + " @ " + CStr(result.m_line) +
                                 "): " + ScriptServer::GetStatusText(status) + " " + result.m_message);
        return false;
    }
    // The -1 stands where an impulse id would go, as the whole set was replaced. It is posted only
    // after the script ran without error.
    PostChanged(-1);
    KLOG(LOG_LEVEL_INFO, CStr("Key bindings: were loaded successfully from file ") + fileName);
    return true;
}

int GameImpulse::LoadFromDefaults()
{
    if (!m_inited)
    {
        KLOG(LOG_LEVEL_INFO, "Key bindings: error load from defaults cause impulses were not inited");
        return 0;
    }
    bool loaded = LoadFromFile(GetDefaultsFileName());
    if (loaded)
        KLOG(LOG_LEVEL_INFO, "Key bindings: were bind from defaults");
    return loaded ? 1 : 0;
}

int GameImpulse::LoadFromProfile()
{
    if (!m_inited)
    {
        KLOG(LOG_LEVEL_INFO, "Key bindings: error load from profile cause impulses were not inited");
        return 0;
    }
    bool loaded = LoadFromFile(GetProfileFileName());
    if (loaded)
        KLOG(LOG_LEVEL_INFO, "Key bindings: were loaded from profile");
    else
    {
        KLOG(LOG_LEVEL_INFO, "Key bindings: error loading from profile file; load defaults instead");
        LoadFromDefaults();
    }
    // The answer is about the profile alone: it stays 0 even when the defaults were loaded in its
    // place.
    return loaded ? 1 : 0;
}

int GameImpulse::SaveToDefaults()
{
    if (!m_inited)
    {
        KLOG(LOG_LEVEL_INFO, "Key bindings: error save to defaults cause impulses were not inited");
        return 0;
    }
    bool saved = SaveToFile(GetDefaultsFileName());
    if (saved)
        KLOG(LOG_LEVEL_INFO, "Key bindings: current bindings were saved as defaults");
    return saved ? 1 : 0;
}

int GameImpulse::SaveToProfile()
{
    if (!m_inited)
    {
        KLOG(LOG_LEVEL_INFO, "Key bindings: error save to profile cause impulses were not inited");
        return 0;
    }
    bool saved = SaveToFile(GetProfileFileName());
    if (saved)
        KLOG(LOG_LEVEL_INFO, "Key bindings: current settings were saved to profile");
    return saved ? 1 : 0;
}

bool GameImpulse::SaveToFile(const CStr& fileName)
{
    if (!m_inited)
    {
        KLOG(LOG_LEVEL_INFO, "Key bindings: error save to file cause impulses were not inited");
        return false;
    }
    DataSources* sources = g_Kernel->GetDataSources();
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    if (!file || !file->Open(fileName.c_str(), FILE_MODE_WRITE))
    {
        // file is null here when there are no data sources or none was created; deleting null does
        // nothing.
        delete file;
        KLOG(LOG_LEVEL_INFO,
             CStr("Key bindings: fail to save to file ") + fileName + " - cannot open the file fo writing");
        return false;
    }
    // The file object writes beside the target and replaces it only when
    // every write and the close succeeded; a failed write is discarded so
    // the old bindings stay.
    bool written = WriteBindings(*file);
    if (!written)
        file->Discard();
    // Close runs after a discard too, and its result counts: every write may succeed and the save
    // still fail here.
    bool closed = file->Close() == 0;
    delete file;
    if (written && closed)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Key bindings: were saved successfully to file ") + fileName);
        return true;
    }
    KLOG(LOG_LEVEL_INFO, CStr("Key bindings: error saving to file ") + fileName);
    return false;
}

// Goes through the modes in ascending id and writes one line per combination. An impulse with two
// combinations in a mode gives two lines, one with an empty list gives none.
bool GameImpulse::WriteBindings(FileObject& file)
{
    auto put = [&file](const CStr& text) {
        uint32_t n = static_cast<uint32_t>(text.length());
        return file.Write(text.c_str(), n) == n;
    };
    bool ok = put(GetKeyBindingsHeader());
    for (auto& mode : m_modes)
    {
        CStr modeName = GameModeIdToName(mode.first);
        // Impulses in ascending id: the state map's order.
        for (auto& state : m_states)
        {
            // m_states is shared by all modes, so an impulse listed there may have no entry in
            // this one.
            const ImpulseEntry* entry = mode.second.FindImpulse(state.first);
            if (!entry)
                continue;
            CStr impulseName = ImpulseIdToName(state.first);
            for (const KeySet& keys : entry->m_combinations)
            {
                std::vector<CStr> names;
                for (int code : keys)
                    names.push_back(KeyCodeToName(code));
                // put stands first so that it runs even when ok is already false, and the && keeps
                // an earlier failure. If the first of three lines fails, the other two are still
                // tried, the answer is false and SaveToFile discards the file.
                ok = put(FormatBindingLine(modeName, names, impulseName) + "\n") && ok;
            }
        }
    }
    return ok;
}
