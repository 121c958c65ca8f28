/*
 * Saves a console's variables as attributes of an XML "config" element and reads them back. The
 * round trip sets known values, saves, compares the file through ReadConfig, overwrites the
 * variables and loads, so the written file and the loaded values are checked apart. Other tests
 * load values before their variable exists, load unusable files and make a save fail. The
 * ConfigFile tests use the fixture's own console; the last test goes through the kernel's shared
 * client and sets the values it changed again at its end.
 */
#include "console/ConsoleImp.h"

#include "ConsoleFixture.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "support/CommaLocale.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using test::ConsoleFixture;

typedef std::vector<std::pair<std::string, std::string>> Attributes;

// The attributes of the file's "config" element, in document order.
Attributes ReadConfig(const std::string& path)
{
    // A file that cannot be read and one without the "config" element both give an empty list, so
    // the callers' comparisons fail instead of working on a null document.
    Attributes out;
    ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str()));
    if (!doc)
        return out;
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_NONE, ""));
    if (!doc->FirstChild(node.get(), "config"))
        return out;
    ref_ptr<XmlAttribute> a(node->NewAttributeCursor());
    for (bool more = node->FirstAttribute(a.get()); more; more = a->Next(a.get()))
        out.emplace_back(a->GetName(), a->GetValue());
    return out;
}

class ConfigFile : public ConsoleFixture
{
protected:
    void SetValues()
    {
        m_int.SetFromString("42", false);
        m_float.SetFloat(0.75f, false);
        // This text counts as false but must survive as written; ExpectValues checks the value and
        // the text separately.
        m_bool.SetFromString("nope", false);
        m_text.SetFromString("a b & <c>", false);
        // The text is red, green, blue, alpha, while GetColor puts alpha on top: 128 becomes 0x80
        // and 255 becomes 0xFF, giving 0x80FF0000.
        m_colour.SetFromString("255 0 0 128", false);
        m_readOnly.SetFromString("800", true);
    }
    void Scramble()
    {
        // "1" differs from each text in SetValues, so a variable that the load skips is noticed.
        // Passing true lets the read-only variable change too.
        for (ConsoleVar* var : {&m_int, &m_float, &m_bool, &m_text, &m_colour, &m_readOnly})
            var->SetFromString("1", true);
    }
    void ExpectValues()
    {
        EXPECT_EQ(m_int.GetInt(), 42);
        EXPECT_FLOAT_EQ(m_float.GetFloat(), 0.75f);
        EXPECT_STREQ(m_float.GetText().c_str(), "0.75");
        EXPECT_FALSE(m_bool.GetBool());
        EXPECT_STREQ(m_bool.GetText().c_str(), "nope");
        EXPECT_STREQ(m_text.GetText().c_str(), "a b & <c>");
        EXPECT_EQ(m_colour.GetColor(), 0x80FF0000u);
        EXPECT_EQ(m_readOnly.GetInt(), 800) << "the file writes read-only variables";
    }
    void RoundTrip()
    {
        SetValues();
        std::string path = m_dir.file("config.xml");
        ASSERT_EQ(m_console->SaveConfig(path.c_str()), 1);
        // The attributes come sorted by name, not in the fixture's order of registration, which
        // starts with t_int. The comparison is exact, so an additional saved variable would fail
        // it.
        EXPECT_EQ(ReadConfig(path), (Attributes{{"t_bool", "nope"},
                                                {"t_colour", "255 0 0 128"},
                                                {"t_fixed", "800"},
                                                {"t_float", "0.75"},
                                                {"t_int", "42"},
                                                {"t_text", "a b & <c>"}}));
        Scramble();
        ASSERT_EQ(m_console->LoadConfig(path.c_str()), 1);
        ExpectValues();
    }

    test::TempDir m_dir;
};

TEST_F(ConfigFile, SavesAndReloadsEveryKindOfVariable)
{
    RoundTrip();
}

TEST_F(ConfigFile, RoundTripHoldsUnderACommaLocale)
{
    // A decimal comma could turn 0.75 into "0,75" on saving or end the number at the 0 on loading.
    // The object has to stay alive through the whole round trip.
    test::CommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << locale.why();
    RoundTrip();
}

TEST_F(ConfigFile, ValuesWaitForVariablesRegisteredLater)
{
    std::string first = m_dir.file("first.xml"), second = m_dir.file("second.xml");
    test::WriteFile(first, "<config t_later=\"17\" t_int=\"3\" t_never=\"x\"/>");
    test::WriteFile(second, "<config t_later=\"99\" t_int=\"4\"/>");
    ASSERT_EQ(m_console->LoadConfig(first.c_str()), 1);
    ASSERT_EQ(m_console->LoadConfig(second.c_str()), 1);
    EXPECT_EQ(m_int.GetInt(), 4) << "registered variables take every load";
    // Two values wait from the first file (t_later, t_never) and one from the second (t_later
    // again): repeated names are counted, not merged. t_int is registered and does not wait.
    EXPECT_EQ(m_console->GetPendingCount(), 3);

    ConsoleVar later("t_later", "1", CVAR_INT, CVAR_READONLY);
    m_console->RegisterVariable(&later, nullptr);
    EXPECT_EQ(later.GetInt(), 17) << "the first file's value, forced";
    EXPECT_STREQ(later.GetDefault(), "1");

    std::string saved = m_dir.file("saved.xml");
    ASSERT_EQ(m_console->SaveConfig(saved.c_str()), 1);
    Attributes attributes = ReadConfig(saved);
    // The fixture's six variables and t_later.
    ASSERT_EQ(attributes.size(), 7u);
    for (const auto& a : attributes)
        EXPECT_NE(a.first, "t_never") << "values of variables that never registered are not saved";
    // The variable is a local and dies before TearDown releases the console, so the console must
    // let go of it here.
    m_console->UnregisterVariable(&later);
}

TEST_F(ConfigFile, RefusedFilesChangeNothing)
{
    struct Case
    {
        const char* file;
        const char* content;  // null: no file
        const char* logged;
    };
    const Case cases[] = {
        {"missing.xml", nullptr, "Console:: cannot load "},
        {"broken.xml", "<config t_int=\"9\"", "Console:: cannot load "},
        {"nested.xml", "<settings><config t_int=\"9\"/></settings>", "Config:: cannot find 'config' node"},
    };
    for (const Case& c : cases)
    {
        std::string path = m_dir.file(c.file);
        if (c.content)
            test::WriteFile(path, c.content);
        test::KernelLog log;
        EXPECT_EQ(m_console->LoadConfig(path.c_str()), 0) << c.file;
        EXPECT_TRUE(log.Contains(c.logged)) << c.file;
        // 5 is the fixture's default. Two of the files carry t_int="9", so a value taken before
        // the refusal would show.
        EXPECT_EQ(m_int.GetInt(), 5) << c.file;
    }
    EXPECT_EQ(m_console->GetPendingCount(), 0);
}

TEST_F(ConfigFile, FailedSaveIsReportedAndTheOldFileStays)
{
    std::string path = m_dir.file("settings.xml");
    const std::string old = "<config t_int=\"1\"/>\n";
    // The document goes into a temporary file of the same folder, which then
    // replaces the target: fail the writing, then the replacing.
    const std::pair<FileCall, std::string> faults[] = {{FILECALL_WRITE, m_dir.path()}, {FILECALL_MOVE, "settings"}};
    for (const auto& f : faults)
    {
        test::WriteFile(path, old);
        test::FileFault fault(f.first, f.second, 28 /* disk full */);
        test::KernelLog log;
        EXPECT_EQ(m_console->SaveConfig(path.c_str()), 0);
        // Without a hit the save would have failed for some other reason than the injected fault.
        EXPECT_GT(fault.Hits(), 0);
        EXPECT_TRUE(log.Contains("Console:: cannot save " + path + " err: "));
        EXPECT_EQ(test::ReadFile(path), old);
    }
}

TEST(ClientConfig, ForwardsToTheConsoleAndAppliesReadOnlyValues)
{
    test::TempDir dir;
    Client* client = g_Kernel->GetClient();
    std::string path = dir.file("client.xml");
    test::WriteFile(path, "<config r_fullScreen=\"no\" markerColor3=\"255 0 0 128\"/>");
    ASSERT_EQ(client->LoadConsoleConfig(path.c_str()), 1);
    EXPECT_FALSE(client->r_fullScreen.GetBool());
    EXPECT_EQ(client->markerColor[3].GetColor(), 0x80FF0000u);

    std::string saved = dir.file("saved.xml");
    ASSERT_EQ(client->SaveConsoleConfig(saved.c_str()), 1);
    Attributes attributes = ReadConfig(saved);
    EXPECT_EQ(attributes.size(), 274u);
    // The loop alone would pass if the attribute were missing, hence the flag.
    bool found = false;
    for (const auto& a : attributes)
        if (a.first == "r_fullScreen")
        {
            found = true;
            EXPECT_EQ(a.second, "no");
        }
    EXPECT_TRUE(found);
    // The client belongs to the kernel and outlives this test, so later tests would otherwise see
    // the loaded values.
    client->r_fullScreen.SetFromString("yes", true);
    client->markerColor[3].SetFromString("0 128 128 0", true);
}

}  // namespace
