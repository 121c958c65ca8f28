#pragma once
// CallLog: the record a recording device keeps of every call made on it.
//
// Each call is its operation's name, its arguments as values (numbers,
// texts, and bytes for buffers, matrices, lights and materials) and, for
// operations that answer, the answer. Misuse the device notices (a pop
// without its push, an unknown id, an unlock without a lock) is kept
// separately as error texts, so a test can assert that drawing code used
// the device cleanly. With recording off nothing is kept and the device
// only answers.
//
// The log lives inside plug-ins too, so it uses the C++ library only and
// nothing of the engine.

#include "core/CMatrix.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct RecordedArg
{
    enum Kind
    {
        INT,
        FLOAT,
        TEXT,
        BYTES,
    };
    Kind kind = INT;
    int64_t i = 0;
    double f = 0.0;
    std::string text;
    std::vector<uint8_t> bytes;
};

struct RecordedCall
{
    std::string name;
    std::vector<RecordedArg> args;
    bool hasResult = false;
    int64_t result = 0;

    // Typed reads of argument n; a wrong kind or a missing argument reads
    // as 0, "" or no bytes.
    int64_t Int(size_t n) const;
    double Float(size_t n) const;
    const std::string& Text(size_t n) const;
    const std::vector<uint8_t>& Bytes(size_t n) const;
    CMatrix Matrix(size_t n) const;
    template <class T>
    std::vector<T> Array(size_t n) const
    {
        const std::vector<uint8_t>& b = Bytes(n);
        std::vector<T> out(b.size() / sizeof(T));
        if (!out.empty())
            memcpy(out.data(), b.data(), out.size() * sizeof(T));
        return out;
    }

    // "SetBlendMode(2, 0)", "LoadTexture("a.tga", 2) -> 1"; floats as %g,
    // bytes as "[n bytes]".
    std::string ToString() const;
};

class CallLog
{
public:
    // Appends the arguments of one call; inert while recording is off.
    class Entry
    {
    public:
        Entry(CallLog* log, size_t index) : m_log(log), m_index(index) {}
        Entry& I(int64_t value);
        Entry& F(double value);
        Entry& T(const char* text);
        Entry& B(const void* bytes, size_t size);
        Entry& M(const CMatrix& m) { return B(&m, sizeof m); }
        // A vector as three floats.
        Entry& V(float x, float y, float z) { return F(x).F(y).F(z); }
        void Result(int64_t value);

    private:
        RecordedCall* Call();
        // The call's next argument, of its kind; null while recording is off.
        RecordedArg* NewArg(RecordedArg::Kind kind);
        CallLog* m_log;
        size_t m_index;
    };

    Entry Add(const char* name);
    void Error(const std::string& text);

    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    void Clear();

    const std::vector<RecordedCall>& Calls() const { return m_calls; }
    const std::vector<std::string>& Errors() const { return m_errors; }
    std::vector<std::string> Names() const;
    std::vector<std::string> Texts() const;
    // The names or texts of the calls whose name starts with prefix.
    std::vector<std::string> Names(const char* prefix) const;
    std::vector<std::string> Texts(const char* prefix) const;
    size_t Count(const char* name) const;
    // The nth call of that name (0 the first); null when there is none.
    const RecordedCall* Find(const char* name, size_t nth = 0) const;

private:
    bool m_enabled = true;
    std::vector<RecordedCall> m_calls;
    std::vector<std::string> m_errors;
};
