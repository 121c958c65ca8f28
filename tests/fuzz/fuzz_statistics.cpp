// The statistics reader on arbitrary text: the input's first element is
// read as the statistics element, saved and read again; the second save
// must equal the first, and every statistic must answer its text and
// value. Nothing may crash or trip a sanitizer.
#include "FuzzSupport.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "file/RawFile.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string Save(const StatisticManager& manager)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Statistics"));
    doc->AppendChild(element.get());
    manager.SaveToXml(doc.get(), element.get());
    const std::string& path = FuzzFile("statistics-save");
    RawFile file;
    file.Open(path.c_str(), FILE_MODE_WRITE);
    doc->SaveToFile(&file);
    file.Close();
    return ReadFuzzFile(path);
}

void Load(StatisticManager& manager, const char* path)
{
    ref_ptr<XmlDocument> doc(ReadXmlFile(path));
    if (!doc)
        return;
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    // The declaration comes first in a saved file: the first element.
    for (bool more = doc->FirstChild(element.get(), nullptr); more; more = element->NextSibling(element.get(), nullptr))
        if (element->IsType(XML_NODE_ELEMENT))
        {
            manager.LoadFromXml(doc.get(), element.get());
            return;
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static bool registered = false;
    if (!registered)
    {
        RegisterStatisticClasses();
        registered = true;
    }
    const std::string& path = FuzzFile("statistics");
    WriteFuzzFile(path, data, size);
    StatisticManager manager;
    Load(manager, path.c_str());
    StatisticManager::StatisticList all;
    manager.GetAllStatistics(all);
    for (Statistic* statistic : all)
    {
        statistic->ToString();
        statistic->GetValue();
    }
    manager.DumpToString();
    std::string first = Save(manager);
    StatisticManager again;
    Load(again, FuzzFile("statistics-save").c_str());
    if (Save(again) != first)
    {
        fprintf(stderr, "statistics read back from their save saved differently\n");
        abort();
    }
    std::remove(FuzzFile("statistics-save").c_str());
    return 0;
}
