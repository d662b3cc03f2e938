# dx_sqlite: the SQLite every target links.
#
# Windows: the prefix's static library (scripts/build-windows-deps compiles the
# amalgamation of SQLite 3.40.1). Elsewhere: the same amalgamation, generated
# by scripts/setup, compiled here with the same options, so that tests and
# benchmarks run the SQLite the program ships with.
if(WIN32)
  pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
  add_library(dx_sqlite INTERFACE)
  target_link_libraries(dx_sqlite INTERFACE PkgConfig::SQLITE3)
  return()
endif()

set(DX_SQLITE_SOURCE "$ENV{HOME}/.cache/dorvanex/sqlite-3.40.1" CACHE PATH
  "The folder of sqlite3.c and sqlite3.h (made by scripts/setup)")
if(NOT EXISTS "${DX_SQLITE_SOURCE}/sqlite3.c" OR NOT EXISTS "${DX_SQLITE_SOURCE}/sqlite3.h")
  message(FATAL_ERROR "No SQLite amalgamation in ${DX_SQLITE_SOURCE}: run scripts/setup")
endif()

find_package(Threads REQUIRED)
add_library(dx_sqlite STATIC "${DX_SQLITE_SOURCE}/sqlite3.c")
# Before the system's include folder, which may hold another sqlite3.h.
target_include_directories(dx_sqlite BEFORE PUBLIC "${DX_SQLITE_SOURCE}")
# The options of the Windows prefix's build (scripts/build-windows-deps).
target_compile_definitions(dx_sqlite PRIVATE
  SQLITE_THREADSAFE=1 SQLITE_SECURE_DELETE SQLITE_ENABLE_COLUMN_METADATA SQLITE_ENABLE_DBSTAT_VTAB
  SQLITE_ENABLE_UPDATE_DELETE_LIMIT SQLITE_LIKE_DOESNT_MATCH_BLOBS SQLITE_ENABLE_FTS5
  SQLITE_MAX_VARIABLE_NUMBER=250000 SQLITE_ENABLE_PREUPDATE_HOOK SQLITE_ENABLE_SESSION
  SQLITE_ENABLE_MATH_FUNCTIONS)
# What SQLite's configure finds on a glibc system: the amalgamation alone
# assumes none of it, and would then write every page with lseek() and write()
# (two system calls instead of one pwrite()) and let a busy wait sleep in whole
# seconds. The Windows build does not read these.
target_compile_definitions(dx_sqlite PRIVATE
  HAVE_PREAD=1 HAVE_PWRITE=1 HAVE_USLEEP=1 HAVE_FDATASYNC=1 HAVE_LOCALTIME_R=1 HAVE_GMTIME_R=1
  HAVE_POSIX_FALLOCATE=1 HAVE_STRCHRNUL=1 HAVE_MALLOC_H=1 HAVE_MALLOC_USABLE_SIZE=1 HAVE_ISNAN=1)
# Third-party code: optimised in every build type, without our warnings and
# without the sanitizers (SQLite is tested by its authors; the sanitizer stage
# checks our code, as it did with the system's library).
target_compile_options(dx_sqlite PRIVATE -O2 -w -fno-sanitize=all)
set_target_properties(dx_sqlite PROPERTIES POSITION_INDEPENDENT_CODE ON C_STANDARD 11)
target_link_libraries(dx_sqlite PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
