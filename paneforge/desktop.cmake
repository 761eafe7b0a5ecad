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
  tests/imagestacks_test.cpp
  LIBS PaneForge)
if(TARGET paneforge_desktop_tests)
  target_include_directories(paneforge_desktop_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/modelcore/tests)
  target_compile_definitions(paneforge_desktop_tests PRIVATE LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}")
  lv_runtime_data(paneforge_desktop_tests $<TARGET_FILE:LvPlatformSqlite>)
endif()
