// The editor's files at scale: load and save of a replies file with 20,000
// replies and a quests file with 5,000 quests, each against TinyXML's bare
// parse and print of the same bytes and against the XML layer's own
// printing of the parsed document; and a rename of a reply named by 1,000
// parents against one named by a single parent.
#include "BenchTiming.h"
#include "PvQuestManager.h"
#include "PvRepliesManager.h"

#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using bench::Best;
using bench::Now;

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string RepliesFile(int count, int folders)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<DialogsResource>";
    for (int i = 0; i < count; ++i)
    {
        if (i % (count / folders) == 0)
            s += "<!--Root/folder" + std::to_string(i / (count / folders)) + "/sub-->";
        std::string n = std::to_string(i);
        s += "\n\t<Reply\n\t\tname=\"r" + n + "\"\n\t\ttext=\"Reply text number " + n +
             ", long enough to look like a line of dialogue.\"\n\t\trole=\"" + (i % 2 ? "NPC" : "PLAYER") +
             "\"\n\t\tscriptCondition=\"GetPlayerMoney() >= " + n + " and IsQuestTaken('q" + n +
             "')\"\n\t\tscriptResult=\"AddPlayerMoney(-1); LOG('paid " + n + "')\"\n\t\tnextReplies=\"r" +
             std::to_string((i + 1) % count) + " r" + std::to_string((i + 7) % count) + "\" />\n";
    }
    return s + "</DialogsResource>\n";
}

std::string QuestsFile(int count, int folders)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<quests>";
    for (int i = 0; i < count; i += 5)
    {
        if (i % (count / folders) == 0)
            s += "<!--Root/quests" + std::to_string(i / (count / folders)) + "-->";
        std::string n = std::to_string(i);
        s += "\n\t<quest Name=\"q" + n + "\" SubQuestsCondition=\"and\" ConditionToGive=\"all complete\"" +
             (i ? " PrecedingQuests=\"q" + std::to_string(i - 5) + "\"" : std::string()) +
             " OnComplete=\"LOG('done')\" Levels=\"map_a map_b\">";
        for (int k = 1; k < 5; ++k)
            s += "<quest Name=\"q" + std::to_string(i + k) + "\" SubQuestsCondition=\"or\" TimeForComplete=\"1000\" />";
        s += "</quest>\n";
    }
    s += "<MutuallyExclusives>";
    for (int i = 0; i + 6 < count; i += 50)
        s += "<mutex quests=\"q" + std::to_string(i + 1) + " q" + std::to_string(i + 6) + "\" />";
    return s + "</MutuallyExclusives></quests>\n";
}

struct Row
{
    double bareParse, barePrint, layerPrint, load, save;
};

Row Measure(const std::string& path, const std::function<void()>& load, const std::function<void()>& save)
{
    std::string bytes = Slurp(path);
    Row r;
    r.bareParse = Best(5, [&] {
        TiXmlDocument doc;
        doc.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    });
    TiXmlDocument parsed;
    parsed.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    r.barePrint = Best(5, [&] {
        TiXmlPrinter printer;
        parsed.Accept(&printer);
        FILE* f = fopen((path + ".tiny").c_str(), "wb");
        fwrite(printer.CStr(), 1, printer.Size(), f);
        fclose(f);
    });
    ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str()));
    r.layerPrint = Best(5, [&] {
        CStr error;
        WriteXmlFile((path + ".layer").c_str(), doc.get(), error);
    });
    r.load = Best(5, load);
    r.save = Best(5, save);
    return r;
}

void Print(const char* what, const Row& r)
{
    printf("%-8s load %7.1f ms (bare parse %6.1f ms, %.2fx)   save %7.1f ms (XML layer print %6.1f ms, %.2fx; "
           "TinyXML print %6.1f ms)\n",
           what, r.load, r.bareParse, r.load / r.bareParse, r.save, r.layerPrint, r.save / r.layerPrint, r.barePrint);
}

}  // namespace

int main()
{
    std::string dir = (std::filesystem::temp_directory_path() /
                       ("pvbench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
                          .string();
    std::filesystem::create_directories(dir);

    std::string replies = dir + "/dialogs.xml";
    std::ofstream(replies, std::ios::binary) << RepliesFile(20000, 200);
    PvRepliesManager rm;
    Row rr = Measure(
        replies, [&] { rm.LoadFromXmlFile(replies.c_str()); }, [&] { rm.SaveToXml((dir + "/dialogs.out.xml").c_str()); });
    Print("replies", rr);

    std::string quests = dir + "/quests.xml";
    std::ofstream(quests, std::ios::binary) << QuestsFile(5000, 100);
    PvQuestManager qm;
    g_QuestManager = &qm;
    Row qr = Measure(
        quests, [&] { qm.Clear(), qm.LoadFromXmlFile(quests.c_str()); },
        [&] { qm.SaveToXmlFile((dir + "/quests.out.xml").c_str()); });
    Print("quests", qr);
    g_QuestManager = nullptr;

    // Rename cost: a reply named by 1,000 parents against one named by one.
    rm.LoadFromXmlFile(replies.c_str());
    PvReply* hub = rm.FindReply("r100");
    int parents = 0;
    for (PvReply* r : rm.GetReplies())
        if (parents < 1000 && r != hub && r->GetNextReplies().size() < 3)
        {
            r->AddNextReply("r100");
            ++parents;
        }
    PvReply* single = rm.FindReply("r5000");
    int flip = 0;
    double manyMs = Best(20, [&] { rm.RenameReply(hub, (flip++ % 2) ? "r100" : "hub"); });
    double oneMs = Best(20, [&] { rm.RenameReply(single, (flip++ % 2) ? "r5000" : "one"); });
    printf("rename   %d parents %.3f ms, 1-2 parents %.4f ms (%d replies)\n", parents, manyMs, oneMs,
           rm.GetReplyCount());

    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
