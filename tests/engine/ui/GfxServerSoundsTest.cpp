// The UI sounds: loading from the schema's Sounds node, playing by name and
// giving the device's sounds back.
#include "UiTestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "support/TestSupport.h"

using uitest::DataPath;
using uitest::ServerTest;

namespace {

// The fixture creates a server from a schema whose Sounds node mixes good and bad entries, and
// keeps the kernel lines written meanwhile. The tests then look at the sound device's log to see
// which files were loaded, how a name and the looped pointer turn into a PlaySound call, and when
// handles are released. Device handles are numbered from 1 in loading order, so click is 1 and
// loop is 2 throughout.
class UiSounds : public ServerTest
{
protected:
    void SetUp() override
    {
        // The device must know of the failing file before creation, because the sounds are loaded
        // then.
        m_host.sound.FailLoad("broken.wav");
        test::KernelLog log;
        ASSERT_EQ(CreateWith("schema_sounds.xml", "no_such_theme.xml"), 1);
        // The log object ends with SetUp(), so its lines are copied into the fixture for Logged().
        m_loadLines = log.Since();
    }
    // One test turns sound off in the client, which outlives the fixture, so it is turned on again
    // even if that test stops early.
    ~UiSounds() override
    {
        g_Kernel->GetClient()->snd_Enable.SetFromString("yes", true);
    }
    // Looks for the text anywhere in a line, so whatever else the line holds does not matter.
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : m_loadLines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> m_loadLines;
};

}  // namespace

// Three load calls are the whole list: the repeated name, the empty name and the missing file name
// are refused before the device is asked. Of two entries with the same name the first one stays. A
// file the device refuses answers -1, and its name is not playable afterwards.
TEST_F(UiSounds, EachBadEntryLogsItsWarningAndIsLeftOut)
{
    EXPECT_EQ(m_host.sound.Log().Texts("LoadSound"),
              (std::vector<std::string>{"LoadSound(\"click.wav\", 0, \"\", 4, 255) -> 1",
                                        "LoadSound(\"loop.wav\", 0, \"\", 4, 255) -> 2",
                                        "LoadSound(\"broken.wav\", 0, \"\", 4, 255) -> -1"}));
    EXPECT_TRUE(Logged("GfxServer::LoadSoundsFromXml error - sound with name click already exists. Second sound "
                       "would be ignored"));
    EXPECT_TRUE(Logged("GfxServer::LoadSoundsFromXml error - empty sound mame"));
    EXPECT_TRUE(Logged("GfxServer::LoadSoundsFromXml error - sound file name is empty for sound fileless"));
    EXPECT_TRUE(Logged("GfxServer::LoadSoundsFromXml error - cannot load sound from file broken.wav"));
    EXPECT_EQ(m_server.PlaySound("broken", nullptr), -1);
    EXPECT_EQ(m_server.PlaySound("fileless", nullptr), -1);
    EXPECT_EQ(m_server.PlaySound("ignored", nullptr), -1) << "only SoundInfo elements are read";
}

// A null pointer means the flag from the schema, 0 for click and 1 for loop. A pointer to a value
// replaces that flag in either direction for the call.
TEST_F(UiSounds, TheLoopedPointerOverridesTheSoundsOwnFlag)
{
    const bool yes = true, no = false;
    struct Case
    {
        const char* name;
        const bool* looped;
        const char* call;
    } cases[] = {
        {"click", nullptr, "PlaySound(1, 0)"}, {"click", &yes, "PlaySound(1, 1)"},
        {"loop", nullptr, "PlaySound(2, 1)"},  {"loop", &no, "PlaySound(2, 0)"},
    };
    for (const Case& c : cases)
    {
        // Find() has to meet this case's call and not one left from the case before.
        m_host.sound.Log().Clear();
        int voice = m_server.PlaySound(c.name, c.looped);
        const RecordedCall* call = m_host.sound.Log().Find("PlaySound");
        ASSERT_NE(call, nullptr) << c.call;
        EXPECT_EQ(call->ToString(), std::string(c.call) + " -> " + std::to_string(call->result));
        EXPECT_EQ(voice, call->result) << "the device's answer";
    }
}

// Both refusals come before the device is reached, as its log stays empty. The second check uses
// click, a loaded sound, so its -1 can come from the setting alone.
TEST_F(UiSounds, NothingPlaysWhileSoundIsOffOrTheNameIsUnknown)
{
    m_host.sound.Log().Clear();
    EXPECT_EQ(m_server.PlaySound("nosuch", nullptr), -1);
    g_Kernel->GetClient()->snd_Enable.SetFromString("no", true);
    EXPECT_EQ(m_server.PlaySound("click", nullptr), -1);
    EXPECT_TRUE(m_host.sound.Log().Calls().empty());
}

TEST_F(UiSounds, ASecondLoadReleasesTheFirst)
{
    const std::string path = DataPath("schema_sounds.xml");
    ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str()));
    ASSERT_TRUE(doc);
    // One node serves as a cursor: each FirstChild() call below moves it down a level, from
    // resource to schema to Sounds, so their order must follow the file.
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_NONE, nullptr));
    ASSERT_TRUE(doc->FirstChild(node.get(), "resource"));
    ASSERT_TRUE(node->FirstChild(node.get(), "schema"));
    ASSERT_TRUE(node->FirstChild(node.get(), "Sounds"));
    m_host.sound.Log().Clear();
    EXPECT_TRUE(m_server.LoadSoundsFromXml(doc.get(), node.get()));
    std::vector<std::string> names = m_host.sound.Log().Names();
    ASSERT_GE(names.size(), 2u);
    // The old handles are released before the first new load. The entry that failed to load has no
    // handle, so there is no ReleaseSound for it.
    EXPECT_EQ(m_host.sound.Log().Texts("ReleaseSound"),
              (std::vector<std::string>{"ReleaseSound(1)", "ReleaseSound(2)"}));
    EXPECT_EQ(names[0], "ReleaseSound");
    EXPECT_EQ(names[1], "ReleaseSound");
    // Two and not four: the second load replaces the first set instead of adding to it.
    EXPECT_EQ(m_host.sound.GetLiveSoundCount(), 2u);
    EXPECT_TRUE(m_host.sound.Log().Errors().empty());
    EXPECT_FALSE(m_server.LoadSoundsFromXml(nullptr, node.get()));
    EXPECT_FALSE(m_server.LoadSoundsFromXml(doc.get(), nullptr));
}

// ClearSounds() works on a server that stays created, without a full Shutdown(), and the names are
// forgotten along with the handles.
TEST_F(UiSounds, ClearSoundsGivesEveryHandleBack)
{
    m_server.ClearSounds();
    EXPECT_EQ(m_host.sound.GetLiveSoundCount(), 0u);
    EXPECT_EQ(m_server.PlaySound("click", nullptr), -1);
}
