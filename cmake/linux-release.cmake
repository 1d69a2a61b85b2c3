# What the Linux download adds to the native program: static linking, so that
# it runs on any x86_64 Linux whatever its libraries (glibc's static code is
# built for kernels from 3.2 on), and a stripped file. The unstripped link
# result is kept beside it as morvanthel-hotfix.unstripped, so that its
# symbols can be checked. The program has no dynamic section and no
# interpreter, and calls nothing that a static glibc could only carry out
# by loading NSS or gconv modules (the home folder comes from $HOME alone);
# scripts/test-release.sh checks all three.
if(HOTFIX_SYSTEM_SQLITE)
  message(FATAL_ERROR "The Linux download carries its own SQLite: leave HOTFIX_SYSTEM_SQLITE off.")
endif()
target_link_options(morvanthel-hotfix PRIVATE -static)
# -static links libyaml's archive; without it the link would fail late.
# inih's archive is linked in every build (src/wine/CMakeLists.txt).
find_library(YAML_ARCHIVE libyaml.a REQUIRED)
add_custom_command(TARGET morvanthel-hotfix POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:morvanthel-hotfix>
          $<TARGET_FILE:morvanthel-hotfix>.unstripped
  COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:morvanthel-hotfix>
  VERBATIM)

# The players' text, with Linux line ends, and the archive's name, which
# scripts/package-linux.sh reads.
include(${PROJECT_SOURCE_DIR}/cmake/players-readme.cmake)
write_players_readme(linux ${CMAKE_BINARY_DIR}/README.txt)
file(WRITE ${CMAKE_BINARY_DIR}/package-name
     "morvanthel-hotfix-${PROJECT_VERSION}-linux-x86_64\n")
