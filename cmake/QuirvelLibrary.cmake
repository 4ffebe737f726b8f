# One function defines every static library of the program, so that the viewer variant of a
# library (built with QUIRVEL_VIEWER defined) is one more call with VIEWER.
#
#   quirvel_library(core DEPS quirvel_platform Qt6::Widgets [VIEWER])
#
# Sources are the .cpp and .h files of the calling folder (not of its subfolders unless listed in
# SUBDIRS). The library is named quirvel_<name>; its viewer variant quirvel_<name>_viewer links
# the viewer variants of those DEPS that have one.

set(QUIRVEL_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/pch.h)

function(quirvel_library name)
  cmake_parse_arguments(ARG "VIEWER" "" "DEPS;SUBDIRS;EXTRA_SOURCES" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  list(APPEND sources ${ARG_EXTRA_SOURCES})

  set(variants quirvel_${name})
  if(ARG_VIEWER)
    list(APPEND variants quirvel_${name}_viewer)
  endif()
  foreach(target IN LISTS variants)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_precompile_headers(${target} PRIVATE ${QUIRVEL_PCH_HEADER})
    set(deps)
    foreach(dep IN LISTS ARG_DEPS)
      if(target MATCHES "_viewer$" AND TARGET ${dep}_viewer)
        list(APPEND deps ${dep}_viewer)
      else()
        list(APPEND deps ${dep})
      endif()
    endforeach()
    target_link_libraries(${target} PUBLIC ${deps})
    if(target MATCHES "_viewer$")
      target_compile_definitions(${target} PUBLIC QUIRVEL_VIEWER=1)
    endif()
  endforeach()
endfunction()

# A program of the system: exports its symbols so that plug-ins loaded at run time can bind the
# host functions by name.
function(quirvel_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  target_precompile_headers(${name} PRIVATE ${QUIRVEL_PCH_HEADER})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
