# Shared screen elements of Dorvanex.Ui (QML files and their C++ helpers).
set(DX_UI_QML)
set(DX_UI_SOURCES)
