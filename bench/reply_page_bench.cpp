// The reply page at scale: a generated replies file of 5,000, 10,000 and
// 20,000 replies is loaded by the reply manager, then the page's tree is
// filled from it, on the facade alone and on the Qt backend (offscreen
// platform). Each fill is printed as a ratio to the model's load time of the
// same file; the targets are a facade fill of at most 0.5 times the load and
// a Qt fill of at most 2 times, growing linearly with the replies.
//
// The file holds dialogues as the designers write them: 40 replies each,
// an opening NPC reply with PLAYER options, an NPC answer to each option,
// options that lead back to the opening (shown once as a looped leaf), and
// a farewell pair in the root folder shared by every opening.
#include "BenchTiming.h"
#include "DlgConversations.h"
#include "PvRepliesManager.h"

#include "core/Kernel.h"
#include "mfc/mfc.h"
#include "mfc/qt/QtBackend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const UINT kHostTemplate = 995;
const int kPerDialogue = 40;
const int kDialoguesPerFolder = 10;

using bench::Best;
using bench::Now;

struct Node
{
    std::string name;
    bool npc;
    std::vector<std::string> next;
};

std::string ReplyXml(const Node& n, const std::string& text)
{
    std::string s = "\n\t<Reply\n\t\tname=\"" + n.name + "\"\n\t\ttext=\"" + text + "\"\n\t\trole=\"" +
                    (n.npc ? "NPC" : "PLAYER") + "\"";
    if (!n.npc)
        s += "\n\t\tscriptCondition=\"GetPlayerMoney() > 10\"";
    if (!n.next.empty())
    {
        s += "\n\t\tnextReplies=\"";
        for (size_t i = 0; i < n.next.size(); ++i)
            s += (i ? " " : "") + n.next[i];
        s += "\"";
    }
    return s + " />\n";
}

// One dialogue: options under NPC replies, one answer under each option,
// breadth first until it holds kPerDialogue replies.
std::vector<Node> Dialogue(const std::string& prefix)
{
    std::vector<Node> nodes;
    nodes.push_back({prefix + "_0", true, {}});
    std::deque<size_t> open(1, 0);
    while (static_cast<int>(nodes.size()) < kPerDialogue && !open.empty())
    {
        size_t at = open.front();
        open.pop_front();
        const int children = nodes[at].npc ? 3 : 1;
        for (int c = 0; c < children && static_cast<int>(nodes.size()) < kPerDialogue; ++c)
        {
            Node child{prefix + "_" + std::to_string(nodes.size()), !nodes[at].npc, {}};
            nodes[at].next.push_back(child.name);
            open.push_back(nodes.size());
            nodes.push_back(child);
        }
    }
    // Options without an answer go back to the opening.
    for (Node& n : nodes)
        if (!n.npc && n.next.empty())
            n.next.push_back(prefix + "_0");
    nodes[0].next.push_back("common_bye");
    return nodes;
}

std::string RepliesFile(int dialogues)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<DialogsResource><!--Root-->";
    s += ReplyXml({"common_bye", false, {"common_later"}}, "Farewell.");
    s += ReplyXml({"common_later", true, {}}, "See you on the road.");
    for (int d = 0; d < dialogues; ++d)
    {
        if (d % kDialoguesPerFolder == 0)
            s += "<!--Root/town" + std::to_string(d / kDialoguesPerFolder) + "-->";
        for (const Node& n : Dialogue("d" + std::to_string(d)))
            s += ReplyXml(n, "A line of dialogue of reply " + n.name + ", as long as most of them are.");
    }
    return s + "</DialogsResource>\n";
}

void RegisterHost()
{
    mfc::DialogTemplate host;
    host.id = kHostTemplate;
    host.caption = "bench";
    host.cx = 520;
    host.cy = 330;
    host.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    mfc::RegisterDialog(host);
}

// A shown page over its own reply manager, its file loaded.
struct Page
{
    explicit Page(const std::string& file) : page(replies)
    {
        RegisterHost();
        host.Create(kHostTemplate, nullptr);
        host.ShowWindow(SW_SHOW);
        page.Create(CDlgConversations::IDD, &host);
        loaded = replies.LoadFromXmlFile(file.c_str());
    }
    ~Page()
    {
        page.DestroyWindow();
        host.DestroyWindow();
    }
    PvRepliesManager replies;
    CDialog host;
    CDlgConversations page;
    bool loaded = false;
};

struct Size
{
    int dialogues;
    std::string file;
    int replies = 0;
    double load = 0;
};

void FillRow(const char* backend, Size& s, int runs)
{
    Page p(s.file);
    if (!p.loaded)
    {
        printf("%-8s %7d  the file did not load\n", backend, s.replies);
        return;
    }
    double fill = Best(runs, [&] { p.page.RefillTree(); });
    const unsigned items = p.page.GetTree().GetCount();
    printf("%-8s %7d replies %8u items  load %8.2f ms  fill %8.2f ms  fill/load %5.2f  per 1000 replies %6.2f ms\n",
           backend, s.replies, items, s.load, fill, fill / s.load, fill * 1000.0 / s.replies);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "reply_page_bench";
    std::filesystem::create_directories(dir);
    std::vector<Size> sizes;
    for (int replies : {5000, 10000, 20000})
    {
        Size s;
        s.dialogues = replies / kPerDialogue;
        s.file = (dir / ("replies_" + std::to_string(replies) + ".xml")).string();
        std::ofstream(s.file, std::ios::binary) << RepliesFile(s.dialogues);
        PvRepliesManager m;
        s.load = Best(5, [&] { m.LoadFromXmlFile(s.file.c_str()); });
        s.replies = m.GetReplyCount();
        sizes.push_back(s);
    }

    printf("reply page fill against the model's load of the same file (targets: facade <= 0.50, Qt <= 2.00)\n");
    for (Size& s : sizes)
        FillRow("facade", s, 5);
    {
        // Qt takes its platform from its own command line.
        std::vector<char*> qtArgs(argv, argv + argc);
        static char platform[] = "-platform";
        static char offscreen[] = "offscreen";
        qtArgs.push_back(platform);
        qtArgs.push_back(offscreen);
        qtArgs.push_back(nullptr);
        int qtArgc = static_cast<int>(qtArgs.size()) - 1;
        mfc::qt::Session session(qtArgc, qtArgs.data());
        for (Size& s : sizes)
            FillRow("qt", s, 5);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
