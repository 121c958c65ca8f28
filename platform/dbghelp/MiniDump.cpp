/*
 * Writes a record of the current process to a file: exception, registers, loaded modules and the
 * stack from the stack pointer upwards. MiniDumpWriteDump sends these through a DumpWriter in a
 * fixed order, and a reader must follow the same order because the sections carry no tags. The
 * module list and the stack are preceded by their count or length, so these are measured before
 * the bytes go out. The writer remembers a failed write, which comes to light at the final Flush.
 */
#include "dbghelp/DbgHelp.h"

#include "ModuleList.h"
#include "win32/File.h"

#include "win32/Process.h"

#include <cstring>
#include <ctime>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Little-endian fields gathered in a fixed buffer and written in pieces, so
// that nothing is allocated.
class DumpWriter
{
public:
    explicit DumpWriter(HANDLE file) : m_file(file) {}

    void U8(uint8_t v) { Put(&v, 1); }
    void U16(uint16_t v)
    {
        // The low byte goes first whatever the machine's own order: 0x1234 is written as 34 12.
        for (int i = 0; i < 2; ++i)
            U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Put(const void* bytes, size_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        // m_used is below the buffer size whenever the loop starts a round, since a full buffer is
        // flushed at once. room is therefore at least 1 and the loop makes progress.
        while (n)
        {
            size_t room = sizeof m_buffer - m_used;
            size_t take = n < room ? n : room;
            memcpy(m_buffer + m_used, p, take);
            m_used += take;
            p += take;
            n -= take;
            if (m_used == sizeof m_buffer)
                Flush();
        }
    }
    // The buffer is emptied even after a failed write, so Put can go on without overrunning it.
    // m_ok never returns to true: later data is dropped and the last Flush still reports the
    // failure. A short write counts as a failure too. No destructor flushes, so the owner must
    // call this at the end.
    bool Flush()
    {
        if (m_used && m_ok)
        {
            DWORD written = 0;
            m_ok = WriteFile(m_file, m_buffer, static_cast<DWORD>(m_used), &written, nullptr) && written == m_used;
        }
        m_used = 0;
        return m_ok;
    }

private:
    HANDLE m_file;
    uint8_t m_buffer[4096];
    size_t m_used = 0;
    bool m_ok = true;
};

// The bytes from start that can be read, up to limit, in whole pieces.
size_t ReadableLength(uint64_t start, size_t limit)
{
    uint8_t probe[4096];
    size_t total = 0;
    while (total < limit)
    {
        size_t want = limit - total < sizeof probe ? limit - total : sizeof probe;
        // A piece must not cross a page, so that a page that cannot be read
        // ends the stack exactly there.
        uint64_t at = start + total;
        // With at ending in 0xff0, toPage is 16: the first piece is at most 16 bytes, and the next
        // one starts on a page boundary.
        size_t toPage = 4096 - (at & 4095);
        if (want > toPage)
            want = toPage;
        iovec local = {probe, want};
        iovec remote = {reinterpret_cast<void*>(at), want};
        // The kernel does the copying, so an unmapped address gives an error here, where a plain
        // read would crash the process.
        ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (n <= 0)
            break;
        total += static_cast<size_t>(n);
    }
    return total;
}

void CopyMemory(DumpWriter& out, uint64_t start, size_t length)
{
    uint8_t piece[4096];
    for (size_t done = 0; done < length;)
    {
        size_t want = length - done < sizeof piece ? length - done : sizeof piece;
        iovec local = {piece, want};
        iovec remote = {reinterpret_cast<void*>(start + done), want};
        ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (n <= 0)
        {
            // The length is already in the file, so a piece that cannot be read any more is filled
            // with zeros to keep the byte count right.
            memset(piece, 0, want);
            n = static_cast<ssize_t>(want);
        }
        out.Put(piece, static_cast<size_t>(n));
        done += static_cast<size_t>(n);
    }
}

bool CountModule(const dbghelp_detail::LoadedModule&, void* data)
{
    ++*static_cast<uint32_t*>(data);
    return true;
}

struct ModuleWrite
{
    DumpWriter* out;
    // Entries still owed to the count already written. WriteModule ends the walk when it finds 0
    // here, so surplus modules loaded since the count are left out.
    uint32_t left;
};

bool WriteModule(const dbghelp_detail::LoadedModule& module, void* data)
{
    ModuleWrite* write = static_cast<ModuleWrite*>(data);
    if (!write->left)
        return false;
    --write->left;
    uint32_t length = static_cast<uint32_t>(strlen(module.path));
    write->out->U64(module.base);
    write->out->U64(module.size);
    write->out->U32(length);
    // The path goes out without a terminator; the length before it tells where it ends.
    write->out->Put(module.path, length);
    return true;
}

void WriteRegisters(DumpWriter& out, const CONTEXT& c)
{
    // The order is part of the file format. 18 values of 8 bytes and four selectors of 2 make 152
    // bytes, with EFlags widened like the rest.
    const DWORD64 registers[] = {c.Rip, c.Rsp, c.Rbp, c.Rax, c.Rbx, c.Rcx, c.Rdx, c.Rsi, c.Rdi,
                                 c.R8,  c.R9,  c.R10, c.R11, c.R12, c.R13, c.R14, c.R15, c.EFlags};
    for (DWORD64 r : registers)
        out.U64(r);
    out.U16(c.SegCs);
    out.U16(c.SegSs);
    out.U16(c.SegDs);
    out.U16(c.SegEs);
}

}  // namespace

// Works on the calling process alone, ignores the dump type and refuses a user stream or callback.
// Without an exception the record names the calling thread and holds zeros. Without a context
// record this function's own registers are captured, so the stack starts here.
BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE,
                       const MINIDUMP_EXCEPTION_INFORMATION* exception, const void* userStream,
                       const void* callback)
{
    if (process != GetCurrentProcess() || processId != static_cast<DWORD>(getpid()) || !file || userStream ||
        callback)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const EXCEPTION_POINTERS* pointers = exception ? exception->ExceptionPointers : nullptr;
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    CONTEXT context;
    if (pointers && pointers->ContextRecord)
        context = *pointers->ContextRecord;
    else
        RtlCaptureContext(&context);

    DumpWriter out(file);
    out.Put(MINIDUMP_SIGNATURE, 4);
    out.U32(MINIDUMP_VERSION);
    out.U32(processId);
    out.U32(exception ? exception->ThreadId : GetCurrentThreadId());
    out.U64(static_cast<uint64_t>(time(nullptr)));
    out.U32(record ? record->ExceptionCode : 0);
    out.U32(record ? record->ExceptionFlags : 0);
    out.U64(record ? reinterpret_cast<uintptr_t>(record->ExceptionAddress) : 0);
    DWORD parameters = record ? record->NumberParameters : 0;
    // Keeps the loop below inside ExceptionInformation.
    if (parameters > EXCEPTION_MAXIMUM_PARAMETERS)
        parameters = EXCEPTION_MAXIMUM_PARAMETERS;
    out.U32(parameters);
    // Fills up to offset 48, which keeps the 64-bit values that follow on multiples of 8.
    out.U32(0);
    // Unused slots are written as zero, so the registers start at the same offset however many
    // parameters there are.
    for (DWORD i = 0; i < EXCEPTION_MAXIMUM_PARAMETERS; ++i)
        out.U64(i < parameters ? record->ExceptionInformation[i] : 0);
    WriteRegisters(out, context);

    uint32_t modules = 0;
    dbghelp_detail::ForEachLoadedModule(CountModule, &modules);
    out.U32(modules);
    out.U32(0);
    ModuleWrite write = {&out, modules};
    dbghelp_detail::ForEachLoadedModule(WriteModule, &write);
    // A module that went away between the two walks leaves an empty entry,
    // so the count stays true.
    for (; write.left; --write.left)
    {
        out.U64(0);
        out.U64(0);
        out.U32(0);
    }

    size_t stack = ReadableLength(context.Rsp, MINIDUMP_STACK_LIMIT);
    out.U64(context.Rsp);
    out.U32(static_cast<uint32_t>(stack));
    CopyMemory(out, context.Rsp, stack);
    if (!out.Flush())
    {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}
