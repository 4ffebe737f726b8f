# Run with cmake -DROOT=<source tree> -P: checks that no folder includes a header of a folder above
# it, and that the folders below the windows use no widgets. Prints every offending include as
# "<file>: <folder> includes <header> ..." and fails when there is one.
#
# The order, lowest first; folders on one rank may include each other, and a folder that does not
# exist yet simply has no files. resources/ holds data every folder may include. The tests of a
# folder (tests/<folder>/, with their subfolders) stand on the rank of the folder they test and may
# also use tests/support/ and tests/fuzz/.
set(ranks
  "platform resources"
  "imaging"
  "core"
  "commands"
  "windows slideshow"
  "automation settings publishing"
  "app viewer screensaver plugins")
# Folders whose code must not use the widget toolkit: the windows reach them through interfaces.
set(widget_free_folders imaging core)
set(widget_modules QtWidgets QtPrintSupport QtMultimediaWidgets)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P CheckLayering.cmake")
endif()

set(rank 0)
set(folders)
foreach(line IN LISTS ranks)
  string(REPLACE " " ";" names "${line}")
  foreach(name IN LISTS names)
    set(rank_of_${name} ${rank})
    list(APPEND folders ${name})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

string(REPLACE ";" "|" widget_module_pattern "${widget_modules}")
set(problems 0)
foreach(folder IN LISTS folders)
  set(own ${rank_of_${folder}})
  list(FIND widget_free_folders ${folder} widget_free)
  foreach(base "${folder}" "tests/${folder}")
    if(NOT IS_DIRECTORY "${ROOT}/${base}")
      continue()
    endif()
    file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${base}/*.h" "${ROOT}/${base}/*.cpp" "${ROOT}/${base}/*.in")
    foreach(source IN LISTS sources)
      file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      foreach(line IN LISTS lines)
        if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
          set(header "${CMAKE_MATCH_1}")
          set(target "${header}")
          if(base MATCHES "^tests/" AND target MATCHES "^tests/(support|fuzz)/")
            continue()
          endif()
          if(base MATCHES "^tests/")
            string(REGEX REPLACE "^tests/" "" target "${target}")
          endif()
          if(NOT target MATCHES "^([^/]+)/")
            continue()  # a header beside the file
          endif()
          set(to "${CMAKE_MATCH_1}")
          if(NOT DEFINED rank_of_${to})
            message("${source}: ${base} includes ${header}, which is outside the program's folders")
            math(EXPR problems "${problems} + 1")
          elseif(rank_of_${to} GREATER own)
            message("${source}: ${base} includes ${header}, a header of ${to}, which lies above it")
            math(EXPR problems "${problems} + 1")
          endif()
        elseif(widget_free GREATER -1 AND NOT base MATCHES "^tests/" AND line MATCHES "<((${widget_module_pattern})[^>]*)>")
          message("${source}: ${folder} uses widgets (${CMAKE_MATCH_1}); the window layer provides them")
          math(EXPR problems "${problems} + 1")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(problems GREATER 0)
  message(FATAL_ERROR "${problems} include(s) break the layering platform -> imaging -> core -> commands -> "
                      "windows, slideshow -> automation, settings, publishing -> programs")
endif()
message("The layering holds.")
