# Control bars, toolbars and their manager, the command lists and the
# shortcut table of the desktops, and the report area's base.
target_sources(PaneForge PRIVATE
  framework/uicontrolbar.cpp
  framework/uitoolbar.cpp
  framework/uitoolbarmgr.cpp
  framework/commandlist.cpp
  framework/shortcuttable.cpp
  viewing/reportarea.cpp
)

# Bars and toolbars of a desktop over three fixed screens without a
# display, the saved state read with sqlite3; shortcut tables, command
# lists and the report area.
lv_add_tests(paneforge_bars_tests
  SOURCES
    tests/bars_test.cpp
    tests/shortcut_test.cpp
  LIBS PaneForge)
if(TARGET paneforge_bars_tests)
  target_include_directories(paneforge_bars_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  target_compile_definitions(paneforge_bars_tests PRIVATE
    LV_BUNDLE_GENERATOR="${PROJECT_SOURCE_DIR}/scripts/gen_langbundle.py")
  lv_runtime_data(paneforge_bars_tests $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformIcu>)
endif()

# The same on a real X display of three RandR monitors (Xvfb, label "xvfb"), driven by xdotool.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  lv_add_xvfb_test(paneforge_bars_xvfb_tests SOURCES tests/bars_xvfb_test.cpp LIBS PaneForge TIMEOUT 120
    WORKDIR ${CMAKE_CURRENT_BINARY_DIR}/bars_xvfb)
  target_include_directories(paneforge_bars_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  lv_runtime_data(paneforge_bars_xvfb_tests $<TARGET_FILE:LvPlatformSqlite>)
endif()
