/*
 * Checks what loading an XML file does to the character dictionary: the characters, the names and
 * the log lines it leaves behind. Apart from one fresh object, the tests work on the single
 * dictionary from GetCharDictionary, so whatever one load changes would show in the next.
 * SetDefaults therefore runs after each test and before each case of a loop. Where log lines are
 * checked, the KernelLog is made just before the load, so that earlier lines do not count.
 */
#include "ui/CharDictionary.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Fixture(const std::string& name) { return std::string(PV_TEST_DATA) + "/ui/fonts/" + name; }

class CharDictionaryTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT has ended the test early, so the next test still starts from the
    // defaults.
    ~CharDictionaryTest() override { GetCharDictionary().SetDefaults(); }
    TCharDictionary& d = GetCharDictionary();
};

TEST_F(CharDictionaryTest, TheDefaultHoldsEveryByteFromSpaceOn)
{
    TCharDictionary fresh;
    ASSERT_EQ(224, fresh.m_chars.length());
    // Bytes 32 to 255 make 224 characters. The cast matters from 128 on, where a signed char would
    // be negative.
    for (int i = 0; i < 224; ++i)
        ASSERT_EQ(32 + i, static_cast<unsigned char>(fresh.m_chars[i]));
    EXPECT_EQ(fresh.m_charSetName, "ANSI_CHARSET");
    EXPECT_EQ(fresh.m_codePageName, "CP_ACP");
    EXPECT_TRUE(fresh.m_fileName.empty());
    EXPECT_EQ(224, d.m_chars.length());
}

TEST_F(CharDictionaryTest, CodePageNamesAndTheirLines)
{
    struct Case
    {
        const char* file;
        const char* codePageName;
        // An unsupported page does not fail the load, and m_codePageName keeps the name from the
        // file, such as "abc".
        bool notSupported;  // the "forcing ANSI" line
        bool singleByte;
    } cases[] = {
        {"dict_1251.xml", "windows-1251", false, true},
        {"dict_1252.xml", "1252", false, true},
        {"dict_acp.xml", "CP_ACP", true, true},
        {"dict_abc.xml", "abc", true, true},
        {"dict_949.xml", "949", false, false},
    };
    for (const Case& c : cases)
    {
        d.SetDefaults();
        test::KernelLog log;
        ASSERT_TRUE(d.LoadFromFile(Fixture(c.file).c_str())) << c.file;
        EXPECT_EQ(d.m_codePageName, c.codePageName);
        // Comparing with the flag also proves that the line is absent in the rows that say false.
        EXPECT_EQ(c.notSupported, log.Contains(std::string("TCharDictionary -- code page is not supported : ") +
                                                c.codePageName + " forcing ANSI, some chars will be not available"))
            << c.file;
        EXPECT_EQ(c.singleByte, log.Contains(std::string("TCharDictionary: warning - code page ") + c.codePageName +
                                              " is already single-byted"))
            << c.file;
        EXPECT_TRUE(log.Contains("TCharDictionary was successfully loaded from file " + Fixture(c.file)));
        EXPECT_EQ(d.m_fileName, Fixture(c.file).c_str());
    }
}

TEST_F(CharDictionaryTest, LoadedCharactersAreAppendedEvenWhenPresent)
{
    ASSERT_TRUE(d.LoadFromFile(Fixture("dict_1251.xml").c_str()));
    // The 224 defaults and the two characters from the file.
    ASSERT_EQ(226, d.m_chars.length());
    EXPECT_EQ(0xC0, static_cast<unsigned char>(d.m_chars[224]));
    EXPECT_EQ(0xC1, static_cast<unsigned char>(d.m_chars[225]));
    EXPECT_EQ(0xC0, static_cast<unsigned char>(d.m_chars[0xC0 - 32])) << "the default copy stays in front";
    EXPECT_EQ(d.m_charSetName, "RUSSIAN_CHARSET");
}

TEST_F(CharDictionaryTest, AMissingCharsetFallsBackToTheAnsiPage)
{
    test::KernelLog log;
    ASSERT_TRUE(d.LoadFromFile(Fixture("dict_nocharset.xml").c_str()));
    EXPECT_TRUE(log.Contains("TCharDictionary: warning - code page or charset was not specified; use CP_ACP"));
    EXPECT_EQ(d.m_codePageName, "CP_ACP");
    EXPECT_TRUE(d.m_charSetName.empty());
    EXPECT_EQ(225, d.m_chars.length());
}

TEST_F(CharDictionaryTest, FailuresChangeNoCharacters)
{
    struct Case
    {
        const char* file;
        std::string line;
        // True when the failed load still puts its own path into m_fileName, false when "before"
        // stays.
        bool keepsName;
    } cases[] = {
        {"dict_wrongroot.xml", "TCharDictionary: file " + Fixture("dict_wrongroot.xml") + " is empty", true},
        {"dict_missing.xml", "TCharDictionary: can't open file " + Fixture("dict_missing.xml") + " for read.", false},
        {"dict_broken.xml", "TCharDictionary: error - cannot parse " + Fixture("dict_broken.xml") + " (", false},
    };
    for (const Case& c : cases)
    {
        d.SetDefaults();
        d.m_fileName = "before";
        test::KernelLog log;
        EXPECT_FALSE(d.LoadFromFile(Fixture(c.file).c_str())) << c.file;
        // For the broken file only the start of the line, up to the bracket, is looked for.
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
        EXPECT_EQ(224, d.m_chars.length()) << c.file;
        EXPECT_EQ(d.m_codePageName, "CP_ACP") << c.file;
        EXPECT_EQ(d.m_fileName, c.keepsName ? Fixture(c.file).c_str() : "before") << c.file;
    }
}

}  // namespace
