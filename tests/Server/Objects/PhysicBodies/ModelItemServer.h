#pragma once
// A resource server of named items whose model query answers the models a
// test, bench or fuzz target built in code; every other query is the base
// server's. Free of the test framework, so programs without it share it.
#include "models/AnimatedModel.h"
#include "scene/NodeRecords.h"
#include "scene/servers/ResourceServer.h"

namespace test {

class ModelItemServer : public ResourceServer
{
public:
    int AddItem(const char*, const char* name) override
    {
        ResourceItem item;
        item.name = name;
        m_items.push_back(item);
        RebuildNameIndex();
        return GetItemCount() - 1;
    }
    bool QueryItem(int id, int code, void* out) override
    {
        if (code != NODE_QUERY_MODEL || !IsValidId(id))
            return ResourceServer::QueryItem(id, code, out);
        AnimatedModel* model = nullptr;
        const bool answered = FindModel(id, model);
        *static_cast<AnimatedModel**>(out) = model;
        return answered;
    }
    bool Notify(int) override { return true; }
    void RenderItem(int, void*) override {}
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(ItemRefs&) override {}

protected:
    // The item's model (null for none) and whether the query is answered.
    virtual bool FindModel(int id, AnimatedModel*& model) = 0;
};

}  // namespace test
