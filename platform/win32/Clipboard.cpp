/*
 * Keeps a process-wide text clipboard and the memory blocks it exchanges. A handle points at a
 * hidden header holding size and lock count, and GlobalLock gives the bytes behind it. g_clipLock
 * guards the clipboard's state, which can be changed or read as data only between OpenClipboard
 * and CloseClipboard; the blocks themselves have no lock.
 */
#include "win32/Clipboard.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct GlobalBlock
{
    size_t size;
    int locks;
    // the bytes follow, 16-byte aligned
};
constexpr size_t kHeader = 16;
static_assert(sizeof(GlobalBlock) <= kHeader, "global block header");

GlobalBlock* Block(HGLOBAL mem) { return static_cast<GlobalBlock*>(mem); }

std::mutex g_clipLock;
bool g_clipOpen = false;
HGLOBAL g_clipText = nullptr;

}  // namespace

HGLOBAL GlobalAlloc(UINT, size_t bytes)
{
    void* raw = calloc(1, kHeader + bytes);
    if (!raw)
        return nullptr;
    GlobalBlock* b = static_cast<GlobalBlock*>(raw);
    b->size = bytes;
    b->locks = 0;
    return raw;
}

void* GlobalLock(HGLOBAL mem)
{
    if (!mem)
        return nullptr;
    Block(mem)->locks++;
    return static_cast<char*>(mem) + kHeader;
}

BOOL GlobalUnlock(HGLOBAL mem)
{
    if (!mem || Block(mem)->locks == 0)
        return FALSE;
    // TRUE means still locked: after two locks the first unlock answers TRUE and the second FALSE.
    return --Block(mem)->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL mem)
{
    free(mem);
    return nullptr;
}

size_t GlobalSize(HGLOBAL mem)
{
    return mem ? Block(mem)->size : 0;
}

BOOL OpenClipboard(HWND)
{
    std::lock_guard<std::mutex> guard(g_clipLock);
    if (g_clipOpen)
        return FALSE;
    g_clipOpen = true;
    return TRUE;
}

BOOL CloseClipboard()
{
    std::lock_guard<std::mutex> guard(g_clipLock);
    if (!g_clipOpen)
        return FALSE;
    g_clipOpen = false;
    return TRUE;
}

BOOL EmptyClipboard()
{
    std::lock_guard<std::mutex> guard(g_clipLock);
    if (!g_clipOpen)
        return FALSE;
    GlobalFree(g_clipText);
    g_clipText = nullptr;
    return TRUE;
}

// On success the clipboard owns the block and frees it when it is replaced or emptied; on a null
// answer it stays the caller's.
HANDLE SetClipboardData(UINT format, HANDLE mem)
{
    std::lock_guard<std::mutex> guard(g_clipLock);
    if (!g_clipOpen || format != CF_TEXT)
        return nullptr;
    // Setting the block already held must not free it.
    if (g_clipText != mem)
        GlobalFree(g_clipText);
    g_clipText = mem;
    return mem;
}

HANDLE GetClipboardData(UINT format)
{
    std::lock_guard<std::mutex> guard(g_clipLock);
    if (!g_clipOpen || format != CF_TEXT)
        return nullptr;
    // The clipboard still owns this block; a caller that freed it would leave g_clipText dangling.
    return g_clipText;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    std::lock_guard<std::mutex> guard(g_clipLock);
    return format == CF_TEXT && g_clipText != nullptr;
}
