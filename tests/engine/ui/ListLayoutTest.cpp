// The list, combo and tab classes in a window layout: read from a file,
// written without the children they make themselves, and read back to the
// same attributes.
#include "LayoutTestSupport.h"

#include "core/Kernel.h"
#include "ui/ComboBoxWnd.h"
#include "ui/StringsListBoxWnd.h"
#include "ui/TabWnd.h"
#include "ui/TextBoxWnd.h"
#include "ui/uiSerialization.h"

#include <memory>

using namespace layouttest;

namespace {

// Loads a dialog layout, checks the windows it made, writes them to XML, reads that XML into a
// fresh window and writes again. ChildWnd finds the named children, and one table of names and
// classes drives the checks in each phase. The first written tree serves twice: as the text to
// check and as the input of the copy, so it has to exist before the copy is read. Attributes of
// the two writings are then compared name by name.
Wnd* ChildWnd(Wnd* parent, const char* name)
{
    Object* o = parent->FindChild(CStr(name));
    return o && o->IsKindOf(Wnd::GetStaticClass()) ? static_cast<Wnd*>(o) : nullptr;
}

class ListLayoutTest : public LayoutFixture
{
protected:
    bool HasChildElement(XmlNode* element)
    {
        // FirstChild needs a node to work on, so an empty one is created and held by the ref_ptr
        // until return. Just the yes or no answer is used.
        ref_ptr<XmlNode> cursor(doc->CreateNode(XML_NODE_NONE, nullptr));
        return element->FirstChild(cursor.get(), "Node");
    }
};

TEST_F(ListLayoutTest, ListsComboAndTabsReadWriteAndReadBack)
{
    std::unique_ptr<Wnd> dialog(LoadDialog(CStr(LayoutPath("lists.xml").c_str())));
    ASSERT_TRUE(dialog);
    struct Row
    {
        const char* name;
        const char* className;
    } rows[] = {{"list", "StringsListBoxWnd"},
                {"formatted", "FormattedStringsListBoxWnd"},
                {"text", "TextBoxWnd"},
                {"combo", "ComboBoxWnd"},
                {"tabs", "TabWnd"}};
    for (const Row& row : rows)
    {
        Wnd* w = ChildWnd(dialog.get(), row.name);
        ASSERT_TRUE(w) << row.name;
        EXPECT_STREQ(row.className, w->GetClassName());
    }
    auto* list = static_cast<StringsListBoxWnd*>(ChildWnd(dialog.get(), "list"));
    EXPECT_EQ(6, list->GetDrawFlags());
    EXPECT_NE(nullptr, list->GetVScrollBar());
    auto* text = static_cast<TextBoxWnd*>(ChildWnd(dialog.get(), "text"));
    EXPECT_EQ(3, text->GetItemCount());
    // The mask 5 is 4 + 1, so these two bits must both be set while other flags may have a value
    // of their own.
    EXPECT_EQ(5, text->GetDrawFlags() & 5);
    auto* combo = static_cast<ComboBoxWnd*>(ChildWnd(dialog.get(), "combo"));
    EXPECT_TRUE(combo->IsOpen());
    EXPECT_FLOAT_EQ(80.0f, combo->GetMaxListHeight());
    EXPECT_EQ(2, combo->GetComboStyle());
    EXPECT_STREQ("down", combo->GetToggleButton()->GetPaneName().c_str());
    auto* tabs = static_cast<TabWnd*>(ChildWnd(dialog.get(), "tabs"));
    EXPECT_FLOAT_EQ(2.0f, tabs->GetClientEdges()[1]);

    ref_ptr<XmlNode> first = Write(dialog.get());
    for (const Row& row : rows)
    {
        ref_ptr<XmlNode> element = Child(first.get(), row.name);
        ASSERT_TRUE(element.get()) << row.name;
        // The scroll bars and the combo box's parts are made by code.
        EXPECT_FALSE(HasChildElement(element.get())) << row.name;
    }
    EXPECT_EQ("6", AttributesOf(Child(first.get(), "list").get())["drawFlags"]);
    EXPECT_EQ("1.000 2.000 3.000 4.000", AttributesOf(Child(first.get(), "tabs").get())["clientEdges"]);
    Attributes c = AttributesOf(Child(first.get(), "combo").get());
    // This is the written form of the open combo box checked above with IsOpen.
    EXPECT_EQ("1", c["state"]);
    EXPECT_EQ("80.000", c["maxListHeight"]);
    EXPECT_EQ("2", c["comboStyle"]);
    EXPECT_EQ("one|two|three", AttributesOf(Child(first.get(), "text").get())["caption"]);

    std::unique_ptr<Wnd> copy(static_cast<Wnd*>(g_Kernel->New(CStr("Wnd"))));
    // The target is a bare Wnd, so the children compared below can come from the XML alone.
    ASSERT_TRUE(copy->ReadFromXmlNode(doc.get(), first.get()));
    ref_ptr<XmlNode> second = Write(copy.get());
    for (const Row& row : rows)
    {
        Attributes a = AttributesOf(Child(first.get(), row.name).get());
        Attributes b = AttributesOf(Child(second.get(), row.name).get());
        EXPECT_EQ(a, b) << row.name;
    }
    host.Pump();
}

}  // namespace
