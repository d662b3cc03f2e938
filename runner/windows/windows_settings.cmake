# The compiler and linker settings of every Windows program of ours: the
# runner, and the programs its tests build beside it.
set(DX_ENGINE_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR}/../../engine/include)
set(DX_RUNNER_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# Windows 10 API level (GetDpiForMonitor, DPI awareness contexts); Unicode throughout.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00
  NTDDI_VERSION=0x0A000006)
# As in the main build: the main build passes its own DORVANEX_WERROR.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/warnings.cmake)
# The program needs no MinGW runtime DLL of its own.
add_link_options(-static-libgcc -static-libstdc++ -static)
