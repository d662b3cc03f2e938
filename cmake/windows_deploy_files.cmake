# cmake -P script: fills DEPLOY_DIR with the program, its engine and what they
# load at run time (Qt's DLLs, plug-ins and QML modules, the other libraries'
# DLLs, the MinGW runtime), a qt.conf that points Qt at them, and the data folder.
file(REMOVE_RECURSE ${DEPLOY_DIR})
file(MAKE_DIRECTORY ${DEPLOY_DIR}/data ${DEPLOY_DIR}/plugins ${DEPLOY_DIR}/qml)
file(COPY ${PROGRAM} ${ENGINE} DESTINATION ${DEPLOY_DIR})
file(COPY ${LICENSE} DESTINATION ${DEPLOY_DIR}/data)

set(qt_dlls Core Gui Widgets Network PrintSupport Concurrent OpenGL Qml QmlModels QmlWorkerScript QmlCore
  Quick QuickControls2 QuickControls2Impl QuickTemplates2 QuickLayouts QuickShapes QuickDialogs2
  QuickDialogs2QuickImpl QuickDialogs2Utils QuickControls2Material QuickControls2MaterialStyleImpl
  QuickControls2Basic QuickControls2BasicStyleImpl LabsFolderListModel Svg)
foreach(name ${qt_dlls})
  if(EXISTS ${PREFIX}/bin/Qt6${name}.dll)
    file(COPY ${PREFIX}/bin/Qt6${name}.dll DESTINATION ${DEPLOY_DIR})
  endif()
endforeach()
file(GLOB other_dlls ${PREFIX}/bin/libqt6keychain.dll ${PREFIX}/bin/libssl-3-x64.dll ${PREFIX}/bin/libcrypto-3-x64.dll)
file(COPY ${other_dlls} DESTINATION ${DEPLOY_DIR})

# The MinGW runtime the engine and Qt were built with.
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CXX} -print-file-name=${runtime} OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The MinGW runtime ${runtime} was not found")
  endif()
  file(COPY ${path} DESTINATION ${DEPLOY_DIR})
endforeach()

foreach(kind platforms styles imageformats tls printsupport iconengines)
  if(EXISTS ${PREFIX}/plugins/${kind})
    file(COPY ${PREFIX}/plugins/${kind} DESTINATION ${DEPLOY_DIR}/plugins
      PATTERN "*.debug" EXCLUDE PATTERN "*.a" EXCLUDE)
  endif()
endforeach()
# The QML modules the screens import: QtQml, QtQuick (controls with the
# Material style, layouts, shapes, dialogs, templates, window) and Qt.labs.
foreach(module QtQml QtQuick Qt)
  file(COPY ${PREFIX}/qml/${module} DESTINATION ${DEPLOY_DIR}/qml
    PATTERN "*.a" EXCLUDE PATTERN "*.prl" EXCLUDE PATTERN "*.debug" EXCLUDE
    PATTERN "Fusion" EXCLUDE PATTERN "Imagine" EXCLUDE PATTERN "Universal" EXCLUDE
    PATTERN "designer" EXCLUDE)
endforeach()

file(WRITE ${DEPLOY_DIR}/qt.conf "[Paths]\nPrefix=.\nPlugins=plugins\nQmlImports=qml\n")
