#pragma once
// ExternalPaths: the level's named paths ("external_paths.xml"), each an
// ordered list of 2-D points, which vehicles follow and walking units add
// to their walk lists by name. One table per level; the table owns its
// paths. A name it does not hold answers the empty path with a warning.
//
// File: root "Paths", "Path" elements with "Name", "Point" children with
// "coord" ("%f %f" read, "%.3f %.3f" written). A bad "Path" or "Point"
// costs only that element; every failure is a log line and false.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <map>
#include <vector>

struct PathPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

typedef std::vector<PathPoint, KernelAllocator<PathPoint>> ExternalPath;

class ExternalPaths
{
public:
    KERNEL_ALLOCATED
    typedef std::map<CStr, ExternalPath, std::less<CStr>, KernelAllocator<std::pair<const CStr, ExternalPath>>>
        PathTable;

    // Empties the table, then reads the file; true when it was read.
    bool LoadFromFile(const char* fileName);
    // False for an empty name or a file that cannot be written; the file
    // is replaced only once it is complete.
    bool SaveToFile(const char* fileName) const;

    // The path, or the empty path (with a warning) for a name not held.
    const ExternalPath& GetPath(const CStr& name) const;
    // Creates or replaces; false for an empty name.
    bool SetPath(const CStr& name, const ExternalPath& points);
    // False when the name is taken.
    bool AddPath(const CStr& name, const ExternalPath& points);
    bool RemovePath(const CStr& name);
    const PathTable& GetPaths() const { return m_paths; }

private:
    void WarnMissing(const CStr& name) const;

    PathTable m_paths;
    ExternalPath m_emptyPath;
};
