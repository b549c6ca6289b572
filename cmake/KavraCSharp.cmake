# C# assemblies compiled with mcs at build time: the engine assembly and the scripts of tests,
# benchmarks and the sample game. Each gets its debug symbols (.mdb) beside it, so managed stack
# traces carry file and line.
#
#   kavra_csharp_assembly(<target> OUTPUT <path of the .dll> SOURCES <.cs files...>
#                         [REFERENCES <assembly targets...>] [FLAGS <mcs options...>])
# The target's KAVRA_ASSEMBLY property holds the .dll path.
find_program(KAVRA_MCS mcs REQUIRED)

function(kavra_csharp_assembly name)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES;REFERENCES;FLAGS" ${ARGN})
  set(_refs)
  set(_deps)
  foreach(_ref IN LISTS ARG_REFERENCES)
    if(TARGET ${_ref})
      get_target_property(_path ${_ref} KAVRA_ASSEMBLY)
      list(APPEND _refs "-r:${_path}")
      list(APPEND _deps ${_ref} ${_path})
    else()
      list(APPEND _refs "-r:${_ref}")
    endif()
  endforeach()
  get_filename_component(_dir ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT} ${ARG_OUTPUT}.mdb
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${KAVRA_MCS} -nologo -target:library -debug -optimize+ -warnaserror+ -out:${ARG_OUTPUT}
            ${_refs} ${ARG_FLAGS} ${ARG_SOURCES}
    DEPENDS ${ARG_SOURCES} ${_deps}
    COMMENT "C# ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${ARG_OUTPUT})
  set_target_properties(${name} PROPERTIES KAVRA_ASSEMBLY ${ARG_OUTPUT})
endfunction()
