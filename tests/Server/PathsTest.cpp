/*
 * Checks two kinds of path. A Static2DPath is made by class name and registered in the kernel, so
 * one object is driven both from C++ through Path() and from script text through Run, where the
 * script answers in a single global string. CinematicPath is used directly: it is read from XML,
 * saved, parsed back, moved and drawn, with vehicle points on the ground in x and z and camera
 * points in x, y and z. Log, assertion and draw recorders are set up before the calls they watch,
 * since the tests compare what was recorded.
 */
#include "Server/CinematicPath.h"
#include "Server/Static2DPath.h"

#include "DrawTestSupport.h"
#include "ServerTestSupport.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "script/ScriptServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// A path made by class name, reachable from scripts as "testPath".
class ScriptPathTest : public ::testing::Test
{
protected:
    ScriptPathTest()
    {
        // The classes are registered first, because the next line makes the object by its class
        // name.
        RegisterQueryClasses();
        path = ref_ptr<Object>(g_Kernel->New(CStr("Static2DPath")));
        g_Kernel->RegisterObject(path.get(), CStr("testPath"));
    }
    // The destructor body runs before path is released, so the registered name goes while the
    // object is still held here.
    ~ScriptPathTest() override { g_Kernel->UnregisterObject(CStr("testPath")); }

    // The script's text result of pathResult.
    std::string Run(const char* script)
    {
        // A test script must assign pathResult without "local", which makes it a global that
        // outlives its chunk. The second chunk defines a function returning it, and that function
        // is called for one result. The checks are EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        ScriptServer* scripts = g_Kernel->GetScriptServer();
        EXPECT_EQ(0, scripts->ExecuteString(script, "test"));
        EXPECT_EQ(0, scripts->ExecuteString("function pathText() return pathResult end", "test"));
        FuncStack stack;
        EXPECT_EQ(0, scripts->CallFunction("pathText", stack, 1));
        return stack.NextOutArg().GetString();
    }
    // The cast is unchecked and rests on the class name given to New in the constructor.
    Static2DPath& Path() { return *static_cast<Static2DPath*>(path.get()); }

    ref_ptr<Object> path;
};

TEST_F(ScriptPathTest, ScriptsPushReadCountAndRemovePoints)
{
    ASSERT_NE(nullptr, path.get());
    EXPECT_STREQ("Static2DPath", path->GetClassName());
    // The count starts at 0. With (1, 2) and (3, 4) stored, GetX(1) is 3 and GetY(0) is 2.
    // Remove(0) leaves one point and (3, 4) moves down to index 0, so an index kept across a
    // Remove may name another point.
    EXPECT_EQ("0|3,2|1|3,4", Run("local p = GET_GLOBAL_OBJECT('testPath')\n"
                                "local before = p:GetCount()\n"
                                "p:Push(1, 2) p:Push(3, 4)\n"
                                "local read = tostring(p:GetX(1)) .. ',' .. tostring(p:GetY(0))\n"
                                "p:Remove(0)\n"
                                "pathResult = tostring(before) .. '|' .. read .. '|' .. tostring(p:GetCount()) .. "
                                "'|' .. tostring(p:GetX(0)) .. ',' .. tostring(p:GetY(0))\n"));
}

TEST_F(ScriptPathTest, BadIndexesAssertAndThenReadZeroAndRemoveNothing)
{
    Path().Push(1, 2);
    test::AssertRecorder asserts;
    EXPECT_EQ(0.0f, Path().GetX(-1));
    EXPECT_EQ(0.0f, Path().GetY(1));
    Path().Remove(1);
    EXPECT_EQ(1, Path().GetCount());
    // One entry per bad call, in call order: -1 fails the lower bound and is tested no further,
    // while 1 fails the upper bound in both GetY and Remove, as only one point is stored.
    EXPECT_EQ((std::vector<std::string>{"index >= 0", "(uint )index < m_Points.size()", "(uint )index < m_Points.size()"}),
              asserts.expressions());
    EXPECT_EQ("0|1", Run("local p = GET_GLOBAL_OBJECT('testPath')\n"
                         "pathResult = tostring(p:GetX(5)) .. '|' .. tostring(p:GetCount())\n"));
    // Cloning is refused: the call returns null and asserts with the bare expression 0.
    EXPECT_EQ(nullptr, path->Clone());
    EXPECT_TRUE(asserts.Saw("0"));
}

TEST_F(ScriptPathTest, BindingsCarryTheirTexts)
{
    struct Row
    {
        const char *name, *result, *arguments, *help;
    } rows[] = {
        {"Push", "void", "float x, float y", "Add point"},
        {"Remove", "void", "int index", "Remove point"},
        {"GetX", "float", "int index", "Get index point x coordinate"},
        {"GetY", "float", "int index", "Get index point y coordinate"},
        {"GetCount", "int", "void", "Get count of points"},
    };
    const ScriptMethodBinding* bindings = Static2DPath::GetStaticClass()->m_scriptMethods;
    // Rows are matched to the binding table by position, so a method added or moved there needs
    // the same change here. The null name at index 5 ends the table.
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    {
        EXPECT_STREQ(rows[i].name, bindings[i].m_name);
        EXPECT_STREQ(rows[i].result, bindings[i].m_resultType);
        EXPECT_STREQ(rows[i].arguments, bindings[i].m_arguments);
        EXPECT_STREQ(rows[i].help, bindings[i].m_help);
    }
    EXPECT_EQ(nullptr, bindings[5].m_name);
}

// ---- cinematic paths

ref_ptr<XmlNode> Owner(XmlDocument* doc)
{
    return test::FirstElement(doc, "Town");
}

TEST(CinematicPath, NearDuplicatesAreDroppedAndBadPositionsLogged)
{
    // The point at 0.05 is too near the one at 0 and is dropped without an error; 1 is far enough
    // away. "7" has one number of two and the next element has no Pos, which makes two vehicle
    // errors. The camera point with two numbers of three makes the one camera error.
    ref_ptr<XmlDocument> doc = test::Parse("<Town>"
                                           "<Point Pos=\"0 0\"/><Point Pos=\"0.05 0\"/><Point Pos=\"1 0\"/>"
                                           "<Point Pos=\"7\"/><Point/>"
                                           "<CameraPoint Pos=\"1 2 3\"/><CameraPoint Pos=\"1 2\"/>"
                                           "</Town>");
    CinematicPath path;
    test::KernelLog log;
    path.LoadFromXml(CStr("town1"), doc.get(), Owner(doc.get()).get());
    ASSERT_EQ(2u, path.GetVehiclePoints().size());
    EXPECT_EQ(0.0f, path.GetVehiclePoints()[0].x);
    EXPECT_EQ(1.0f, path.GetVehiclePoints()[1].x);
    ASSERT_EQ(1u, path.GetCameraPoints().size());
    EXPECT_EQ(3.0f, path.GetCameraPoints()[0].z);
    int vehicleErrors = 0, cameraErrors = 0;
    for (const std::string& line : log.Since())
    {
        vehicleErrors += line.find("Error reading vehicle path for town1") != std::string::npos;
        cameraErrors += line.find("Error reading camera path for town1") != std::string::npos;
    }
    EXPECT_EQ(2, vehicleErrors);
    EXPECT_EQ(1, cameraErrors);

    // Reading again appends.
    path.LoadFromXml(CStr("town1"), doc.get(), Owner(doc.get()).get());
    // 2 + 2 = 4: the new point at 0 is kept although an equal one is already stored, so nearness
    // is not judged against the whole path.
    EXPECT_EQ(4u, path.GetVehiclePoints().size());
}

TEST(CinematicPath, SavedPathsReadBackToThreeDecimals)
{
    CinematicPath path;
    path.GetVehiclePoints().push_back({1.23456f, -2.0004f});
    path.GetVehiclePoints().push_back({10, 20});
    path.GetCameraPoints().push_back(CVector(0.1234f, 5, -6.5f));
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> owner(doc->CreateNode(XML_NODE_ELEMENT, "Town"));
    doc->AppendChild(owner.get());
    path.SaveToXml(doc.get(), owner.get());
    const std::string text = test::Save(doc.get());
    // Values are rounded to three decimals, not cut: 1.23456 becomes 1.235, and -2.0004 becomes
    // -2.000.
    EXPECT_NE(std::string::npos, text.find("Pos=\"1.235 -2.000\""));
    EXPECT_NE(std::string::npos, text.find("Pos=\"0.123 5.000 -6.500\""));
    EXPECT_LT(text.find("Pos=\"10.000 20.000\""), text.find("<CameraPoint"));

    ref_ptr<XmlDocument> read = test::Parse(text);
    CinematicPath loaded;
    loaded.LoadFromXml(CStr("t"), read.get(), Owner(read.get()).get());
    ASSERT_EQ(2u, loaded.GetVehiclePoints().size());
    // The rounded text is all that comes back, so the expected x is 1.235 and the rest of 1.23456
    // is lost.
    EXPECT_FLOAT_EQ(1.235f, loaded.GetVehiclePoints()[0].x);
    EXPECT_FLOAT_EQ(-2.0f, loaded.GetVehiclePoints()[0].z);
    ASSERT_EQ(1u, loaded.GetCameraPoints().size());
    EXPECT_FLOAT_EQ(0.123f, loaded.GetCameraPoints()[0].x);

    // Copies carry both paths.
    CinematicPath copy = loaded;
    EXPECT_EQ(2u, copy.GetVehiclePoints().size());
    EXPECT_EQ(1u, copy.GetCameraPoints().size());
}

TEST(CinematicPath, TranslateMovesOnlyTheCamera)
{
    CinematicPath path;
    path.GetVehiclePoints().push_back({1, 2});
    path.GetCameraPoints().push_back(CVector(1, 2, 3));
    path.Translate(CVector(10, 20, 30));
    EXPECT_EQ(1.0f, path.GetVehiclePoints()[0].x);
    EXPECT_EQ(2.0f, path.GetVehiclePoints()[0].z);
    EXPECT_EQ(11.0f, path.GetCameraPoints()[0].x);
    EXPECT_EQ(22.0f, path.GetCameraPoints()[0].y);
    EXPECT_EQ(33.0f, path.GetCameraPoints()[0].z);
}

TEST(CinematicPath, DebugViewDrawsCrossesJoinedByLines)
{
    test::DrawHost host;
    CinematicPath path;
    path.DrawDebug();
    EXPECT_TRUE(host.calls.empty());
    // Ground x / 4 + z / 2: 2 at (4, 2), 4 at (8, 4); raised 10.
    path.GetVehiclePoints().push_back({4, 2});
    path.GetVehiclePoints().push_back({8, 4});
    path.GetCameraPoints().push_back(CVector(1, 2, 3));
    path.DrawDebug();
    // Each point gives a cross and then a line to the point before it. The first point of a path
    // has none before it, so its line ends on itself. The camera path starts afresh in this way
    // and is not joined to the vehicle path, and its height of 2 is used as stored, without the
    // raise.
    EXPECT_EQ((Calls{"cross 4.000 12.000 2.000 2.000 FFFF0000",
                     "line 4.000 12.000 2.000  4.000 12.000 2.000 FF00FFFF",
                     "cross 8.000 14.000 4.000 2.000 FFFF0505",
                     "line 8.000 14.000 4.000  4.000 12.000 2.000 FF00FFFF",
                     "cross 1.000 2.000 3.000 2.000 FFFFFF00",
                     "line 1.000 2.000 3.000  1.000 2.000 3.000 FF00FFFF"}),
              host.calls);
}

}  // namespace
