// The game-data readers on arbitrary text: the input is read as a
// global-properties file and as a resource-type and vehicle part type file.
// Every type read must lie below its parent in id order and be of its own
// kind. Nothing may crash or trip a sanitizer.
#include "FuzzSupport.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/ResourceManager.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

#include <cstdio>
#include <cstdlib>

namespace {

void ReadProperties(const std::string& path)
{
    ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str()));
    if (!doc)
        return;
    ref_ptr<XmlNode> properties(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!doc->FirstChild(properties.get(), "Properties"))
        return;
    GlobalProperties p;
    p.LoadFromXml(doc.get(), properties.get());
    p.LoadFromXml(doc.get(), properties.get());
    p.GetDifficultyLevel();
}

void ReadResourceTypes(const std::string& path)
{
    ResourceManager manager;
    manager.LoadResourceTypes(path.c_str());
    manager.LoadVehiclePartTypes(path.c_str());
    for (int id = 0; id < manager.GetTypeCount(); ++id)
    {
        const ResourceType* type = manager.GetResourceType(id);
        if (!type || type->m_id != id || type->m_parentId >= id || !manager.IsKindOf(id, id) ||
            manager.GetResourceId(type->m_name) != id)
        {
            fprintf(stderr, "resource type %d is not where its id says\n", id);
            abort();
        }
        ResourceManager::IdList kind;
        manager.GetResourcesOfKind(id, kind);
        if (kind.empty() || kind[0] != id)
        {
            fprintf(stderr, "resource type %d is not the first of its kind\n", id);
            abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string& path = FuzzFile("game-data");
    WriteFuzzFile(path, data, size);
    ReadProperties(path);
    ReadResourceTypes(path);
    return 0;
}
