#pragma once
// Files, file mappings and the thread's last error, as the engine calls them.
//
// Paths take "\" and "/" alike as separators. Letter case of a path is
// resolved as on the original system: when a path does not exist as spelled,
// each part is matched against the directory's entries without regard to
// case (code page 1251 tables), so "DATA\Foo.XML" reaches data/foo.xml.
// Read-only files (no owner write bit) refuse writing, deletion and being
// replaced, whatever the process's privileges. Every call sets the last
// error to one of the ERROR_ numbers below (0 on success).
#include "win32/Error.h"
#include "win32/Types.h"

#include <string>

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x01u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

#define PAGE_READONLY 0x02u
#define FILE_MAP_READ 0x04u

#define MOVEFILE_REPLACE_EXISTING 0x1u


struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Only Offset and OffsetHigh are used: a read or write at that position,
// leaving the file pointer where it was.
struct OVERLAPPED
{
    uintptr_t Internal;
    uintptr_t InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};

DWORD GetLastError();
void SetLastError(DWORD error);

HANDLE CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD disposition, DWORD flags,
                   HANDLE templateFile);
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, OVERLAPPED* overlapped);
// A distance beyond 32 bits takes *high; a position before the start fails
// with ERROR_NEGATIVE_SEEK.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* high);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* lastWrite);
BOOL FlushFileBuffers(HANDLE file);
// Closes file, mapping and event handles alike.
BOOL CloseHandle(HANDLE handle);

HANDLE GetCurrentProcess();
// Duplicates a file handle (both share one file position, as on the system).
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                     BOOL inherit, DWORD options);
#define DUPLICATE_SAME_ACCESS 0x2u

// Read-only mappings only (PAGE_READONLY / FILE_MAP_READ). A mapping of an
// empty file fails with ERROR_FILE_INVALID, as on the system.
#define ERROR_FILE_INVALID 1006u
HANDLE CreateFileMappingA(HANDLE file, void* security, DWORD protect, DWORD maxHigh, DWORD maxLow, const char* name);
void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, size_t bytes);
BOOL UnmapViewOfFile(const void* base);

DWORD GetFileAttributesA(const char* name);
// Only FILE_ATTRIBUTE_READONLY is applied (it clears or sets the write bits).
BOOL SetFileAttributesA(const char* name, DWORD attributes);
BOOL DeleteFileA(const char* name);
// Fails with ERROR_ALREADY_EXISTS when the target exists, unless
// MOVEFILE_REPLACE_EXISTING is given; then the target is replaced in one step.
BOOL MoveFileA(const char* from, const char* to);
BOOL MoveFileExA(const char* from, const char* to, DWORD flags);
BOOL CreateDirectoryA(const char* name, void* security);
// Creates the empty file dir + "\" + prefix + hex + ".tmp" and writes its
// name (MAX_PATH bytes) into out; answers the number used, 0 on failure.
UINT GetTempFileNameA(const char* dir, const char* prefix, UINT unique, char* out);

// The path the calls above reach for name: separators made "/", letter case
// matched against the disk where the spelled path does not exist.
std::string ResolveSystemPath(const char* name);

// Test seam: a hook that sees every file call and answers 0 to let it run or
// an ERROR_ number to make it fail. For reads and writes it may lower *count
// to make the call short. path is the file's resolved path.
enum FileCall
{
    FILECALL_OPEN,
    FILECALL_READ,
    FILECALL_WRITE,
    FILECALL_CLOSE,
    FILECALL_MOVE,
    FILECALL_MAP,
};
typedef DWORD (*FileFaultHook)(FileCall call, const char* path, DWORD* count);
// Installs the hook and answers the previous one; null removes it.
FileFaultHook SetFileFaultHook(FileFaultHook hook);
