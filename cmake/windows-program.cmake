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
# No link time in the PE header, so that two builds of one commit give the
# same bytes; the loader's address randomisation and no-execute data are
# asked for by name, not left to the linker's default.
target_link_options(morvanthel-hotfix PRIVATE
  -Wl,--no-insert-timestamp -Wl,--dynamicbase -Wl,--nxcompat)

# What goes into the players' zip, with the line ends Windows editors expect
# in their text. scripts/package-windows.sh installs these into a folder and
# zips it with fixed times and order.
include(${PROJECT_SOURCE_DIR}/cmake/players-readme.cmake)
write_players_readme(windows ${CMAKE_BINARY_DIR}/README.txt)
install(TARGETS morvanthel-hotfix RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
