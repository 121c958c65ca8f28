/*
 * Flattens the Ini, Section and Key elements of a description file into strings, and builds paths
 * under the test data folder. The nodes are reusable cursors: a FirstChild or NextSibling call
 * moves one, and a loop ends when its cursor is null.
 */
#include "LevelTestSupport.h"

#include "core/Kernel.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

namespace test {

std::vector<std::string> DescriptionEntries(const std::string& path)
{
    std::vector<std::string> entries;
    XmlDocument* raw = nullptr;
    if (LoadXmlFile(path.c_str(), raw) != XML_FILE_READ)
        return entries;
    ref_ptr<XmlDocument> doc(raw);
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    ref_ptr<XmlNode> section(doc->CreateNode(XML_NODE_NONE, nullptr));
    ref_ptr<XmlNode> key(doc->CreateNode(XML_NODE_NONE, nullptr));
    ref_ptr<XmlNode> text(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!doc->FirstChild(root.get(), "Ini"))
        return entries;
    for (root->FirstChild(section.get(), "Section"); !section->IsNull(); section->NextSibling(section.get(), "Section"))
        for (section->FirstChild(key.get(), "Key"); !key->IsNull(); key->NextSibling(key.get(), "Key"))
        {
            // A key's text can be split over several text nodes, with nodes of other kinds between
            // them; the text pieces are joined in order and the rest is skipped.
            std::string value;
            for (key->FirstChild(text.get(), nullptr); !text->IsNull(); text->NextSibling(text.get(), nullptr))
                if (text->IsType(XML_NODE_TEXT))
                    value += text->GetValue();
            entries.push_back(std::string(section->GetAttribute("name")) + "/" + key->GetAttribute("name") + "=" +
                              value);
        }
    return entries;
}

std::string LevelData(const std::string& name)
{
    return std::string(PV_TEST_DATA) + "/level/" + name;
}

}  // namespace test
