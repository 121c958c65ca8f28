#pragma once
// DataSources: the kernel's file factory and virtual file system.
//
// Load reads the list file (data\datasources.txt): directories, packed
// archives (".GDP") and single files, plus an optional first line "1"/"0"
// that switches memory-mapped reading on or off. From then on every file is
// opened by name through a FileProxy: a name is brought into key form ("\"
// to "/", lower case by the 1251 tables) and served by a plain file the scan
// found, else by the first pack that holds it. The scan keeps each key's
// real path, so a key finds its file whatever the letter case on disk.
// Names starting with ":" are taken below the root directory; names starting
// with "/" (or a drive, "c:\") are absolute, bypass the lists and keep their
// case. The native separator here is "/".
//
// Owned by the kernel (created, loaded and given the current directory as
// root at start-up; unloaded and deleted last). A file opened from a pack
// keeps its pack alive until it is closed, also across Unload and Reload.
// Failures answer false or an
// error number; unknown names are reported by the callers.
#include "core/KernelAlloc.h"
#include "core/ref_ptr.h"
#include "core/stringqel.h"

#include <map>
#include <vector>

class FileProxy;
class PackFile;

class DataSources
{
public:
    KERNEL_ALLOCATED

    DataSources();
    virtual ~DataSources();
    DataSources(const DataSources&) = delete;
    DataSources& operator=(const DataSources&) = delete;

    // A new, closed file object; the caller deletes it.
    virtual FileProxy* CreateFile();
    // Whether the name would open for reading.
    virtual bool FileExists(const char* name);

    // 0 on success; -1 when already loaded or the list holds no bytes; the
    // system's error number when the list cannot be opened.
    int Load(const char* listPath);
    // Releases the packs and forgets the files; the root stays. Answers 1.
    int Unload();
    int Reload(const char* listPath);
    // 0, or 2 when the file does not exist.
    int AddFile(const char* name);
    // Adds every file below dir; subdirectories are always descended into.
    int AddDirectory(const char* dir, const char* mask, bool recursive);
    // 0, or -1 when the pack does not open.
    int AddPack(const char* path);
    // The system's error number when the path does not exist, else AddPack.
    int AddPackFile(const char* path);
    int ForgetFile(const char* name);
    int ForgetDirectory(const char* dir);
    void SetRootDir(const char* dir);
    const CStr& GetRootDir() const { return m_root; }

    // Puts the file that serves name into file (mode 1 read, 0 write) and
    // answers whether it is open. A name nobody serves for reading leaves
    // file as it was.
    bool OpenFile(FileProxy* file, const char* name, int mode);

    bool IsLoaded() const { return m_loaded; }
    bool IsMapping() const { return m_mapping; }
    size_t GetPackCount() const { return m_packs.size(); }
    size_t GetFileCount() const { return m_files.size(); }
    // The path on disk behind a known key; null when the key is unknown.
    const CStr* FindRealPath(const CStr& key) const;

    // "\" to "/", then lower case.
    static CStr KeyForm(const char* name);
    // "\" to "/", case kept.
    static CStr NativeForm(const char* name);
    static bool IsAbsolute(const char* name);

private:
    CStr Resolve(const char* name) const;
    void AddKnown(const CStr& name);
    void Scan(const CStr& dir, const char* mask);
    void HandleLine(const CStr& line);

    typedef std::map<CStr, CStr, std::less<CStr>, KernelAllocator<std::pair<const CStr, CStr>>> FileMap;
    FileMap m_files;  // key -> path on disk
    std::vector<ref_ptr<PackFile>, KernelAllocator<ref_ptr<PackFile>>> m_packs;
    bool m_loaded = false;
    bool m_mapping = false;
    CStr m_root;
};
