/*
 * Builds and queries an index of files: m_files maps a normalised key to a path on disk, and
 * m_packs is searched when no plain file answers a read. Load cuts the list into lines, and
 * HandleLine sends each one to the directory scan, the pack opener or the single-file add.
 * OpenFile and FileExists build their keys with the same folding that AddKnown used for storing,
 * which is what makes lookups match. Load refuses to run twice, so Reload unloads first.
 */
#include "core/DataSources.h"

#include "core/Log.h"
#include "core/PathFunctions.h"
#include "file/FileObject.h"
#include "file/PackEntryFile.h"
#include "file/PackFile.h"
#include "file/RawFile.h"
#include "win32/File.h"
#include "win32/Find.h"

#include <cstring>

namespace {

bool EndsWithPack(const CStr& line)
{
    int n = line.length();
    // At least one character must stand before the ending, so ".gdp" alone is not a pack.
    if (n < 5)
        return false;
    CStr tail = line.substr(n - 4);
    tail.MakeLower();
    return tail == ".gdp";
}

}  // namespace

DataSources::DataSources() {}

DataSources::~DataSources()
{
    Unload();
}

CStr DataSources::KeyForm(const char* name)
{
    CStr key(name);
    PathToSlashesLower(key);
    return key;
}

CStr DataSources::NativeForm(const char* name)
{
    CStr path(name);
    // Each replacement swaps one byte for another, so the string's length stays right.
    char* s = const_cast<char*>(path.c_str());
    for (char* p = s; *p; ++p)
        if (*p == '\\')
            *p = '/';
    return path;
}

bool DataSources::IsAbsolute(const char* name)
{
    if (!name || !name[0])
        return false;
    if (name[0] == '/' || name[0] == '\\')
        return true;
    // name[0] is known to be set, so name[1] can be read, and name[2] is read only after a colon.
    // A drive without a slash, as in "c:file", is not absolute.
    return name[1] == ':' && (name[2] == '/' || name[2] == '\\');
}

CStr DataSources::Resolve(const char* name) const
{
    // The colon is dropped and the rest joined to m_root: with the root "c:/game/", ":Maps\a.txt"
    // becomes "c:/game/maps/a.txt".
    if (name && name[0] == ':')
        return KeyForm((m_root + CStr(name + 1)).c_str());
    return KeyForm(name);
}

const CStr* DataSources::FindRealPath(const CStr& key) const
{
    auto it = m_files.find(key);
    return it == m_files.end() ? nullptr : &it->second;
}

FileProxy* DataSources::CreateFile()
{
    return new FileProxy();
}

void DataSources::AddKnown(const CStr& name)
{
    // Only the key is folded; the path is worked out from the name as given. A later add with the
    // same key replaces the path, so the last one listed wins.
    CStr key = KeyForm(name.c_str());
    m_files[key] = CStr(ResolveSystemPath(name.c_str()).c_str());
}

int DataSources::AddFile(const char* name)
{
    // The part after the colon keeps its letter case here, for the disk query and the stored path.
    CStr resolved = name && name[0] == ':' ? m_root + CStr(name + 1) : CStr(name);
    if (GetFileAttributesA(resolved.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 2;
    AddKnown(resolved);
    return 0;
}

void DataSources::Scan(const CStr& dir, const char* mask)
{
    CStr base = dir;
    int n = base.length();
    if (n && base[n - 1] != '\\' && base[n - 1] != '/')
        base += "\\";
    CStr pattern = base + mask;
    // A path that is too long costs only this branch: the calling level goes on with its next
    // entry.
    if (pattern.length() >= MAX_PATH)
    {
        KLOG(LOG_LEVEL_INFO, CStr("DataSources: path too long, skipped: ") + pattern);
        return;
    }
    _finddata_t data;
    intptr_t handle = _findfirst(pattern.c_str(), &data);
    if (handle == -1)
        return;
    do
    {
        // Following these two entries would walk the same directory again or climb out of the
        // tree.
        if (strcmp(data.name, ".") == 0 || strcmp(data.name, "..") == 0)
            continue;
        CStr path = base + data.name;
        if (path.length() >= MAX_PATH)
        {
            KLOG(LOG_LEVEL_INFO, CStr("DataSources: path too long, skipped: ") + path);
            continue;
        }
        if (data.attrib & _A_SUBDIR)
            Scan(path, mask);
        else
            AddKnown(path);
    } while (_findnext(handle, &data) == 0);
    _findclose(handle);
}

int DataSources::AddDirectory(const char* dir, const char* mask, bool)
{
    // Subdirectories are descended into whatever the flag says; callers rely
    // on the whole tree being listed.
    Scan(CStr(dir), mask ? mask : "*.*");
    return 0;
}

int DataSources::AddPack(const char* path)
{
    PackFile* pack = new PackFile(m_mapping);
    if (!pack)
        return -1;
    // From here held owns a reference: a failed open releases the pack on return, a successful one
    // leaves it to the copy in m_packs.
    ref_ptr<PackFile> held(pack);
    if (pack->Open(path) != 0)
        return -1;
    m_packs.push_back(held);
    return 0;
}

int DataSources::AddPackFile(const char* path)
{
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return static_cast<int>(GetLastError());
    return AddPack(NativeForm(path).c_str());
}

int DataSources::ForgetFile(const char* name)
{
    m_files.erase(Resolve(name));
    return 0;
}

int DataSources::ForgetDirectory(const char* dir)
{
    // The added slash keeps "data/map" from also matching "data/maps/x". The map is sorted, so
    // keys with this prefix lie together and the first mismatch ends the loop.
    CStr prefix = KeyForm(dir) + "/";
    int n = prefix.length();
    for (auto it = m_files.lower_bound(prefix); it != m_files.end();)
    {
        if (strncmp(it->first.c_str(), prefix.c_str(), n) != 0)
            break;
        it = m_files.erase(it);
    }
    return 0;
}

void DataSources::SetRootDir(const char* dir)
{
    m_root = KeyForm(dir);
    // Resolve joins names directly to the root, so it must end in a slash; an empty directory
    // gives "/".
    int n = m_root.length();
    if (!n || m_root[n - 1] != '/')
        m_root += "/";
}

void DataSources::HandleLine(const CStr& line)
{
    // A path that cannot be queried also takes the directory branch, where Scan returns quietly if
    // _findfirst fails.
    DWORD attributes = GetFileAttributesA(line.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        AddDirectory(line.c_str(), "*.*", true);
    else if (EndsWithPack(line))
        AddPack(line.c_str());
    else
        AddFile(line.c_str());
}

int DataSources::Load(const char* listPath)
{
    if (m_loaded)
        return -1;
    RawFile list(m_mapping);
    if (list.Open(listPath, FILE_MODE_READ) != 0)
        return static_cast<int>(list.GetError());
    uint32_t size = list.GetSize();
    // The extra byte holds the terminator, so text[end] may be read and written even when end
    // equals got.
    char* text = static_cast<char*>(KAlloc(size_t(size) + 1));
    uint32_t got = text ? list.Read(text, size) : 0;
    list.Close();
    // A failed allocation ends here too. m_loaded is still false, so Load may be called again.
    if (!got)
    {
        KFree(text);
        return -1;
    }
    text[got] = 0;
    bool first = true;
    for (uint32_t i = 0; i < got;)
    {
        uint32_t end = i;
        while (end < got && text[end] != '\r' && text[end] != '\n' && text[end] != 0)
            ++end;
        if (end > i)
        {
            // The line is terminated in place just long enough to copy it, then the separator is
            // put back.
            char saved = text[end];
            text[end] = 0;
            CStr line(text + i);
            text[end] = saved;
            // Only the first character of the first non-empty line is tested, so a path listed
            // first must not begin with 0 or 1. Packs listed after the switch are built with the
            // new m_mapping.
            if (first && (line[0] == '1' || line[0] == '0'))
                m_mapping = line[0] == '1';
            else
                HandleLine(line);
            first = false;
        }
        // A "\r\n" pair needs no special case: the "\n" starts an empty line, which the length
        // test skips.
        i = end + 1;
    }
    KFree(text);
    m_loaded = true;
    return 0;
}

int DataSources::Unload()
{
    // m_mapping is not reset, so a reloaded list without a switch line keeps the previous setting.
    m_packs.clear();
    m_files.clear();
    m_loaded = false;
    return 1;
}

int DataSources::Reload(const char* listPath)
{
    Unload();
    return Load(listPath);
}

bool DataSources::OpenFile(FileProxy* file, const char* name, int mode)
{
    if (!file || !name)
        return false;
    if (IsAbsolute(name))
    {
        RawFile* raw = new RawFile(m_mapping);
        // The proxy receives the file before the open is tried, so it is attached whatever the
        // result.
        file->SetFile(raw);
        if (!raw)
            return false;
        raw->Open(NativeForm(name).c_str(), mode);
        return raw->IsOpen();
    }
    CStr key = Resolve(name);
    if (mode == FILE_MODE_READ)
    {
        // A plain file hides a pack entry of the same key, and if it fails to open the packs are
        // not tried.
        if (const CStr* real = FindRealPath(key))
        {
            RawFile* raw = new RawFile(m_mapping);
            file->SetFile(raw);
            if (!raw)
                return false;
            raw->Open(real->c_str(), mode);
            return raw->IsOpen();
        }
        // Packs are asked in the order they were added, and the first one holding the key serves
        // it.
        for (auto& pack : m_packs)
            if (pack->HasEntry(key))
            {
                PackEntryFile* entry = new PackEntryFile(key, pack.get());
                file->SetFile(entry);
                return entry && entry->IsOpen();
            }
        return false;
    }
    // The key is registered before the file is made, so it stays known even
    // when creating the file fails.
    auto it = m_files.find(key);
    // A known key is written to its recorded path with the letter case on disk; a new key serves
    // as its own path, in lower case.
    if (it == m_files.end())
        it = m_files.insert(std::make_pair(key, key)).first;
    RawFile* raw = new RawFile(m_mapping);
    file->SetFile(raw);
    if (!raw)
        return false;
    raw->Open(it->second.c_str(), mode);
    return raw->IsOpen();
}

bool DataSources::FileExists(const char* name)
{
    if (!name)
        return false;
    if (IsAbsolute(name))
        return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
    CStr key = Resolve(name);
    // A known key answers true from the index alone, without a disk query.
    if (m_files.count(key))
        return true;
    for (auto& pack : m_packs)
        if (pack->HasEntry(key))
            return true;
    return false;
}
