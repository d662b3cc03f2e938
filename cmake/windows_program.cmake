# The Windows program as a product of the Linux build: the whole project
# cross-built with mingw-w64 over the prefix of scripts/build-windows-deps
# (built once, never by this build), with the "windows" preset of
# CMakePresets.json, into build/windows-app: Dorvanex.exe (runner/windows),
# dorvanex_engine.dll, the deployed folder and the setup, plus the suites that
# tests/windows runs under Wine. Left out, and said so, when the prefix is
# missing. scripts/build-windows builds only this target.
execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-windows-deps --print-prefix
  OUTPUT_VARIABLE DX_WINDOWS_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE DX_WINDOWS_PREFIX_MISSING
  ERROR_QUIET)
if(DX_WINDOWS_PREFIX_MISSING)
  message(STATUS "Windows program: not built, the Windows libraries are missing (scripts/build-windows-deps)")
  return()
endif()
message(STATUS "Windows program: built over ${DX_WINDOWS_PREFIX}")
set(DX_WINDOWS_APP ${CMAKE_BINARY_DIR}/windows-app)
include(ExternalProject)
# Configured with this build's warning setting.
ExternalProject_Add(dx_windows_app
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${DX_WINDOWS_APP}
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env DX_WINDOWS_PREFIX=${DX_WINDOWS_PREFIX}
    ${CMAKE_COMMAND} --preset windows -S ${PROJECT_SOURCE_DIR} -B ${DX_WINDOWS_APP}
    -DDORVANEX_WERROR=${DORVANEX_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)
ExternalProject_Add_StepDependencies(dx_windows_app configure ${PROJECT_SOURCE_DIR}/CMakePresets.json)
