# Unity builds: each library and test program compiles its sources in
# batches, so the headers they share are parsed once a batch instead of once
# a source; a clean build costs much less. Sources that keep
# file-local helpers under a name another source of the same target also
# uses are compiled on their own (listed below, relative to the top).

set(PV_UNITY_SKIP
  Server/Ai/AIManager.cpp
  Server/Objects/Base/ObjContainer_script.cpp
  Server/Objects/Base/SimplePhysicObj_state.cpp
  engine/core/NumberText.cpp
  engine/file/ChunkFile.cpp
  engine/landscape/Landscape_water.cpp
  engine/particles/ParticleForces.cpp
  engine/particles/ParticleSystem_kinds.cpp
  engine/particles/ParticleSystem_strips.cpp
  engine/scene/ShadowVolumes.cpp
  engine/scene/servers/AnimatedModelsServer_impostors.cpp
  engine/scene/servers/AnimatedModelsServer_render.cpp
  engine/scene/servers/LightsServer.cpp
  engine/scene/servers/ProjectorsServer.cpp
  engine/ui/ImageWnd.cpp
  engine/ui/ListDlg.cpp
  engine/ui/TextDraw.cpp
  platform/dbghelp/ToolHelp.cpp
  platform/mfc/qt/QtInput.cpp
  tests/Parlavex/EditorEndToEndTest.cpp
  tests/Parlavex/ReplyPageEndToEndTest.cpp
  tests/Parlavex/ReplyPagePasteTest.cpp
  tests/Server/Objects/Base/JointedObjTest.cpp
  tests/Server/ResourceManagerTest.cpp
  tests/Server/components/BoundedValuesTest.cpp
  tests/core/XmlAttributesTest.cpp
  tests/engine/app/ApplicationKeysTest.cpp
  tests/engine/models/AnimatedModelActionsTest.cpp
  tests/engine/ode/OdeBoxesTest.cpp
  tests/engine/ode/OdeEnableTest.cpp
  tests/engine/ode/OdeGroupTest.cpp
  tests/engine/scene/servers/LightsServerTest.cpp
  tests/engine/ui/GlyphButtonTest.cpp
  tests/engine/ui/ImageWndTest.cpp
  tests/engine/ui/LineWndTest.cpp
  tests/engine/ui/ScrollWndTest.cpp
  tests/engine/ui/SliderWndTest.cpp
  tests/engine/ui/TabWndTest.cpp
  tests/platform/dbghelp/MiniDumpTest.cpp
)

# A target's source as a normal absolute path.
function(pv_source_path source srcdir out)
  if(IS_ABSOLUTE ${source})
    set(full ${source})
  else()
    set(full ${srcdir}/${source})
  endif()
  cmake_path(NORMAL_PATH full)
  set(${out} ${full} PARENT_SCOPE)
endfunction()

function(pv_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    pv_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(pv_apply_unity_skips)
  set(skip "")
  foreach(src ${PV_UNITY_SKIP})
    list(APPEND skip ${CMAKE_SOURCE_DIR}/${src})
  endforeach()
  pv_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(srcdir ${target} SOURCE_DIR)
    foreach(source ${sources})
      pv_source_path(${source} ${srcdir} full)
      if(full IN_LIST skip)
        set_source_files_properties(${full} TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

pv_apply_unity_skips()
