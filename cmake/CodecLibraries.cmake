# The picture codec libraries, as the program's libraries link them: quirvel_codec_tiff, _jpeg,
# _lcms2, _turbojpeg and _deflate. Each gives the library's headers, and links either the library
# itself or, in a target whose QUIRVEL_LAZY_CODECS property is on (the program executables, set by
# quirvel_program, and the test program that runs the codecs through them), the forwarders of
# quirvel_lazycodecs (imaging/lazycodecs/), which load it the first time one of its functions is
# called. The decision falls on the program being linked, so the static libraries in between stay
# the same for both.
#
# Also sets QUIRVEL_CODEC_SONAMES: the compile definitions naming each library's soname, read from
# the library file found here, which the forwarders load it by.

set(QUIRVEL_CODEC_SONAMES)
foreach(entry "tiff|TIFF::TIFF|TIFF_LIBRARIES|TIFF" "jpeg|JPEG::JPEG|JPEG_LIBRARIES|JPEG"
              "lcms2|PkgConfig::LCMS2|LCMS2_LINK_LIBRARIES|LCMS2"
              "turbojpeg|PkgConfig::TURBOJPEG|TURBOJPEG_LINK_LIBRARIES|TURBOJPEG"
              "deflate|PkgConfig::LIBDEFLATE|LIBDEFLATE_LINK_LIBRARIES|DEFLATE")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 real)
  list(GET entry 2 files_variable)
  list(GET entry 3 macro)

  set(soname)
  foreach(file IN LISTS ${files_variable})
    if(EXISTS "${file}")
      execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${file}" OUTPUT_VARIABLE dump ERROR_QUIET)
      if(dump MATCHES "SONAME[ \t]+([^ \t\r\n]+)")
        set(soname ${CMAKE_MATCH_1})
        break()
      endif()
    endif()
  endforeach()
  if(NOT soname)
    message(FATAL_ERROR "No soname found for ${real} in ${${files_variable}}")
  endif()
  list(APPEND QUIRVEL_CODEC_SONAMES "QUIRVEL_SONAME_${macro}=\"${soname}\"")

  add_library(quirvel_codec_${name} INTERFACE)
  target_include_directories(quirvel_codec_${name} INTERFACE $<TARGET_PROPERTY:${real},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(quirvel_codec_${name} INTERFACE $<TARGET_PROPERTY:${real},INTERFACE_COMPILE_DEFINITIONS>)
  target_link_libraries(quirvel_codec_${name} INTERFACE
                        $<IF:$<BOOL:$<TARGET_PROPERTY:QUIRVEL_LAZY_CODECS>>,quirvel_lazycodecs,${real}>)
endforeach()
