// The UI server on arbitrary bytes read both as its schema and as its theme
// file, then a pane, a tab pane and tab buttons drawn in every state. What
// it loaded must all be given back at shut-down. The same bytes are then
// read as the window station's strings file and as a cursor script.
#include "FuzzSupport.h"
#include "FuzzUiHost.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "ui/GfxServer.h"
#include "ui/TabStyle.h"
#include "ui/WndStation.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The names the input gives its records, so the panes it defines are drawn.
std::vector<std::string> NamesIn(const std::string& text)
{
    // These two make sure the list is never empty, which DrawEverything relies on when it calls
    // names.back().
    std::vector<std::string> names = {"defaultWnd", "defaultTab"};
    const std::string key = "name=\"";
    // A plain text search, so names are found even in input that is not well-formed XML. In <a
    // name="x"/> the key is at 3, the value starts at 9 and ends at 10. The limit of 64 includes
    // the two defaults.
    for (size_t at = text.find(key); at != std::string::npos && names.size() < 64; at = text.find(key, at + 1))
    {
        size_t start = at + key.size(), end = text.find('"', start);
        // With no closing quote left there can be no further key either, as the key itself
        // contains a quote.
        if (end == std::string::npos)
            break;
        names.push_back(text.substr(start, end - start));
    }
    return names;
}

// Draws each name in 4 states and 3 rectangles, so a full list of 64 names makes 768 rounds of
// three calls.
void DrawEverything(GfxServer& server, const std::vector<std::string>& names)
{
    WndDrawContext ctx;
    ctx.screenRect = WndRect(10, 10, 300, 200);
    ctx.clipRect = WndRect(0, 0, 200, 150);
    GfxServer::Vector<WndRect> tabs;
    tabs.push_back(WndRect(10, 0, 50, 30));
    tabs.push_back(WndRect(70, 0, 50, 30));
    GfxServer::Vector<int> textures;
    // One texture for each of the two tabs: a standard one, and a glyph looked up by a name that
    // may not exist.
    textures.push_back(server.GetStdTexture(GfxServer::STD_SLIDER_BODY));
    textures.push_back(server.GetGlyph(names.back().c_str()));
    TabStyle metrics;
    // An ordinary size, one of 8 by 8 that leaves little room for borders, and one that begins at
    // negative coordinates and is wider than the clip rectangle.
    const WndRect rects[] = {WndRect(0, 0, 300, 200), WndRect(0, 0, 8, 8), WndRect(-20, -20, 500, 10)};
    for (const std::string& name : names)
        for (int state = 0; state < 4; ++state)
            for (const WndRect& rect : rects)
            {
                server.DrawPane(ctx, rect, 0, 7, name.c_str(), state);
                // Over the four states state % 3 - 1 gives -1, 0, 1 and -1: the index of each tab
                // and one that fits neither.
                server.DrawTabPane(ctx, rect, 1, metrics, tabs, state % 3 - 1, 7, name.c_str(), state);
                server.DrawTabButtons(ctx, rect, 2, metrics, tabs, textures, state % 2, 7, name.c_str(), state);
            }
    server.GetScrollPane(names.back().c_str());
    server.PlaySound(names.back().c_str(), nullptr);
}

class FuzzStation : public WndStation
{
public:
    int OnUserMessage(const AppMessage&) override { return 0; }
};

void ReadAsStringsAndCursor(const std::string& path, FuzzHost& host)
{
    FuzzStation station;
    station.SetHost(&host);
    station.AddDefaultStrings();
    station.LoadStrings(path.c_str());
    // Two named references, an empty pair and a last caret without a partner.
    station.ExpandStringRefs("^ok^ ^^ ^cancel^ ^");
    Cursor cursor;
    cursor.LoadFromFile(path.c_str());
    // Both cursors are destroyed on return, so the copy must cope with whatever it shares with the
    // first.
    Cursor copy = cursor;
    station.Shutdown();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string& path = FuzzFile("ui-theme");
    WriteFuzzFile(path, data, size);
    // Points the client's setting at the same file that Create gets, and has to be set before the
    // server reads it.
    g_Kernel->GetClient()->ui_pathToFrames.SetFromString(path.c_str(), true);
    FuzzHost host;
    {
        GfxServer server;
        server.SetHost(&host);
        server.SetCreated();
        server.Create(path.c_str());
        server.LoadThemes();
        DrawEverything(server, NamesIn(std::string(reinterpret_cast<const char*>(data), size)));
        server.Shutdown();
        // Counted after Shutdown but before the server's destructor, so the destructor cannot hide
        // something Shutdown left behind.
        if (host.render.GetLiveTextureCount() != 0 || host.sound.GetLiveSoundCount() != 0)
        {
            fprintf(stderr, "shut-down left %zu textures and %zu sounds\n", host.render.GetLiveTextureCount(),
                    host.sound.GetLiveSoundCount());
            abort();
        }
        if (!host.render.OpenStacks().empty())
        {
            fprintf(stderr, "drawing left a state stack open: %s\n", host.render.OpenStacks()[0].c_str());
            abort();
        }
    }
    ReadAsStringsAndCursor(path, host);
    // The host outlives the station and its cursors, so textures they kept are still counted here.
    if (host.render.GetLiveTextureCount() != 0)
    {
        fprintf(stderr, "the station left %zu textures\n", host.render.GetLiveTextureCount());
        abort();
    }
    return 0;
}
