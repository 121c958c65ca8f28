/*
 * Checks that an AIParam written to an XML element comes back with the same type and value, and
 * that bad input leaves it undefined. Make supplies a sample of each type; the round trip saves it
 * to attributes, writes the document out, parses it again and loads a second value from the
 * result. The loaded values start out filled in most cases, so contents left over from before
 * would be noticed.
 */
#include "XmlTestSupport.h"

#include "core/AIParam.h"

#include <gtest/gtest.h>

namespace {

// The fractions have at most three decimals, so the text form loses nothing. A type without a case
// yields an undefined value.
AIParam Make(int type)
{
    AIParam p;
    switch (type)
    {
    case AIPARAM_VECTOR: p.SetVector(CVector(1.5f, -2, 3.25f)); break;
    case AIPARAM_QUATERNION: p.SetQuaternion(Quaternion(0.1f, 0.2f, 0.3f, 0.9f)); break;
    case AIPARAM_ID: p.SetId(-42); break;
    case AIPARAM_FLOAT: p.SetFloat(2.125f); break;
    case AIPARAM_STRING: p.SetString(CStr("some text")); break;
    case AIPARAM_ID_LIST: p.SetIdList({3, 1, 2}); break;
    case AIPARAM_STRING_LIST: p.SetStringList({CStr("a"), CStr("Привет")}); break;
    case AIPARAM_RANGE: p.SetRange(AIParamRange{1.5f, 4}); break;
    default: break;
    }
    return p;
}

TEST(AIParamXml, EveryTypeSurvivesItsRoundTripThroughAFile)
{
    // Relies on the type constants running without gaps from AIPARAM_UNDEFINE to AIPARAM_RANGE; a
    // type added after AIPARAM_RANGE needs a new upper bound and a sample in Make.
    for (int type = AIPARAM_UNDEFINE; type <= AIPARAM_RANGE; ++type)
    {
        AIParam original = Make(type);
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> e(doc->CreateNode(XML_NODE_ELEMENT, "Param"));
        ASSERT_TRUE(original.SaveToXml(e.get()));
        EXPECT_STREQ(AIParam::TypeName(type), e->GetAttribute("GAIParam_Type"));
        // An undefined value still writes its type name but leaves out the value attribute.
        EXPECT_EQ(type != AIPARAM_UNDEFINE, e->GetAttribute("GAIParam_Value") != nullptr);
        doc->AppendChild(e.get());
        ref_ptr<XmlDocument> again = test::Parse(test::Save(doc.get()));
        ref_ptr<XmlNode> read = test::Cursor(again.get());
        ASSERT_TRUE(again->FirstChild(read.get(), "Param"));
        AIParam loaded = Make(AIPARAM_STRING);  // loading clears what was there
        ASSERT_TRUE(loaded.LoadFromXml(read.get()));
        EXPECT_EQ(type, loaded.GetType()) << AIParam::TypeName(type);
        EXPECT_TRUE(original == loaded) << AIParam::TypeName(type) << ": " << original.ToString().c_str() << " / "
                                        << loaded.ToString().c_str();
    }
}

TEST(AIParamXml, UnknownOrMissingTypesLoadUndefined)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    struct Row
    {
        const char* type;
        const char* value;
    } rows[] = {{"AIPARAM_BOGUS", "1"}, {nullptr, "1 2 3"}, {"aiparam_id", "5"}};
    // Type names are case-sensitive, so "aiparam_id" is as unknown as a bogus name. Loading still
    // reports success, and the id held before is cleared.
    for (const Row& row : rows)
    {
        ref_ptr<XmlNode> e(doc->CreateNode(XML_NODE_ELEMENT, "P"));
        if (row.type)
            e->SetAttribute("GAIParam_Type", row.type);
        e->SetAttribute("GAIParam_Value", row.value);
        AIParam p = Make(AIPARAM_ID);
        EXPECT_TRUE(p.LoadFromXml(e.get()));
        EXPECT_EQ(AIPARAM_UNDEFINE, p.GetType()) << (row.type ? row.type : "(missing)");
    }
    ref_ptr<XmlNode> id(doc->CreateNode(XML_NODE_ELEMENT, "P"));
    id->SetAttribute("GAIParam_Type", "AIPARAM_ID");
    AIParam p;
    EXPECT_TRUE(p.LoadFromXml(id.get()));
    EXPECT_EQ(AIPARAM_ID, p.GetType());
    EXPECT_EQ(0, p.AsInt());  // a missing value reads as the empty text
    // A comment node cannot carry attributes, so saving to it must report failure.
    ref_ptr<XmlNode> comment(doc->CreateNode(XML_NODE_COMMENT, nullptr));
    EXPECT_FALSE(Make(AIPARAM_ID).SaveToXml(comment.get()));
}

}  // namespace
