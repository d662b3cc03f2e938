// The embedding interface where no view can be made: a process whose
// application object has no user interface, and NULL handles.
#include "dorvanex_engine.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <iostream>

TEST(EngineInterface, TheEngineDoesNotStartWithoutAUserInterfaceApplication) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    ASSERT_EQ(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    const char* arguments[] = {"--x"};
    DxEngineProject* project = dx_engine_project_create("data", 1, arguments);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(dx_view_controller_create(1280, 800, project), nullptr);
    dx_engine_project_destroy(project);
}

TEST(EngineInterface, AProjectNeedsAFolder) {
    EXPECT_EQ(dx_engine_project_create(nullptr, 0, nullptr), nullptr);
    // No argument list with a count is taken as no arguments.
    DxEngineProject* project = dx_engine_project_create("data", 3, nullptr);
    EXPECT_NE(project, nullptr);
    dx_engine_project_destroy(project);
}

TEST(EngineInterface, NullHandlesAreAnsweredWithNothing) {
    EXPECT_EQ(dx_view_controller_create(1280, 800, nullptr), nullptr);
    EXPECT_EQ(dx_view_controller_get_engine(nullptr), nullptr);
    EXPECT_EQ(dx_view_controller_get_view(nullptr), nullptr);
    EXPECT_EQ(dx_view_get_native_window(nullptr), nullptr);
    EXPECT_EQ(dx_engine_get_plugin_registrar(nullptr, DX_PLUGIN_PRINTING), nullptr);
    EXPECT_EQ(dx_engine_registered_plugin_count(nullptr), 0u);
    EXPECT_EQ(dx_engine_registered_plugin_name(nullptr, 0), nullptr);
    EXPECT_EQ(dx_engine_data_folder(nullptr), nullptr);
    EXPECT_EQ(dx_engine_argument_count(nullptr), 0u);
    EXPECT_EQ(dx_engine_argument(nullptr, 0), nullptr);
    intptr_t result = 42;
    EXPECT_FALSE(dx_view_controller_handle_top_level_window_message(nullptr, nullptr, 0x0010, 0, 0, &result));
    EXPECT_EQ(result, 42);
    // Without a screen every monitor counts as 100 %.
    EXPECT_EQ(dx_monitor_dpi_at_point(10, 10), 96u);
    EXPECT_EQ(dx_monitor_dpi_for_window(nullptr), 96u);
    // These must simply not fail.
    dx_engine_set_next_frame_callback(
        nullptr, [](void*) {}, nullptr);
    dx_engine_reload_system_fonts(nullptr);
    dx_view_controller_force_redraw(nullptr);
    dx_view_controller_destroy(nullptr);
    dx_engine_project_destroy(nullptr);
}

TEST(EngineInterface, ResyncClearsTheFailureLeftOnTheOutputStreams) {
    // What a write to a console that was not there leaves behind.
    std::cout.setstate(std::ios::badbit);
    std::cerr.setstate(std::ios::badbit);
    dx_resync_output_streams();
    EXPECT_TRUE(std::cout.good());
    EXPECT_TRUE(std::cerr.good());
}
