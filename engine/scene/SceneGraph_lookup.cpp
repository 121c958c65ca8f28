// SceneGraph: finding nodes by name and by path, and the tree dump.
#include "scene/SceneGraph.h"

#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Serialization.h"
#include "file/FileObject.h"

namespace {

SgNode* AsNode(Object* object)
{
    return KindCast<SgNode>(object);
}

// Depth first, parent before children, so of several nodes with the same name the first in this
// order wins. Children that are not nodes are skipped together with all below them.
SgNode* FindInSubtree(SgNode* node, const CStr& name)
{
    if (node->GetName() == name)
        return node;
    for (Object* c = node->GetFirstChild(); c; c = c->GetNextSibling())
        if (SgNode* child = AsNode(c))
            if (SgNode* found = FindInSubtree(child, name))
                return found;
    return nullptr;
}

// Writes one line per node, parent first. A short write stops the whole walk, since false is
// passed up through each level.
bool DumpSubtree(FileObject* file, SgNode* node)
{
    CStr position, rotation;
    VectorToStr(position, node->GetPosition());
    QuaternionToStr(rotation, node->GetRotation());
    CStr line = node->GetName() + " pos(" + position + ") rot(" + rotation + ") \n";
    if (file->Write(line.c_str(), static_cast<uint32_t>(line.length())) != static_cast<uint32_t>(line.length()))
        return false;
    for (Object* c = node->GetFirstChild(); c; c = c->GetNextSibling())
        if (SgNode* child = AsNode(c))
            if (!DumpSubtree(file, child))
                return false;
    return true;
}

}  // namespace

SgNode* SceneGraph::FindNodeByName(const CStr& name)
{
    return FindInSubtree(&m_root, name);
}

// Each name goes one level down from the root, whose own name is not part of the path. An empty
// path gives the root, a missing child null.
SgNode* SceneGraph::FindNodeByPath(const NodePath& path)
{
    SgNode* node = &m_root;
    for (const CStr& name : path)
    {
        node = AsNode(node->FindChild(name));
        if (!node)
            return nullptr;
    }
    return node;
}

// Old content of path is dropped. The root's name is left out, so the root itself, like null,
// gives an empty path.
void SceneGraph::GetNodePath(SgNode* node, NodePath& path)
{
    path.clear();
    for (Object* n = node; n && n != &m_root; n = n->GetParent())
        path.push_back(n->GetName());
}

int SceneGraph::DumpToFile(const char* fileName)
{
    DataSources* sources = g_Kernel ? g_Kernel->GetDataSources() : nullptr;
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    if (!file || !file->Open(fileName, FILE_MODE_WRITE))
    {
        delete file;
        return 0;
    }
    // A failed write keeps the old dump: the close then commits nothing.
    if (!DumpSubtree(file, &m_root))
        file->Discard();
    int result = file->Close();
    delete file;
    return result;
}
