// The engine's XML layout: every element on its own line indented by one
// tab per depth, every attribute on its own line one tab deeper. What is
// written reads back as the same tree: "&", "<" and ">" are escaped in texts
// and attribute values, quotes in attribute values as needed. Comments are
// written as they are; one that XML cannot hold ("--" inside, or "-" at the
// end) makes the save fail rather than write a file that reads back wrong.
#include "core/Log.h"
#include "core/XmlTiny.h"
#include "file/FileObject.h"

#include <cstring>
#include <new>

namespace {

// The bytes Escaped stops at: the end of the text and those that may need an
// entity.
struct EscapeStops
{
    bool stops[256];
    constexpr EscapeStops() : stops()
    {
        stops[0] = stops[int('&')] = stops[int('<')] = stops[int('>')] = stops[int('"')] = true;
    }
};
constexpr EscapeStops kMayEscape;

class Printer
{
public:
    explicit Printer(FileObject* file) : m_file(file) {}

    void Put(const char* s, size_t n)
    {
        while (n)
        {
            size_t room = sizeof m_buffer - m_used;
            size_t take = n < room ? n : room;
            memcpy(m_buffer + m_used, s, take);
            m_used += take;
            s += take;
            n -= take;
            if (m_used == sizeof m_buffer)
                Flush();
        }
    }
    void Put(const char* s) { Put(s, strlen(s)); }
    void Put(char c)
    {
        if (m_used == sizeof m_buffer)
            Flush();
        m_buffer[m_used++] = c;
    }
    void Tabs(int depth)
    {
        for (int i = 0; i < depth; ++i)
            Put('\t');
    }
    // quote is the attribute's quote character, 0 for text.
    // ">" stays as it is (the files the editor reads carry it bare, and a
    // load and save must give the same bytes) except where text would hold
    // "]]>", which XML forbids in content. The runs between bytes that may
    // need an entity are copied whole: almost every text has none.
    void Escaped(const char* s, char quote)
    {
        const char* begin = s;
        for (;;)
        {
            const char* run = s;
            while (!kMayEscape.stops[static_cast<unsigned char>(*s)])
                ++s;
            Put(run, size_t(s - run));
            if (!*s)
                return;
            const char* entity = nullptr;
            switch (*s)
            {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = quote == 0 && s - begin >= 2 && s[-1] == ']' && s[-2] == ']' ? "&gt;" : nullptr; break;
            case '"': entity = quote == '"' ? "&quot;" : nullptr; break;
            default: break;
            }
            if (entity)
                Put(entity);
            else
                Put(*s);
            ++s;
        }
    }
    bool Flush()
    {
        if (m_used && !m_unwritable && m_file->Write(m_buffer, static_cast<uint32_t>(m_used)) != m_used)
            m_failed = true;
        m_used = 0;
        return !m_failed && !m_unwritable;
    }
    bool Failed() const { return m_failed; }
    // The first node met that cannot be written so that it reads back the
    // same: nothing more is written, and the save fails.
    void Refuse(const TiXmlNode* node)
    {
        if (!m_unwritable)
            m_unwritable = node;
    }
    const TiXmlNode* Unwritable() const { return m_unwritable; }

private:
    FileObject* m_file;
    char m_buffer[64 * 1024];
    size_t m_used = 0;
    bool m_failed = false;
    const TiXmlNode* m_unwritable = nullptr;
};

void PrintAttribute(Printer& out, const TiXmlAttribute* a, int depth)
{
    out.Put('\n');
    out.Tabs(depth);
    out.Escaped(a->Name(), 0);
    out.Put('=');
    const char* value = a->Value();
    // Single quotes keep a value with double quotes readable; a value with
    // both kinds escapes the double ones.
    char quote = strchr(value, '"') && !strchr(value, '\'') ? '\'' : '"';
    out.Put(quote);
    out.Escaped(value, quote);
    out.Put(quote);
}

void PrintNode(Printer& out, const TiXmlNode* node, int depth);

// XML cannot hold "--" inside a comment nor "-" at its end.
bool CommentWritable(const char* text)
{
    size_t len = strlen(text);
    return !strstr(text, "--") && !(len && text[len - 1] == '-');
}

void PrintElement(Printer& out, const TiXmlElement* e, int depth)
{
    out.Put('\n');
    out.Tabs(depth);
    out.Put('<');
    out.Put(e->Value());
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        PrintAttribute(out, a, depth + 1);
    if (!e->FirstChild())
        out.Put(" />");
    else
    {
        out.Put('>');
        bool text = false;
        for (const TiXmlNode* c = e->FirstChild(); c && !out.Unwritable(); c = c->NextSibling())
        {
            text = text || c->ToText();
            PrintNode(out, c, depth + 1);
        }
        if (!text)
            out.Tabs(depth);
        out.Put("</");
        out.Put(e->Value());
        out.Put('>');
    }
    out.Put('\n');
}

void PrintDeclaration(Printer& out, const TiXmlDeclaration* d)
{
    out.Put("<?xml ");
    const char* names[3] = {"version", "encoding", "standalone"};
    const char* values[3] = {d->Version(), d->Encoding(), d->Standalone()};
    for (int i = 0; i < 3; ++i)
        if (values[i] && *values[i])
        {
            out.Put(names[i]);
            out.Put("=\"");
            out.Escaped(values[i], '"');
            out.Put("\" ");
        }
    out.Put("?>");
}

void PrintNode(Printer& out, const TiXmlNode* node, int depth)
{
    switch (node->Type())
    {
    case TiXmlNode::TINYXML_ELEMENT: PrintElement(out, node->ToElement(), depth); break;
    case TiXmlNode::TINYXML_TEXT: out.Escaped(node->Value(), 0); break;
    case TiXmlNode::TINYXML_COMMENT:
        if (!CommentWritable(node->Value()))
        {
            out.Refuse(node);
            break;
        }
        out.Put("<!--");
        out.Put(node->Value());
        out.Put("-->");
        break;
    case TiXmlNode::TINYXML_UNKNOWN:
        if (strchr(node->Value(), '>'))
        {
            out.Refuse(node);
            break;
        }
        out.Put('<');
        out.Put(node->Value());
        out.Put('>');
        break;
    case TiXmlNode::TINYXML_DECLARATION: PrintDeclaration(out, node->ToDeclaration()); break;
    default: break;
    }
}

// Text outside the root reads back only as a CDATA section (bare text there
// is refused); "]]>" inside it is split across two sections.
void PrintCData(Printer& out, const char* s)
{
    out.Put("<![CDATA[");
    for (const char* end = strstr(s, "]]>"); end; end = strstr(s, "]]>"))
    {
        out.Put(s, size_t(end - s) + 2);
        out.Put("]]><![CDATA[");
        s = end + 2;
    }
    out.Put(s);
    out.Put("]]>");
}

}  // namespace

bool PrintXmlDocument(TiXmlDocument& doc, FileObject* file)
{
    void* memory = KAlloc(sizeof(Printer));
    if (!memory)
    {
        KLOG(LOG_LEVEL_INFO, "XmlDocument::SaveToFile error - out of memory");
        file->Discard();
        return false;
    }
    Printer* out = new (memory) Printer(file);
    // Only the nodes up to the root element are written. The checks for
    // what cannot be written ride along the print, so a save walks its tree
    // once; a refused node discards what was written.
    for (const TiXmlNode* n = doc.FirstChild(); n && !out->Unwritable(); n = n->NextSibling())
    {
        if (n->ToText())
            PrintCData(*out, n->Value());
        else
            PrintNode(*out, n, 0);
        if (n->ToElement())
            break;
    }
    bool ok = out->Flush();
    const TiXmlNode* bad = out->Unwritable();
    out->~Printer();
    KFree(out);
    if (bad)
        KLOG(LOG_LEVEL_INFO, CStr("XmlDocument::SaveToFile error - cannot write the node \"") + bad->Value() +
                                 "\" so that it reads back the same");
    else if (!ok)
        KLOG(LOG_LEVEL_INFO, "XmlDocument::SaveToFile error - a write failed");
    if (!ok)
        file->Discard();
    return ok;
}

int XmlNestingDepth(const char* text)
{
    int depth = 0, deepest = 0;
    const char* p = text;
    while ((p = strchr(p, '<')))
    {
        ++p;
        if (*p == '!')
        {
            const char* end = strncmp(p, "!--", 3) == 0 ? strstr(p, "-->") : strncmp(p, "![CDATA[", 8) == 0 ? strstr(p, "]]>") : strchr(p, '>');
            if (!end)
                break;
            p = end + 1;
            continue;
        }
        if (*p == '?')
        {
            const char* end = strstr(p, "?>");
            if (!end)
                break;
            p = end + 2;
            continue;
        }
        bool closing = *p == '/';
        // The tag ends at the first ">" outside quotes; the library's
        // searches skip the bytes between in blocks.
        const char* q = p;
        for (;;)
        {
            q += strcspn(q, "\"'>");
            if (*q != '"' && *q != '\'')
                break;
            const char* close = strchr(q + 1, *q);
            if (!close)
            {
                q += strlen(q);
                break;
            }
            q = close + 1;
        }
        if (!*q)
            break;
        if (closing)
            depth = depth > 0 ? depth - 1 : 0;
        else if (q[-1] != '/')
            deepest = ++depth > deepest ? depth : deepest;
        p = q + 1;
    }
    return deepest;
}
