// Window layouts on arbitrary bytes: the dialog file is loaded with
// LoadDialog, its tree written into a new dialog file, that file loaded
// again and written once more. Every texture the windows took must be
// given back when they are deleted.
#include "FuzzSupport.h"
#include "FuzzUiHost.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "ui/Wnd.h"
#include "ui/WndStation.h"
#include "ui/uiSerialization.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class FuzzStation : public WndStation
{
public:
    int OnUserMessage(const AppMessage&) override { return 0; }
};

// The window as the dialog of a new file at path; false when it could not
// be written.
bool WriteDialog(Wnd* window, const std::string& path)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> prefabs(doc->CreateNode(XML_NODE_ELEMENT, "Prefabs"));
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, "Node"));
    if (!doc.get() || !prefabs.get() || !node.get())
        return false;
    window->SaveToXmlNode(doc.get(), node.get());
    prefabs->AppendChild(node.get());
    doc->AppendChild(prefabs.get());
    CStr error;
    return WriteXmlFile(path.c_str(), doc.get(), error) == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string& in = FuzzFile("ui-layout");
    const std::string out = in + ".out";
    WriteFuzzFile(in, data, size);
    FuzzHost host;
    {
        FuzzStation station;
        station.SetHost(&host);
        station.AddDefaultStrings();
        Wnd* first = LoadDialog(CStr(in.c_str()));
        if (first && WriteDialog(first, out))
        {
            Wnd* second = LoadDialog(CStr(out.c_str()));
            if (second)
                WriteDialog(second, out);
            delete second;
        }
        delete first;
        // A layout read into an existing window goes the same way.
        Wnd existing;
        LoadExistingDialog(&existing, CStr(in.c_str()));
        station.Shutdown();
    }
    remove(out.c_str());
    if (host.render.GetLiveTextureCount() != 0)
    {
        fprintf(stderr, "the windows left %zu textures\n", host.render.GetLiveTextureCount());
        abort();
    }
    return 0;
}
