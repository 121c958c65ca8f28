// The path element's reader on arbitrary text: the input's first "Path"
// element is loaded against a fixed 16 x 16 grid (walls, a costly strip, a
// ring), then stepped to the end with the variant the input's length
// picks, measured, smoothed, saved and loaded back. A pending search must
// end, and its points must lie in the grid's cells. Nothing may crash or
// trip a sanitizer.
#include "FuzzSupport.h"
#include "Server/Ai/SearchPath.h"
#include "Server/Map.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char* what)
{
    fprintf(stderr, "%s\n", what);
    abort();
}

Map& FixtureMap()
{
    static Map* map = [] {
        Map* m = new Map;
        m->Create(2.0f, 2.0f, 32.0f, 32.0f);
        for (int i = 2; i < 14; ++i)
        {
            m->SetCell(7, i, 255);
            m->SetCell(i, 11, 100);
        }
        for (int x = 11; x <= 13; ++x)
            for (int z = 2; z <= 4; ++z)
                if (x != 12 || z != 3)
                    m->SetCell(x, z, 250);
        return m;
    }();
    return *map;
}

void Step(SearchPath& path, unsigned variant)
{
    // A 16 x 16 grid ends within its 256 cells of expansion; the bound
    // only turns an endless search into a report.
    for (int slice = 0; path.IsSearching(); ++slice)
    {
        if (slice > 100000)
            Fail("a loaded search did not end");
        const uint32_t budget = slice == 0 ? 0u : 0xFFFFFFFFu;
        switch (variant % 4)
        {
        case 0:
            path.SearchStep(budget);
            break;
        case 1:
            path.SearchStepGreedy(budget);
            break;
        case 2:
            path.SearchStepExact(budget);
            break;
        default:
            path.SearchStepSpread(budget);
            break;
        }
    }
}

void Exercise(XmlNode* element, unsigned variant)
{
    Map& map = FixtureMap();
    SearchPath path;
    const bool searching = [&] {
        path.LoadFromXml(nullptr, element, &map);
        return path.IsSearching();
    }();
    Step(path, variant);
    if (searching && path.GetNumPoints() > 2)
    {
        // Inner points of a found path are cell centres or on segments
        // between them: inside the grid.
        for (unsigned i = 1; i + 1 < path.GetNumPoints(); ++i)
        {
            float x = -1.0f, z = -1.0f;
            path.GetPoint(i, x, z);
            if (!(x >= 0.0f && x <= 32.0f && z >= 0.0f && z <= 32.0f))
                Fail("a found point lies outside the grid");
        }
    }
    CVector out;
    for (int i = -1; i <= int(path.GetNumPoints()); ++i)
        GetPathPoint(&path, i, out);
    path.GetRemainingLength(1);
    path.AverageSmooth();

    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> saved(doc->CreateNode(XML_NODE_ELEMENT, "Path"));
    doc->AppendChild(saved.get());
    path.SaveToXml(nullptr, saved.get());
    SearchPath back;
    back.LoadFromXml(nullptr, saved.get(), &map);
    if (back.GetNumPoints() != path.GetNumPoints())
        Fail("saved points did not load back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string& path = FuzzFile("search-path");
    WriteFuzzFile(path, data, size);
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(path);
    if (doc)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
        if (element && doc->FirstChild(element.get(), "Path") && element->IsType(XML_NODE_ELEMENT))
            Exercise(element.get(), unsigned(size));
    }
    std::remove(path.c_str());
    return 0;
}
