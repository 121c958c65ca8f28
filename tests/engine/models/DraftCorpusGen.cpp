// Writes the seed files of the draft model fuzz target from the test
// fixtures' bytes: draft_corpus_gen <folder>. Not a test; run it again when
// the fixtures change and check in what it writes.
#include "models/AnimatedModel.h"
#include "DraftBytes.h"

#include <cstdio>
#include <string>

using namespace test::draftfile;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: draft_corpus_gen <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    auto write = [&](const char* name, const test::GamChunks& chunks, uint32_t version) {
        if (!Write(folder + "/" + name, chunks, "DFT", version))
        {
            fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name);
            ok = false;
        }
    };
    write("fixture", Fixture(), 1);
    write("fixture-v0", Fixture(), 0);

    // Only the chunks a file must have, the single skin of chunk 2 in place of chunk 8.
    test::GamChunks required = Fixture();
    for (uint32_t id : {4u, 5u, 7u, 9u, 10u, 11u})
        required.erase(id);
    required.erase(8);
    required[6] = Header(4, 2, 3, 0).s;
    required[2] = Material(0, "", {}).s + Material(1, "", {}).s;
    write("required-chunks", required, 1);

    write("small-rigid", Small({Triangle(1, 1, 0, 5)}), 1);
    Mesh skinned = Triangle(2, 0, 0, 0);
    skinned.components.push_back({22, 0});
    skinned.data.push_back(Weights({{{1, 1.0f}}, {{0, 0.5f}, {1, 0.5f}}, {{0, 1.0f}}}));
    write("small-skinned", Small({skinned}), 1);

    // Models the reader takes that the writer must store so they read back,
    // or refuse: no skin under a header of 2^31 - 1 materials a skin; a
    // skinned mesh made static in a model without bones; a skinned mesh
    // without weights; an empty skinned mesh.
    test::GamChunks noSkins = Small({Triangle(1, 1, 0, 5)});
    noSkins[6] = Header(1, 0x7FFFFFFF, 2, 0).s;
    noSkins[8] = test::Bytes().I32(0).s;
    write("no-skins", noSkins, 1);
    Mesh zeroWeights = Triangle(2, 0, 0, 0);
    zeroWeights.components.push_back({22, 0});
    zeroWeights.data.push_back(Weights({{}, {}, {}}));
    test::GamChunks boneless = Small({zeroWeights});
    boneless[6] = Header(1, 1, 0, 0).s;
    boneless[3] = "";
    write("boneless-skinned", boneless, 1);
    test::GamChunks weightless = Small({Triangle(2, 0, 0, 0)});
    weightless[4] = SequenceBlock("STAND1", 1, 10, 0, {}, {At(0, 0, 0), At(1, 0, 0)}).s;
    weightless[6] = Header(1, 1, 2, 1).s;
    write("skinned-without-weights", weightless, 1);
    Mesh empty = skinned;
    empty.vertices = 0;
    empty.data = {"", "", "", ""};
    empty.triangles.clear();
    write("empty-skinned", Small({empty, Triangle(1, 1, 0, 5)}), 1);
    return ok ? 0 : 1;
}
