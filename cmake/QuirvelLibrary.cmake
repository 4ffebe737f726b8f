# One function defines every static library of the program, so that the viewer variant of a
# library (built with QUIRVEL_VIEWER defined) is one more call with VIEWER.
#
#   quirvel_library(core DEPS quirvel_imaging Qt6::Gui PRIVATE_DEPS ZLIB::ZLIB [VIEWER])
#
# DEPS are what the library's headers hand on to the folders above it (linked PUBLIC);
# PRIVATE_DEPS are used inside the library only. Sources are the .cpp and .h files of the calling
# folder (not of its subfolders unless listed in SUBDIRS). The library is named quirvel_<name>;
# its viewer variant quirvel_<name>_viewer links the viewer variants of those dependencies that
# have one. Only a library that depends on Qt6::Widgets gets the widget classes in its
# precompiled header; the layering check (cmake/CheckLayering.cmake) keeps widgets out of the
# folders below the windows.

# Named through the include path rather than by full path, so that the generated header is the
# same in every clone and ccache can share its compiles between clones.
set(QUIRVEL_PCH_HEADER "<cmake/pch.h>")
set(QUIRVEL_PCH_WIDGETS_HEADER "<cmake/pch_widgets.h>")

# The dependencies of a viewer variant: the viewer variants of the libraries that have one.
function(quirvel_variant_deps out target)
  set(deps)
  foreach(dep IN LISTS ARGN)
    if(target MATCHES "_viewer$" AND TARGET ${dep}_viewer)
      list(APPEND deps ${dep}_viewer)
    else()
      list(APPEND deps ${dep})
    endif()
  endforeach()
  set(${out} ${deps} PARENT_SCOPE)
endfunction()

function(quirvel_library name)
  cmake_parse_arguments(ARG "VIEWER" "" "DEPS;PRIVATE_DEPS;SUBDIRS;EXTRA_SOURCES" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  list(APPEND sources ${ARG_EXTRA_SOURCES})

  set(pch ${QUIRVEL_PCH_HEADER})
  if("Qt6::Widgets" IN_LIST ARG_DEPS OR "Qt6::Widgets" IN_LIST ARG_PRIVATE_DEPS)
    set(pch ${QUIRVEL_PCH_WIDGETS_HEADER})
  endif()

  set(variants quirvel_${name})
  if(ARG_VIEWER)
    list(APPEND variants quirvel_${name}_viewer)
  endif()
  foreach(target IN LISTS variants)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_precompile_headers(${target} PRIVATE ${pch})
    quirvel_variant_deps(public_deps ${target} ${ARG_DEPS})
    quirvel_variant_deps(private_deps ${target} ${ARG_PRIVATE_DEPS})
    target_link_libraries(${target} PUBLIC ${public_deps} PRIVATE ${private_deps})
    if(target MATCHES "_viewer$")
      target_compile_definitions(${target} PUBLIC QUIRVEL_VIEWER=1)
    endif()
  endforeach()
endfunction()

# A program of the system. EXPORTS names the linker's dynamic list of the functions plug-ins bind
# by name: the program exports those and nothing else. The program links the forwarders of the
# codec libraries in their place (cmake/CodecLibraries.cmake), so that it starts without them.
function(quirvel_program name)
  cmake_parse_arguments(ARG "" "EXPORTS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_property(TARGET ${name} PROPERTY QUIRVEL_LAZY_CODECS ON)
  if(ARG_EXPORTS)
    # The dynamic list says what to export; a version script made from it keeps everything else
    # local, also what a shared library the program loads happens to reference (a sound library
    # looks for main, for one), which the linker would otherwise export as well.
    file(READ ${ARG_EXPORTS} list)
    string(REGEX REPLACE "/\\*.*\\*/" "" list "${list}")
    string(REGEX REPLACE "^[ \t\r\n]*{" "{ global:" list "${list}")
    string(REGEX REPLACE "}[ \t\r\n]*;[ \t\r\n]*$" " local: *; };\n" list "${list}")
    set(version_script ${CMAKE_CURRENT_BINARY_DIR}/${name}.version)
    file(WRITE ${version_script} "${list}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_EXPORTS})
    target_link_options(${name} PRIVATE "LINKER:--dynamic-list=${ARG_EXPORTS}"
                        "LINKER:--version-script=${version_script}")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${ARG_EXPORTS})
  endif()
  target_precompile_headers(${name} PRIVATE ${QUIRVEL_PCH_WIDGETS_HEADER})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# A plug-in library of the system:
#
#   quirvel_plugin(QPX_Duospec SOURCES stereo.cpp ... [DEPS quirvel_imaging ...] [FOLDER dir])
#
# builds QPX_Duospec.so into the plug-in folder of the build tree (QUIRVEL_PLUGIN_BUILD_DIR) and
# installs it into that of the install tree (QUIRVEL_PLUGIN_INSTALL_DIR): the program loads it from
# there on its first start, and the setup sheet's QPX page adds it from there. The library exports
# its entry points (QPX_*, FilterDllMsg, ProcessDllIdle) and nothing else; what it links stays its
# own. It binds the program's functions at run time through the host handle, so a reference to one
# of them left undefined is an error when the plug-in is linked. FOLDER builds it into another
# folder and does not install it (the tests' plug-ins).
function(quirvel_plugin name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;DEPS" ${ARGN})
  if(NOT name MATCHES "^QPX_")
    message(FATAL_ERROR "quirvel_plugin: a plug-in's name begins with QPX_ (${name})")
  endif()
  set(folder ${QUIRVEL_PLUGIN_BUILD_DIR})
  if(ARG_FOLDER)
    set(folder ${ARG_FOLDER})
  endif()
  set(version_script ${PROJECT_SOURCE_DIR}/cmake/qpxplugin.version)
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so" LIBRARY_OUTPUT_DIRECTORY ${folder}
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON LINK_DEPENDS ${version_script})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${version_script}" "LINKER:--no-undefined")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${CMAKE_DL_LIBS})
  if(NOT ARG_FOLDER)
    install(TARGETS ${name} LIBRARY DESTINATION ${QUIRVEL_PLUGIN_INSTALL_DIR})
  endif()
endfunction()

# A text file of the calling folder compiled into a library as a function that returns its bytes:
#
#   quirvel_embed_file(shell/quirvel.desktop.in quirvelDesktopEntryTemplate sources)
#
# appends the generated source, which defines `const QByteArray &<function>()`, to the list named.
function(quirvel_embed_file file function out)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DINPUTS=${CMAKE_CURRENT_SOURCE_DIR}/${file} -DOUTPUT=${source}
            -DFUNCTION=${function} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
    COMMENT "Embedding ${file}")
  set(${out} ${${out}} ${source} PARENT_SCOPE)
endfunction()
