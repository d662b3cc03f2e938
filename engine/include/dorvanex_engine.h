/*
 * The UI engine's desktop embedding interface: everything a runner program
 * needs to host the application in a window of its own. Plain C, so a runner
 * built apart from the engine (another compiler, another C runtime) can call it.
 *
 * Conventions:
 * - Every function is called on the thread that runs the user interface.
 * - Strings are UTF-8 and NUL-terminated. Strings handed in are copied;
 *   strings handed out belong to the object they came from.
 * - Sizes and points are physical pixels unless said otherwise.
 * - A NULL handle is accepted everywhere: the call does nothing and answers
 *   NULL, false, 0 or (for DPI) 96.
 */
#ifndef DORVANEX_ENGINE_H
#define DORVANEX_ENGINE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && defined(DX_ENGINE_BUILDING_DLL)
#define DX_ENGINE_EXPORT __declspec(dllexport)
#elif defined(_WIN32) && defined(DX_ENGINE_DLL)
#define DX_ENGINE_EXPORT __declspec(dllimport)
#else
#define DX_ENGINE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What to run: the data folder and the entry-point arguments. */
typedef struct DxEngineProject DxEngineProject;
/* The running engine with the application's code. Owned by its view controller. */
typedef struct DxEngine DxEngine;
/* Owns one engine and the view that shows it. */
typedef struct DxViewController DxViewController;
/* The surface the engine draws into. Owned by its view controller. */
typedef struct DxView DxView;
/* Where a native plug-in attaches to an engine. Owned by the engine. */
typedef struct DxPluginRegistrar DxPluginRegistrar;

/* A native window handle: HWND on Windows, the window system's id elsewhere. */
typedef void* DxNativeWindow;

typedef void (*DxNextFrameCallback)(void* user_data);

/* When the environment variable DORVANEX_REPORT_FIRST_FRAME is "1", the engine
 * writes this line to standard error once its view has shown its first frame
 * (start-up measurements watch for it). */
#define DX_ENGINE_FIRST_FRAME_MARKER "dorvanex: first frame shown"

/* The native plug-ins that a runner registers by name, in this order. */
#define DX_PLUGIN_SECURE_STORAGE "secure_storage"
#define DX_PLUGIN_TIME_ZONE "time_zone"
#define DX_PLUGIN_PRINTING "printing"
#define DX_PLUGIN_URL_LAUNCHER "url_launcher"
#define DX_PLUGIN_SHARING "sharing"

/* ---- Engine project ---- */

/* A project over data_folder (a relative path is taken beside the program)
 * with the given entry-point arguments (the program name excluded; a NULL
 * entry counts as an empty string). NULL when data_folder is NULL. */
DX_ENGINE_EXPORT DxEngineProject* dx_engine_project_create(const char* data_folder, int argument_count,
                                                           const char* const* arguments);
DX_ENGINE_EXPORT void dx_engine_project_destroy(DxEngineProject* project);

/* ---- View controller ---- */

/* Starts an engine on the project and creates its view of width by height
 * physical pixels. The project is copied; the caller still owns it.
 * The view starts hidden: the host places it and shows it.
 * NULL when the engine could not start (no user-interface application
 * object, a size below 1, or the application did not produce its window). */
DX_ENGINE_EXPORT DxViewController* dx_view_controller_create(int width, int height, const DxEngineProject* project);
/* Ends the engine and closes its view. */
DX_ENGINE_EXPORT void dx_view_controller_destroy(DxViewController* controller);
DX_ENGINE_EXPORT DxEngine* dx_view_controller_get_engine(DxViewController* controller);
DX_ENGINE_EXPORT DxView* dx_view_controller_get_view(DxViewController* controller);
/* Asks for a new frame even if nothing changed. */
DX_ENGINE_EXPORT void dx_view_controller_force_redraw(DxViewController* controller);
/* Lets the engine see a message of the top-level window before the host does.
 * Answers true when the engine handled it; *result then holds the answer to
 * give back (result may be NULL). Answers false otherwise and leaves *result. */
DX_ENGINE_EXPORT bool dx_view_controller_handle_top_level_window_message(DxViewController* controller,
                                                                         DxNativeWindow window, uint32_t message,
                                                                         uintptr_t wparam, intptr_t lparam,
                                                                         intptr_t* result);

/* ---- View ---- */

/* The view's own native window, created if it did not exist yet. */
DX_ENGINE_EXPORT DxNativeWindow dx_view_get_native_window(DxView* view);

/* ---- Engine ---- */

/* The registrar for the named plug-in; asking again for a name gives the same
 * registrar. NULL for a NULL or empty name. */
DX_ENGINE_EXPORT DxPluginRegistrar* dx_engine_get_plugin_registrar(DxEngine* engine, const char* plugin_name);
/* The plug-ins registered so far, in the order of their first registration. */
DX_ENGINE_EXPORT size_t dx_engine_registered_plugin_count(DxEngine* engine);
/* NULL when index is out of range. */
DX_ENGINE_EXPORT const char* dx_engine_registered_plugin_name(DxEngine* engine, size_t index);

/* Calls callback(user_data) once, after the next frame the view shows, on the
 * user-interface thread. A later call replaces a callback that has not run;
 * a NULL callback drops it. */
DX_ENGINE_EXPORT void dx_engine_set_next_frame_callback(DxEngine* engine, DxNextFrameCallback callback,
                                                        void* user_data);
/* Reads the system's fonts again (after fonts were installed or removed). */
DX_ENGINE_EXPORT void dx_engine_reload_system_fonts(DxEngine* engine);

/* What the engine was started with: the data folder as an absolute path and
 * the entry-point arguments. */
DX_ENGINE_EXPORT const char* dx_engine_data_folder(DxEngine* engine);
DX_ENGINE_EXPORT size_t dx_engine_argument_count(DxEngine* engine);
/* NULL when index is out of range. */
DX_ENGINE_EXPORT const char* dx_engine_argument(DxEngine* engine, size_t index);

/* ---- Process-wide ---- */

/* The DPI of the monitor nearest to a point (96 means 100 % scale); 96 when
 * no monitor is known. */
DX_ENGINE_EXPORT unsigned dx_monitor_dpi_at_point(int x, int y);
/* The DPI of the monitor that shows most of the window; 96 when the window or
 * its monitor is unknown. */
DX_ENGINE_EXPORT unsigned dx_monitor_dpi_for_window(DxNativeWindow window);
/* Makes the engine's output streams follow standard output and standard error
 * again after the host reopened them (for example on a console it attached). */
DX_ENGINE_EXPORT void dx_resync_output_streams(void);

#ifdef __cplusplus
}
#endif

#endif /* DORVANEX_ENGINE_H */
