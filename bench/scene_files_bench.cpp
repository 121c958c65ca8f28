// Scene files at scale: a generated object tree of 10,000 and 50,000 nodes
// read into objects and written back, against TinyXML's bare parse and
// print of the same file; and static models of 1,000, 10,000 and 60,000
// vertices loaded by GSModel, against reading the same bytes through the
// data sources.
#include "BenchTiming.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Serialization.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/clazz.h"
#include "core/ref_ptr.h"
#include "core/rtClass.h"
#include "file/FileObject.h"
#include "file/LittleEndian.h"
#include "file/RawFile.h"
#include "gsmodel/GSModel.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

using bench::Best;
using bench::Now;

// A scene node's share of attributes: a transform in its text forms.
class BenchNode : public Object
{
    DECLARE_RTCLASS(BenchNode)
public:
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override
    {
        // Everything but the transform is left to the base call; a false from it ends the read
        // before m_org and m_rot are touched.
        if (!Object::ReadFromXmlNode(doc, node))
            return false;
        // In the generated tree the root has neither attribute and the groups have no rot, so
        // these conversions also meet whatever GetAttribute gives for an absent one.
        m_org = StrToVector(node->GetAttribute("org"));
        m_rot = StrToQuaternion(node->GetAttribute("rot"));
        return true;
    }
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override
    {
        Object::SaveToXmlNode(doc, node);
        CStr text;
        VectorToStr(text, m_org);
        node->SetAttribute("org", text.c_str());
        QuaternionToStr(text, m_rot);
        node->SetAttribute("rot", text.c_str());
        return true;
    }
    CVector m_org{0, 0, 0};
    Quaternion m_rot;
};
// The null stands where a class with script methods passes its binding table.
IMPLEMENT_RTCLASS(BenchNode, Object, nullptr)

std::string Slurp(const std::string& path)
{
    // A file that can't be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Groups of 100 nodes under the root, each node with a transform.
std::string TreeFile(int count)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Node\n\tname=\"root\"\n"
                    "\tclass=\"BenchNode\">";
    // Counts groups and leaves alike but not the root, so 10,000 means 100 groups of 1 + 99 nodes
    // and 10,001 elements in the file.
    int made = 0;
    for (int g = 0; made < count; ++g)
    {
        s += "\n\t<Node\n\t\tname=\"group" + std::to_string(g) + "\"\n\t\tclass=\"BenchNode\"\n\t\torg=\"" +
             std::to_string(g) + ".000 0.000 0.000\">";
        ++made;
        // The second condition cuts the last group short: for a count of 150, group 1 starts at
        // 101 made and gets 49 children.
        for (int i = 0; i < 99 && made < count; ++i, ++made)
            s += "\n\t\t<Node\n\t\t\tname=\"n" + std::to_string(i) + "\"\n\t\t\tclass=\"BenchNode\"\n\t\t\torg=\"" +
                 std::to_string(i) + ".500 2.250 -" + std::to_string(g) +
                 ".125\"\n\t\t\trot=\"0.0000 0.7071 0.0000 0.7071\" />\n";
        s += "\t</Node>\n";
    }
    return s + "</Node>\n";
}

// False covers an unreadable file, a missing Node element and a failed object read alike.
bool ReadTree(Object* root, const std::string& path)
{
    ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str()));
    if (!doc.get())
        return false;
    // An empty node to be filled in: FirstChild points it at the top Node element, and only then
    // may the root object read from it.
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    return doc->FirstChild(element.get(), "Node") && root->ReadFromXmlNode(doc.get(), element.get());
}

// Builds the whole document from the objects first, with a single top-level Node as ReadTree
// expects, then writes it in one call that answers 1 on success.
bool WriteTree(Object* root, const std::string& path)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Node"));
    doc->AppendChild(element.get());
    root->SaveToXmlNode(doc.get(), element.get());
    CStr error;
    return WriteXmlFile(path.c_str(), doc.get(), error) == 1;
}

void TreeBench(int count, const std::string& dir)
{
    std::string in = dir + "/tree" + std::to_string(count) + ".xml", out = in + ".out";
    std::string text = TreeFile(count);
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before the first read.
    std::ofstream(in, std::ios::binary) << text;
    bool ok = true;
    // The root lives inside the timed body, so creating and destroying the objects counts as read
    // time. After a failure the && skips the remaining runs, so the times on a FAILED line mean
    // nothing.
    double read = Best(5, [&] {
        BenchNode root;
        ok = ok && ReadTree(&root, in);
    });
    // Reading the file is timed here too, since ReadTree also starts from the path. The legacy
    // encoding keeps TinyXML from decoding the windows-1251 bytes as UTF-8.
    double parse = Best(5, [&] {
        std::string bytes = Slurp(in);
        TiXmlDocument doc;
        doc.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    });
    // Filled once outside the timing, so the write figure covers only building the document and
    // saving it.
    BenchNode root;
    ok = ok && ReadTree(&root, in);
    double write = Best(5, [&] { ok = ok && WriteTree(&root, out); });
    TiXmlDocument parsed;
    parsed.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    // Includes writing the file, to match WriteTree, which ends on disk as well.
    double print = Best(5, [&] {
        TiXmlPrinter printer;
        parsed.Accept(&printer);
        FILE* f = fopen(out.c_str(), "wb");
        fwrite(printer.CStr(), 1, printer.Size(), f);
        fclose(f);
    });
    printf("tree %6d objects: read %7.2f ms vs TinyXML parse %7.2f ms (%.2fx); write %7.2f ms vs TinyXML print "
           "%7.2f ms (%.2fx)%s\n",
           count, read, parse, read / parse, write, print, write / print, ok ? "" : "  FAILED");
}

// A container with the geometry of a grid of quads.
std::string ModelFile(int vertices)
{
    // The largest side whose square fits, then as many full rows as fit. For 1000 vertices that is
    // 31 by 32, so 992 are really made; for 60000 it is 244 by 245, or 59780.
    int side = 1;
    while ((side + 1) * (side + 1) <= vertices)
        ++side;
    int rows = vertices / side;
    std::string v, t, header = "GSSM";
    // Eight floats make 32 bytes a vertex; only the grid position varies. With a side of 31,
    // vertex 33 lies at x 2, z 1.
    for (int i = 0; i < side * rows; ++i)
        for (float f : {float(i % side), 0.f, float(i / side), 0.f, 1.f, 0.f, 0.5f, 0.5f})
            AppendF32(v, f);
    int triangles = 0;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < side; ++c, triangles += 2)
        {
            // The quad's first corner. Its two triangles share the edge from a + 1 to a + side:
            // with a side of 31 the first quad gives 0, 1, 31 and 1, 32, 31.
            int a = r * side + c;
            // Indices are two bytes, low byte first, so the grid must stay below 65,536 vertices;
            // the largest size run here does.
            for (int i : {a, a + 1, a + side, a + 1, a + side + 1, a + side})
                t += char(i & 0xFF), t += char(i >> 8);
        }
    AppendU32(header, 2);
    // The count really generated, not the one asked for, so that it agrees with the vertex chunk.
    AppendU32(header, uint32_t(side * rows));
    AppendU32(header, uint32_t(triangles));
    header += '\0';
    // Pads the eight-letter name with zeros to a fixed 131 bytes.
    header += std::string("grid.tga").append(131 - 8, '\0');
    std::vector<std::pair<uint32_t, std::string>> chunks = {{1, header}, {2, v}, {3, t}};
    std::string name = "GSM";
    name.resize(30, '\0');
    std::string version;
    AppendU32(version, 1);
    chunks.emplace_back(0xF001, name);
    chunks.emplace_back(0xF002, version);
    // The explicit length keeps the closing zero byte, which a plain literal would lose.
    std::string out("ecbnt,t\0", 8);
    AppendU32(out, uint32_t(chunks.size()));
    // Data starts after 8 signature bytes, 4 count bytes and 16 bytes per directory entry: 92 for
    // the five chunks.
    uint32_t offset = 12 + 16 * uint32_t(chunks.size());
    for (const auto& c : chunks)
    {
        AppendU32(out, c.first);
        AppendU32(out, uint32_t(c.second.size()));
        AppendU32(out, offset);
        AppendU32(out, 0);
        offset += uint32_t(c.second.size());
    }
    // Must follow the directory's order, because the offsets were summed in it.
    for (const auto& c : chunks)
        out += c.second;
    return out;
}

void ModelBench(int vertices, const std::string& dir)
{
    std::string path = dir + "/model" + std::to_string(vertices) + ".gsm";
    std::ofstream(path, std::ios::binary) << ModelFile(vertices);
    bool ok = true;
    // A new model each run, so its construction and destruction are part of the load time.
    double load = Best(20, [&] {
        GSModel model;
        ok = ok && model.Load(path.c_str());
    });
    // The floor goes through the same data sources, and includes allocating the buffer. A short
    // read counts as a failure.
    double plain = Best(20, [&] {
        FileProxy* file = g_Kernel->GetDataSources()->CreateFile();
        file->Open(path.c_str(), FILE_MODE_READ);
        std::vector<unsigned char> bytes(file->GetSize());
        ok = ok && file->Read(bytes.data(), uint32_t(bytes.size())) == bytes.size();
        file->Close();
        delete file;
    });
    printf("model %6d vertices: GSModel::Load %6.3f ms vs plain read %6.3f ms (%.2fx)%s\n", vertices, load, plain,
           load / plain, ok ? "" : "  FAILED");
}

}  // namespace

// "models" or "trees" as the argument runs only that half.
int main(int argc, char** argv)
{
    // With no argument, or an unknown word, both halves run.
    std::string only = argc > 1 ? argv[1] : "";
    // Has to come before the first ReadTree, whose file names this class on each node.
    g_Kernel->RegisterClass(&BenchNode::s_rtClass);
    std::string dir = "/tmp/pv-scene-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    if (only != "models")
        for (int count : {10000, 50000})
            TreeBench(count, dir);
    if (only != "trees")
        for (int vertices : {1000, 10000, 60000})
            ModelBench(vertices, dir);
    // With an error code, a failed cleanup is ignored instead of throwing.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    // The targets are only printed for the reader to compare; neither a miss nor a FAILED line
    // changes the exit code.
    printf("targets: tree read within 3x of the parse; model load within 2x of the plain read at 60k\n");
    return 0;
}
