// The AI record's and the game event record's readers on arbitrary text:
// the input's first "AI" element is read into a fresh record bound to the
// AI tests' matrix (tests/data/ai/fixture.lua), which then takes ten steps
// with native functions whose answers come from the input, and is saved,
// dumped and described; its first "Event" element is read into a game event
// record, which is saved and described. Nothing may crash or trip a
// sanitizer.
#include "../Server/Ai/AITestSupport.h"
#include "FuzzSupport.h"
#include "Server/ProcessManager.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"

#include <cstdio>
#include <cstdlib>

namespace {

// tests/data/ai. The source path may be relative to the build folder (the
// compiler cache rewrites it), which the executable lies in or just below.
std::string FixtureFolder()
{
    std::string source(__FILE__);
    std::string folder = source.substr(0, source.rfind('/')) + "/../data/ai";
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string exeFolder = n > 0 ? std::string(exe, size_t(n)) : std::string(".");
    exeFolder = exeFolder.substr(0, exeFolder.rfind('/'));
    for (const std::string& candidate : {folder, exeFolder + "/" + folder, exeFolder + "/../" + folder})
        if (FILE* f = fopen((candidate + "/fixture.lua").c_str(), "rb"))
        {
            fclose(f);
            return candidate;
        }
    return folder;
}

struct AIFuzzWorld
{
    AIFuzzWorld()
    {
        world.SetFolder(FixtureFolder());
        fixture = world.LoadFixture();
        events.Init();
    }
    test::AIWorld world;
    ProcessManager events;
    int fixture = AI_NONE;
};

// The first element of the name anywhere among the document's top level.
ref_ptr<XmlNode> FirstElement(XmlDocument* doc, const char* name)
{
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!element || !doc->FirstChild(element.get(), name) || !element->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return element;
}

// The native functions answer small numbers taken from the input, so the
// steps reach interpretations, pops and the sublevel.
void ScriptAnswers(const unsigned char* data, size_t size)
{
    test::Natives().Clear();
    const std::vector<std::string>& names = test::NativeNames();
    for (size_t i = 0; i < names.size(); ++i)
        test::Natives().Fix(names[i], size ? int(data[i % size] % 4) : 0);
}

void ExerciseRecord(AIFuzzWorld& fuzz, XmlDocument* doc, XmlNode* element)
{
    test::AIOwner owner;
    owner.ai.SetDecisionMatrix(fuzz.fixture);
    owner.ai.LoadFromXml(doc, element);
    for (int step = 0; step < 10; ++step)
    {
        owner.ai.AIAction(&owner);
        owner.ai.GetStateText();
        owner.ai.GetCurrentSubState();
    }
    owner.ai.Dump();
    ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> saved(out->CreateNode(XML_NODE_ELEMENT, "AI"));
    out->AppendChild(saved.get());
    owner.ai.SaveToXml(out.get(), saved.get());
}

void ExerciseEvent(AIFuzzWorld& fuzz, XmlDocument* doc, XmlNode* element)
{
    GameEventRecord event;
    event.LoadFromXml(doc, element, &fuzz.events);
    event.ToString(&fuzz.events);
    ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> saved(out->CreateNode(XML_NODE_ELEMENT, "Event"));
    out->AppendChild(saved.get());
    event.SaveToXml(out.get(), saved.get(), &fuzz.events);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static AIFuzzWorld* fuzz = new AIFuzzWorld;
    if (!fuzz->world.manager->GetMatrix(fuzz->fixture))
    {
        fprintf(stderr, "the fixture matrix did not load\n");
        abort();
    }
    const std::string& path = FuzzFile("ai-state");
    WriteFuzzFile(path, data, size);
    ScriptAnswers(data, size);
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(path);
    if (doc)
    {
        if (ref_ptr<XmlNode> element = FirstElement(doc.get(), "AI"))
            ExerciseRecord(*fuzz, doc.get(), element.get());
        if (ref_ptr<XmlNode> element = FirstElement(doc.get(), "Event"))
            ExerciseEvent(*fuzz, doc.get(), element.get());
    }
    std::remove(path.c_str());
    return 0;
}
