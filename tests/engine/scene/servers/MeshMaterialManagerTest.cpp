// The mesh material manager: the belong-to-logo file and the choice of a
// mesh's material by logo or by the node's skin.
#include "ModelPassSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "support/TestSupport.h"

#include <map>

#include <gtest/gtest.h>

namespace {

using test::MeshSpec;

// Most tests use the fixture's own manager, which starts with no table and no logos model. The
// last one goes through the manager that the model server holds.
class Logos : public test::ModelPassTest
{
protected:
    std::string Table(const std::string& name, const std::string& text)
    {
        std::string path = dir.file(name);
        test::WriteFile(path, text);
        return path;
    }
    // Copying into a std::map sorts the entries by belong, so the comparison doesn't depend on how
    // the table stores them.
    std::map<int, int> Entries() const { return std::map<int, int>(manager.GetTable().begin(), manager.GetTable().end()); }
    void SetBelong(SgNode* node, int32_t belong) { node->SetPropertyRaw(kNodeBelongProperty, &belong); }

    test::TempDir dir;
    MeshMaterialManager manager;
};

TEST_F(Logos, LaterElementKeepsTheBelongAndOverwritesItsLogo)
{
    // The first Belong sets 5 to logo 3, and Other is passed over. The last Belong has no id, so
    // the 5 is still in force and its logo becomes 7; no second entry appears.
    std::string path = Table("b.xml", "<Belongs><Belong id=\"5\" logo=\"3\"/><Other id=\"8\" logo=\"1\"/>"
                                      "<Belong logo=\"7\"/></Belongs>");
    EXPECT_TRUE(manager.ReadTable(CStr(path.c_str())));
    EXPECT_EQ(Entries(), (std::map<int, int>{{5, 7}}));
}

TEST_F(Logos, FirstElementWithoutLogoStoresLogoZero)
{
    // Numbers are read as far as their digits go: "4x" gives 4 and "zz" gives 0, the same as a
    // missing logo.
    std::string path = Table("b.xml", "<Belongs><Belong id=\"2\"/><Belong id=\"4x\" logo=\"zz\"/></Belongs>");
    EXPECT_TRUE(manager.ReadTable(CStr(path.c_str())));
    EXPECT_EQ(Entries(), (std::map<int, int>{{2, 0}, {4, 0}}));
}

TEST_F(Logos, UnreadableAndUnparsableFilesLogAndKeepTheTable)
{
    // A good table is read first, so the check at the end shows that none of the three later files
    // cleared or changed it.
    std::string good = Table("good.xml", "<Belongs><Belong id=\"1\" logo=\"2\"/></Belongs>");
    manager.ReadTable(CStr(good.c_str()));
    std::string missing = dir.file("missing.xml");
    {
        test::KernelLog log;
        EXPECT_FALSE(manager.ReadTable(CStr(missing.c_str())));
        EXPECT_TRUE(log.Contains("Error: BelongsToLogos: Can't open file: " + missing));
    }
    std::string broken = Table("broken.xml", "<Belongs><Belong id=\"1\"");
    {
        test::KernelLog log;
        EXPECT_FALSE(manager.ReadTable(CStr(broken.c_str())));
        EXPECT_TRUE(log.Contains("Error: BelongsToLogos: Error while reading file: " + broken));
    }
    // A different root element isn't an error: the read succeeds without a log line, and the
    // Belong inside it is ignored.
    std::string other = Table("other.xml", "<Teams><Belong id=\"9\" logo=\"9\"/></Teams>");
    {
        test::KernelLog log;
        EXPECT_TRUE(manager.ReadTable(CStr(other.c_str())));
        EXPECT_TRUE(log.Since().empty());
    }
    EXPECT_EQ(Entries(), (std::map<int, int>{{1, 2}}));
}

TEST_F(Logos, MaterialSelection)
{
    // The logos model: three logos in set 0.
    AnimatedModel* logos = new AnimatedModel;
    test::BuildSets(*logos, 1, 3);
    manager.SetLogosModel(logos);
    manager.ReadTable(CStr(Table("b.xml", "<Belongs><Belong id=\"5\" logo=\"2\"/><Belong id=\"6\" logo=\"7\"/>"
                                          "</Belongs>").c_str()));
    // The first mesh has -1 as its material and takes one from the logos; the second names
    // material 2 and follows the node's skin.
    int id = NewItem({{MESH_STATIC, 0, -1}, {MESH_STATIC, 0, 2}}, 1, 3);
    AnimatedModel* model = server->GetItem(id)->m_models[0];
    test::BuildSets(*model, 2, 3);
    test::PassNode* node = NewNode(id, CVector(0, 0, 0));
    const ModelMesh* logoMesh = &model->m_meshes[0];
    const ModelMesh* plain = &model->m_meshes[1];

    // Belong 5 maps to logo 2, hence entry 2 of set 0. An unknown belong, or a logo past the last
    // of the three, falls back to logo 0.
    SetBelong(node, 5);
    EXPECT_EQ(manager.GetMeshMaterial(node, logoMesh), &logos->m_skins[0][2]);
    SetBelong(node, 9);  // not in the table
    EXPECT_EQ(manager.GetMeshMaterial(node, logoMesh), &logos->m_skins[0][0]);
    SetBelong(node, 6);  // logo 7 of three
    EXPECT_EQ(manager.GetMeshMaterial(node, logoMesh), &logos->m_skins[0][0]);

    // The skin chooses the set and the mesh chooses the entry in it. The model has two sets, so
    // skin 4 falls back to set 0 and keeps entry 2.
    node->skin = 1;
    EXPECT_EQ(manager.GetMeshMaterial(node, plain), &model->m_skins[1][2]);
    node->skin = 4;  // beyond the sets
    EXPECT_EQ(manager.GetMeshMaterial(node, plain), &model->m_skins[0][2]);

    logos->m_skins[0].clear();  // a logos model without logos
    // Without a usable logo the mesh gets the first material of its own model. The node's skin is
    // still 4 here, which also leads to set 0.
    EXPECT_EQ(manager.GetMeshMaterial(node, logoMesh), &model->m_skins[0][0]);
    manager.ReleaseLogosModel();
    EXPECT_EQ(manager.GetLogosModel(), nullptr);
    SetBelong(node, 5);
    EXPECT_EQ(manager.GetMeshMaterial(node, logoMesh), &model->m_skins[0][0]);
    EXPECT_EQ(Entries().size(), 2u);  // the table stays
}

TEST_F(Logos, ServerInitLoadsAndReleaseDropsTheLogosModel)
{
    std::string path = Table("b.xml", "<Belongs><Belong id=\"3\" logo=\"1\"/></Belongs>");
    Client* client = g_Kernel->GetClient();
    // The path belongs to the kernel's client, which other tests share. It is put back right after
    // Init and before the first ASSERT, so a failure there can't leave it changed.
    CStr saved = client->pathToBelongsToLogos.GetText();
    client->pathToBelongsToLogos.SetFromString(path.c_str(), true);
    EXPECT_TRUE(server->Init());
    client->pathToBelongsToLogos.SetFromString(saved.c_str(), true);
    ASSERT_NE(server->GetLogos(), nullptr);
    EXPECT_NE(server->GetLogos()->GetLogosModel(), nullptr);
    EXPECT_EQ(server->GetLogos()->GetTable().count(3), 1u);
    // Release drops the logos model only; the server's manager and its table can still be asked
    // afterwards.
    server->Release();
    EXPECT_EQ(server->GetLogos()->GetLogosModel(), nullptr);
    EXPECT_EQ(server->GetLogos()->GetTable().count(3), 1u);
}

}  // namespace
