# libFuzzer targets for the loaders of outside data, and the seeds they start from.
#
#   kavra_add_fuzz_target(<Name> LAYER <layer library> SOURCES <sources...>
#                         [SEEDS <folder> | CORPUS <folder>] [REPLAY <test program> DEFINITION <macro>]
#                         [TARGET <executable>] [LIBRARIES <targets...>])
#
# In a Tests/<folder>/CMakeLists.txt, with the fuzz code in Fuzz/ beside it:
# - SEEDS: Fuzz/Make<Name>Seeds.cpp becomes the program Make<Name>Seeds (on LAYER and the data writer),
#   which the target <Name>FuzzSeeds runs at build time to write the seeds into
#   <build folder>/<folder>, emptied first. CORPUS: the seeds are kept in the tree, in <folder> of
#   the source folder.
# - REPLAY: the test program (declared before) that replays the seeds on every compiler; it gets
#   <macro>="<seed folder>" and, with SEEDS, waits for them to be written.
# - With clang only: the executable TARGET (default Fuzz<Name>) from Fuzz/<Name>FuzzTarget.cpp and
#   SOURCES (the code under test, built again so that coverage guides the fuzzer through it), with
#   the fuzzer and the address and undefined-behaviour sanitizers, on LAYER and LIBRARIES, each source
#   compiled alone (fuzz targets declared by hand do the same). Run it as
#     Fuzz<Name> -max_total_time=60 <scratch corpus> <seed folder>
# For example:
#   kavra_add_fuzz_target(Camera LAYER kavra_rendering SEEDS camera-seeds
#     REPLAY TestRendering DEFINITION KAVRA_CAMERA_SEED_CORPUS
#     SOURCES ${PROJECT_SOURCE_DIR}/Runtime/Rendering/Camera.cpp)
function(kavra_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "LAYER;SEEDS;CORPUS;REPLAY;DEFINITION;TARGET" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_LAYER)
    message(FATAL_ERROR "kavra_add_fuzz_target(${name}): LAYER is required")
  endif()
  if(ARG_REPLAY AND NOT ARG_DEFINITION)
    message(FATAL_ERROR "kavra_add_fuzz_target(${name}): REPLAY needs DEFINITION")
  endif()
  set(_target ${ARG_TARGET})
  if(NOT _target)
    set(_target Fuzz${name})
  endif()

  set(_seed_target)
  if(ARG_SEEDS)
    set(_seeds ${CMAKE_CURRENT_BINARY_DIR}/${ARG_SEEDS})
    set(_maker Make${name}Seeds)
    set(_seed_target ${name}FuzzSeeds)
    add_executable(${_maker} ${CMAKE_CURRENT_SOURCE_DIR}/Fuzz/${_maker}.cpp)
    target_include_directories(${_maker} PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
    target_link_libraries(${_maker} PRIVATE kavra_serialized_file_writer kavra_layer_${ARG_LAYER})
    add_custom_command(
      OUTPUT ${_seeds}.stamp
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${_seeds}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_seeds}
      COMMAND ${_maker} ${_seeds}
      COMMAND ${CMAKE_COMMAND} -E touch ${_seeds}.stamp
      DEPENDS ${_maker}
      COMMENT "Writing the ${name} fuzz seeds")
    add_custom_target(${_seed_target} DEPENDS ${_seeds}.stamp)
  elseif(ARG_CORPUS)
    set(_seeds ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS})
  elseif(ARG_REPLAY)
    message(FATAL_ERROR "kavra_add_fuzz_target(${name}): REPLAY needs SEEDS or CORPUS")
  endif()

  if(ARG_REPLAY)
    target_compile_definitions(${ARG_REPLAY} PRIVATE ${ARG_DEFINITION}="${_seeds}")
    if(_seed_target)
      add_dependencies(${ARG_REPLAY} ${_seed_target})
    endif()
  endif()

  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${_target} ${CMAKE_CURRENT_SOURCE_DIR}/Fuzz/${name}FuzzTarget.cpp ${ARG_SOURCES})
    # The engine's sources compile one by one, as in their libraries: they were not written to share
    # a batch (file-local helpers of the same name).
    set_target_properties(${_target} PROPERTIES UNITY_BUILD OFF)
    target_include_directories(${_target} PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
    target_compile_options(${_target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${_target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${_target} PRIVATE ${ARG_LIBRARIES} kavra_layer_${ARG_LAYER})
    if(_seed_target)
      add_dependencies(${_target} ${_seed_target})
    endif()
  endif()
endfunction()
