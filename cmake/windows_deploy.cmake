# The Windows program as users get it: build/windows-app/Dorvanex/ holds
# Dorvanex.exe, dorvanex_engine.dll and everything they load at run time, and
# Dorvanex-setup-<version>.exe installs that folder (NSIS).
set(DX_DEPLOY_DIR ${CMAKE_BINARY_DIR}/Dorvanex)
find_program(DX_MAKENSIS makensis REQUIRED)

add_custom_target(windows_deploy ALL
  COMMAND ${CMAKE_COMMAND}
    -DDEPLOY_DIR=${DX_DEPLOY_DIR}
    -DPREFIX=${DX_WINDOWS_PREFIX}
    -DPROGRAM=$<TARGET_FILE:Dorvanex>
    -DENGINE=$<TARGET_FILE:dx_engine>
    -DLICENSE=${PROJECT_SOURCE_DIR}/assets/fonts/LICENSE.txt
    -DCXX=${CMAKE_CXX_COMPILER}
    -P ${PROJECT_SOURCE_DIR}/cmake/windows_deploy_files.cmake
  DEPENDS Dorvanex dx_engine
  COMMENT "Deploying the Windows program into ${DX_DEPLOY_DIR}"
  VERBATIM)

set(DX_SETUP ${CMAKE_BINARY_DIR}/Dorvanex-setup-${PROJECT_VERSION}.exe)
configure_file(${PROJECT_SOURCE_DIR}/installer/windows/Dorvanex.nsi.in ${CMAKE_BINARY_DIR}/Dorvanex.nsi @ONLY)
add_custom_target(windows_setup ALL
  COMMAND ${DX_MAKENSIS} -V2 -INPUTCHARSET UTF8 ${CMAKE_BINARY_DIR}/Dorvanex.nsi
  DEPENDS windows_deploy ${CMAKE_BINARY_DIR}/Dorvanex.nsi
  BYPRODUCTS ${DX_SETUP}
  COMMENT "Making ${DX_SETUP}"
  VERBATIM)

# The test suites run beside the build, under Wine: Qt's test library and a
# qt.conf that finds the plug-ins in the deployed folder.
file(WRITE ${CMAKE_BINARY_DIR}/qt.conf "[Paths]\nPrefix=Dorvanex\nPlugins=plugins\n")
add_custom_target(windows_test_support ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DX_WINDOWS_PREFIX}/bin/Qt6Test.dll ${CMAKE_BINARY_DIR}
  DEPENDS windows_deploy
  VERBATIM)
