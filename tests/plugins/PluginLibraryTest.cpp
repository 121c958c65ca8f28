/*
 * Binds the null renderer, input and sound plug-ins by name and uses each as the engine would,
 * then checks what a failed bind leaves behind. A Bind function loads the library, finds its
 * factory and returns a device holding one reference; the library object keeps the result code and
 * the module. Device memory comes from the kernel through the plug-in services, so the tests can
 * measure it and make it fail. A device must be released before its library is unloaded, since its
 * code lives there.
 */
#include "plugins/PluginLibrary.h"

#include "core/Kernel.h"
#include "plugins/InputDevice.h"
#include "plugins/RenderDevice.h"
#include "plugins/SoundDevice.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"
#include "win32/Module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The plug-ins report through a plain function pointer, so the lines are gathered in a global that
// SetUp empties for each test.
std::vector<std::string> g_pluginLines;

void CollectLine(const char* message) { g_pluginLines.push_back(message); }

class PluginLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The plug-ins are built into their own folder, not beside the test.
        SetDllDirectoryA(PV_PLUGIN_DIR);
        g_pluginLines.clear();
    }
    void TearDown() override { SetDllDirectoryA(nullptr); }

    // As a member it exists before SetUp and until after TearDown, so it covers everything a test
    // binds.
    test::KernelLog log;
};

TEST_F(PluginLibraryTest, NullRendererLoadsByNameAndDraws)
{
    PluginLibrary library;
    RenderDevice* device = BindRenderDevice(library, g_Kernel);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(library.GetResult(), PluginLibrary::PLUGIN_BOUND);
    EXPECT_TRUE(log.Contains("NOTE! plug-in dxrender9.dll is bound"));
    EXPECT_TRUE(log.Contains("null renderer: created"));

    ASSERT_TRUE(device->CreateDevice(CollectLine, g_Kernel));
    EXPECT_TRUE(device->Init3D(nullptr));
    ASSERT_EQ(g_pluginLines.size(), 1u);
    // What a frame of drawing code asks for is there, with real memory.
    int vb = device->GetDynamicBuffer(RENDER_FORMAT_SCREEN);
    int first = -1;
    // Asks for room for four vertices; first receives the place in the buffer where they start.
    auto* quad = static_cast<ScreenVertex*>(device->LockDynamicBuffer(vb, 4, &first, 0));
    ASSERT_NE(quad, nullptr);
    memset(quad, 0, 4 * sizeof(ScreenVertex));
    device->UnlockBuffer(vb);
    int ib = device->CreateIndexBuffer(6, 0);
    uint16_t* indices = device->LockIndexBuffer(ib, 0, nullptr, 0);
    ASSERT_NE(indices, nullptr);
    // The last of the six indices, so the write touches the end of the locked memory.
    indices[5] = 3;
    device->UnlockIndexBuffer(ib);
    int texture = device->LoadTexture("data\\env\\bgmount.tga", 2);
    EXPECT_GE(texture, 0);
    EXPECT_TRUE(device->BeginScene());
    device->SetTexture(0, texture, -1.0);
    // Passing first here lets the indices count from the quad's own start, wherever the dynamic
    // buffer placed it.
    device->SetIndexBuffer(ib, first);
    device->SetVertexBuffer(vb);
    // Two triangles use the six indices and four vertices reserved above.
    device->DrawIndexed(RENDER_TRIANGLE_LIST, 0, 4, 0, 2);
    device->EndScene();
    EXPECT_TRUE(device->Present());
    // Takes the handle's address and sets it to -1, so a stale handle is not left with the caller.
    device->ReleaseTexture(&texture);
    device->ReleaseIndexBuffer(&ib);
    EXPECT_EQ(texture, -1);

    // The last reference destroys the device inside the library.
    EXPECT_EQ(device->Release(), 0);
    // Only now, with the count at 0 and the device gone, may the library's code be unmapped.
    library.Unload();
    EXPECT_EQ(library.GetModule(), nullptr);
}

TEST_F(PluginLibraryTest, NullInputLoadsByNameAndReadsNothing)
{
    PluginLibrary library;
    InputDevice* input = BindInputDevice(library, g_Kernel);
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(log.Contains("NOTE! plug-in input_di8.dll is bound"));
    input->Init(g_Kernel, CollectLine);
    input->Update();
    int key = -1;
    uint8_t scan = 1, pressed = 1;
    double time = -1;
    // With no device behind it there is never an event to hand out, whatever the out parameters
    // held before.
    EXPECT_FALSE(input->NextKeyEvent(&key, &scan, &pressed, &time, true));
    EXPECT_EQ(input->GetMouseDeltaX(), 0);
    EXPECT_EQ(input->GetWheelDelta(), 0);
    EXPECT_FALSE(input->IsButtonDown(0));
    EXPECT_EQ(input->GetExtraButtons(10), 0u);
    EXPECT_EQ(input->Release(), 0);
}

TEST_F(PluginLibraryTest, NullSoundLoadsByNameAndPlaysNothing)
{
    PluginLibrary library;
    SoundDevice* sound = BindSoundDevice(library, g_Kernel);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(log.Contains("NOTE! plug-in sound.dll is bound"));
    ASSERT_TRUE(sound->Init(CollectLine, 44100, 16, 16, "data\\sounds\\SoundGroups.xml"));
    int id = sound->LoadSound("data\\sounds\\click.wav", 0, nullptr, 4, 255);
    EXPECT_GE(id, 0);
    int voice = sound->PlaySound(id, 0);
    EXPECT_GE(voice, 0);
    // A voice counts as playing until it is stopped, although the null device makes no sound.
    EXPECT_TRUE(sound->IsVoicePlaying(voice));
    sound->StopSound(voice);
    EXPECT_FALSE(sound->IsVoicePlaying(voice));
    sound->ReleaseSound(id);
    EXPECT_EQ(sound->Release(), 0);
}

TEST_F(PluginLibraryTest, AReferenceKeepsTheDeviceAlive)
{
    PluginLibrary library;
    RenderDevice* device = BindRenderDevice(library, g_Kernel);
    ASSERT_NE(device, nullptr);
    // Binding already gave one reference, so this makes two. After one Release the device must
    // still work, as the texture load shows.
    EXPECT_EQ(device->AddRef(), 2);
    EXPECT_EQ(device->Release(), 1);
    EXPECT_GE(device->LoadTexture("still.tga", 2), 0);
    EXPECT_EQ(device->Release(), 0);
}

// A plug-in's device lives in the kernel's memory: the factory's services
// forward to the kernel's callbacks as they are at the time of the call.
TEST_F(PluginLibraryTest, DevicesComeFromTheKernelsMemoryThroughTheServices)
{
    const PluginServices* services = GetPluginServices();
    ASSERT_NE(services, nullptr);
    ASSERT_TRUE(services->allocate && services->release && services->log);
    PluginLibrary library;
    size_t before = g_Kernel->GetMemoryUsed();
    RenderDevice* device = BindRenderDevice(library, g_Kernel);
    ASSERT_NE(device, nullptr);
    // The growth shows that the device was allocated from the kernel and not from the plug-in's
    // own heap.
    EXPECT_GT(g_Kernel->GetMemoryUsed(), before);
    EXPECT_EQ(device->Release(), 0);
    {
        // Confined to this block so that later allocations work again. The count of calls proves
        // the bind really asked for memory and did not fail for some other reason.
        test::FailAllocation fail(1);
        EXPECT_EQ(BindRenderDevice(library, g_Kernel), nullptr);
        EXPECT_GE(fail.Calls(), 1);
    }
    // The library and its factory were found, but the factory made nothing: that is a different
    // result from a missing library or factory.
    EXPECT_EQ(library.GetResult(), PluginLibrary::PLUGIN_NO_INTERFACE);
    services->log("a plug-in line");
    EXPECT_TRUE(log.Contains("a plug-in line"));
}

struct BindFailure
{
    const char* label;
    std::string fileName;
    PluginLibrary::Result result;
    // Only a part of the logged text needs to match, so the missing factory case can leave out the
    // folder.
    const char* logLine;
    // Once the library has loaded, a failure in a later step leaves its module in place.
    bool staysLoaded;
};

// WithParamInterface adds the parameter to the existing fixture; TestWithParam would bring a
// second Test base.
class PluginBindFailure : public PluginLibraryTest, public ::testing::WithParamInterface<BindFailure>
{
};

// One entry for each step at which binding can stop: loading, finding the factory, and creating
// the device. Error 126 is ERROR_MOD_NOT_FOUND.
const BindFailure kFailures[] = {
    {"MissingLibrary", "nosuchrenderer.dll", PluginLibrary::PLUGIN_NO_LIBRARY,
     "ERROR! PluginLibrary::Bind -- cannot load plug-in nosuchrenderer.dll, GetLastError() = 126", false},
    {"MissingFactory", PV_FIXTURE_MODULE_DIR "/nofactory.dll", PluginLibrary::PLUGIN_NO_FACTORY,
     "/nofactory.dll has no factory createIRenderer", true},
    {"FactoryAnswersNull", PV_FIXTURE_MODULE_DIR "/nullfactory.dll", PluginLibrary::PLUGIN_NO_INTERFACE,
     "ERROR! PluginLibrary::Bind -- factory createIRenderer of plug-in " PV_FIXTURE_MODULE_DIR
     "/nullfactory.dll made no interface",
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, PluginBindFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<BindFailure>& info) { return std::string(info.param.label); });

TEST_P(PluginBindFailure, IsLoggedAndAnsweredWithNull)
{
    const BindFailure& f = GetParam();
    PluginLibrary library;
    EXPECT_EQ(BindRenderDevice(library, g_Kernel, f.fileName.c_str()), nullptr);
    EXPECT_EQ(library.GetResult(), f.result);
    EXPECT_TRUE(log.Contains(f.logLine)) << f.logLine;
    EXPECT_EQ(library.GetModule() != nullptr, f.staysLoaded);
}

}  // namespace
