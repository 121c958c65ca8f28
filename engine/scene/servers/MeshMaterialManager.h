#pragma once
// MeshMaterialManager: which material a mesh of an animated model is drawn
// with. A mesh whose material index is negative shows the logo of the party
// the node belongs to: the logos are the materials of set 0 of a separate
// model (the logos model), and a small XML file maps belong numbers to logo
// numbers. Every other mesh uses the material set the node selected.
//
// The animated models server owns one: its Init loads it, its release of
// render resources drops the logos model (the table stays), its destructor
// destroys it. Failures are logged; the table then stays as it was, so every
// logo mesh falls back to logo 0.
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <map>

class AnimatedModel;
class ModelMesh;
class SgNode;
struct ModelMaterial;

// Node properties the manager reads.
const int kNodeBelongProperty = 0x1101;
const int kNodeSkinProperty = 0x2202;

class MeshMaterialManager
{
public:
    KERNEL_ALLOCATED

    typedef std::map<int, int, std::less<int>, KernelAllocator<std::pair<const int, int>>> BelongTable;

    MeshMaterialManager() {}
    ~MeshMaterialManager();
    MeshMaterialManager(const MeshMaterialManager&) = delete;
    MeshMaterialManager& operator=(const MeshMaterialManager&) = delete;

    // A new logos model loaded from modelPath (GAM when loadFromGAM is on,
    // else the draft file), then the belong-to-logo entries of tablePath
    // merged into the table.
    void Load(const CStr& modelPath, const CStr& tablePath);
    // Reads a "Belongs" file into the table (a later entry for a belong
    // overwrites an earlier one); false, with a log line, when the file
    // cannot be opened or parsed.
    bool ReadTable(const CStr& tablePath);
    // The material the mesh is drawn with on that node; null only when the
    // mesh has no material to give.
    ModelMaterial* GetMeshMaterial(SgNode* node, const ModelMesh* mesh) const;
    // Clears and frees the logos model; the table stays.
    void ReleaseLogosModel();

    AnimatedModel* GetLogosModel() const { return m_logosModel; }
    // For tests and tools that build a logos model themselves; the manager
    // owns it afterwards.
    void SetLogosModel(AnimatedModel* model);
    const BelongTable& GetTable() const { return m_table; }

private:
    AnimatedModel* m_logosModel = nullptr;
    BelongTable m_table;
};
