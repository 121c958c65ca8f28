// The console's draw host answers from the UI host and the UI server.
#include "TextTestSupport.h"
#include "ui/UiConsoleDrawHost.h"

namespace {

class UiConsoleDrawHostTest : public uitest::TextTest
{
protected:
    UiConsoleDrawHost m_console{m_host};
};

TEST_F(UiConsoleDrawHostTest, MeasuresAndDrawsWithTheUiServersFont)
{
    EXPECT_EQ(&m_host.render, m_console.GetRenderDevice());
    EXPECT_EQ(1251, m_console.GetCodePage());
    float w = -1.0f, h = -1.0f;
    EXPECT_EQ(3, m_console.LayoutText("a b", w, h));
    EXPECT_FLOAT_EQ(20.0f, w);
    EXPECT_FLOAT_EQ(16.0f, h);
    EXPECT_EQ(0, m_console.LayoutText("", w, h));
    EXPECT_FLOAT_EQ(0.0f, w);

    // Screen pixels as they stand: x 10 draws the glyph from 9.5.
    EXPECT_EQ(4, m_console.DrawDebugText(10.0f, 20.0f, 0xFFFFFFFFu, "a", 0, -1));
    const RecordedCall* unlock = m_host.render.Log().Find("UnlockBuffer");
    ASSERT_NE(nullptr, unlock);
    std::vector<ScreenVertex> v = unlock->Array<ScreenVertex>(1);
    ASSERT_EQ(12u, v.size());
    EXPECT_FLOAT_EQ(9.5f, v[6].x);
    EXPECT_FLOAT_EQ(19.5f, v[6].y);
}

}  // namespace
