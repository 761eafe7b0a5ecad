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
  add_executable(paneforge_bars_xvfb_tests tests/bars_xvfb_test.cpp)
  target_include_directories(paneforge_bars_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  target_link_libraries(paneforge_bars_xvfb_tests PRIVATE PaneForge LvUiQt LvTestSupport GTest::gtest GTest::gtest_main)
  lv_runtime_data(paneforge_bars_xvfb_tests $<TARGET_FILE:LvPlatformSqlite>)
  add_test(NAME paneforge_bars_xvfb_tests
    COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/xvfb_monitors.sh $<TARGET_FILE:paneforge_bars_xvfb_tests>
      ${CMAKE_CURRENT_BINARY_DIR}/bars_xvfb)
  set_tests_properties(paneforge_bars_xvfb_tests PROPERTIES LABELS xvfb TIMEOUT 120 ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp;LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
endif()
