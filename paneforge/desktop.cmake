# The desktops of the modules, their desktop windows and dock bars, and the
# process's image-stack factory.
target_sources(PaneForge PRIVATE
  framework/deskmonitors.cpp
  framework/desktop.cpp
  framework/desktopwnd.cpp
  framework/dockbar.cpp
  framework/imagestackfactory.cpp
)
target_link_libraries(PaneForge PUBLIC ModelCore InkMarks)

# Desktops over fixed screens without a display, their layouts and progress
# bar, and the image stacks of pydicom's CT and MR images.
set(LV_PYDICOM_PYTHON /usr/bin/python3 CACHE FILEPATH "A Python that has pydicom, for the tests that compare with it")
lv_add_tests(paneforge_desktop_tests SOURCES tests/desktop_test.cpp tests/deskstate_test.cpp tests/progress_test.cpp
  tests/dockbar_test.cpp
  tests/imagestacks_test.cpp
  LIBS PaneForge)
if(TARGET paneforge_desktop_tests)
  target_include_directories(paneforge_desktop_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/modelcore/tests)
  target_compile_definitions(paneforge_desktop_tests PRIVATE LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}")
  lv_runtime_data(paneforge_desktop_tests $<TARGET_FILE:LvPlatformSqlite>)
endif()

# The same on a real X display of two RandR monitors (Xvfb, label "xvfb").
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  lv_add_xvfb_test(paneforge_desk_xvfb_tests SOURCES tests/desk_xvfb_test.cpp LIBS PaneForge TIMEOUT 120
    WORKDIR ${CMAKE_CURRENT_BINARY_DIR}/desk_xvfb)
  target_include_directories(paneforge_desk_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  lv_runtime_data(paneforge_desk_xvfb_tests $<TARGET_FILE:LvPlatformSqlite>)
endif()

# Progress requests from many threads, under ThreadSanitizer (label "tsan").
if(LV_TSAN AND LV_BUILD_TESTS)
  add_executable(paneforge_tsan_tests tests/progress_test.cpp)
  target_include_directories(paneforge_tsan_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  target_link_libraries(paneforge_tsan_tests PRIVATE PaneForge LvTestSupport GTest::gtest GTest::gtest_main)
  lv_runtime_data(paneforge_tsan_tests $<TARGET_FILE:LvPlatformSqlite>)
  lv_discover_tests(paneforge_tsan_tests TEST_PREFIX "tsan:" WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS tsan ENVIRONMENT "LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
endif()

# Showing, hiding and restoring the control bars of a desktop's windows.
target_sources(PaneForge PRIVATE framework/deskcontrolbars.cpp)
