/*
 * Points the fonts at a file of the test's choice and undoes it: the constructor saves the
 * configured path, and the destructor clears the manager, then restores path and character
 * dictionary.
 */
#include "FontTestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "ui/CharDictionary.h"

namespace uitest {

std::string FontFixture(const std::string& name) { return DataPath("fonts/" + name); }

FontTest::FontTest() : m_savedFonts(g_Kernel->GetClient()->ui_pathToFonts.GetText().c_str()) {}

FontTest::~FontTest()
{
    m_manager.Clear();
    g_Kernel->GetClient()->ui_pathToFonts.SetFromString(m_savedFonts.c_str(), true);
    GetCharDictionary().SetDefaults();
}

void FontTest::UseFontsFile(const std::string& path)
{
    g_Kernel->GetClient()->ui_pathToFonts.SetFromString(path.c_str(), true);
}

}  // namespace uitest
