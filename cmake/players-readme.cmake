# The players' README.txt of each download, made from one text,
# res/README.txt.in, so that what both downloads tell is written once. A
# line "@@linux" or "@@windows" starts lines that only that download's text
# holds, up to "@@end" or the other one's line; everything else is in
# both. @PROJECT_VERSION@ is filled in as configure_file fills it, and the
# line ends are the download's own. Included by the presets that package (linux-release.cmake,
# windows-program.cmake); tests/scripts/players_readme_test.sh runs it as a
# script:
#
#   cmake -DPLATFORM=linux|windows -DPROJECT_VERSION=V -DOUTPUT=FILE
#         [-DSOURCE=TEXT] -P cmake/players-readme.cmake

set(HOTFIX_PLAYERS_README_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../res/README.txt.in)
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED SOURCE)
  set(HOTFIX_PLAYERS_README_SOURCE ${SOURCE})
endif()

# Writes `output` for `platform` (linux or windows): LF line ends for
# Linux, CR LF for Windows. Stops the configure on a marker it does not
# know, or on a platform's lines left open at the end.
function(write_players_readme platform output)
  if(NOT platform MATCHES "^(linux|windows)$")
    message(FATAL_ERROR "players' README: no platform '${platform}' (linux or windows)")
  endif()
  file(READ ${HOTFIX_PLAYERS_README_SOURCE} rest)
  set(text "")
  set(only "")
  while(NOT rest STREQUAL "")
    string(FIND "${rest}" "\n" end)
    if(end EQUAL -1)
      message(FATAL_ERROR "${HOTFIX_PLAYERS_README_SOURCE}: its last line has no line end")
    endif()
    string(SUBSTRING "${rest}" 0 ${end} line)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${rest}" ${end} -1 rest)
    if(line MATCHES "^@@(linux|windows)$" AND NOT only STREQUAL CMAKE_MATCH_1)
      set(only ${CMAKE_MATCH_1})
    elseif(line STREQUAL "@@end" AND NOT only STREQUAL "")
      set(only "")
    elseif(line MATCHES "^@@")
      message(FATAL_ERROR "${HOTFIX_PLAYERS_README_SOURCE}: '${line}' out of place (after '@@${only}')")
    elseif(only STREQUAL "" OR only STREQUAL platform)
      string(APPEND text "${line}\n")
    endif()
  endwhile()
  if(NOT only STREQUAL "")
    message(FATAL_ERROR "${HOTFIX_PLAYERS_README_SOURCE}: '@@${only}' has no '@@end'")
  endif()
  if(platform STREQUAL "windows")
    set(ends CRLF)
  else()
    set(ends UNIX)
  endif()
  get_filename_component(folder ${output} DIRECTORY)
  file(WRITE ${folder}/README-${platform}.txt.in "${text}")
  configure_file(${folder}/README-${platform}.txt.in ${output} @ONLY NEWLINE_STYLE ${ends})
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HOTFIX_PLAYERS_README_SOURCE})
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  write_players_readme(${PLATFORM} ${OUTPUT})
endif()
