// Saving and loading 100 and 1,000 vehicles, each with two wheels and two
// cargo items, as a full save writes them: every vehicle's element into one
// document printed to the save file; the level's vehicles removed, that file
// parsed and every vehicle made from its element with its post-load steps
// run. The peers, in the same run, are TinyXML's bare print of the same
// document and its bare parse of the same text. Prints the milliseconds, the
// ratios and their growth from 100 to 1,000 vehicles.
// Target: the load within 4x the bare parse.
#include "../tests/Server/Objects/Base/CompositeTestSupport.h"
#include "../tests/Server/Objects/PhysicBodies/PartModelSupport.h"
#include "BenchTiming.h"
#include "Server/DynamicScene.h"
#include "Server/GeomRepository.h"
#include "Server/IzvratRepository.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Basket.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/Wheel.h"
#include "Server/ResourceManager.h"
#include "Server/Server.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "file/RawFile.h"
#include "core/ref_ptr.h"

#include <tinyxml.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Measure does the work for one vehicle count: it builds a BenchLevel, fills it, times the saves,
// feeds the text of the last save to the loads, and gives that same text to TinyXML. The level's
// vehicle list links the steps: Populate fills it, Save walks it, and Load empties it and fills it
// again from the file. Everything that touches the files outside Save and Load sits in untimed
// hooks. The BenchLevel constructor has a fixed order: classes, resource types, info factory and
// models come before the prototypes, and the prototype ids are looked up after them.
const int kRuns = 3;

// Declares GOODS, the type that bench_cargo names in its ResourceType attribute below.
const char kTypes[] = "<ResourceTypes><Type Name=\"GOODS\" geomsize=\"1 1\" /></ResourceTypes>";

// The ModelFile names here must match the models the BenchLevel constructor adds with AddModel.
// The cargo item is simply another Cabin prototype with a resource type, so it needs no class of
// its own.
const char kPrototypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
    "<Prototype Class=\"Chassis\" Name=\"bench_chassis\" ModelFile=\"bench_chassis\" Mass=\"400\" MaxHealth=\"100\""
    " MaxFuel=\"50\" LoadPoints=\"NO_LP\" Durability=\"80\" />\n"
    "<Prototype Class=\"Cabin\" Name=\"bench_cabin\" ModelFile=\"bench_part\" Mass=\"50\" Durability=\"30\" />\n"
    "<Prototype Class=\"Basket\" Name=\"bench_basket\" ModelFile=\"bench_part\" Mass=\"50\" Durability=\"20\">"
    "<RepositoryDescription RepositorySize=\"4 3\" /></Prototype>\n"
    "<Prototype Class=\"Cabin\" Name=\"bench_cargo\" ModelFile=\"bench_part\" Mass=\"5\" ResourceType=\"GOODS\" />\n"
    "<Prototype Class=\"Wheel\" Name=\"bench_wheel\" ModelFile=\"bench_wheel\" SuspensionModelFile=\"bench_part\""
    " Radius=\"0.4\" Mass=\"20\" />\n"
    "<Prototype Class=\"Vehicle\" Name=\"bench_truck\"><MainPartDescription id=\"CHASSIS\">"
    "<PartDescription id=\"CABIN\" lpName=\"NO_LP\" /><PartDescription id=\"BASKET\" lpName=\"NO_LP\" />"
    "</MainPartDescription><Parts><Part id=\"CHASSIS\" Prototype=\"bench_chassis\" />"
    "<Part id=\"CABIN\" Prototype=\"bench_cabin\" /><Part id=\"BASKET\" Prototype=\"bench_basket\" /></Parts>"
    "<Wheels><Wheel Prototype=\"bench_wheel\" steering=\"correct\" /><Wheel Prototype=\"bench_wheel\" />"
    "</Wheels></Prototype>\n"
    "</Prototypes>\n";

// Asks the server's own factory first and turns to the test support only for class names the
// server answers with null.
PrototypeInfo* CreateBenchInfo(const CStr& className)
{
    PrototypeInfo* info = Server::CreatePrototypeInfo(className);
    return info ? info : test::CreatePiecesInfo(className);
}

void WriteText(const std::string& path, const std::string& text)
{
    FILE* fp = fopen(path.c_str(), "wb");
    if (fp)
    {
        // Binary mode and the explicit size write the text byte for byte, so the load reads
        // exactly what the save printed.
        fwrite(text.data(), 1, text.size(), fp);
        fclose(fp);
    }
}

class BenchLevel
{
public:
    BenchLevel()
    {
        RegisterComplexObjectClasses();
        // Measure runs twice in one process and builds a new BenchLevel each time, so a class
        // record the kernel already knows is left alone.
        for (rtClass* record : {Wheel::GetStaticClass(), Cabin::GetStaticClass(), Chassis::GetStaticClass(),
                                Basket::GetStaticClass(), Vehicle::GetStaticClass(), GeomRepository::GetStaticClass(),
                                IzvratRepository::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        VehiclePart::RegisterPropertyNames();
        SimplePhysicObj::RegisterPropertyNames();
        Cabin::RegisterPropertyNames();
        Chassis::RegisterPropertyNames();
        Vehicle::RegisterPropertyNames();
        char folder[] = "/tmp/vehicle_state_benchXXXXXX";
        // mkdtemp replaces the X characters in place, which is why the template is a writable
        // array and not a pointer to a literal. If it fails, the files go straight into /tmp.
        m_folder = mkdtemp(folder) ? folder : "/tmp";
        WriteText(m_folder + "/types.xml", kTypes);
        types.LoadResourceTypes((m_folder + "/types.xml").c_str());
        // The global points into this object, so it is set before the prototypes are loaded and
        // cleared again in the destructor.
        g_ResourceManager = &types;
        // SetInfoFactory hands back the factory it replaces. That one is kept so the destructor
        // can restore it, and the swap has to come before LoadPrototypes, which needs infos for
        // the bench's classes.
        m_previousFactory = PrototypeManager::SetInfoFactory(CreateBenchInfo);
        test::BuildGroupModel(level.AddModel("bench_chassis"), {1},
                              {"root", "LP_WHL01L", "LP_WHL01R", "LP_SSP01L", "LP_SSP01R"});
        test::BuildGroupModel(level.AddModel("bench_part"), {2});
        test::BuildGroupModel(level.AddModel("bench_wheel"), {2});
        WriteText(m_folder + "/prototypes.xml", kPrototypes);
        level.level.prototypes.LoadPrototypes((m_folder + "/prototypes.xml").c_str());
        level.level.prototypes.RefreshPrototypes((m_folder + "/prototypes.xml").c_str());
        // The ids can be looked up only once the prototypes are loaded; Populate creates every
        // object from these two.
        truck = level.level.prototypes.GetPrototypeId(CStr("bench_truck"));
        cargo = level.level.prototypes.GetPrototypeId(CStr("bench_cargo"));
        level.Container().SetRuntimeMode(1);
    }
    ~BenchLevel()
    {
        // The objects go first, while the resource manager and the info factory they were made
        // with are still in place.
        level.Container().RemoveAllObjects(true);
        level.Container().SetRuntimeMode(0);
        PrototypeManager::SetInfoFactory(m_previousFactory);
        g_ResourceManager = nullptr;
        unlink((m_folder + "/types.xml").c_str());
        unlink((m_folder + "/prototypes.xml").c_str());
        // rmdir removes only an empty directory, so both files are unlinked before it. The save
        // and load files are already gone by then, removed by the hooks in Measure.
        rmdir(m_folder.c_str());
    }
    void Populate(int count)
    {
        ObjContainer& container = level.Container();
        for (int i = 0; i < count; ++i)
        {
            const int id = container.CreateNewObject(truck, CStr(), -1, -1);
            Vehicle* vehicle = dynamic_cast<Vehicle*>(container.GetEntityByObjId(id));
            // An id that does not lead to a Vehicle is skipped, so the list never holds null and
            // Save can use its entries unchecked.
            if (!vehicle)
                continue;
            // Lays the vehicles out in rows of 40, 8 units apart. Vehicle 85 gets x = 5 * 8 = 40
            // and z = 2 * 8 = 16; 1,000 vehicles make 25 rows.
            vehicle->SetPosition(CVector(float(i % 40) * 8.0f, 1.0f, float(i / 40) * 8.0f));
            for (int c = 0; c < 2; ++c)
                vehicle->AddObjectToRepository(container.GetEntityByObjId(container.CreateNewObject(cargo, CStr(), -1, -1)));
            vehicles.push_back(vehicle);
        }
    }
    // Every vehicle's element into one document, printed to the save file.
    void Save()
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_ELEMENT, "DynamicScene"));
        doc->AppendChild(root.get());
        for (Vehicle* vehicle : vehicles)
        {
            // Save runs kRuns times over the same vehicles, so the flag is reset before each
            // element is written.
            vehicle->ResetSavedFlag();
            ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
            vehicle->SaveToXML(doc.get(), element.get());
            root->AppendChild(element.get());
        }
        RawSave(doc.get(), SavePath());
    }
    // What the last save wrote; the file goes.
    std::string TakeSavedText()
    {
        std::string text = ReadText(SavePath());
        // With the file gone, the next timed save creates it afresh, as the first one did.
        unlink(SavePath().c_str());
        return text;
    }
    // The text as a file for the next load to read.
    void PrepareLoad(const std::string& text) { WriteText(LoadPath(), text); }
    void RemoveLoadFile() { unlink(LoadPath().c_str()); }
    // The level's vehicles removed, then the file parsed and every vehicle
    // made again.
    void Load()
    {
        // The removal counts towards the load time. The list holds plain pointers to the removed
        // objects, so it is emptied before anything new is made.
        level.Container().RemoveAllObjects(true);
        level.Container().ProcessQueues();
        vehicles.clear();
        ref_ptr<XmlDocument> doc = RawLoad(LoadPath());
        // A node of type NONE is an empty holder that FirstChild and NextSibling point at a real
        // element. If the file could not be opened, the document has no DynamicScene and Load ends
        // with an empty vehicle list.
        ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
        if (!doc->FirstChild(root.get(), "DynamicScene"))
            return;
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
        std::vector<int> ids;
        // One holder walks the whole list: NextSibling is called on the element and writes its
        // result back into it. The id is taken before the holder moves on.
        for (bool more = root->FirstChild(element.get(), "Object"); more; more = element->NextSibling(element.get(), "Object"))
            ids.push_back(DynamicScene::LoadObjectFromXml(doc.get(), element.get(), ObjectClassFilter()));
        // Every object goes through step 1 before the first one starts step 2, so step 2 can count
        // on all the others being there. Objects are looked up by id in each pass, and an id with
        // no object is passed over.
        for (int step : {1, 2})
            for (int id : ids)
                if (Obj* object = level.Container().GetEntityByObjId(id))
                {
                    if (step == 1)
                        object->RunPostLoadStep1();
                    else
                        object->RunPostLoadStep2();
                    // Collecting in the second pass only puts each vehicle in the list once.
                    if (Vehicle* vehicle = dynamic_cast<Vehicle*>(object))
                        if (step == 2)
                            vehicles.push_back(vehicle);
                }
    }

    // Declared before level and therefore destroyed after it, so the types outlive the objects in
    // the level.
    ResourceManager types;
    test::PiecesLevel level;
    std::vector<Vehicle*> vehicles;
    int truck = -1;
    int cargo = -1;

private:
    std::string SavePath() const { return m_folder + "/save.xml"; }
    std::string LoadPath() const { return m_folder + "/load.xml"; }
    static std::string ReadText(const std::string& path)
    {
        std::string text;
        FILE* fp = fopen(path.c_str(), "rb");
        if (!fp)
            return text;
        char buffer[65536];
        size_t n;
        // fread returns 0 both at the end of the file and on an error, so either one ends the loop
        // with what was read so far.
        while ((n = fread(buffer, 1, sizeof buffer, fp)) > 0)
            text.append(buffer, n);
        fclose(fp);
        return text;
    }
    static void RawSave(XmlDocument* doc, const std::string& path);
    static ref_ptr<XmlDocument> RawLoad(const std::string& path);

    std::string m_folder;
    PrototypeManager::InfoFactory m_previousFactory = nullptr;
};


void BenchLevel::RawSave(XmlDocument* doc, const std::string& path)
{
    RawFile file;
    file.Open(path.c_str(), FILE_MODE_WRITE);
    if (file.IsOpen())
    {
        doc->SaveToFile(&file);
        file.Close();
    }
}

ref_ptr<XmlDocument> BenchLevel::RawLoad(const std::string& path)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    RawFile file;
    file.Open(path.c_str(), FILE_MODE_READ);
    if (file.IsOpen())
    {
        doc->LoadFromFile(&file);
        file.Close();
    }
    return doc;
}

struct Figures
{
    // Each is the best of kRuns runs, in milliseconds.
    double save, load, print, parse;
};

Figures Measure(int count)
{
    BenchLevel level;
    level.Populate(count);
    std::string text;
    Figures f;
    // Only the save and the load are timed: reading the saved text back
    // and writing it out for the load are the bench's own work.
    f.save = bench::BestAfter(kRuns, [] {}, [&] { level.Save(); }, [&] { text = level.TakeSavedText(); });
    // The first run removes the vehicles Populate made, and each later run those of the run
    // before, so every run removes and makes the same number.
    f.load = bench::BestAfter(kRuns, [&] { level.PrepareLoad(text); }, [&] { level.Load(); }, [&] { level.RemoveLoadFile(); });
    // Parsed once outside the timing, so the print below measures printing alone.
    TiXmlDocument tiny;
    tiny.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    f.print = bench::Best(kRuns, [&] {
        TiXmlPrinter printer;
        tiny.Accept(&printer);
        // Looking at the size makes use of the printed text and reports a print that produced
        // nothing.
        if (printer.Size() == 0)
            fprintf(stderr, "empty print\n");
    });
    f.parse = bench::Best(kRuns, [&] {
        TiXmlDocument doc;
        doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    });
    printf("%5d vehicles (%zu KB): save %.1f ms, TinyXML print %.1f ms, ratio %.2f; load %.1f ms, TinyXML parse "
           "%.1f ms, ratio %.2f\n",
           count, text.size() / 1024, f.save, f.print, f.save / f.print, f.load, f.parse, f.load / f.parse);
    return f;
}

}  // namespace

int main()
{
    const Figures small = Measure(100);
    const Figures large = Measure(1000);
    // Compares the cost per vehicle, so 1.00 means the time grows in step with the count. With 5
    // ms for 100 and 60 ms for 1,000 it is 0.06 / 0.05 = 1.20.
    printf("growth 100 -> 1000 per vehicle: save %.2f, load %.2f\n", (large.save / 1000) / (small.save / 100),
           (large.load / 1000) / (small.load / 100));
    printf("load ratio at 1000: %.2f (target 4.00)\n", large.load / large.parse);
    return 0;
}
