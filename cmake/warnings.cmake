# The compiler warnings of every program of ours, the main build and the
# Windows runner's own project alike.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Warnings in our own code fail the build where the scripts build (scripts/build
# and scripts/sanitize-tests configure with the presets of CMakePresets.json,
# which turn this on); a plain configure leaves them warnings. Every target of
# this project is ours (third-party libraries come prebuilt), Qt's generated
# sources included; the Windows stages get the same setting (tests/windows).
option(DORVANEX_WERROR "Treat compiler warnings as errors" OFF)
if(DORVANEX_WERROR)
  add_compile_options(-Werror)
  # GCC 12 at -O3 (the Windows program is a Release build) reports an overlap
  # inside libstdc++'s char_traits.h for a one-character literal joined to a
  # std::string ("p" + std::to_string(i); GCC bug 105329). It stays a
  # warning; write 'p' + ... instead.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-error=restrict)
  endif()
endif()
