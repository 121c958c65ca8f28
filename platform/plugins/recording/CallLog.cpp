/*
 * Keeps a list of calls and a list of errors, and answers questions about them afterwards. Add
 * appends a call and hands back an Entry; the chained I, F, T and B append arguments to that call
 * in order, and Result sets its answer. With the log disabled the Entry has no log behind it, so
 * the same chain runs and stores nothing. Readers pick calls by name or prefix and read arguments
 * by position, getting a neutral value when the position or kind does not match.
 */
#include "plugins/CallLog.h"

#include <cstdio>

namespace {

// The accessors return references, so the fallback must outlive the call; a static does, a local
// would not.
const std::string& EmptyText()
{
    static const std::string empty;
    return empty;
}

const std::vector<uint8_t>& EmptyBytes()
{
    static const std::vector<uint8_t> empty;
    return empty;
}

// A text shorter than the prefix does not match, and an empty prefix matches every text, which
// Names() and Texts() rely on.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

}  // namespace

int64_t RecordedCall::Int(size_t n) const
{
    return n < args.size() && args[n].kind == RecordedArg::INT ? args[n].i : 0;
}

// Integers are converted, so an argument recorded with I(3) reads as 3.0; Int does not convert the
// other way and answers 0 for a float.
double RecordedCall::Float(size_t n) const
{
    if (n >= args.size())
        return 0.0;
    if (args[n].kind == RecordedArg::INT)
        return static_cast<double>(args[n].i);
    return args[n].kind == RecordedArg::FLOAT ? args[n].f : 0.0;
}

const std::string& RecordedCall::Text(size_t n) const
{
    return n < args.size() && args[n].kind == RecordedArg::TEXT ? args[n].text : EmptyText();
}

const std::vector<uint8_t>& RecordedCall::Bytes(size_t n) const
{
    return n < args.size() && args[n].kind == RecordedArg::BYTES ? args[n].bytes : EmptyBytes();
}

CMatrix RecordedCall::Matrix(size_t n) const
{
    CMatrix m = CMatrix::Identity();
    const std::vector<uint8_t>& b = Bytes(n);
    // Copied only when the size is exactly a matrix; otherwise the identity stands.
    if (b.size() == sizeof m)
        memcpy(&m, b.data(), sizeof m);
    return m;
}

// A call "Draw" with I(3), F(0.5), T("a") and Result(1) gives: Draw(3, 0.5, "a") -> 1.
std::string RecordedCall::ToString() const
{
    std::string out = name + "(";
    char buf[64];
    for (size_t n = 0; n < args.size(); ++n)
    {
        if (n)
            out += ", ";
        const RecordedArg& a = args[n];
        switch (a.kind)
        {
        case RecordedArg::INT:
            snprintf(buf, sizeof buf, "%lld", static_cast<long long>(a.i));
            out += buf;
            break;
        case RecordedArg::FLOAT:
            snprintf(buf, sizeof buf, "%g", a.f);
            out += buf;
            break;
        case RecordedArg::TEXT:
            out += "\"" + a.text + "\"";
            break;
        case RecordedArg::BYTES:
            snprintf(buf, sizeof buf, "[%zu bytes]", a.bytes.size());
            out += buf;
            break;
        }
    }
    out += ")";
    if (hasResult)
    {
        snprintf(buf, sizeof buf, " -> %lld", static_cast<long long>(result));
        out += buf;
    }
    return out;
}

// Looked up by index each time, because a pointer would dangle once m_calls grows.
RecordedCall* CallLog::Entry::Call()
{
    if (!m_log || m_index >= m_log->m_calls.size())
        return nullptr;
    return &m_log->m_calls[m_index];
}

// The pointer holds until the next argument is added, which may move the vector's storage.
RecordedArg* CallLog::Entry::NewArg(RecordedArg::Kind kind)
{
    RecordedCall* c = Call();
    if (!c)
        return nullptr;
    c->args.emplace_back();
    c->args.back().kind = kind;
    return &c->args.back();
}

CallLog::Entry& CallLog::Entry::I(int64_t value)
{
    if (RecordedArg* a = NewArg(RecordedArg::INT))
        a->i = value;
    return *this;
}

CallLog::Entry& CallLog::Entry::F(double value)
{
    if (RecordedArg* a = NewArg(RecordedArg::FLOAT))
        a->f = value;
    return *this;
}

CallLog::Entry& CallLog::Entry::T(const char* text)
{
    if (RecordedArg* a = NewArg(RecordedArg::TEXT))
        a->text = text ? text : "";
    return *this;
}

CallLog::Entry& CallLog::Entry::B(const void* bytes, size_t size)
{
    // The argument is added even for null or empty data, so later arguments keep their positions.
    RecordedArg* a = NewArg(RecordedArg::BYTES);
    if (a && bytes && size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        a->bytes.assign(p, p + size);
    }
    return *this;
}

void CallLog::Entry::Result(int64_t value)
{
    if (RecordedCall* c = Call())
    {
        c->hasResult = true;
        c->result = value;
    }
}

CallLog::Entry CallLog::Add(const char* name)
{
    if (!m_enabled)
        return Entry(nullptr, 0);
    RecordedCall call;
    call.name = name;
    m_calls.push_back(std::move(call));
    return Entry(this, m_calls.size() - 1);
}

void CallLog::Error(const std::string& text)
{
    if (m_enabled)
        m_errors.push_back(text);
}

void CallLog::Clear()
{
    m_calls.clear();
    m_errors.clear();
}

std::vector<std::string> CallLog::Names() const { return Names(""); }
std::vector<std::string> CallLog::Texts() const { return Texts(""); }

std::vector<std::string> CallLog::Names(const char* prefix) const
{
    std::vector<std::string> out;
    for (const RecordedCall& c : m_calls)
        if (StartsWith(c.name, prefix))
            out.push_back(c.name);
    return out;
}

std::vector<std::string> CallLog::Texts(const char* prefix) const
{
    std::vector<std::string> out;
    for (const RecordedCall& c : m_calls)
        if (StartsWith(c.name, prefix))
            out.push_back(c.ToString());
    return out;
}

size_t CallLog::Count(const char* name) const
{
    size_t n = 0;
    for (const RecordedCall& c : m_calls)
        n += c.name == name;
    return n;
}

const RecordedCall* CallLog::Find(const char* name, size_t nth) const
{
    // nth counts from 0 and drops only on a name match: with nth 1 the first match lowers it to 0
    // and the second is returned.
    for (const RecordedCall& c : m_calls)
        if (c.name == name && nth-- == 0)
            return &c;
    return nullptr;
}
