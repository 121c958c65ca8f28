/*
 * Runs layout tests over a recording host. The constructor points the client's frame path at the
 * test theme and creates the UI server from the test schema; the destructor puts the old path
 * back. Texture loads are logged with the id they returned, so ClearLogs saves the id and file
 * name pairs before emptying the log, and later lookups fall back on them. Write turns a window
 * into an element and Child finds a named one below it.
 */
#include "LayoutTestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "ui/GfxServer.h"

#include <cstring>

namespace layouttest {

std::string LayoutPath(const std::string& name)
{
    return std::string(PV_TEST_DATA) + "/ui/layouts/" + name;
}

Attributes AttributesOf(XmlNode* element)
{
    Attributes out;
    ref_ptr<XmlAttribute> a(element->NewAttributeCursor());
    for (bool found = element->FirstAttribute(a.get()); found; found = a->Next(a.get()))
        out[a->GetName()] = a->GetValue();
    return out;
}

LayoutFixture::LayoutFixture()
    : doc(g_Kernel->NewXmlDocument()), m_savedFrames(g_Kernel->GetClient()->ui_pathToFrames.GetText().c_str())
{
    station.AddDefaultStrings();
    station.LoadStrings(LayoutPath("strings.xml").c_str());
    // The initialiser list has already copied the old path, so this overwrite can be undone by the
    // destructor.
    g_Kernel->GetClient()->ui_pathToFrames.SetFromString(LayoutPath("theme.xml").c_str(), true);
    g_GfxServer->SetCreated();
    EXPECT_EQ(1, g_GfxServer->Create(CStr(LayoutPath("schema.xml").c_str())));
    ClearLogs();
}

void LayoutFixture::ClearLogs()
{
    // Must run before the Clear below, which would drop the only record of which file an id
    // belongs to.
    for (const RecordedCall& call : host.render.Log().Calls())
        if (call.name == "LoadTexture" && call.hasResult)
            m_names[call.result] = call.Text(0);
    host.render.Log().Clear();
    host.sound.Log().Clear();
}

WndDrawContext LayoutFixture::ContextOf(Wnd* window)
{
    WndDrawContext ctx;
    ctx.window = window;
    WndRect r = window->GetRect();
    ctx.screenRect = WndRect(0, 0, r.width, r.height);
    // Given as x, y, width and height, so it spans -2000 to 4000 on both axes.
    ctx.clipRect = WndRect(-2000, -2000, 6000, 6000);
    ctx.screenClientRect = window->GetClientRect();
    ctx.clientClipRect = ctx.clipRect;
    return ctx;
}

LayoutFixture::~LayoutFixture()
{
    g_Kernel->GetClient()->ui_pathToFrames.SetFromString(m_savedFrames.c_str(), true);
}

std::vector<RecordedCall> LayoutFixture::Calls(const std::vector<std::string>& names) const
{
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : host.render.Log().Calls())
        for (const std::string& n : names)
            if (c.name == n)
                out.push_back(c);
    return out;
}

int LayoutFixture::TextureId(const std::string& file) const
{
    for (const RecordedCall& c : host.render.Log().Calls())
        if (c.name == "LoadTexture" && c.hasResult && c.Text(0) == file)
            return static_cast<int>(c.result);
    // Reached when the current log has no such load: a file loaded before the last ClearLogs is
    // still found here.
    for (const auto& entry : m_names)
        if (entry.second == file)
            return static_cast<int>(entry.first);
    return -1;
}

ref_ptr<XmlNode> LayoutFixture::Write(Wnd* window)
{
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Node"));
    EXPECT_TRUE(window->SaveToXmlNode(doc.get(), element.get()));
    // Each call adds one more element to doc, even when the save above reported failure.
    doc->AppendChild(element.get());
    return element;
}

ref_ptr<XmlNode> LayoutFixture::Child(XmlNode* element, const char* name)
{
    ref_ptr<XmlNode> cursor(doc->CreateNode(XML_NODE_NONE, nullptr));
    // The cursor is passed as its own output, so one node object walks all the siblings.
    for (bool found = element->FirstChild(cursor.get(), "Node"); found; found = cursor->NextSibling(cursor.get(), "Node"))
    {
        // An element without a name must be skipped, since strcmp cannot take null.
        const char* n = cursor->GetAttribute("name");
        if (n && std::strcmp(n, name) == 0)
            return cursor;
    }
    return ref_ptr<XmlNode>();
}

}  // namespace layouttest
