/*
 * Carries out Win32 file calls on POSIX descriptors. Names pass through ResolveSystemPath, which
 * turns backslashes into slashes and matches entries without regard to case, using cached folder
 * listings. An open file or mapping is a heap record whose address is the handle; it is registered
 * in a set, and later calls look it up there before touching it. Outcomes go through Fail and
 * Succeed, which keep the last error in step with the return value. A replaceable hook can make
 * opens, reads, writes, closes, mappings and moves fail on demand.
 */
#include "win32/File.h"

#include "SyncHandles.h"
#include "win32/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

FileFaultHook g_hook = nullptr;

// The record behind a file handle. read and write hold the access asked for at opening and are
// checked before the descriptor is used: with neither right the descriptor is still opened
// O_RDONLY, yet ReadFile refuses it.
struct FileHandle
{
    int fd;
    bool read;
    bool write;
    std::string path;
};

// Owns a duplicate descriptor, so the mapping outlives the file handle it was made from. size is
// the limit that views are checked against.
struct MappingHandle
{
    int fd;
    size_t size;
    std::string path;
};

// Guards Files, Mappings and Views together. It is not recursive, so nothing called while it is
// held may come back for it. Being a local static, it exists from its first use, even during
// static construction.
std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

std::set<void*>& Files()
{
    static std::set<void*> s;
    return s;
}

std::set<void*>& Mappings()
{
    static std::set<void*> s;
    return s;
}

// Length of each live view by its base address: UnmapViewOfFile receives only the address, but
// munmap needs the length too.
std::map<const void*, size_t>& Views()
{
    static std::map<const void*, size_t> m;
    return m;
}

// Unlisted numbers become ERROR_WRITE_FAULT; ReadFile relies on that default and swaps it for
// ERROR_READ_FAULT.
DWORD ErrorFromErrno(int e)
{
    switch (e)
    {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    default: return ERROR_WRITE_FAULT;
    }
}

// Returns FALSE so that BOOL calls can return it directly; calls with another failure value run it
// first and then return their own.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL Succeed()
{
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// A nonzero result is the error the caller must report. Through count the hook can also shorten a
// transfer; calls without a count pass null, and the hook then gets a dummy instead.
DWORD Hook(FileCall call, const std::string& path, DWORD* count)
{
    DWORD dummy = 0;
    return g_hook ? g_hook(call, path.c_str(), count ? count : &dummy) : 0;
}

// Membership is tested on the pointer value alone, so a null, closed or foreign handle is never
// dereferenced. The lock ends on return: the record must not be closed by another thread while the
// caller still uses it.
FileHandle* AsFile(HANDLE h)
{
    std::lock_guard<std::mutex> guard(Lock());
    return Files().count(h) ? static_cast<FileHandle*>(h) : nullptr;
}

MappingHandle* AsMapping(HANDLE h)
{
    std::lock_guard<std::mutex> guard(Lock());
    return Mappings().count(h) ? static_cast<MappingHandle*>(h) : nullptr;
}

// lstat does not follow links, so a link whose target is missing still counts as existing.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool SameIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (Cp1251ToLower(static_cast<unsigned char>(*a)) != Cp1251ToLower(static_cast<unsigned char>(*b)))
            return false;
    // Equal only if both strings ended together: "ab" against "abc" stops at 0 and 'c' and gives
    // false.
    return *a == *b;
}

// The first entry of dir, in the folder's own order, whose name matches
// part without regard to case; part itself when none does.
std::string ScanForEntry(const std::string& dir, const std::string& part)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return part;
    std::string found = part;
    while (dirent* e = readdir(d))
        if (SameIgnoringCase(e->d_name, part.c_str()))
        {
            found = e->d_name;
            break;
        }
    closedir(d);
    return found;
}

std::string LoweredName(const char* name)
{
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(Cp1251ToLower(static_cast<unsigned char>(c)));
    return out;
}

// Folder listings kept for matching names without regard to case. Without
// them a loader that probes for a missing file beside each of n files reads
// the whole folder n times. A listing is keyed by the folder's identity,
// not its spelling, and holds while the folder's change times stay as they
// were when it was read: adding, removing or renaming an entry moves them.
struct FolderListing
{
    struct timespec modified;
    // Kept beside the modification time; a listing is reused only if both are unchanged.
    struct timespec changed;
    std::unordered_map<std::string, std::string> byLoweredName;  // the first entry of each
};

// Inode numbers are unique only within one device, so both are compared.
struct FolderId
{
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId& o) const { return device == o.device && inode == o.inode; }
};

struct FolderIdHash
{
    size_t operator()(const FolderId& id) const { return std::hash<uint64_t>()(uint64_t(id.inode) * 31 + uint64_t(id.device)); }
};

// A folder changed this recently is read but not kept: a change within the
// same tick of the file system's clock as the reading would leave its times
// as they were, and some file systems keep times to two seconds.
const time_t kUnsettledSeconds = 3;
// Past this many folders every listing is dropped and the cache refills.
const size_t kFoldersKept = 256;

// Separate from Lock, and held while MatchEntry reads a folder, so other lookups in settled
// folders wait and then find the listing ready.
std::mutex& ListingsLock()
{
    static std::mutex m;
    return m;
}

std::unordered_map<FolderId, FolderListing, FolderIdHash>& Listings()
{
    static std::unordered_map<FolderId, FolderListing, FolderIdHash> listings;
    return listings;
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Judges by the later of the two times: at second 1000 a folder last changed at 997 is settled,
// one changed at 998 is not.
bool Settled(const struct stat& st)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t latest = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
    return latest <= now.tv_sec - kUnsettledSeconds;
}

// The entry of dir whose name matches part without regard to case, or part
// itself when none does.
std::string MatchEntry(const std::string& dir, const std::string& part)
{
    const std::string folder = dir.empty() ? "." : dir;
    struct stat st;
    // Without a readable folder the part goes back as given, and the caller's own system call
    // reports the error.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return part;
    if (!Settled(st))
        return ScanForEntry(folder, part);
    const FolderId id{st.st_dev, st.st_ino};
    const std::string lowered = LoweredName(part.c_str());
    std::lock_guard<std::mutex> guard(ListingsLock());
    auto& listings = Listings();
    auto it = listings.find(id);
    // The folder has changed since it was read, so its listing is dropped and read afresh below.
    if (it != listings.end() && !(SameTime(it->second.modified, st.st_mtim) && SameTime(it->second.changed, st.st_ctim)))
    {
        listings.erase(it);
        it = listings.end();
    }
    if (it == listings.end())
    {
        DIR* d = opendir(folder.c_str());
        if (!d)
            return part;
        FolderListing listing;
        // These times were taken before the folder is read. An entry added during the reading
        // moves the folder's times past them, so the next lookup discards this listing.
        listing.modified = st.st_mtim;
        listing.changed = st.st_ctim;
        // emplace leaves an existing key alone, so of names differing only in case the first in
        // folder order wins, as in ScanForEntry.
        while (dirent* e = readdir(d))
            listing.byLoweredName.emplace(LoweredName(e->d_name), e->d_name);
        closedir(d);
        // Clearing comes before the insertion, since it would otherwise drop the new listing and
        // leave the iterator dangling.
        if (listings.size() >= kFoldersKept)
            listings.clear();
        it = listings.emplace(id, std::move(listing)).first;
    }
    auto found = it->second.byLoweredName.find(lowered);
    return found == it->second.byLoweredName.end() ? part : found->second;
}

// Goes by the owner's write bit, not by what the current user may do, so root is held to it as
// well. Missing files and folders count as writable.
bool IsReadOnly(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// Shifts the Unix epoch to 1601 and scales to 100 ns units: 1 s and 500 ns after 1970 gives
// 116444736010000005, split into a low and a high half.
FILETIME ToFileTime(const struct timespec& ts)
{
    // 100-nanosecond intervals since 1 January 1601.
    uint64_t t = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull + ts.tv_nsec / 100;
    return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

}  // namespace

// Walks the path part by part and replaces each missing part by an entry that matches it without
// regard to case. With data/maps on disk, "Data\MAPS\new.txt" becomes "data/maps/new.txt": the
// unmatched last part stays as given, so new files can be created. Null gives an empty string.
std::string ResolveSystemPath(const char* name)
{
    std::string path = name ? name : "";
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // An exact spelling wins outright, which also spares the folder lookups.
    if (path.empty() || Exists(path))
        return path;
    std::string done;
    size_t pos = 0;
    if (path[0] == '/')
    {
        done = "/";
        pos = 1;
    }
    // pos may equal the size after a trailing slash; the last part is then empty and the slash is
    // kept.
    while (pos <= path.size())
    {
        size_t slash = path.find('/', pos);
        size_t end = slash == std::string::npos ? path.size() : slash;
        std::string part = path.substr(pos, end - pos);
        if (!part.empty() && part != "." && part != "..")
        {
            std::string exact = done + part;
            // An exact entry is preferred at every level, so a differently cased neighbour is
            // never taken in its place.
            if (!Exists(exact))
                part = MatchEntry(done.empty() ? "." : done, part);
        }
        done += part;
        if (slash == std::string::npos)
            break;
        done += "/";
        pos = slash + 1;
    }
    return done;
}

// GetLastError and SetLastError: one store for the whole layer (Error.cpp).

FileFaultHook SetFileFaultHook(FileFaultHook hook)
{
    // The former hook goes back to the caller, who can restore it later; null turns the hook off.
    FileFaultHook previous = g_hook;
    g_hook = hook;
    return previous;
}

// The unnamed parameters, such as share mode and flags, have no effect here. Failure gives
// INVALID_HANDLE_VALUE, not null.
HANDLE CreateFileA(const char* name, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE)
{
    if (!name || !*name)
    {
        Fail(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = ResolveSystemPath(name);
    // Asked before the file system is changed, so a forced failure neither creates nor truncates a
    // file.
    if (DWORD e = Hook(FILECALL_OPEN, path, nullptr))
    {
        Fail(e);
        return INVALID_HANDLE_VALUE;
    }
    bool rd = (access & GENERIC_READ) != 0, wr = (access & GENERIC_WRITE) != 0;
    int flags = rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
    switch (disposition)
    {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default:
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Must be noted before open, which may create the file and so hide whether it was there.
    bool existed = Exists(path);
    if (wr && IsReadOnly(path))
    {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    // POSIX lets a folder be opened for reading, so folders have to be refused explicitly.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        // ENOENT covers a missing file and a missing folder alike. For "a/b.txt" without "a/" the
        // answer is ERROR_PATH_NOT_FOUND; with the folder present it is ERROR_FILE_NOT_FOUND.
        DWORD e = errno == ENOENT && path.find('/') != std::string::npos && !Exists(path.substr(0, path.rfind('/') + 1))
                      ? ERROR_PATH_NOT_FOUND
                      : ErrorFromErrno(errno);
        Fail(e);
        return INVALID_HANDLE_VALUE;
    }
    FileHandle* h = new FileHandle{fd, rd, wr, path};
    {
        std::lock_guard<std::mutex> guard(Lock());
        Files().insert(h);
    }
    // As on the system: opening an existing file with OPEN_ALWAYS or
    // CREATE_ALWAYS succeeds and says so in the last error.
    SetLastError(existed && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                         : ERROR_SUCCESS);
    return h;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, OVERLAPPED* overlapped)
{
    if (read)
        *read = 0;
    FileHandle* h = AsFile(file);
    if (!h)
        return Fail(ERROR_INVALID_HANDLE);
    if (!h->read)
        return Fail(ERROR_ACCESS_DENIED);
    // The hook may lower count, which gives a short read that still succeeds.
    if (DWORD e = Hook(FILECALL_READ, h->path, &count))
        return Fail(e);
    DWORD total = 0;
    char* out = static_cast<char*>(buffer);
    // Joins the halves into one 64-bit offset: OffsetHigh 1 and Offset 16 give 4294967312.
    off_t at = overlapped ? static_cast<off_t>((uint64_t(overlapped->OffsetHigh) << 32) | overlapped->Offset) : 0;
    while (total < count)
    {
        // pread takes its own offset and leaves the handle's file position alone; a plain read
        // advances it. Either may return less than asked, hence the loop.
        ssize_t n = overlapped ? pread(h->fd, out + total, count - total, at + total)
                               : ::read(h->fd, out + total, count - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            if (read)
                *read = total;
            // The bytes read before the failure have already been reported through read.
            return Fail(ErrorFromErrno(errno) == ERROR_WRITE_FAULT ? ERROR_READ_FAULT : ErrorFromErrno(errno));
        }
        if (n == 0)
            break;
        total += static_cast<DWORD>(n);
    }
    if (read)
        *read = total;
    // A read at the end answers success with 0 bytes (synchronous handle);
    // a positioned read behind the end reports the end of the file.
    if (overlapped && total == 0 && count > 0)
        return Fail(ERROR_HANDLE_EOF);
    return Succeed();
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, OVERLAPPED* overlapped)
{
    if (written)
        *written = 0;
    FileHandle* h = AsFile(file);
    if (!h)
        return Fail(ERROR_INVALID_HANDLE);
    if (!h->write)
        return Fail(ERROR_ACCESS_DENIED);
    DWORD allowed = count;
    // Lowering allowed simulates a full disk: with count 100 and allowed 40, 40 bytes are written
    // and reported, and the call fails with ERROR_DISK_FULL.
    if (DWORD e = Hook(FILECALL_WRITE, h->path, &allowed))
        return Fail(e);
    DWORD total = 0;
    const char* in = static_cast<const char*>(buffer);
    off_t at = overlapped ? static_cast<off_t>((uint64_t(overlapped->OffsetHigh) << 32) | overlapped->Offset) : 0;
    while (total < allowed)
    {
        ssize_t n = overlapped ? pwrite(h->fd, in + total, allowed - total, at + total)
                               : ::write(h->fd, in + total, allowed - total);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure too; otherwise the loop would never end.
        if (n <= 0)
        {
            if (written)
                *written = total;
            return Fail(n < 0 ? ErrorFromErrno(errno) : ERROR_WRITE_FAULT);
        }
        total += static_cast<DWORD>(n);
    }
    if (written)
        *written = total;
    // A hook that shortened the write stands for a full disk.
    if (total < count)
        return Fail(ERROR_DISK_FULL);
    return Succeed();
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method)
{
    FileHandle* h = AsFile(file);
    if (!h)
    {
        Fail(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // With high the two halves form one signed 64-bit distance: high -1 and distance -10 mean -10.
    // Without it, distance alone is sign-extended.
    int64_t d = high ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*high)) << 32) |
                                            static_cast<uint32_t>(distance))
                     : distance;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0)
    {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // The starting point is found first, so that a target before byte 0 can be reported as
    // ERROR_NEGATIVE_SEEK.
    off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? lseek(h->fd, 0, SEEK_CUR) : lseek(h->fd, 0, SEEK_END);
    if (base < 0 || base + d < 0)
    {
        Fail(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    off_t pos = lseek(h->fd, base + d, SEEK_SET);
    if (pos < 0)
    {
        Fail(ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (high)
        *high = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
    // The low half of a valid position can equal INVALID_SET_FILE_POINTER; a caller tells the two
    // apart by the cleared last error.
    Succeed();
    return static_cast<DWORD>(pos);
}

DWORD GetFileSize(HANDLE file, DWORD* high)
{
    FileHandle* h = AsFile(file);
    struct stat st;
    if (!h || fstat(h->fd, &st) != 0)
    {
        Fail(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (high)
        *high = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    // Clearing the last error matters here as well: a low half of 0xFFFFFFFF looks like
    // INVALID_FILE_SIZE.
    Succeed();
    return static_cast<DWORD>(st.st_size);
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* lastWrite)
{
    FileHandle* h = AsFile(file);
    struct stat st;
    if (!h || fstat(h->fd, &st) != 0)
        return Fail(ERROR_INVALID_HANDLE);
    // Filled from the inode's change time, which also moves when the mode or the contents change.
    if (creation)
        *creation = ToFileTime(st.st_ctim);
    if (access)
        *access = ToFileTime(st.st_atim);
    if (lastWrite)
        *lastWrite = ToFileTime(st.st_mtim);
    return Succeed();
}

BOOL FlushFileBuffers(HANDLE file)
{
    FileHandle* h = AsFile(file);
    if (!h)
        return Fail(ERROR_INVALID_HANDLE);
    if (!h->write)
        return Fail(ERROR_ACCESS_DENIED);
    return fsync(h->fd) == 0 ? Succeed() : Fail(ErrorFromErrno(errno));
}

// Finds the handle's kind by the set that holds it. Erasing and deleting happen under one lock, so
// a second close of the same handle finds no entry and fails.
BOOL CloseHandle(HANDLE handle)
{
    std::string path;
    int fd = -1;
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (Files().erase(handle))
        {
            FileHandle* h = static_cast<FileHandle*>(handle);
            fd = h->fd;
            path = h->path;
            delete h;
        }
        else if (Mappings().erase(handle))
        {
            MappingHandle* m = static_cast<MappingHandle*>(handle);
            fd = m->fd;
            path = m->path;
            delete m;
        }
        else if (CloseEventHandle(handle))
            return Succeed();
        else
            return Fail(ERROR_INVALID_HANDLE);
    }
    DWORD hooked = Hook(FILECALL_CLOSE, path, nullptr);
    // The descriptor is closed even if the hook demands a failure, as the record that held it is
    // already gone.
    int rc = close(fd);
    if (hooked)
        return Fail(hooked);
    return rc == 0 ? Succeed() : Fail(ErrorFromErrno(errno));
}

HANDLE GetCurrentProcess()
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}

// Copies file handles only, and the new one keeps the source's access rights. Both share one file
// position, because duplicated descriptors do, but each must be closed separately.
BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD)
{
    FileHandle* h = AsFile(source);
    if (!h || !target)
        return Fail(ERROR_INVALID_HANDLE);
    int fd = fcntl(h->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return Fail(ErrorFromErrno(errno));
    FileHandle* copy = new FileHandle{fd, h->read, h->write, h->path};
    {
        std::lock_guard<std::mutex> guard(Lock());
        Files().insert(copy);
    }
    *target = copy;
    return Succeed();
}

HANDLE CreateFileMappingA(HANDLE file, void*, DWORD protect, DWORD maxHigh, DWORD maxLow, const char*)
{
    FileHandle* h = AsFile(file);
    if (!h)
    {
        Fail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (protect != PAGE_READONLY || !h->read)
    {
        Fail(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (DWORD e = Hook(FILECALL_MAP, h->path, nullptr))
    {
        Fail(e);
        return nullptr;
    }
    struct stat st;
    if (fstat(h->fd, &st) != 0)
    {
        Fail(ErrorFromErrno(errno));
        return nullptr;
    }
    uint64_t wanted = (uint64_t(maxHigh) << 32) | maxLow;
    // A requested size of 0 means the whole file.
    size_t size = wanted ? static_cast<size_t>(wanted) : static_cast<size_t>(st.st_size);
    // A mapping cannot grow the file: 200 bytes asked of a 100-byte file gives
    // ERROR_ACCESS_DENIED. An empty file gives ERROR_FILE_INVALID, as there is nothing to map.
    if (size == 0 || size > static_cast<uint64_t>(st.st_size))
    {
        Fail(size == 0 ? ERROR_FILE_INVALID : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int fd = fcntl(h->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
    {
        Fail(ErrorFromErrno(errno));
        return nullptr;
    }
    MappingHandle* m = new MappingHandle{fd, size, h->path};
    {
        std::lock_guard<std::mutex> guard(Lock());
        Mappings().insert(m);
    }
    Succeed();
    return m;
}

void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, size_t bytes)
{
    MappingHandle* m = AsMapping(mapping);
    if (!m)
    {
        Fail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    uint64_t offset = (uint64_t(offsetHigh) << 32) | offsetLow;
    long page = sysconf(_SC_PAGESIZE);
    // mmap accepts only offsets that are multiples of the page size: with 4096-byte pages 8192
    // passes and 5000 fails. Requiring offset below size also keeps the subtractions below from
    // wrapping.
    if (access != FILE_MAP_READ || offset % static_cast<uint64_t>(page) != 0 || offset >= m->size)
    {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // 0 bytes means up to the end of the mapping: size 10000 at offset 8192 gives 1808.
    size_t length = bytes ? bytes : m->size - offset;
    if (length > m->size - offset)
    {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The view holds its own reference to the file, so it stays valid after the mapping handle is
    // closed.
    void* base = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, m->fd, static_cast<off_t>(offset));
    if (base == MAP_FAILED)
    {
        Fail(ErrorFromErrno(errno));
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(Lock());
        Views()[base] = length;
    }
    Succeed();
    return base;
}

// Takes only the exact address MapViewOfFile returned; one inside a view is refused.
BOOL UnmapViewOfFile(const void* base)
{
    size_t length = 0;
    {
        std::lock_guard<std::mutex> guard(Lock());
        auto it = Views().find(base);
        if (it == Views().end())
            return Fail(ERROR_INVALID_PARAMETER);
        length = it->second;
        // The entry goes before munmap: once unmapped, the address may be handed to a new view on
        // another thread, whose entry must not be the one erased.
        Views().erase(it);
    }
    munmap(const_cast<void*>(base), length);
    return Succeed();
}

DWORD GetFileAttributesA(const char* name)
{
    std::string path = ResolveSystemPath(name);
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0)
    {
        Fail(path.empty() ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    Succeed();
    // Folders are reported as such whatever their write bits.
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return (st.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

BOOL SetFileAttributesA(const char* name, DWORD attributes)
{
    std::string path = ResolveSystemPath(name);
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return Fail(ErrorFromErrno(errno));
    mode_t mode = st.st_mode & 07777;
    // Read-only clears all three write bits, while lifting it gives back only the owner's: 0664
    // becomes 0444 and then 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    return chmod(path.c_str(), mode) == 0 ? Succeed() : Fail(ErrorFromErrno(errno));
}

BOOL DeleteFileA(const char* name)
{
    std::string path = ResolveSystemPath(name);
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0)
        return Fail(ErrorFromErrno(errno ? errno : ENOENT));
    // unlink looks at the folder's permissions, not the file's, so read-only files must be refused
    // here.
    if (S_ISDIR(st.st_mode) || IsReadOnly(path))
        return Fail(ERROR_ACCESS_DENIED);
    return unlink(path.c_str()) == 0 ? Succeed() : Fail(ErrorFromErrno(errno));
}

BOOL MoveFileA(const char* from, const char* to)
{
    return MoveFileExA(from, to, 0);
}

BOOL MoveFileExA(const char* from, const char* to, DWORD flags)
{
    std::string src = ResolveSystemPath(from), dst = ResolveSystemPath(to);
    if (!Exists(src))
        return Fail(ERROR_FILE_NOT_FOUND);
    if (Exists(dst))
    {
        // rename replaces an existing target without asking, so the refusal has to come first.
        if (!(flags & MOVEFILE_REPLACE_EXISTING))
            return Fail(ERROR_ALREADY_EXISTS);
        if (IsReadOnly(dst))
            return Fail(ERROR_ACCESS_DENIED);
    }
    if (DWORD e = Hook(FILECALL_MOVE, dst, nullptr))
        return Fail(e);
    return rename(src.c_str(), dst.c_str()) == 0 ? Succeed() : Fail(ErrorFromErrno(errno));
}

BOOL CreateDirectoryA(const char* name, void*)
{
    std::string path = ResolveSystemPath(name);
    if (Exists(path))
        return Fail(ERROR_ALREADY_EXISTS);
    // Creates the last level only; a missing parent makes it fail.
    return mkdir(path.c_str(), 0777) == 0 ? Succeed() : Fail(ErrorFromErrno(errno));
}

// Builds dir, up to three characters of prefix, a hex number and ".tmp": "save" with 0x1a2b gives
// "sav1a2b.tmp". A nonzero unique is used as it is and no file is made. Returns the number, or 0
// on failure.
UINT GetTempFileNameA(const char* dir, const char* prefix, UINT unique, char* out)
{
    std::string base = dir && *dir ? dir : ".";
    if (base.back() != '/' && base.back() != '\\')
        base += "\\";
    std::string pre = std::string(prefix ? prefix : "").substr(0, 3);
    static unsigned s_counter = 0;
    for (int attempt = 0; attempt < 65535; ++attempt)
    {
        // Hex digits in lower case, so the name is its own key form.
        UINT number = unique ? unique : ((static_cast<unsigned>(getpid()) * 31u + ++s_counter) & 0xFFFFu);
        // 0 is the failure result, so it cannot serve as a number.
        if (number == 0)
            continue;
        char name[32];
        snprintf(name, sizeof name, "%s%x.tmp", pre.c_str(), number);
        std::string full = base + name;
        // The terminator must fit as well, so out needs room for MAX_PATH characters.
        if (full.size() >= MAX_PATH)
        {
            Fail(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (!unique)
        {
            // CREATE_NEW tests and creates in one step, so two callers cannot claim the same name.
            // The empty file stays behind to hold it.
            HANDLE h = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE)
            {
                // Only a taken name is worth another number; other errors end the search and stay
                // in the last error.
                if (GetLastError() == ERROR_FILE_EXISTS)
                    continue;
                return 0;
            }
            CloseHandle(h);
        }
        memcpy(out, full.c_str(), full.size() + 1);
        Succeed();
        return number;
    }
    Fail(ERROR_FILE_EXISTS);
    return 0;
}
