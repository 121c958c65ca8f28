// No product source outside engine/ode calls the stock form of an operation
// the layer redefines: such a call would skip the engine's rules.
#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/TestSupport.h"

namespace {

// Names are matched whole, so dWorldStep does not cover dWorldQuickStep and each form needs its
// own entry. An operation newly redefined in the layer is scanned for only once it is added here.
const char* const kRedefined[] = {
    "dWorldCreate", "dWorldDestroy", "dWorldStep", "dWorldQuickStep", "dBodyCreate", "dBodyDestroy",
    "dBodyEnable", "dBodyDisable", "dBodyIsEnabled", "dBodyGetWorld", "dBodySetPosition", "dBodySetRotation",
    "dBodySetQuaternion", "dWorldSetAutoDisableFlag", "dWorldGetAutoDisableFlag",
    "dWorldSetAutoDisableLinearThreshold", "dWorldGetAutoDisableLinearThreshold",
    "dWorldSetAutoDisableAngularThreshold", "dWorldGetAutoDisableAngularThreshold", "dWorldSetAutoDisableSteps",
    "dWorldGetAutoDisableSteps", "dWorldSetAutoDisableTime", "dWorldGetAutoDisableTime",
    "dBodySetAutoDisableFlag", "dBodyGetAutoDisableFlag", "dBodySetAutoDisableLinearThreshold",
    "dBodyGetAutoDisableLinearThreshold", "dBodySetAutoDisableAngularThreshold",
    "dBodyGetAutoDisableAngularThreshold", "dBodySetAutoDisableSteps", "dBodyGetAutoDisableSteps",
    "dBodySetAutoDisableTime", "dBodyGetAutoDisableTime", "dBodySetAutoDisableDefaults", "dJointCreateContact",
    "dJointDestroy", "dGeomSetPosition", "dGeomSetRotation", "dGeomSetQuaternion", "dGeomSetBody",
    "dGeomBoxSetLengths", "dGeomSphereSetRadius", "dGeomCapsuleSetParams", "dGeomCCylinderSetParams",
    "dGeomCylinderSetParams", "dGeomPlaneSetParams", "dGeomRaySetLength", "dGeomRaySet", "dGeomDestroy",
    "dSpaceDestroy", "dGeomSetData", "dSetErrorHandler", "dSetDebugHandler", "dSetMessageHandler"};

bool IsSource(const std::string& name)
{
    for (const char* ext : {".cpp", ".h", ".inc"})
    {
        const std::string e(ext);
        // The name must be longer than the extension, so a file called just ".h" does not count.
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
            return true;
    }
    return false;
}

void CollectSources(const std::string& dir, std::vector<std::string>* out)
{
    DIR* d = opendir(dir.c_str());
    // A directory that cannot be opened adds nothing and reports nothing; the file count checked
    // in the test catches a wrong root.
    if (!d)
        return;
    while (dirent* e = readdir(d))
    {
        const std::string name = e->d_name;
        // Following these entries would recurse into the same directory or climb out of the tree.
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            CollectSources(path, out);
        else if (IsSource(name))
            out->push_back(path);
    }
    closedir(d);
}

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Every unqualified call of the name in the text, as "line: text".
std::vector<std::string> StockCalls(const std::string& text, const std::string& name)
{
    std::vector<std::string> found;
    // Moves on by one character after each hit, including those the checks below pass over.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
    {
        const size_t end = at + name.size();
        // A name character on either side means a longer identifier, and a colon before it means a
        // qualified call such as OdeLayer::dWorldStep. A name that ends the text cannot be a call.
        if ((at > 0 && (IsNameChar(text[at - 1]) || text[at - 1] == ':')) || end >= text.size() ||
            IsNameChar(text[end]))
            continue;
        size_t next = end;
        while (next < text.size() && (text[next] == ' ' || text[next] == '\t'))
            ++next;
        // Without an opening parenthesis after spaces or tabs, this is a mention and not a call.
        if (next >= text.size() || text[next] != '(')
            continue;
        // On the first line rfind gives npos, and adding 1 wraps it to 0, the start of the text.
        // On a last line with no newline, substr stops at the end of the text.
        const size_t lineStart = text.rfind('\n', at) + 1;
        const std::string line = text.substr(lineStart, text.find('\n', at) - lineStart);
        // Passes over a name only when the comment marks come before it; a call with a remark
        // after it still counts.
        if (line.find("//") != std::string::npos && line.find("//") < at - lineStart)
            continue;
        found.push_back(std::to_string(std::count(text.begin(), text.begin() + at, '\n') + 1) + ": " + line);
    }
    return found;
}

TEST(OdeSources, NoStockCallOfARedefinedOperationOutsideTheLayer)
{
    std::vector<std::string> files;
    for (const char* top : {"engine", "Server", "Parlavex", "include", "platform"})
        CollectSources(std::string(PV_SOURCE_DIR) + "/" + top, &files);
    // An empty list would make the scan pass without reading anything.
    ASSERT_GT(files.size(), 100u);
    // The closing slash limits the exemption to this directory, not to siblings whose names merely
    // begin the same way.
    const std::string layer = std::string(PV_SOURCE_DIR) + "/engine/ode/";
    int scanned = 0;
    for (const std::string& path : files)
    {
        if (path.compare(0, layer.size(), layer) == 0)
            continue;
        const std::string text = test::ReadFile(path);
        ++scanned;
        for (const char* name : kRedefined)
        {
            // Adds one failure per call instead of stopping, so a single run lists them all with
            // path and line.
            for (const std::string& call : StockCalls(text, name))
                ADD_FAILURE() << path << ":" << call;
        }
    }
    // Counted apart from the list above, because the layer's own files are in that list but are
    // not scanned.
    EXPECT_GT(scanned, 100);
}

// Tries the scan on small texts, since a scan that matched nothing would also leave the test above
// green. The cases cover a space before the parenthesis, a qualified call, a commented call, a
// longer name and the reported line number.
TEST(OdeSources, TheScanFindsAStockCall)
{
    EXPECT_EQ(StockCalls("x = dWorldStep (w, h);", "dWorldStep").size(), 1u);
    EXPECT_TRUE(StockCalls("OdeLayer::dWorldStep(w, h);", "dWorldStep").empty());
    EXPECT_TRUE(StockCalls("// dWorldStep(w, h) is ours", "dWorldStep").empty());
    EXPECT_TRUE(StockCalls("dWorldStepFast(w)", "dWorldStep").empty());
    EXPECT_EQ(StockCalls("a;\n  dGeomSetData(g, p);", "dGeomSetData")[0], "2:   dGeomSetData(g, p);");
}

}  // namespace
