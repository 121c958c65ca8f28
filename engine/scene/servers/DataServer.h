#pragma once
// DataServer: fills the scene's resource servers from servers files, writes
// them back and tells them when a level has finished loading.
//
// The nine servers that servers files name are taken from the host's
// SceneServers in one fixed order (loaded, saved and told in it); a null
// server is skipped. A servers file is XML: the first "Servers" element of
// the document holds at most one element per server (the first of each
// name is read), each holding "Item" elements with "id" and "file".

#include "core/stringqel.h"
#include "scene/servers/ResourceServer.h"

#include <cstdint>
#include <set>

class ServerHost;

class DataServer
{
public:
    typedef std::set<int32_t, std::less<int32_t>, KernelAllocator<int32_t>> IdSet;

    // The servers, strings and progress come from host.
    explicit DataServer(ServerHost& host) : m_host(host) {}

    // True when the file was read, holds "Servers" and every server element
    // it holds loaded; a failing server stops the load (the later servers
    // are neither loaded nor precached). Every server is precached after
    // its turn, with or without an element. No server keeps the progress
    // callback afterwards.
    bool LoadServers(const CStr& fileName, bool drawOwnProgress);
    // Every item of the nine servers. False (the old file kept) when the
    // file could not be written.
    bool SaveServers(const CStr& fileName);
    // Only the static and animated model items that the scene's nodes use,
    // with extraAnimatedIds added to the animated ones; the other servers'
    // elements stay empty. False when the file could not be written.
    bool SaveUsedServers(const CStr& fileName, const IdSet& extraAnimatedIds);
    void PostLoadServers();

    // Progress callbacks: one frame of the loading bar on the host's device
    // (user ignored), or the host's progress display with the CStr user
    // points at.
    static void DrawLoadingBar(int percent, void* user);
    static void ForwardLoadingProgress(int percent, void* user);

    static const int kServerCount = 9;

private:
    struct Entry
    {
        ResourceServer* server;
        const char* elementName;
    };
    void BuildTable(Entry (&table)[kServerCount]) const;
    bool Write(const CStr& fileName, XmlDocument* doc);

    ServerHost& m_host;
};
