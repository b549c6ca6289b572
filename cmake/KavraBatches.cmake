# Sources compiled in batches: a generated source per batch includes up to SIZE of a target's own
# .cpp files, which then no longer compile alone. Most of a source's compile time went on the
# headers every source of a subsystem includes; a batch parses them once. The price: a name local
# to one source must not clash with another's in its batch, and editing a source recompiles its batch.
#
#   kavra_batch_sources(DIRECTORY <folder> SIZE <n>)
#     every executable and library made in <folder> and below, once the whole project is read (call
#     it at the end of the top CMakeLists.txt). Generated sources, C sources, generator expressions
#     and the sources below stay alone.
#   A target with the property KAVRA_COMPILE_ALONE set keeps its sources apart.
#   kavra_keep_sources_alone(<absolute paths...>): sources compiled alone in every target (a fuzz
#     program builds them again: a batch holding one would be linked for its other sources and
#     define it twice).
define_property(TARGET PROPERTY KAVRA_COMPILE_ALONE
  BRIEF_DOCS "Compile the target's sources one by one"
  FULL_DOCS "kavra_batch_sources leaves the target's sources out of its batches.")

function(kavra_keep_sources_alone)
  foreach(_src IN LISTS ARGN)
    cmake_path(NORMAL_PATH _src)
    set_property(GLOBAL APPEND PROPERTY KAVRA_SOURCES_COMPILED_ALONE ${_src})
  endforeach()
endfunction()

function(_kavra_write_batch target index sources out)
  get_target_property(_bin ${target} BINARY_DIR)
  set(_file ${_bin}/CMakeFiles/${target}.batches/batch_${index}.cpp)
  set(_text "// Generated: one batch of ${target}'s sources.\n")
  foreach(_src IN LISTS sources)
    string(APPEND _text "#include \"${_src}\"\n")
  endforeach()
  # Written only when it changes, so that reconfiguring rebuilds nothing.
  if(EXISTS ${_file})
    file(READ ${_file} _old)
  else()
    set(_old "")
  endif()
  if(NOT _old STREQUAL _text)
    file(WRITE ${_file} "${_text}")
  endif()
  set(${out} ${_file} PARENT_SCOPE)
endfunction()

function(_kavra_batch_target target size)
  get_target_property(_type ${target} TYPE)
  if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(_alone ${target} KAVRA_COMPILE_ALONE)
  if(_alone)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A batch includes its sources, so GCC takes their anonymous-namespace types for a header's.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
  get_target_property(_srcs ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  get_property(_keep GLOBAL PROPERTY KAVRA_SOURCES_COMPILED_ALONE)
  set(_result)
  set(_batch)
  set(_index 0)
  foreach(_src IN LISTS _srcs)
    if(_src MATCHES "^\\$<" OR NOT _src MATCHES "\\.cpp$")
      list(APPEND _result ${_src})
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH _src BASE_DIRECTORY ${_dir} NORMALIZE OUTPUT_VARIABLE _abs)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${_abs} _ours)
    if(NOT _ours OR _abs IN_LIST _keep)
      list(APPEND _result ${_abs})
      continue()
    endif()
    list(APPEND _batch ${_abs})
    list(LENGTH _batch _count)
    if(_count EQUAL size)
      _kavra_write_batch(${target} ${_index} "${_batch}" _file)
      list(APPEND _result ${_file})
      math(EXPR _index "${_index} + 1")
      set(_batch)
    endif()
  endforeach()
  list(LENGTH _batch _count)
  if(_count EQUAL 1)
    list(APPEND _result ${_batch})
  elseif(_count GREATER 1)
    _kavra_write_batch(${target} ${_index} "${_batch}" _file)
    list(APPEND _result ${_file})
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${_result})
endfunction()

function(kavra_batch_sources)
  cmake_parse_arguments(ARG "" "DIRECTORY;SIZE" "" ${ARGN})
  get_property(_targets DIRECTORY ${ARG_DIRECTORY} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    _kavra_batch_target(${_target} ${ARG_SIZE})
  endforeach()
  get_property(_subdirs DIRECTORY ${ARG_DIRECTORY} PROPERTY SUBDIRECTORIES)
  foreach(_subdir IN LISTS _subdirs)
    kavra_batch_sources(DIRECTORY ${_subdir} SIZE ${ARG_SIZE})
  endforeach()
endfunction()
