# Every source and header of the product compiles on its own. The unity
# batches hide a missing include (an earlier source of the batch brought it
# in), and the fuzz build, which compiles each source alone, is the first
# to trip on it. So the check parses each source, and each header included
# into an empty file, alone with its target's include paths and
# definitions; syntax only, no code is made. A stamp per file and the
# compiler's dependency list make a rebuild check only what changed, and the
# compiler cache answers a file parsed before.

# The product's own folders: test and benchmark programs are left out.
set(PV_SELF_CONTAINED_DIRS engine Server platform Game Parlavex include)

function(pv_self_contained_flags target out)
  # The compiler's own folder given again with -I would break its
  # #include_next order.
  set(includes "$<FILTER:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include/?$>")
  set(defines "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  set(${out}
      "$<$<BOOL:${includes}>:-I$<JOIN:${includes},$<SEMICOLON>-I>>"
      "$<$<BOOL:${defines}>:-D$<JOIN:${defines},$<SEMICOLON>-D>>"
      -std=c++${CMAKE_CXX_STANDARD} -fPIC -w -fsyntax-only
      PARENT_SCOPE)
endfunction()

# One stamp: the file parsed alone (a header through -include on an empty
# file), with the target's flags.
function(pv_self_contained_stamp target file list_name)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
  set(stamp ${CMAKE_BINARY_DIR}/self-contained/${rel}.ok)
  pv_self_contained_flags(${target} flags)
  if(file MATCHES "\\.h$")
    set(input -x c++ -include ${file} /dev/null)
  else()
    set(input ${file})
  endif()
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${PV_CCACHE} ${CMAKE_CXX_COMPILER} ${flags} -MD -MT ${stamp} -MF ${stamp}.d ${input}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${file}
    DEPFILE ${stamp}.d
    COMMENT "Compiling ${rel} on its own"
    COMMAND_EXPAND_LISTS VERBATIM)
  set(${list_name} ${${list_name}} ${stamp} PARENT_SCOPE)
endfunction()

function(check_self_contained)
  set(roots "")
  foreach(dir ${PV_SELF_CONTAINED_DIRS})
    list(APPEND roots ${CMAKE_SOURCE_DIR}/${dir}/)
  endforeach()
  pv_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(stamps "")
  set(owners "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(srcdir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      if(NOT source MATCHES "\\.cpp$" OR source MATCHES "\\$<")
        continue()
      endif()
      pv_source_path(${source} ${srcdir} full)
      get_source_file_property(generated ${full} TARGET_DIRECTORY ${target} GENERATED)
      set(inside OFF)
      foreach(root ${roots})
        string(FIND "${full}" "${root}" at)
        if(at EQUAL 0)
          set(inside ON)
        endif()
      endforeach()
      if(NOT inside OR generated OR NOT EXISTS ${full} OR full IN_LIST owners)
        continue()
      endif()
      list(APPEND owners ${full})
      pv_self_contained_stamp(${target} ${full} stamps)
      # A source whose first include is its own header checks that header
      # too; any other header takes the flags of its source's target.
      get_filename_component(dir ${full} DIRECTORY)
      get_filename_component(stem ${full} NAME_WE)
      string(MAKE_C_IDENTIFIER "${dir}/${stem}" key)
      file(STRINGS ${full} first REGEX "^#include" LIMIT_COUNT 1)
      if(first MATCHES "[\"/]${stem}\\.h\"")
        set(first_${key} ON)
      endif()
      set(stem_${key} ${target})
      # Else the flags of the target with the most libraries among those
      # with sources in the folder: the one that sees the most headers.
      string(MAKE_C_IDENTIFIER "${dir}" key)
      get_target_property(links ${target} LINK_LIBRARIES)
      list(LENGTH links reach)
      if(NOT DEFINED best_${key} OR reach GREATER best_reach_${key})
        set(best_${key} ${target})
        set(best_reach_${key} ${reach})
      endif()
    endforeach()
  endforeach()

  set(globs "")
  foreach(root ${roots})
    list(APPEND globs ${root}*.h)
  endforeach()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${globs})
  foreach(header ${headers})
    get_filename_component(dir ${header} DIRECTORY)
    get_filename_component(stem ${header} NAME_WE)
    string(MAKE_C_IDENTIFIER "${dir}/${stem}" key)
    if(first_${key})
      continue()
    endif()
    set(owner "${stem_${key}}")
    # The nearest folder up the tree that holds a checked source; the
    # top-level include folder is the core library's.
    while(owner STREQUAL "")
      string(MAKE_C_IDENTIFIER "${dir}" key)
      if(DEFINED best_${key})
        set(owner ${best_${key}})
      elseif(dir STREQUAL CMAKE_SOURCE_DIR OR dir STREQUAL "/")
        break()
      else()
        get_filename_component(dir ${dir} DIRECTORY)
      endif()
    endwhile()
    if(owner STREQUAL "" AND TARGET engine_core)
      set(owner engine_core)
    endif()
    if(NOT owner STREQUAL "")
      pv_self_contained_stamp(${owner} ${header} stamps)
    endif()
  endforeach()
  add_custom_target(self_contained ALL DEPENDS ${stamps})
endfunction()
