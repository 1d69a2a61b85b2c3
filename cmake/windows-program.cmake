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
