# SQLite compiled into the program from the official amalgamation, which
# scripts/fetch-sqlite.sh puts into the build tree after checking it, so the
# programs need no SQLite library of the system's. Gives the same
# SQLite::SQLite3 target as find_package(SQLite3).
set(HOTFIX_SQLITE_DIR ${CMAKE_BINARY_DIR}/sqlite)
execute_process(
  COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/fetch-sqlite.sh ${HOTFIX_SQLITE_DIR}
  RESULT_VARIABLE fetch_result)
if(NOT fetch_result EQUAL 0)
  message(FATAL_ERROR "Could not get the SQLite amalgamation (scripts/fetch-sqlite.sh).")
endif()

add_library(sqlite3_amalgamation STATIC ${HOTFIX_SQLITE_DIR}/sqlite3.c)
target_include_directories(sqlite3_amalgamation SYSTEM PUBLIC ${HOTFIX_SQLITE_DIR})
# Only options that leave out what the tool never uses: it runs one thread,
# keeps no memory statistics, loads no extensions, shares no cache and sets
# no progress handler (whose check otherwise costs every jump of every
# statement, about 15 instructions per row of the update's scan). LIKE,
# the meaning of stored schemas and blobs, locking, journaling and syncing
# stay as shipped.
set(HOTFIX_SQLITE_OPTIONS
  SQLITE_THREADSAFE=0 SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_OMIT_DEPRECATED SQLITE_OMIT_SHARED_CACHE SQLITE_OMIT_PROGRESS_CALLBACK)
target_compile_definitions(sqlite3_amalgamation PRIVATE ${HOTFIX_SQLITE_OPTIONS})
# Upstream code: its warnings are not ours to fix.
target_compile_options(sqlite3_amalgamation PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS sqlite3_amalgamation)

# The sqlite3 shell of the same tarball over the same library and options,
# built only on demand: the benchmark's like-for-like peer of the tool, on
# the platforms that run the benchmark.
if(HOTFIX_SQLITE_SHELL)
  add_executable(sqlite3-shell EXCLUDE_FROM_ALL ${HOTFIX_SQLITE_DIR}/shell.c)
  target_compile_definitions(sqlite3-shell PRIVATE ${HOTFIX_SQLITE_OPTIONS})
  target_compile_options(sqlite3-shell PRIVATE -w)
  target_link_libraries(sqlite3-shell PRIVATE sqlite3_amalgamation m)
  set_target_properties(sqlite3-shell PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench OUTPUT_NAME sqlite3)
endif()
