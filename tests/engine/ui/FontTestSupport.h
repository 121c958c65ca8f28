#pragma once
// The fonts' tests: a manager over the recording host, the fonts file
// pointed at a fixture, and the dictionary restored after each test.
#include "UiTestSupport.h"
#include "ui/FontManager.h"

#include <gtest/gtest.h>

#include <string>

namespace uitest {

std::string FontFixture(const std::string& name);

class FontTest : public ::testing::Test
{
protected:
    FontTest();
    ~FontTest() override;
    void UseFontsFile(const std::string& path);
    void SetDisplayLines(int lines) { m_host.render.SetScreenSize(1024, lines); }

    RecordingUiHost m_host;
    FontManager m_manager{&m_host};

private:
    std::string m_savedFonts;
};

}  // namespace uitest
