// The loaded-models report: every item with the number of scene nodes that
// show it, its mesh and triangle counts and its file, most used first, then
// totals. A diagnostic written on the console's request; nothing reads it.
#include "scene/servers/AnimatedModelsServer.h"

#include "core/BuildText.h"
#include "core/Client.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/PathFunctions.h"
#include "file/FileObject.h"
#include "scene/SceneGraph.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

typedef std::basic_string<char, std::char_traits<char>, KernelAllocator<char>> ReportText;

// Columns count from the start of the line, leading spaces included. A three-space indent and a
// ten-letter name make 13 characters, so padding to 31 adds 18 spaces. Text already at or past the
// column is left uncut, and the next field follows it directly.
void PadTo(ReportText& line, size_t column)
{
    if (line.size() < column)
        line.append(column - line.size(), ' ');
}

void Append(ReportText& text, const char* part)
{
    text += part;
}

void Append(ReportText& text, long long number)
{
    // std::to_string returns a string with the standard allocator, a different type from
    // ReportText, so the digits are handed over as plain characters.
    text += std::to_string(number).c_str();
}

// Cuts only the last extension: "base.v2.lev" gives "base.v2", and a name without a dot stays
// whole. With no kernel or client the result is empty.
CStr LevelName()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    CStr name = ExtractFileName(client ? client->levFileName.GetText() : CStr());
    int dot = name.empty() ? -1 : name.rfind('.');
    return dot < 0 ? name : name.substr(0, dot);
}

const char kDashes[] = "--------------------------------------------------------------------------------------------------";

}  // namespace

// Counts the uses first, then opens the file, then builds the whole text in memory for a single
// write. False means that there was no kernel, data source or file name, or that opening, writing
// or closing failed.
bool AnimatedModelsServer::WriteReport(const char* fileName)
{
    const int count = GetItemCount();
    // Pairs of item id and node count. Until the sort, position equals id, which lets the scene
    // walk count by direct index; afterwards only the first member tells the id.
    std::vector<std::pair<int, int>, KernelAllocator<std::pair<int, int>>> uses;
    uses.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        uses.push_back(std::make_pair(i, 0));

    if (SceneGraph* scene = GetSceneGraph())
    {
        // An explicit stack replaces recursion, so a deep scene cannot exhaust the call stack. The
        // visiting order does not matter, as only counts are kept. The root itself is not counted.
        ModelVector<Object*> stack;
        for (Object* child = scene->GetRoot()->GetFirstChild(); child; child = child->GetNextSibling())
            stack.push_back(child);
        while (!stack.empty())
        {
            Object* object = stack.back();
            stack.pop_back();
            SgNode* node = dynamic_cast<SgNode*>(object);
            // An item id has meaning only within the node's own server, so the server is compared
            // first. The id check then keeps the index inside the list.
            if (node && node->GetServer() == this && IsValidId(node->m_itemId))
                ++uses[size_t(node->m_itemId)].second;
            // Children are pushed whatever the object's type, so nodes below an object that is not
            // an SgNode are counted too.
            for (Object* child = object->GetFirstChild(); child; child = child->GetNextSibling())
                stack.push_back(child);
        }
    }
    // Equal counts keep id order, so that the same scene gives the same file.
    std::stable_sort(uses.begin(), uses.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.second > b.second; });

    DataSources* sources = g_Kernel ? g_Kernel->GetDataSources() : nullptr;
    FileProxy* file = sources && fileName ? sources->CreateFile() : nullptr;
    if (!file || !file->Open(fileName, FILE_MODE_WRITE))
    {
        // The file may be null here, which delete accepts.
        delete file;
        return false;
    }

    ReportText text;
    Append(text, "-==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==-\n");
    Append(text, "-==\n");
    Append(text, "-== Log category  : Loaded models info\n");
    Append(text, "-== Build         : ");
    Append(text, GetBuildText());
    Append(text, "\n");
    Append(text, "-==\n");
    Append(text, "-==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==-\n\n");
    Append(text, "** General stats **\n");
    Append(text, "Level name: ");
    Append(text, LevelName().c_str());
    Append(text, "\n");
    Append(text, "Total models count: ");
    // This is the length of the item list, including items that the loop below skips for want of a
    // model.
    Append(text, count);
    Append(text, "\n\n");
    Append(text, "** Models **\n");
    Append(text, "   Id                          InstanceCount   MeshCount   PolyCount   FileName\n");
    Append(text, kDashes);
    Append(text, "\n");

    long long totalInstances = 0, totalMeshes = 0, totalInstanceMeshes = 0;
    for (const std::pair<int, int>& use : uses)
    {
        AnimatedModel* model = nullptr;
        // A skipped item gets no row and adds nothing to the three totals.
        if (!QueryItem(use.first, AMODEL_QUERY_MODEL, &model) || !model)
            continue;
        int meshes = model->GetMeshCount();
        long long triangles = 0;
        for (int m = 0; m < meshes; ++m)
            triangles += model->m_meshes[m].GetTriangleCount();
        const ResourceItem& item = m_items[size_t(use.first)];
        ReportText line("   ");
        Append(line, item.name.c_str());
        PadTo(line, 31);
        Append(line, use.second);
        PadTo(line, 47);
        Append(line, meshes);
        PadTo(line, 59);
        Append(line, triangles);
        PadTo(line, 72);
        Append(line, item.sourcePath.c_str());
        Append(line, "\n");
        text += line;
        totalInstances += use.second;
        totalMeshes += meshes;
        // Widened before multiplying, so the product is formed in 64 bits. A model of 4 meshes
        // shown by 3 nodes adds 4 to totalMeshes and 12 here.
        totalInstanceMeshes += (long long)use.second * meshes;
    }
    Append(text, kDashes);
    Append(text, "\n\n");
    Append(text, "Total instance count: ");
    Append(text, totalInstances);
    Append(text, "\n");
    Append(text, "Total mesh count (for 1 instance of every model): ");
    Append(text, totalMeshes);
    Append(text, "\n");
    Append(text, "Total mesh count (for each instance of every model): ");
    Append(text, totalInstanceMeshes);
    Append(text, "\n");

    // The file object writes beside the target and replaces it only when
    // every write and the close succeed.
    uint32_t size = static_cast<uint32_t>(text.size());
    // A short write counts as a failure. Discard has to come before Close, while the target can
    // still be left alone; the close and the delete follow in either case.
    bool written = file->Write(text.data(), size) == size;
    if (!written)
        file->Discard();
    bool closed = file->Close() == 0;
    delete file;
    return written && closed;
}
