# libFuzzer targets for the loaders of outside data, the seeds they start from, and the manifest
# the scripts run them from.
#
#   kavra_add_fuzz_target(<Name> LAYER <layer library> SOURCES <sources...>
#                         [SEEDS <folder> [SEEDS_TARGET <target>] | CORPUS <folder>]
#                         [REPLAY <test program> DEFINITION <macro>]
#                         [TARGET <executable>] [LIBRARIES <targets...>]
#                         [OPTIONS <libFuzzer flags...>] [ENVIRONMENT <VAR=value...>])
#
# In a Tests/<folder>/CMakeLists.txt, with the fuzz code in Fuzz/ beside it:
# - SEEDS: Fuzz/Make<Name>Seeds.cpp becomes the program Make<Name>Seeds (on LAYER and the data writer),
#   which the target <Name>FuzzSeeds runs at build time to write the seeds into
#   <build folder>/<folder>, emptied first. With SEEDS_TARGET, that existing target writes the
#   folder instead (one seed program for several targets). CORPUS: the seeds are kept in the tree,
#   in <folder> of the source folder. Neither: the target starts from no seeds.
# - REPLAY: the test program (declared before) that replays the seeds on every compiler; it gets
#   <macro>="<seed folder>" and, with SEEDS, waits for them to be written.
# - With clang, but not beside ThreadSanitizer: the executable TARGET (default Fuzz<Name>) from
#   Fuzz/<Name>FuzzTarget.cpp and SOURCES (the code under test, whose coverage guides the fuzzer),
#   with the fuzzer and the address and undefined-behaviour sanitizers, on LAYER and LIBRARIES. In
#   the address and undefined-behaviour build the engine's libraries carry the coverage
#   (KAVRA_FUZZ_COVERAGE_IN_LIBRARIES): a source one of them compiles is linked from that library,
#   and only the others are compiled for the target.
#   Elsewhere SOURCES are built again for the target, at -O1 in a Debug build for speed, each source
#   alone. The target kavra_fuzz_targets builds them all. Further
#   settings (include folders, definitions, dependencies) go on the target after the call,
#   under if(TARGET <executable>).
# - OPTIONS and ENVIRONMENT: what the target needs on every run, beyond what scripts/fuzz gives
#   every target (-close_fd_mask=1, -timeout, the time): libFuzzer flags such as -max_len=4096
#   (they come after and win), and variables such as ASAN_OPTIONS=... (replacing the caller's).
#
# Every target is a line of <build folder>/fuzz-targets.txt (written at configure time, clang
# only; the header line names the fields). scripts/fuzz and scripts/test read only that file:
# a new target needs no edit of either. By hand: scripts/fuzz <Name> [seconds], scripts/fuzz --list.
# For example:
#   kavra_add_fuzz_target(Camera LAYER kavra_rendering SEEDS camera-seeds
#     REPLAY TestRendering DEFINITION KAVRA_CAMERA_SEED_CORPUS
#     SOURCES ${PROJECT_SOURCE_DIR}/Runtime/Rendering/Camera.cpp)

add_custom_target(kavra_fuzz_targets)

# The library of Runtime/ or External/ that compiles the source (an absolute path), or "" for none.
# The table is read once, at the first call: every library is declared before Tests/.
function(_kavra_library_of_source src out)
  get_property(_read GLOBAL PROPERTY KAVRA_LIBRARY_SOURCES_READ)
  if(NOT _read)
    set(_dirs ${PROJECT_SOURCE_DIR}/Runtime ${PROJECT_SOURCE_DIR}/External)
    while(_dirs)
      list(POP_FRONT _dirs _dir)
      get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
      list(APPEND _dirs ${_subdirs})
      get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(_target IN LISTS _targets)
        get_target_property(_type ${_target} TYPE)
        if(NOT _type STREQUAL "STATIC_LIBRARY")
          continue()
        endif()
        get_target_property(_srcs ${_target} SOURCES)
        get_target_property(_target_dir ${_target} SOURCE_DIR)
        foreach(_s IN LISTS _srcs)
          if(_s MATCHES "^\\$<")
            continue()
          endif()
          cmake_path(ABSOLUTE_PATH _s BASE_DIRECTORY ${_target_dir} NORMALIZE OUTPUT_VARIABLE _abs)
          set_property(GLOBAL PROPERTY KAVRA_LIBRARY_OF_${_abs} ${_target})
        endforeach()
      endforeach()
    endwhile()
    set_property(GLOBAL PROPERTY KAVRA_LIBRARY_SOURCES_READ ON)
  endif()
  cmake_path(NORMAL_PATH src OUTPUT_VARIABLE _abs)
  get_property(_library GLOBAL PROPERTY KAVRA_LIBRARY_OF_${_abs})
  set(${out} "${_library}" PARENT_SCOPE)
endfunction()
set_property(GLOBAL PROPERTY KAVRA_FUZZ_MANIFEST "")

#   kavra_seed_program_as_test_code(<executable>): a seed writer is compiled as test code, with the
#   test programs' precompiled header: each compiled alone with the engine's optimisation and full
#   debug information took about 2 s, some 110 s of every configuration's build.
function(kavra_seed_program_as_test_code target)
  target_link_libraries(${target} PRIVATE kavra_test_code)
  target_precompile_headers(${target} REUSE_FROM kavra_test_main)
endfunction()

function(kavra_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "LAYER;SEEDS;SEEDS_TARGET;CORPUS;REPLAY;DEFINITION;TARGET"
    "SOURCES;LIBRARIES;OPTIONS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LAYER)
    message(FATAL_ERROR "kavra_add_fuzz_target(${name}): LAYER is required")
  endif()
  if(ARG_REPLAY AND NOT ARG_DEFINITION)
    message(FATAL_ERROR "kavra_add_fuzz_target(${name}): REPLAY needs DEFINITION")
  endif()
  if(ARG_SEEDS_TARGET AND NOT ARG_SEEDS)
    message(FATAL_ERROR "kavra_add_fuzz_target(${name}): SEEDS_TARGET needs SEEDS")
  endif()
  # The manifest separates its fields with '|' and the items of a field with ';'.
  foreach(_item IN LISTS ARG_OPTIONS ARG_ENVIRONMENT)
    if(_item MATCHES "[|\n]")
      message(FATAL_ERROR "kavra_add_fuzz_target(${name}): '${_item}' holds '|' or a line break")
    endif()
  endforeach()
  # scripts/fuzz finds a target by its name.
  get_property(_names GLOBAL PROPERTY KAVRA_FUZZ_NAMES)
  if(name IN_LIST _names)
    message(FATAL_ERROR "kavra_add_fuzz_target(${name}): the name is taken")
  endif()
  set_property(GLOBAL APPEND PROPERTY KAVRA_FUZZ_NAMES ${name})
  set(_target ${ARG_TARGET})
  if(NOT _target)
    set(_target Fuzz${name})
  endif()

  set(_seed_target)
  set(_seeds)
  set(_kind none)
  if(ARG_SEEDS)
    set(_seeds ${CMAKE_CURRENT_BINARY_DIR}/${ARG_SEEDS})
    set(_kind built)
    if(ARG_SEEDS_TARGET)
      set(_seed_target ${ARG_SEEDS_TARGET})
    else()
      set(_maker Make${name}Seeds)
      set(_seed_target ${name}FuzzSeeds)
      add_executable(${_maker} ${CMAKE_CURRENT_SOURCE_DIR}/Fuzz/${_maker}.cpp)
      target_include_directories(${_maker} PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
      target_link_libraries(${_maker} PRIVATE kavra_serialized_file_writer kavra_layer_${ARG_LAYER})
      kavra_seed_program_as_test_code(${_maker})
      add_custom_command(
        OUTPUT ${_seeds}.stamp
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${_seeds}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_seeds}
        COMMAND ${_maker} ${_seeds}
        COMMAND ${CMAKE_COMMAND} -E touch ${_seeds}.stamp
        DEPENDS ${_maker}
        COMMENT "Writing the ${name} fuzz seeds")
      add_custom_target(${_seed_target} DEPENDS ${_seeds}.stamp)
    endif()
  elseif(ARG_CORPUS)
    set(_seeds ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS})
    set(_kind tree)
  elseif(ARG_REPLAY)
    message(FATAL_ERROR "kavra_add_fuzz_target(${name}): REPLAY needs SEEDS or CORPUS")
  endif()

  if(ARG_REPLAY)
    target_compile_definitions(${ARG_REPLAY} PRIVATE ${ARG_DEFINITION}="${_seeds}")
    if(_seed_target)
      add_dependencies(${ARG_REPLAY} ${_seed_target})
    endif()
  endif()

  # The targets belong to clang's address and undefined-behaviour build: their own sanitizers cannot
  # sit beside ThreadSanitizer, and in a build without sanitizers the sources they keep alone
  # would leave the libraries' batches.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND "address" IN_LIST KAVRA_SANITIZE)
    # Where the libraries carry the coverage, a source one of them compiles is linked from it.
    set(_own_sources ${ARG_SOURCES})
    set(_source_libraries)
    if(KAVRA_FUZZ_COVERAGE_IN_LIBRARIES)
      set(_own_sources)
      foreach(_src IN LISTS ARG_SOURCES)
        _kavra_library_of_source(${_src} _library)
        if(_library)
          list(APPEND _source_libraries ${_library})
        else()
          list(APPEND _own_sources ${_src})
        endif()
      endforeach()
      list(REMOVE_DUPLICATES _source_libraries)
    endif()
    # The harnesses' common headers, precompiled once with the harnesses' own flags: parsing them
    # again was about a quarter of each harness's compile.
    if(NOT TARGET kavra_fuzz_precompiled)
      add_library(kavra_fuzz_precompiled OBJECT ${PROJECT_SOURCE_DIR}/Tests/Support/FuzzPrecompiled.cpp)
      target_include_directories(kavra_fuzz_precompiled PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
      target_compile_options(kavra_fuzz_precompiled PRIVATE -fsanitize=fuzzer,address,undefined
        $<$<CONFIG:Debug>:-O1> "SHELL:-Xclang -fno-pch-timestamp")
      target_link_libraries(kavra_fuzz_precompiled PRIVATE kavra_objects)
      target_precompile_headers(kavra_fuzz_precompiled PRIVATE ${PROJECT_SOURCE_DIR}/Tests/Support/FuzzPrecompiled.h)
    endif()
    add_executable(${_target} ${CMAKE_CURRENT_SOURCE_DIR}/Fuzz/${name}FuzzTarget.cpp ${_own_sources})
    target_precompile_headers(${_target} REUSE_FROM kavra_fuzz_precompiled)
    set_target_properties(${_target} PROPERTIES KAVRA_COMPILE_ALONE ON)
    kavra_keep_sources_alone(${_own_sources})
    target_include_directories(${_target} PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
    # Debug code runs up to twice as slow per input; the libraries it links stay as built.
    target_compile_options(${_target} PRIVATE -fsanitize=fuzzer,address,undefined $<$<CONFIG:Debug>:-O1>
      "SHELL:-Xclang -fno-pch-timestamp")
    target_link_options(${_target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${_target} PRIVATE ${ARG_LIBRARIES} ${_source_libraries} kavra_layer_${ARG_LAYER})
    if(_seed_target)
      add_dependencies(${_target} ${_seed_target})
    endif()
    add_dependencies(kavra_fuzz_targets ${_target})
    list(JOIN ARG_OPTIONS ";" _options)
    list(JOIN ARG_ENVIRONMENT ";" _environment)
    set_property(GLOBAL APPEND_STRING PROPERTY KAVRA_FUZZ_MANIFEST
      "${name}|${_target}|$<TARGET_FILE:${_target}>|${_kind}|${_seeds}|${_options}|${_environment}\n")
  endif()
endfunction()

# Written once every folder has declared its targets (deferred calls of Tests/ included).
function(_kavra_write_fuzz_manifest)
  get_property(_manifest GLOBAL PROPERTY KAVRA_FUZZ_MANIFEST)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz-targets.txt CONTENT
    "# name|target|executable|seeds (built, tree or none)|seed folder|libFuzzer options|environment\n${_manifest}")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _kavra_write_fuzz_manifest)
