#include "ScriptText.h"

#include "script/ScriptServer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The pieces of a script as Lua's lexer sees them.
enum SegmentKind
{
    SEG_CODE,
    SEG_STRING,        // '...' or "..."
    SEG_LONG_STRING,   // [[...]], [=[...]=], ...
    SEG_LINE_COMMENT,  // -- up to the line end (the line break not included)
    SEG_LONG_COMMENT,  // --[[...]], ...
};

struct Segment
{
    SegmentKind kind;
    size_t begin, end;  // [begin, end) in the text
    int level;          // long brackets: the number of '='
};

bool IsBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool HasBreak(const std::string& s, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        if (IsBreak(s[i]))
            return true;
    return false;
}

// Length of the line break at i (CR LF, LF CR, LF or CR count as one).
size_t BreakLength(const std::string& s, size_t i)
{
    if (i + 1 < s.size() && IsBreak(s[i + 1]) && s[i + 1] != s[i])
        return 2;
    return 1;
}

// The level of a long bracket opening at i ("[", "="*, "["), or -1.
int OpeningLevel(const std::string& s, size_t i)
{
    if (i >= s.size() || s[i] != '[')
        return -1;
    size_t j = i + 1;
    while (j < s.size() && s[j] == '=')
        ++j;
    return j < s.size() && s[j] == '[' ? static_cast<int>(j - i - 1) : -1;
}

std::string Closing(int level)
{
    return "]" + std::string(level, '=') + "]";
}

// Splits a text into segments; false when it does not read as Lua.
bool Lex(const std::string& s, std::vector<Segment>& out)
{
    out.reserve(16);  // enough for a typical script without regrowing
    size_t i = 0, code = 0, n = s.size();
    auto flush = [&](size_t upto) {
        if (upto > code)
            out.push_back({SEG_CODE, code, upto, 0});
    };
    while (i < n)
    {
        char c = s[i];
        int level;
        if (c == '-' && i + 1 < n && s[i + 1] == '-')
        {
            flush(i);
            size_t start = i;
            if ((level = OpeningLevel(s, i + 2)) >= 0)
            {
                size_t close = s.find(Closing(level), i + 2 + level + 2);
                if (close == std::string::npos)
                    return false;
                i = close + level + 2;
                out.push_back({SEG_LONG_COMMENT, start, i, level});
            }
            else
            {
                while (i < n && !IsBreak(s[i]))
                    ++i;
                out.push_back({SEG_LINE_COMMENT, start, i, 0});
            }
            code = i;
        }
        else if ((level = OpeningLevel(s, i)) >= 0)
        {
            flush(i);
            size_t close = s.find(Closing(level), i + level + 2);
            if (close == std::string::npos)
                return false;
            out.push_back({SEG_LONG_STRING, i, close + level + 2, level});
            i = code = close + level + 2;
        }
        else if (c == '"' || c == '\'')
        {
            flush(i);
            size_t j = i + 1;
            for (;;)
            {
                if (j >= n || IsBreak(s[j]))
                    return false;
                if (s[j] == '\\')
                {
                    if (j + 1 >= n)
                        return false;
                    j += IsBreak(s[j + 1]) ? 1 + BreakLength(s, j + 1) : 2;
                    continue;
                }
                if (s[j] == c)
                    break;
                ++j;
            }
            out.push_back({SEG_STRING, i, j + 1, 0});
            i = code = j + 1;
        }
        else
            ++i;
    }
    flush(n);
    return true;
}

std::string Replace(std::string s, char from, char to)
{
    for (char& c : s)
        if (c == from)
            c = to;
    return s;
}

// A short string requoted with quote; escapes keep its value.
std::string Requote(const std::string& s, const Segment& seg, char quote)
{
    char old = s[seg.begin];
    if (old == quote)
        return s.substr(seg.begin, seg.end - seg.begin);
    std::string out(1, quote);
    for (size_t j = seg.begin + 1; j + 1 < seg.end; ++j)
    {
        char c = s[j];
        if (c == '\\')
        {
            char x = s[j + 1];
            if (x == old)
                out += old;  // needs no escape inside the new quotes
            else
            {
                out += '\\';
                out += x;
            }
            ++j;
        }
        else if (c == quote)
        {
            out += '\\';
            out += quote;
        }
        else
            out += c;
    }
    out += quote;
    return out;
}

std::string Text(const std::string& s, const Segment& seg)
{
    return s.substr(seg.begin, seg.end - seg.begin);
}

std::string RequoteAll(const std::string& s, char quote, bool& lexed)
{
    std::vector<Segment> segs;
    lexed = Lex(s, segs);
    if (!lexed)
        return s;
    std::string out;
    out.reserve(s.size() + 8);
    for (const Segment& seg : segs)
        if (seg.kind == SEG_STRING && s[seg.begin] != quote)
            out += Requote(s, seg, quote);
        else
            out.append(s, seg.begin, seg.end - seg.begin);
    return out;
}

// A "--" comment as a bracketed one whose closing bracket cannot occur
// earlier inside it.
std::string BracketComment(const std::string& body)
{
    for (int level = 1;; ++level)
    {
        std::string close = Closing(level);
        if ((body + close).find(close) == body.size())
            return "--[" + std::string(level, '=') + "[" + body + close;
    }
}

// A long string holding line breaks as a single-quoted string of the same
// value.
std::string LongStringToQuoted(const std::string& s, const Segment& seg)
{
    size_t j = seg.begin + seg.level + 2;
    size_t end = seg.end - seg.level - 2;
    if (j < end && IsBreak(s[j]))
        j += BreakLength(s, j);  // Lua skips a line break right after the opening
    std::string out = "'";
    while (j < end)
    {
        unsigned char c = static_cast<unsigned char>(s[j]);
        if (IsBreak(s[j]))
        {
            out += "\\n";
            j += BreakLength(s, j);
            continue;
        }
        if (c == '\\' || c == '\'')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c < 32 && c != '\t')
        {
            char buf[8];
            snprintf(buf, sizeof buf, "\\%03u", c);
            out += buf;
        }
        else
            out += static_cast<char>(c);
        ++j;
    }
    return out + "'";
}

// Line breaks of a short string's escaped line breaks as "\n" escapes.
std::string JoinString(const std::string& s, const Segment& seg)
{
    std::string out;
    for (size_t j = seg.begin; j < seg.end; ++j)
    {
        if (s[j] == '\\' && j + 1 < seg.end)
        {
            if (IsBreak(s[j + 1]))
            {
                out += "\\n";
                j += BreakLength(s, j + 1);
            }
            else
            {
                out += s[j];
                out += s[j + 1];
                ++j;
            }
            continue;
        }
        out += s[j];
    }
    return out;
}

std::string BreaksToSpaces(const std::string& s)
{
    std::string out;
    for (size_t j = 0; j < s.size(); ++j)
    {
        if (s[j] == '\r' && j + 1 < s.size() && s[j + 1] == '\n')
            ++j;
        out += IsBreak(s[j]) ? ' ' : s[j];
    }
    return out;
}

std::string CrLfToSpaces(const std::string& s)
{
    std::string out;
    for (size_t j = 0; j < s.size(); ++j)
    {
        if (s[j] == '\r' && j + 1 < s.size() && s[j + 1] == '\n')
        {
            out += ' ';
            ++j;
        }
        else
            out += s[j];
    }
    return out;
}

// The ";" rule on the positions marked as code.
std::string BreakAtSemicolons(const std::string& s, const std::vector<bool>& isCode)
{
    std::string out;
    size_t n = s.size();
    for (size_t i = 0; i < n; ++i)
    {
        out += s[i];
        if (s[i] != ';' || !isCode[i])
            continue;
        if (i + 1 == n || (i + 2 == n && s[i + 1] == ' '))
        {
            out.append(s, i + 1, std::string::npos);
            return out;
        }
        out += "\r\n";
        if (s[i + 1] == ' ')
            ++i;
    }
    return out;
}

CStr ToCStr(const std::string& s)
{
    return CStr(s.c_str());
}

// True when the text holds none of the characters in set, and no NUL before
// its end (the conversions read it as a C string, so one would cut it).
bool HoldsNone(const CStr& text, const char* set)
{
    const char* s = text.c_str();
    size_t plain = strcspn(s, set);
    return s[plain] == 0 && plain == static_cast<size_t>(text.length());
}

// One segment of the stored form (JoinScriptLines' rule); s is the text the
// segment indexes.
void AppendJoined(std::string& out, const std::string& s, const Segment& seg)
{
    if (seg.kind != SEG_LINE_COMMENT && !HasBreak(s, seg.begin, seg.end))
    {
        out.append(s, seg.begin, seg.end - seg.begin);
        return;
    }
    std::string piece = Text(s, seg);
    switch (seg.kind)
    {
    case SEG_CODE: out += BreaksToSpaces(piece); break;
    case SEG_STRING: out += JoinString(s, seg); break;
    case SEG_LONG_STRING:
        out += piece.find_first_of("\r\n") == std::string::npos ? piece : LongStringToQuoted(s, seg);
        break;
    case SEG_LINE_COMMENT: out += BracketComment(piece.substr(2)); break;
    case SEG_LONG_COMMENT: out += BreaksToSpaces(piece); break;
    }
}

}  // namespace

CStr FixScriptTextOnSave(const CStr& text)
{
    // Without a double quote there is nothing to requote.
    if (HoldsNone(text, "\""))
        return text;
    bool lexed;
    std::string s = RequoteAll(text.c_str(), '\'', lexed);
    return ToCStr(lexed ? s : Replace(text.c_str(), '"', '\''));
}

CStr FixScriptTextOnLoad(const CStr& text)
{
    if (HoldsNone(text, "'"))
        return text;
    bool lexed;
    std::string s = RequoteAll(text.c_str(), '"', lexed);
    return ToCStr(lexed ? s : Replace(text.c_str(), '\'', '"'));
}

CStr JoinLinesForXml(const CStr& text)
{
    if (HoldsNone(text, "\r"))
        return text;
    return ToCStr(CrLfToSpaces(text.c_str()));
}

CStr JoinScriptLines(const CStr& text)
{
    // A text on one line without a "--" comment is already joined (a "-" is
    // allowed, a "--" anywhere takes the full reading).
    if (HoldsNone(text, "\r\n") && !strstr(text.c_str(), "--"))
        return text;
    std::string s = text.c_str();
    std::vector<Segment> segs;
    if (!Lex(s, segs))
        return JoinLinesForXml(text);
    std::string out;
    out.reserve(s.size() + 16);
    for (const Segment& seg : segs)
        AppendJoined(out, s, seg);
    return ToCStr(out);
}

CStr BreakScriptLines(const CStr& text)
{
    if (HoldsNone(text, ";"))
        return text;
    std::string s = text.c_str();
    std::vector<bool> isCode(s.size(), true);
    std::vector<Segment> segs;
    if (Lex(s, segs))
        for (const Segment& seg : segs)
            if (seg.kind != SEG_CODE)
                for (size_t j = seg.begin; j < seg.end; ++j)
                    isCode[j] = false;
    return ToCStr(BreakAtSemicolons(s, isCode));
}

CStr ScriptTextToStored(const CStr& shown)
{
    // Requoting keeps every segment where it is (a short string stays one
    // string with the other quotes), so one reading of the shown text serves
    // both steps; a text that does not read as Lua takes them one by one.
    if (HoldsNone(shown, "\"\r\n") && !strstr(shown.c_str(), "--"))
        return shown;
    std::string s = shown.c_str();
    std::vector<Segment> segs;
    if (!Lex(s, segs))
        return JoinScriptLines(FixScriptTextOnSave(shown));
    std::string out;
    out.reserve(s.size() + 16);
    for (const Segment& seg : segs)
    {
        if (seg.kind != SEG_STRING || s[seg.begin] == '\'')
        {
            AppendJoined(out, s, seg);
            continue;
        }
        std::string requoted = Requote(s, seg, '\'');
        AppendJoined(out, requoted, Segment{SEG_STRING, 0, requoted.size(), 0});
    }
    return ToCStr(out);
}

CStr ScriptTextToShown(const CStr& stored)
{
    return BreakScriptLines(FixScriptTextOnLoad(stored));
}

CStr MakeConditionCheckScript(const CStr& condition)
{
    if (condition.empty())
        return CStr();
    // A "--" comment at the end would swallow the rest of the wrapper, as it
    // would in the game once the condition is stored; check what is stored.
    std::string s = condition.c_str();
    std::vector<Segment> segs;
    std::string body;
    if (Lex(s, segs))
        for (const Segment& seg : segs)
            body += seg.kind == SEG_LINE_COMMENT ? BracketComment(Text(s, seg).substr(2)) : Text(s, seg);
    else
        body = s;
    return CStr("if (") + body.c_str() +
           ") then RepliesManager:SetConditionValue( 1 ) else RepliesManager:SetConditionValue( 0 ) end";
}

CStr GetScriptErrorMessage(int status)
{
    if (status == 0)
        return CStr();
    return ScriptServer::GetLastError().m_message;
}
