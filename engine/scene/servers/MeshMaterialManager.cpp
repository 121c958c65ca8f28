/*
 * Picks the material a mesh is drawn with. Meshes with a negative material index take theirs from
 * a shared logos model, chosen by the node's belong number through a table read from XML; the
 * others use their own material for the node's skin. Load fills both the model and the table, and
 * lookups work without either by falling back to defaults.
 */
#include "scene/servers/MeshMaterialManager.h"

#include "models/AnimatedModel.h"
#include "core/Client.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "file/FileObject.h"
#include "scene/SgNode.h"

#include <cstdlib>

MeshMaterialManager::~MeshMaterialManager()
{
    ReleaseLogosModel();
}

// Takes ownership of the model and later deletes it. It must not be the one already held, which is
// deleted first; null just drops the old one.
void MeshMaterialManager::SetLogosModel(AnimatedModel* model)
{
    ReleaseLogosModel();
    m_logosModel = model;
}

void MeshMaterialManager::ReleaseLogosModel()
{
    if (!m_logosModel)
        return;
    m_logosModel->Clear();
    delete m_logosModel;
    m_logosModel = nullptr;
}

void MeshMaterialManager::Load(const CStr& modelPath, const CStr& tablePath)
{
    // A second load must not leak the first model.
    ReleaseLogosModel();
    m_logosModel = new AnimatedModel;
    if (m_logosModel)
    {
        // The loaders log their own failures; an empty logos model then
        // gives the meshes their own first material.
        Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
        if (client && client->loadFromGAM.GetBool())
            m_logosModel->LoadGAM(modelPath, true);
        else
            m_logosModel->LoadFromDraft(modelPath, true);
    }
    // Read even when the model failed to load, since the two are independent.
    ReadTable(tablePath);
}

// Adds to the table without clearing it, so numbers from an earlier load stay unless the new file
// lists them again.
bool MeshMaterialManager::ReadTable(const CStr& tablePath)
{
    DataSources* sources = g_Kernel ? g_Kernel->GetDataSources() : nullptr;
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    if (!file || !file->Open(tablePath.c_str(), FILE_MODE_READ))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: BelongsToLogos: Can't open file: ") + tablePath);
        delete file;
        return false;
    }
    // g_Kernel needs no test here: the file could only have come from it.
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    if (!doc || !doc->LoadFromFile(file))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: BelongsToLogos: Error while reading file: ") + tablePath);
        file->Close();
        delete file;
        return false;
    }
    file->Close();
    delete file;
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    // A document without "Belongs" counts as read and adds no entries.
    if (!root || !doc->FirstChild(root.get(), "Belongs"))
        return true;
    ref_ptr<XmlNode> belong(doc->CreateNode(XML_NODE_NONE, nullptr));
    // Declared outside the loop so that values carry over: id 5 with logo 2, followed by id 6
    // without a logo, maps 6 to 2 as well.
    int id = 0, logo = 0;
    // belong is a cursor: each call moves the same node object on to the next element.
    for (bool found = belong && root->FirstChild(belong.get(), "Belong"); found;
         found = belong->NextSibling(belong.get(), "Belong"))
    {
        // A missing attribute keeps the previous element's number.
        if (const char* text = belong->GetAttribute("id"))
            id = std::atoi(text);
        if (const char* text = belong->GetAttribute("logo"))
            logo = std::atoi(text);
        // For a repeated id the last element wins.
        m_table[id] = logo;
    }
    return true;
}

ModelMaterial* MeshMaterialManager::GetMeshMaterial(SgNode* node, const ModelMesh* mesh) const
{
    if (!mesh)
        return nullptr;
    if (mesh->m_material < 0)
    {
        ModelMaterial* own = mesh->GetMaterial(0);
        // An absent or empty logos model leaves the mesh its own first material.
        if (!m_logosModel || m_logosModel->m_skins.empty() || m_logosModel->m_skins[0].empty())
            return own;
        int32_t belong = 0;
        if (node)
            node->GetPropertyRaw(kNodeBelongProperty, &belong);
        auto found = m_table.find(belong);
        // A belong number not in the table, or a missing node, which counts as number 0, is no
        // error; an unlisted number gets logo 0.
        int logo = found == m_table.end() ? 0 : found->second;
        // A logo the logos model does not have shows logo 0.
        ModelMaterial* material = m_logosModel->GetMaterial(0, logo);
        return material ? material : m_logosModel->GetMaterial(0, 0);
    }
    // Stays 0, the first skin, when there is no node.
    int32_t skin = 0;
    if (node)
        node->GetPropertyRaw(kNodeSkinProperty, &skin);
    return mesh->GetMaterial(skin);
}
