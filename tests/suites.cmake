# The suites that run on both platforms: on Linux under CTest, on Windows
# cross-built and run under Wine (tests/windows). The test files sit in the
# folders of lib/ that they test (base/, db/, domain/, features/, …); a suite
# gathers what one program links.

dx_gtest(app_tests base/formatting_test.cpp base/amount_parser_test.cpp app/app_start_test.cpp
  domain/site_worker_rules_test.cpp features/home_dashboard_test.cpp features/network_preselection_test.cpp
  features/backup_sheet_test.cpp)
target_link_libraries(app_tests PRIVATE dx_app dx_sites dx_workers Qt6::Test)

# The spreadsheet reader and the worker import, over workbooks that openpyxl writes.
dx_gtest(import_tests xlsx/xlsx_reader_test.cpp domain/worker_import_test.cpp domain/import_template_test.cpp
  features/import_panel_test.cpp)
target_link_libraries(import_tests PRIVATE dx_app dx_xlsx Qt6::Test)
target_compile_definitions(import_tests PRIVATE DX_TEST_SUPPORT="${CMAKE_CURRENT_SOURCE_DIR}/support")

dx_gtest(db_tests db/schema_test.cpp db/database_test.cpp db/records_test.cpp db/stores_test.cpp db/backup_test.cpp
  db/damaged_file_test.cpp)
target_link_libraries(db_tests PRIVATE dx_db)

dx_gtest(sync_tests sync/sync_schema_test.cpp sync/sync_controller_test.cpp)
target_link_libraries(sync_tests PRIVATE dx_sync Qt6::Test)

# The data side of a sync step: store, merge, exchange and apply, the phone's
# steps, and the two machines played against each other over real files.
dx_gtest(sync_data_tests sync/sync_store_test.cpp sync/sync_merge_test.cpp sync/sync_exchange_test.cpp
  sync/sync_convergence_test.cpp sync/phone_steps_test.cpp)
target_link_libraries(sync_data_tests PRIVATE dx_sync)

# The wire: frames, the TLS connection on loopback, the link record, pairing
# and the LAN certificate; openssl and zbarimg check what we write.
dx_gtest(sync_wire_tests sync/sync_frame_test.cpp sync/sync_connection_test.cpp sync/link_record_test.cpp
  sync/lan_identity_test.cpp sync/pairing_test.cpp)
target_link_libraries(sync_wire_tests PRIVATE dx_sync)

# The LAN without a private network: the certificate check, discovery
# datagrams and the responder's rules, the private-network list, the link start.
dx_gtest(sync_lan_tests sync/lan_test.cpp)
target_link_libraries(sync_lan_tests PRIVATE dx_sync)

# The session over loopback TLS between two database files.
dx_gtest(sync_session_tests sync/sync_session_test.cpp)
target_link_libraries(sync_session_tests PRIVATE dx_sync)

dx_gtest(attendance_tests domain/attendance_test.cpp features/day_screen_test.cpp)
target_link_libraries(attendance_tests PRIVATE dx_attendance_day Qt6::Test)

dx_gtest(payroll_tests domain/wage_test.cpp domain/period_summary_test.cpp domain/site_month_summary_test.cpp)
target_link_libraries(payroll_tests PRIVATE dx_payroll dx_ui Qt6::Test)

dx_gtest(money_tests features/money_test.cpp)
target_link_libraries(money_tests PRIVATE dx_money_items dx_money dx_app Qt6::Test)

# The payslip PDF, read back with poppler-utils; painting text needs a
# QGuiApplication, so these have their own main.
dx_gtest_own_main(payslip_tests domain/payslip_document_test.cpp domain/page_render_test.cpp
  domain/gui_test_main.cpp)
target_link_libraries(payslip_tests PRIVATE dx_payroll)

dx_gtest(ui_tests ui/sites_state_test.cpp base/run_computation_test.cpp platform/work_folder_test.cpp ui/initials_test.cpp
  ui/log_file_test.cpp ui/file_routines_test.cpp ui/screen_action_test.cpp)
target_link_libraries(ui_tests PRIVATE dx_ui Qt6::Test)

# The real secure store: on Linux inside a private keyring (tests/CMakeLists.txt
# runs it), under Wine over the Windows credential store.
dx_test_executable(link_keychain_tests sync/link_keychain_test.cpp)
target_link_libraries(link_keychain_tests PRIVATE dx_sync)
