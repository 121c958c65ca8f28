#pragma once
// The writer the generated test levels share: folders, files written whole
// through a temporary name, chunk files, box models by the engine's own
// model writer and player pass maps. Free of the test framework, so the
// level programs and the tests share it.
#include "core/CVector.h"
#include "core/Quaternion.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AnimatedModel;

namespace test {

// The head of every XML file a level holds.
extern const char kLevelXmlHead[];

// One box mesh of the given half sizes about the origin on the first bone
// (the others are load points), in the model's first material; its
// collision shape is the same box.
struct BoxBone
{
    const char* name;  // a literal: the bone tables are static
    CVector position;  // relative to the root
    Quaternion rotation = Quaternion();  // relative to the root
};

// Builds that box model; false when the kernel's pool is out of memory.
bool BuildBoxModel(AnimatedModel& model, const CVector& half, const std::vector<BoxBone>& bones);

// Writes below a root folder; the first failure's reason stays in Error().
class LevelWriter
{
public:
    explicit LevelWriter(const std::string& root) : m_root(root) {}

    // The folder and every one above it below the root.
    bool Dir(const std::string& relative);
    bool File(const std::string& relative, const std::string& bytes);
    bool Xml(const std::string& relative, const std::string& body) { return File(relative, kLevelXmlHead + body); }
    bool Chunks(const std::string& relative, const char* type, uint32_t version,
                const std::vector<std::pair<uint32_t, std::string>>& chunks);
    // A box model written by the engine's draft-model writer.
    bool Model(const std::string& relative, const CVector& half,
               const std::vector<BoxBone>& bones = {{"root", CVector(0, 0, 0)}});
    // A player pass map of that side, passable everywhere, by the map's own
    // writer.
    bool PassMap(const std::string& relative, int side);
    bool Fail(const std::string& why);
    const std::string& Error() const { return m_error; }

private:
    std::string m_root;
    std::string m_error;
};

}  // namespace test
