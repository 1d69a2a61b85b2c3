# What the Windows program carries beyond its code: the manifest and version
# resources, and static runtime libraries so that it imports only Windows'
# own DLLs.
enable_language(RC)
set(HOTFIX_MANIFEST ${PROJECT_SOURCE_DIR}/res/morvanthel-hotfix.manifest)
configure_file(${PROJECT_SOURCE_DIR}/res/morvanthel-hotfix.rc.in
               ${CMAKE_BINARY_DIR}/morvanthel-hotfix.rc @ONLY)
target_sources(morvanthel-hotfix PRIVATE ${CMAKE_BINARY_DIR}/morvanthel-hotfix.rc)
# windres does not see the manifest as a dependency of its own.
set_source_files_properties(${CMAKE_BINARY_DIR}/morvanthel-hotfix.rc
  PROPERTIES OBJECT_DEPENDS ${HOTFIX_MANIFEST})
target_link_options(morvanthel-hotfix PRIVATE -static -static-libgcc -static-libstdc++ -s)

# The players' zip, made by cpack in the build folder: the program and a
# short text, with the line ends Windows editors expect.
configure_file(${PROJECT_SOURCE_DIR}/res/README-players.txt.in
               ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(TARGETS morvanthel-hotfix RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME morvanthel-hotfix-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)
