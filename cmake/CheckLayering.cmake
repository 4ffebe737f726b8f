# Run with cmake -DROOT=<source tree> -P: checks that no folder includes a header of a folder above
# it, and that the folders below the windows use no widgets. Prints every offending include as
# "<file>: <folder> includes <header> ..." and fails when there is one.
#
# The order, lowest first; folders on one rank may include each other, and a folder that does not
# exist yet simply has no files. A folder may lie inside another (windows/commands): its files
# stand on its own rank, not on that of the folder around it. resources/ holds data every folder may include. The tests of a
# folder (tests/<folder>/, with their subfolders) stand on the rank of the folder they test and may
# also use tests/support/ and tests/fuzz/.
set(ranks
  "platform resources"
  "imaging"
  "core"
  "windows/commands"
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

# The folder a path (of a source, or of an included header) belongs to, in <out>: the innermost
# listed folder that holds it, else its first component; empty for a file beside the includer.
function(folder_of out path)
  set(found "")
  foreach(name IN LISTS folders)
    if(name MATCHES "/" AND path MATCHES "^${name}/")
      set(found "${name}")
    endif()
  endforeach()
  if(NOT found AND path MATCHES "^([^/]+)/")
    set(found "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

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
      # A file of a folder inside this one is checked with that folder.
      string(REGEX REPLACE "^tests/" "" own_path "${source}")
      folder_of(source_folder "${own_path}")
      if(NOT source_folder STREQUAL folder)
        continue()
      endif()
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
          folder_of(to "${target}")
          if(NOT to)
            continue()  # a header beside the file
          endif()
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
  message(FATAL_ERROR "${problems} include(s) break the layering platform -> imaging -> core -> "
                      "windows/commands -> windows, slideshow -> automation, settings, publishing -> programs")
endif()
message("The layering holds.")
