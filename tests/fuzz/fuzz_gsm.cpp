// Static-model files from arbitrary bytes, in both forms (the container's
// magic decides). A model that loads must save, load back and save again
// to the same bytes; the mesh operations must run on whatever loaded.
#include "FuzzSupport.h"
#include "gsmodel/GSModel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string& in = FuzzFile("gsm-in");
    std::string out1 = in + ".1.gsm", out2 = in + ".2.gsm";
    WriteFuzzFile(in, data, size);
    GSModel model;
    if (!model.Load(in.c_str()))
        return 0;
    model.ComputeNormals(1);
    model.ComputeNormals(0);
    model.FlipWinding();
    model.ComputeBoundingBox();
    if (!model.Save(out1.c_str()))
        abort();
    GSModel again;
    if (!again.Load(out1.c_str()) || !again.Save(out2.c_str()) || ReadFuzzFile(out1) != ReadFuzzFile(out2))
    {
        fprintf(stderr, "a saved model did not come back the same\n");
        abort();
    }
    // Placed last: it moves the indices into the shared buffer's range.
    if (model.CheckModelling("fuzz", 1000, 0))
    {
        std::string vertices(size_t(model.GetRenderVertexCount()) * GSModel::kVertexStride, '\0');
        std::string indices(size_t(model.GetRenderIndexCount()) * 2, '\0');
        model.CopyToBuffers(&vertices[0], reinterpret_cast<uint16_t*>(&indices[0]));
    }
    return 0;
}
