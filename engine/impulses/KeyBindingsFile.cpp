#include "impulses/KeyBindingsFile.h"

#include "impulses/GameImpulse.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

enum TokenKind
{
    TOKEN_END,
    TOKEN_NAME,
    TOKEN_STRING,
    TOKEN_SYMBOL,
};

struct Token
{
    TokenKind m_kind = TOKEN_END;
    CStr m_text;
    int m_line = 1;
};

// A lexer of the Lua tokens the format uses. Errors are Lua's wording.
class Lexer
{
public:
    Lexer(const char* text, size_t size) : m_p(text), m_end(text + size)
    {
        // Lua skips a first line starting with '#'.
        if (m_p < m_end && *m_p == '#')
            while (m_p < m_end && *m_p != '\n' && *m_p != '\r')
                ++m_p;
    }

    bool Next(Token& token, CStr& error);
    int Line() const { return m_line; }

private:
    bool AtNewline() const { return m_p < m_end && (*m_p == '\n' || *m_p == '\r'); }
    void SkipNewline();
    // After an opening '[': the level of a long bracket "[=*[", or -1.
    int LongBracketLevel();
    bool ReadLong(int level, CStr* out, CStr& error);
    bool ReadQuoted(char quote, CStr& out, CStr& error);
    void Append(CStr& out, const char* from, size_t n);

    const char* m_p;
    const char* m_end;
    int m_line = 1;
};

void Lexer::SkipNewline()
{
    char first = *m_p++;
    if (m_p < m_end && (*m_p == '\n' || *m_p == '\r') && *m_p != first)
        ++m_p;
    ++m_line;
}

int Lexer::LongBracketLevel()
{
    const char* q = m_p + 1;
    int level = 0;
    while (q < m_end && *q == '=')
        ++q, ++level;
    if (q < m_end && *q == '[')
    {
        m_p = q + 1;
        return level;
    }
    return -1;
}

void Lexer::Append(CStr& out, const char* from, size_t n)
{
    std::vector<char> buffer(from, from + n);
    buffer.push_back(0);
    out += CStr(buffer.data());
}

bool Lexer::ReadLong(int level, CStr* out, CStr& error)
{
    // A newline right after the opening bracket is not part of the text.
    if (AtNewline())
        SkipNewline();
    std::vector<char> text;
    while (m_p < m_end)
    {
        if (*m_p == ']')
        {
            const char* q = m_p + 1;
            int n = 0;
            while (q < m_end && *q == '=')
                ++q, ++n;
            if (n == level && q < m_end && *q == ']')
            {
                m_p = q + 1;
                if (out)
                {
                    text.push_back(0);
                    *out = text.data();
                }
                return true;
            }
        }
        if (AtNewline())
        {
            SkipNewline();
            text.push_back('\n');
            continue;
        }
        text.push_back(*m_p++);
    }
    error = out ? "unfinished long string" : "unfinished long comment";
    return false;
}

bool Lexer::ReadQuoted(char quote, CStr& out, CStr& error)
{
    std::vector<char> text;
    ++m_p;
    while (m_p < m_end && *m_p != quote)
    {
        if (AtNewline())
            break;
        char c = *m_p++;
        if (c != '\\')
        {
            text.push_back(c);
            continue;
        }
        if (m_p >= m_end)
            break;
        char e = *m_p;
        static const char kFrom[] = "abfnrtv\\\"'";
        static const char kTo[] = "\a\b\f\n\r\t\v\\\"'";
        if (const char* hit = e ? strchr(kFrom, e) : nullptr)
        {
            text.push_back(kTo[hit - kFrom]);
            ++m_p;
        }
        else if (e == '\n' || e == '\r')
        {
            SkipNewline();
            text.push_back('\n');
        }
        else if (e >= '0' && e <= '9')
        {
            int value = 0;
            for (int i = 0; i < 3 && m_p < m_end && *m_p >= '0' && *m_p <= '9'; ++i)
                value = value * 10 + (*m_p++ - '0');
            if (value > 255)
            {
                error = "escape sequence too large";
                return false;
            }
            text.push_back(static_cast<char>(value));
        }
        else
            text.push_back(*m_p++);  // Lua 5.1 keeps an unknown escaped character
    }
    if (m_p >= m_end || *m_p != quote)
    {
        error = "unfinished string";
        return false;
    }
    ++m_p;
    if (std::find(text.begin(), text.end(), '\0') != text.end())
    {
        // Key, mode and impulse names never hold a zero byte.
        error = "string holds a zero byte";
        return false;
    }
    text.push_back(0);
    out = text.data();
    return true;
}

bool Lexer::Next(Token& token, CStr& error)
{
    for (;;)
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\v' || *m_p == '\f'))
            ++m_p;
        if (AtNewline())
        {
            SkipNewline();
            continue;
        }
        if (m_end - m_p >= 2 && m_p[0] == '-' && m_p[1] == '-')
        {
            m_p += 2;
            if (m_p < m_end && *m_p == '[')
            {
                int level = LongBracketLevel();
                if (level >= 0)
                {
                    if (!ReadLong(level, nullptr, error))
                        return false;
                    continue;
                }
            }
            while (m_p < m_end && !AtNewline())
                ++m_p;
            continue;
        }
        break;
    }
    token.m_line = m_line;
    token.m_text = CStr();
    if (m_p >= m_end)
    {
        token.m_kind = TOKEN_END;
        return true;
    }
    char c = *m_p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
    {
        const char* start = m_p;
        while (m_p < m_end && ((*m_p >= 'A' && *m_p <= 'Z') || (*m_p >= 'a' && *m_p <= 'z') ||
                               (*m_p >= '0' && *m_p <= '9') || *m_p == '_'))
            ++m_p;
        token.m_kind = TOKEN_NAME;
        Append(token.m_text, start, m_p - start);
        return true;
    }
    if (c == '"' || c == '\'')
    {
        token.m_kind = TOKEN_STRING;
        return ReadQuoted(c, token.m_text, error);
    }
    if (c == '[')
    {
        int level = LongBracketLevel();
        if (level >= 0)
        {
            token.m_kind = TOKEN_STRING;
            return ReadLong(level, &token.m_text, error);
        }
    }
    token.m_kind = TOKEN_SYMBOL;
    token.m_text = CStr(c);
    ++m_p;
    return true;
}

// The binding methods of "IMPULSES" and the number of string arguments each
// takes.
struct MethodInfo
{
    const char* m_name;
    int m_args;
};

const MethodInfo s_methods[] = {
    {"BindKey1", 3},   {"BindKey2", 4},   {"BindKey3", 5}, {"UnbindKey1", 3},
    {"UnbindKey2", 4}, {"UnbindKey3", 5}, {"UnbindAll", 0},
};

const MethodInfo* FindMethod(const CStr& name)
{
    for (const MethodInfo& m : s_methods)
        if (name == m.m_name)
            return &m;
    return nullptr;
}

class Parser
{
public:
    Parser(const char* text, size_t size, std::vector<KeyBindingsScript::Statement>& out)
        : m_lexer(text, size), m_out(out)
    {
    }

    bool Run(KeyBindingsError& error);

private:
    bool Advance();
    bool Fail(const char* what);
    bool Expect(const char* symbol);
    bool IsSymbol(const char* symbol) const { return m_token.m_kind == TOKEN_SYMBOL && m_token.m_text == symbol; }
    bool Arguments(std::vector<CStr>& args);
    bool Statement();

    Lexer m_lexer;
    std::vector<KeyBindingsScript::Statement>& m_out;
    Token m_token;
    KeyBindingsError m_error;
};

bool Parser::Advance()
{
    CStr error;
    if (m_lexer.Next(m_token, error))
        return true;
    m_error.m_line = m_lexer.Line();
    m_error.m_message = error;
    return false;
}

bool Parser::Fail(const char* what)
{
    m_error.m_line = m_token.m_line;
    CStr near = m_token.m_kind == TOKEN_END ? CStr("<eof>") : CStr("'") + m_token.m_text + "'";
    m_error.m_message = CStr(what) + " near " + near;
    return false;
}

bool Parser::Expect(const char* symbol)
{
    if (!IsSymbol(symbol))
        return Fail((CStr("'") + symbol + "' expected").c_str());
    return Advance();
}

bool Parser::Arguments(std::vector<CStr>& args)
{
    if (m_token.m_kind == TOKEN_STRING)
    {
        args.push_back(m_token.m_text);
        return Advance();
    }
    if (!Expect("("))
        return false;
    if (IsSymbol(")"))
        return Advance();
    for (;;)
    {
        if (m_token.m_kind != TOKEN_STRING)
            return Fail("string expected");
        args.push_back(m_token.m_text);
        if (!Advance())
            return false;
        if (IsSymbol(")"))
            return Advance();
        if (!Expect(","))
            return false;
    }
}

bool Parser::Statement()
{
    KeyBindingsScript::Statement st;
    st.m_line = m_token.m_line;
    if (m_token.m_kind == TOKEN_NAME && m_token.m_text == "local")
    {
        if (!Advance())
            return false;
        if (m_token.m_kind != TOKEN_NAME)
            return Fail("<name> expected");
    }
    else if (m_token.m_kind != TOKEN_NAME)
        return Fail("unexpected symbol");
    st.m_variable = m_token.m_text;
    if (!Advance())
        return false;
    if (IsSymbol("="))
    {
        if (!Advance())
            return false;
        if (m_token.m_kind != TOKEN_NAME || m_token.m_text != "GET_GLOBAL_OBJECT")
            return Fail("GET_GLOBAL_OBJECT expected");
        if (!Advance() || !Arguments(st.m_args))
            return false;
        if (st.m_args.size() != 1)
            return Fail("one object name expected");
        st.m_method = st.m_args[0];
        st.m_args.clear();
        m_out.push_back(st);
        return true;
    }
    if (!IsSymbol(":"))
        return Fail("'=' or ':' expected");
    if (!Advance())
        return false;
    if (m_token.m_kind != TOKEN_NAME)
        return Fail("<name> expected");
    st.m_method = m_token.m_text;
    st.m_isCall = true;
    if (!Advance() || !Arguments(st.m_args))
        return false;
    m_out.push_back(st);
    return true;
}

bool Parser::Run(KeyBindingsError& error)
{
    bool ok = Advance();
    while (ok && m_token.m_kind != TOKEN_END)
    {
        if (IsSymbol(";"))
            ok = Advance();
        else
            ok = Statement();
    }
    if (!ok)
    {
        error = m_error;
        error.m_status = 4;
        m_out.clear();
    }
    return ok;
}

}  // namespace

bool KeyBindingsScript::Parse(const char* text, size_t size, KeyBindingsError& error)
{
    m_statements.clear();
    Parser parser(text, size, m_statements);
    return parser.Run(error);
}

int KeyBindingsScript::Run(IGameImpulse& target, KeyBindingsError& error) const
{
    // Variables that hold the binding object; any other name is nil.
    std::map<CStr, bool> bound;
    for (const Statement& st : m_statements)
    {
        if (!st.m_isCall)
        {
            bound[st.m_variable] = st.m_method == GameImpulse::kScriptObjectName;
            continue;
        }
        error.m_line = st.m_line;
        auto it = bound.find(st.m_variable);
        if (it == bound.end() || !it->second)
        {
            error.m_status = 3;
            error.m_message = CStr("attempt to index global '") + st.m_variable + "' (a nil value)";
            return error.m_status;
        }
        const MethodInfo* method = FindMethod(st.m_method);
        if (!method)
        {
            error.m_status = 3;
            error.m_message = CStr("attempt to call method '") + st.m_method + "' (a nil value)";
            return error.m_status;
        }
        if (static_cast<int>(st.m_args.size()) < method->m_args)
        {
            error.m_status = 3;
            error.m_message = StrFormat("bad argument #%d to '%s' (string expected, got no value)",
                                        static_cast<int>(st.m_args.size()) + 1, method->m_name);
            return error.m_status;
        }
        const std::vector<CStr>& a = st.m_args;
        CStr m = st.m_method;
        if (m == "BindKey1")
            target.BindKey1(a[0], a[1], a[2]);
        else if (m == "BindKey2")
            target.BindKey2(a[0], a[1], a[2], a[3]);
        else if (m == "BindKey3")
            target.BindKey3(a[0], a[1], a[2], a[3], a[4]);
        else if (m == "UnbindKey1")
            target.UnbindKey1(a[0], a[1], a[2]);
        else if (m == "UnbindKey2")
            target.UnbindKey2(a[0], a[1], a[2], a[3]);
        else if (m == "UnbindKey3")
            target.UnbindKey3(a[0], a[1], a[2], a[3], a[4]);
        else
            target.UnbindAll();
    }
    error = KeyBindingsError();
    return 0;
}

CStr FormatBindingLine(const CStr& mode, const std::vector<CStr>& keys, const CStr& impulse)
{
    CStr line = StrFormat("IMPULSES:BindKey%d(\"", static_cast<int>(keys.size()));
    line += mode;
    line += "\",";
    for (const CStr& key : keys)
    {
        line += "\"";
        line += key;
        line += "\",";
    }
    line += "\"";
    line += impulse;
    line += "\")";
    return line;
}

const char* GetKeyBindingsHeader()
{
    return "IMPULSES = GET_GLOBAL_OBJECT \"IMPULSES\"\n\nIMPULSES:UnbindAll()\n\n";
}
