// Edit fields: keys over the raw and the visible text, the markup rules,
// digits-only fields, select-all, notifications and the cursor.
#include "LayoutTestSupport.h"

#include "ui/EditWnd.h"
#include "ui/GfxServer.h"

#include <memory>

using namespace layouttest;
using wndtest::NotifyLog;

namespace {

// Codes of the editing keys. They lie below the printable characters, so OnKey takes both through
// the same parameter.
enum
{
    BACKSPACE = 2,
    HOME = 23,
    END = 24,
    LEFT = 25,
    RIGHT = 26,
    DEL = 31,
};

// Tests call the field's handlers directly and compare three views of its state: the raw text with
// its escapes and colour codes, the visible text, and the cursor, which counts visible characters.
// Notifications are checked through a NotifyLog parent, which sees them after the host has been
// pumped.
class EditWndTest : public LayoutFixture
{
protected:
    // With a parent the field becomes its child and is not deleted by the test; without one the
    // caller owns it. The extra style is added to what Create set, not put in its place.
    EditWnd* MakeEdit(Wnd* parent, uint32_t extraStyle = 0)
    {
        EditWnd* e = new EditWnd;
        e->Create("", 0, WndRect(10, 10, 200, 24), 3);
        e->SetStyle(e->GetStyle() | extraStyle);
        if (parent)
            parent->AddChild(e);
        return e;
    }
    size_t Changes(const NotifyLog* log)
    {
        // Notifications arrive through the pump, so counting without it would miss those still
        // waiting.
        host.Pump();
        return log->Count(WN_VALUE_CHANGED);
    }
};

TEST_F(EditWndTest, KeysOverTheRawAndTheVisibleText)
{
    // Typing "#", "@" or "|" stores a "#" before it, so one visible character can be two raw ones,
    // and deleting it removes both. In "a#@b" with the cursor at 1, Delete takes "#@" and leaves
    // "ab". A colour code, "@" with eight digits, takes no cursor position: in "@ff00ff00ab" End
    // goes to 2, and the code survives typing and deleting next to it.
    struct Row
    {
        const char* raw;    // before, set with SetText (cursor at the end)
        int cursor;         // then moved here
        std::vector<int> keys;
        const char* rawAfter;
        const char* visibleAfter;
        int cursorAfter;
        // Counts presses that changed the text. Moving the cursor, or deleting at an edge where
        // nothing is left to delete, sends nothing.
        size_t changes;
    } rows[] = {
        {"", 0, {'#'}, "##", "#", 1, 1},
        {"", 0, {'@', BACKSPACE}, "", "", 0, 2},
        {"", 0, {'a', '|', 'b'}, "a#|b", "a|b", 3, 3},
        {"abc", 1, {'x'}, "axbc", "axbc", 2, 1},
        {"abc", 3, {BACKSPACE, BACKSPACE}, "a", "a", 1, 2},
        {"abc", 0, {DEL}, "bc", "bc", 0, 1},
        {"abc", 3, {DEL}, "abc", "abc", 3, 0},
        {"a#@b", 1, {DEL}, "ab", "ab", 1, 1},
        // Typed before an escaped character, the escape stays with it.
        {"#@", 0, {'z'}, "z#@", "z@", 1, 1},
        {"@ff00ff00ab", 0, {END}, "@ff00ff00ab", "ab", 2, 0},
        {"@ff00ff00ab", 2, {HOME}, "@ff00ff00ab", "ab", 0, 0},
        {"@ff00ff00ab", 0, {RIGHT, RIGHT, RIGHT}, "@ff00ff00ab", "ab", 2, 0},
        {"@ff00ff00ab", 1, {LEFT, LEFT}, "@ff00ff00ab", "ab", 0, 0},
        {"@ff00ff00ab", 1, {'c'}, "@ff00ff00acb", "acb", 2, 1},
        // A code that ends the text, with nothing after its eight digits,
        // is as invisible as one inside it.
        {"ab@ff00ff00", 0, {END}, "ab@ff00ff00", "ab", 2, 0},
        {"ab@ff00ff00", 2, {BACKSPACE}, "a@ff00ff00", "a", 1, 1},
        {"ab@ff00ff00", 2, {RIGHT}, "ab@ff00ff00", "ab", 2, 0},
        {"ab@ff00ff00", 2, {'c'}, "ab@ff00ff00c", "abc", 3, 1},
        // A short colour code hides only its "@"; "$" and "&" are hidden.
        {"@12$x&", 2, {}, "@12$x&", "12x", 2, 0},
        {"#a", 1, {}, "#a", "a", 1, 0},
        {"", 0, {HOME, END, LEFT, RIGHT, DEL, BACKSPACE}, "", "", 0, 0},
        // A Cyrillic letter of code page 1251 is an ordinary character.
        {"", 0, {0xE0, 0xFF}, "\xE0\xFF", "\xE0\xFF", 2, 2},
        {"abc", 3, {1, 3, 4}, "abc", "abc", 3, 0},
    };
    for (const Row& row : rows)
    {
        NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
        EditWnd* e = MakeEdit(parent);
        e->SetText(row.raw);
        e->SetCursor(row.cursor);
        // Setting the text may notify as well, so that is delivered and cleared before the keys
        // are counted.
        host.Pump();
        parent->entries.clear();
        for (int key : row.keys)
        {
            EXPECT_EQ(1, e->OnKey(key, 0, true));
            // A release is taken too, but must not type again or notify, or the counts of the row
            // would double.
            EXPECT_EQ(1, e->OnKey(key, 0, false));
        }
        EXPECT_STREQ(row.rawAfter, e->GetText().c_str()) << row.raw << " " << row.keys.size();
        EXPECT_STREQ(row.visibleAfter, e->GetVisibleText().c_str()) << row.raw;
        EXPECT_EQ(row.cursorAfter, e->GetCursor()) << row.raw;
        EXPECT_EQ(row.changes, Changes(parent)) << row.raw;
        delete parent;
    }
}

TEST_F(EditWndTest, TextOffsetsOfVisibleCharacters)
{
    std::unique_ptr<EditWnd> e(MakeEdit(nullptr));
    // Raw positions: "a" is 0, "##" is 1 and 2, the colour code fills 3 to 11 and "b" is 12, 13
    // characters in all.
    e->SetText("a##@ff00ff00b");
    EXPECT_EQ(3, e->GetVisibleLength());
    EXPECT_EQ(0, e->GetTextOffset(0));
    EXPECT_EQ(2, e->GetTextOffset(1));   // the second "#" of "##"
    EXPECT_EQ(12, e->GetTextOffset(2));  // after the colour code
    EXPECT_EQ(13, e->GetTextOffset(3));  // past the last: the raw length
    // A position before the text is treated as 0.
    EXPECT_EQ(0, e->GetTextOffset(-2));
    e->SetText("");
    EXPECT_EQ(0, e->GetTextOffset(0));
}

TEST_F(EditWndTest, AColourCodeWithEndPutsTheCursorAfterTheWholeRawText)
{
    std::unique_ptr<EditWnd> e(MakeEdit(nullptr));
    e->SetText("@ff00ff00ab");
    e->OnKey(HOME, 0, true);
    e->OnKey(END, 0, true);
    EXPECT_EQ(2, e->GetCursor());
    float w = 0, h = 0;
    // The caret's x is the width of the raw text before it. The colour code goes into the measured
    // string whole, as it would be drawn.
    g_GfxServer->MeasureText(CStr("@ff00ff00ab"), e->GetFontIndex(), 0, 0, w, h);
    EXPECT_FLOAT_EQ(w, e->GetCursorX());
    e->SetCursor(1);
    g_GfxServer->MeasureText(CStr("@ff00ff00a"), e->GetFontIndex(), 0, 0, w, h);
    EXPECT_FLOAT_EQ(w, e->GetCursorX());
}

TEST_F(EditWndTest, AColourCodeThatEndsTheTextHasNoWidthForTheCaret)
{
    std::unique_ptr<EditWnd> e(MakeEdit(nullptr));
    e->SetText("ab@ff00ff00");
    EXPECT_EQ(2, e->GetVisibleLength());
    e->OnKey(HOME, 0, true);
    e->OnKey(END, 0, true);
    EXPECT_EQ(2, e->GetCursor());
    float w = 0, h = 0;
    g_GfxServer->MeasureText(CStr("ab"), e->GetFontIndex(), 0, 0, w, h);
    // Without this, a measuring function that returned 0 would let the comparison pass.
    EXPECT_GT(w, 0.0f);
    EXPECT_FLOAT_EQ(w, e->GetCursorX());
}

TEST_F(EditWndTest, ADigitsOnlyFieldIgnoresLettersAndSendsNothing)
{
    NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    EditWnd* e = MakeEdit(parent, WS_DIGITS_ONLY);
    host.Pump();
    parent->entries.clear();
    // The last key has the digit's code in its low byte with a higher bit set. It must be refused,
    // so the whole value counts, not just that byte.
    for (int key : {int('a'), int('#'), 0x0100 | '5'})
        e->OnKey(key, 0, true);
    EXPECT_STREQ("", e->GetText().c_str());
    EXPECT_EQ(0u, Changes(parent));
    e->OnKey('7', 0, true);
    EXPECT_STREQ("7", e->GetText().c_str());
    EXPECT_EQ(1u, Changes(parent));
}

TEST_F(EditWndTest, SelectAllIsReplacedByTheFirstCharacter)
{
    NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    EditWnd* e = MakeEdit(parent, WS_SELECT_ALL);
    e->SetText("old text");
    // With the select-all style, activation selects the text. The first key then replaces "old
    // text" and ends the selection, so the second is added behind it: "ne".
    e->OnActivate(true);
    EXPECT_TRUE(e->IsSelectAll());
    e->OnKey('n', 0, true);
    e->OnKey('e', 0, true);
    EXPECT_STREQ("ne", e->GetText().c_str());
    EXPECT_FALSE(e->IsSelectAll());
    // Delete empties a selected text.
    e->SetSelectAll(true);
    e->OnKey(DEL, 0, true);
    EXPECT_STREQ("", e->GetText().c_str());
    // A click ends the selection of a field that does not select all
    // when activated.
    EditWnd* other = MakeEdit(parent);
    other->SetText("kept");
    other->SetSelectAll(true);
    other->OnLButton(1, WndPoint(5, 5));
    EXPECT_FALSE(other->IsSelectAll());
}

TEST_F(EditWndTest, PassingInputOnAnswersZero)
{
    std::unique_ptr<EditWnd> e(MakeEdit(nullptr, WS_PASS_MOUSE));
    // The key is still typed, as the text below shows; the 0 merely tells the caller that the
    // input may go on to others.
    EXPECT_EQ(0, e->OnKey('a', 0, true));
    EXPECT_EQ(0, e->OnKey('a', 0, false));
    EXPECT_STREQ("a", e->GetText().c_str());
}

TEST_F(EditWndTest, TheCursorColourAndItsLayoutAttribute)
{
    std::unique_ptr<EditWnd> e(MakeEdit(nullptr));
    EXPECT_EQ(1, e->GetCursorColorIndex());
    EXPECT_STREQ("@ff202020", e->GetCursorColor().c_str());
    e->SetCursorColorIndex(4);
    EXPECT_STREQ("@ff404040", e->GetCursorColor().c_str());
    ref_ptr<XmlNode> element = Write(e.get());
    // The index is written as eight digits, yet a plain "2" is read back below.
    EXPECT_EQ("00000004", AttributesOf(element.get())["cursorColor"]);
    EXPECT_STREQ("wnd3", e->GetPaneName().c_str());
    std::unique_ptr<EditWnd> back(new EditWnd);
    element->SetAttribute("cursorColor", "2");
    element->SetAttribute("caption", "typed");
    ASSERT_TRUE(back->ReadFromXmlNode(doc.get(), element.get()));
    EXPECT_EQ(2, back->GetCursorColorIndex());
    // Reading a caption puts the cursor behind it: "typed" has 5 characters.
    EXPECT_EQ(5, back->GetCursor());
    element->RemoveAttribute("cursorColor");
    std::unique_ptr<EditWnd> third(new EditWnd);
    // Set to a value other than the default first, so the 1 below shows that a missing attribute
    // resets the index and does not leave it alone.
    third->SetCursorColorIndex(9);
    ASSERT_TRUE(third->ReadFromXmlNode(doc.get(), element.get()));
    EXPECT_EQ(1, third->GetCursorColorIndex());
}

TEST_F(EditWndTest, TheCursorBlinksOnlyWithTheFocus)
{
    std::unique_ptr<EditWnd> e(MakeEdit(nullptr));
    e->SetText("ab");
    // Each text the field draws opens one text-render bracket.
    auto textDraws = [&]() {
        ClearLogs();
        e->Draw(ContextOf(e.get()));
        return Calls({"SetDeviceStateB"}).size();
    };
    EXPECT_EQ(1u, textDraws());  // the caption
    e->OnSetFocus();
    clock.Advance(600);  // 100600: the second half of a second
    EXPECT_EQ(2u, textDraws());
    clock.Advance(500);  // 101100: the first half
    EXPECT_EQ(1u, textDraws());
    e->OnKillFocus();
    // The clock is now at 101600, in the half of the second where a focused field draws its
    // cursor, so its absence is due to the lost focus.
    clock.Advance(500);
    EXPECT_EQ(1u, textDraws());
}

}  // namespace
