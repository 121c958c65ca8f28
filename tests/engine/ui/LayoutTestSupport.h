#pragma once
// The layout tests: the station over the scripted host with the strings of
// tests/data/ui/layouts, and windows written to elements and read back.

#include "UiTestSupport.h"
#include "WndTestSupport.h"

#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <map>
#include <string>
#include <vector>

namespace layouttest {

std::string LayoutPath(const std::string& name);

typedef std::map<std::string, std::string> Attributes;

// The attributes of one element.
Attributes AttributesOf(XmlNode* element);

class LayoutFixture : public wndtest::WndFixture
{
protected:
    // The UI server is created from schema.xml with theme.xml: palette
    // entries 0-5 are ff101010, ff202020, ff303030, ff333333, ff404040 and
    // ff505050; the render log is cleared after.
    LayoutFixture();
    ~LayoutFixture() override;

    // The render device's calls of these names, in order.
    std::vector<RecordedCall> Calls(const std::vector<std::string>& names) const;
    // Clears the render log, keeping the names of the textures loaded.
    void ClearLogs();
    // The quads drawn since the log was cleared.
    std::vector<uitest::Quad> Drawn() const { return uitest::Quads(host.render, m_names); }
    // A context that puts the window's rectangle at the screen's origin,
    // its client area where its client rectangle is, nothing clipped.
    static WndDrawContext ContextOf(Wnd* window);
    // The id the device answered for the first load of file; -1 when none
    // since the log was cleared.
    int TextureId(const std::string& file) const;

    // The window's element as SaveToXmlNode writes it, in doc.
    ref_ptr<XmlNode> Write(Wnd* window);
    // The "Node" child of element with the name; null when none.
    ref_ptr<XmlNode> Child(XmlNode* element, const char* name);

    ref_ptr<XmlDocument> doc;

private:
    std::string m_savedFrames;
    uitest::TextureNames m_names;
};

}  // namespace layouttest
