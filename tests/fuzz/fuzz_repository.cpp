// The grid inventory's reader on arbitrary text: the input's first
// "Repository" element is read into a plain repository and into a grid
// repository over the test prototypes and resource types, each is saved,
// and the save read again into a fresh one, twice. Both must stay valid
// and a save read back must save the same text. Nothing may crash or trip
// a sanitizer.
#include "../Server/RepositoryTestSupport.h"
#include "FuzzSupport.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

ref_ptr<XmlNode> FirstRepository(XmlDocument* doc)
{
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!element || !doc->FirstChild(element.get(), "Repository") || !element->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return element;
}

std::unique_ptr<GeomRepository> MakeRepository(bool grid)
{
    if (!grid)
        return std::unique_ptr<GeomRepository>(new GeomRepository(6, 6));
    IzvratRepository* repository = new IzvratRepository;
    repository->SetGridSize(9, 9);
    repository->SetSize(6, 6);
    RepositoryRect blocked;
    blocked.x = 4;
    blocked.y = 4;
    blocked.w = 1;
    blocked.h = 2;
    repository->BlockCells(blocked);
    return std::unique_ptr<GeomRepository>(repository);
}

// One round: the file's first "Repository" element read into a fresh
// repository and saved into the file of the tag; the save's text.
std::string Round(const std::string& input, const char* tag, bool grid)
{
    std::string saved;
    {
        std::unique_ptr<GeomRepository> repository = MakeRepository(grid);
        ref_ptr<XmlDocument> doc = ReadFuzzDocument(input);
        ref_ptr<XmlNode> element = doc ? FirstRepository(doc.get()) : ref_ptr<XmlNode>();
        if (element)
        {
            repository->LoadFromXml(doc.get(), element.get());
            if (!repository->Validate())
            {
                fprintf(stderr, "the repository is inconsistent after a load\n");
                abort();
            }
            ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
            ref_ptr<XmlNode> node(out->CreateNode(XML_NODE_ELEMENT, "Repository"));
            out->AppendChild(node.get());
            repository->SaveToXml(out.get(), node.get());
            saved = SaveFuzzDocument(out.get(), FuzzFile(tag));
        }
        repository->Clear(false);
    }
    theObjects->RemoveAllObjects(true);
    return saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static test::RepositoryWorld* level = new test::RepositoryWorld;
    const std::string& path = FuzzFile("repository");
    WriteFuzzFile(path, data, size);
    for (bool grid : {false, true})
    {
        {
            ref_ptr<XmlDocument> doc = ReadFuzzDocument(path);
            ref_ptr<XmlNode> element = doc ? FirstRepository(doc.get()) : ref_ptr<XmlNode>();
            level->world.container->SetRuntimeMode(element && element->GetAttribute("SavedGame") ? 1 : 0);
        }
        // The first save normalises what was read (items moved or dropped);
        // from then on a save read back saves the same text.
        if (!Round(path, "repository-save1", grid).empty())
        {
            std::string second = Round(FuzzFile("repository-save1"), "repository-save2", grid);
            std::string third = Round(FuzzFile("repository-save2"), "repository-save3", grid);
            if (second != third)
            {
                fprintf(stderr, "a save read back saves differently:\n%s\n---\n%s\n", second.c_str(), third.c_str());
                abort();
            }
        }
        level->world.container->SetRuntimeMode(0);
    }
    for (const char* tag : {"repository", "repository-save1", "repository-save2", "repository-save3"})
        std::remove(FuzzFile(tag).c_str());
    return 0;
}
