// The prototype loader: generated trees of 1k and 10k prototypes in ten
// files included from one main file, each file a run of inheritance chains
// ten long, loaded by PrototypeManager with the test info classes, against
// TinyXML's bare parse of the same eleven files in the same run. Prints the
// times and the loader's ratio to the parse.
#include "../tests/Server/PrototypeTestSupport.h"
#include "BenchTiming.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "core/Xml.h"
#include "core/XmlFile.h"

#include <tinyxml.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const int kFiles = 10;

std::string ReadAll(const std::string& path)
{
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// The main file's path; the folder's name is lower case, as the loader
// takes an including file's folder.
std::vector<std::string> WriteTree(const std::string& folder, int count)
{
    std::vector<std::string> files{folder + "/main.xml"};
    std::string main = "<Prototypes>\n";
    for (int f = 0; f < kFiles; ++f)
    {
        std::string name = "part" + std::to_string(f) + ".xml";
        main += "    <Folder File=\"" + name + "\" />\n";
        std::string text = "<Prototypes>\n";
        for (int i = 0; i < count / kFiles; ++i)
        {
            std::string id = "p" + std::to_string(f) + "_" + std::to_string(i);
            text += "    <Prototype Class=\"TestUnit\" Name=\"" + id + "\" Armor=\"" + std::to_string(i) +
                    "\" IsUpdating=\"true\" VisibleInEncyclopedia=\"false\"";
            if (i % 10)
                text += " ParentPrototype=\"p" + std::to_string(f) + "_" + std::to_string(i - 1) + "\"";
            text += " />\n";
        }
        text += "</Prototypes>\n";
        WriteAll(folder + "/" + name, text);
        files.push_back(folder + "/" + name);
    }
    main += "</Prototypes>\n";
    WriteAll(files[0], main);
    return files;
}

}  // namespace

int main()
{
    test::RegisterTestPrototypeClasses();
    PrototypeManager::SetInfoFactory(test::CreateTestInfo);
    std::string folder = "/tmp/pvbench-prototypes-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    std::printf("PrototypeManager::LoadPrototypes against TinyXML's parse of the same files\n");
    for (int count : {1000, 10000})
    {
        std::vector<std::string> files = WriteTree(folder, count);
        int loaded = 0;
        double load = bench::Best(5, [&] {
            PrototypeManager manager;
            manager.LoadPrototypes(files[0].c_str());
            loaded = manager.GetPrototypeCount();
        });
        double parse = bench::Best(5, [&] {
            for (const std::string& file : files)
            {
                std::string text = ReadAll(file);
                TiXmlDocument doc;
                doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
            }
        });
        // The engine's documents alone, to tell the loader's own share.
        double documents = bench::Best(5, [&] {
            for (const std::string& file : files)
            {
                XmlDocument* doc = nullptr;
                LoadXmlFile(file.c_str(), doc);
                if (doc)
                    doc->Release();
            }
        });
        std::printf("%6d prototypes (%d loaded): load %8.3f ms, bare parse %8.3f ms, ratio %.2f"
                    " (engine documents alone %.3f ms)\n",
                    count, loaded, load, parse, parse > 0 ? load / parse : 0.0, documents);
        for (const std::string& file : files)
            std::remove(file.c_str());
    }
    rmdir(folder.c_str());
    return 0;
}
