#pragma once
// Test servers and documents for the resource-server tests.
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "scene/servers/ResourceServer.h"

#include <string>
#include <vector>

namespace test {

// A server kind reduced to the base's rules: AddItem finds a name by the
// scan, takes only "file" references and appends; LoadItemRefs calls the
// progress callback and AddItem for each reference, as the simple kinds do.
class ListServer : public ResourceServer
{
public:
    int AddItem(const char* fileRef, const char* name) override;
    bool Notify(int) override { return true; }
    void RenderItem(int id, void*) override { Record("RenderItem " + std::to_string(id)); }
    bool LoadFromXml(XmlDocument* doc, XmlNode* element) override;
    bool SaveServerFile(const char*) override { return true; }
    void PostLoad() override { Record("PostLoad"); }
    void LoadItemRefs(ItemRefs& refs) override;

    // Appends an item without the duplicate check.
    void Append(const char* name, const char* savedFile = "");

    std::vector<std::string> calls;
    std::vector<ResourceItemRef> seenRefs;
    std::vector<int> percents;
    std::string tag;                              // prefixes the recorded calls
    std::vector<std::string>* journal = nullptr;  // shared record of several servers
    bool failLoad = false;

private:
    void Record(const std::string& call);
};

ref_ptr<XmlDocument> ParseXml(const std::string& text);
std::string SaveXml(XmlDocument* doc);
std::string DataFile(const std::string& name);

}  // namespace test
