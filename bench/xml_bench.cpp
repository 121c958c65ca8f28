// Loads and saves a generated 10 MB document through the engine's XML layer
// and through TinyXML directly, and prints the time ratios.
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "file/RawFile.h"

#include <tinyxml.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Builds one text in memory, writes it to a file and times four jobs on it: load and save through
// the engine's layer, and the same two through TinyXML. Generate adds replies until the size is
// reached, so the text ends slightly above it. The replies mix comments, entities, windows-1251
// bytes and a single-quoted attribute that contains double quotes. Both loads include reading the
// file and both saves include writing one, which keeps the ratios comparable.
std::string Generate(size_t bytes)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<DialogsResource>\n";
    for (int i = 0; s.size() < bytes; ++i)
    {
        s += "<!--Root/Folder " + std::to_string(i % 50) + "-->\n";
        s += "\t<Reply\n\t\tName=\"reply_" + std::to_string(i) + "\"\n\t\tRole=\"NPC\"\n\t\tNext=\"reply_" +
             std::to_string(i + 1) + " reply_" + std::to_string(i + 2) +
             "\"\n\t\tCondition='IsQuestComplete(\"q" + std::to_string(i) + "\") &amp; x &lt; 3'>"
             "\xcf\xf0\xe8\xe2\xe5\xf2, text of the reply number " + std::to_string(i) + "</Reply>\n";
    }
    return s + "</DialogsResource>\n";
}

// Returns the shortest of five runs in seconds; the large starting value gives way to the first
// run.
template <class F>
double Best(F f)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i)
    {
        auto t0 = std::chrono::steady_clock::now();
        f();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = s < best ? s : best;
    }
    return best;
}

}  // namespace

int main()
{
    // 10 << 20 is 10,485,760 bytes, which the report below prints as 10.0 MB.
    std::string text = Generate(10 << 20);
    std::string dir = "/tmp/pv-xml-bench-" + std::to_string(getpid());
    std::string in = dir + ".in.xml", out = dir + ".out.xml";
    FILE* f = fopen(in.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);

    double ourLoad = Best([&] {
        RawFile file;
        file.Open(in.c_str(), FILE_MODE_READ);
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        if (!doc->LoadFromFile(&file))
            fprintf(stderr, "load failed\n");
    });
    double tinyLoad = Best([&] {
        // TinyXML's own reading of the same file: whole text, then parse.
        FILE* fp = fopen(in.c_str(), "rb");
        std::string buf(text.size(), '\0');
        size_t got = fread(&buf[0], 1, buf.size(), fp);
        fclose(fp);
        // Cuts the buffer to the bytes really read, so a short read leaves no padding behind the
        // text.
        buf.resize(got);
        TiXmlDocument doc;
        doc.Parse(buf.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    });

    // Loaded once outside the timing, so the save below measures only printing and writing.
    RawFile file;
    file.Open(in.c_str(), FILE_MODE_READ);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    doc->LoadFromFile(&file);
    file.Close();
    double ourSave = Best([&] {
        RawFile o;
        o.Open(out.c_str(), FILE_MODE_WRITE);
        doc->SaveToFile(&o);
        o.Close();
    });
    TiXmlDocument tiny;
    // Parsed before the timing starts, matching the document prepared for the engine's save.
    tiny.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    double tinySave = Best([&] {
        TiXmlPrinter printer;
        tiny.Accept(&printer);
        // Writes to the same path as the engine's save, replacing its output.
        FILE* fp = fopen(out.c_str(), "wb");
        fwrite(printer.CStr(), 1, printer.Size(), fp);
        fclose(fp);
    });
    unlink(in.c_str());
    unlink(out.c_str());

    printf("document: %.1f MB\n", text.size() / 1048576.0);
    printf("load: ours %.3f s, TinyXML %.3f s, ratio %.2f (target 1.30)\n", ourLoad, tinyLoad, ourLoad / tinyLoad);
    printf("save: ours %.3f s, TinyXML %.3f s, ratio %.2f (target 1.50)\n", ourSave, tinySave, ourSave / tinySave);
    return 0;
}
