# Shared screen elements of Dorvanex.Ui (QML files and their C++ helpers).
set(DX_UI_QML
  Theme.qml
  DxText.qml
  Icon.qml
  ProgressRing.qml
  ButtonBase.qml
  FilledButton.qml
  OutlinedButton.qml
  TextButton.qml
  IconTextButton.qml
  IconLabel.qml
  LoadingView.qml
  EmptyView.qml
  ErrorView.qml
  IconTile.qml
  InitialsAvatar.qml
  SectionHeader.qml
  StatusBadge.qml
  BottomActionBar.qml
  HeaderAnchor.qml
  PrimaryButton.qml
  SearchField.qml
  SegmentedChoice.qml
  OptionsMenuButton.qml
  DownloadFileIcon.qml
  AppLogo.qml
  MessageBar.qml
  DialogBase.qml
  ConfirmDialog.qml
  CalendarDialog.qml
  CalendarMonth.qml
  DatePickerDialog.qml
  DateRangePickerDialog.qml
  BottomSheet.qml
  Ui.qml)
set_source_files_properties(Theme.qml Ui.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)

set(DX_UI_SOURCES
  button_keys.cpp button_keys.h
  initials.cpp initials.h
  work_folder.cpp work_folder.h)
