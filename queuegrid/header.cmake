# header: the column header strip's headers, their sort marks, menus and
# column commands; the columns' Xvfb checks (rows, header, caption line).
target_sources(QueueGrid PRIVATE
  header/wlheader.cpp
  dialogs/dlgeditcolumn.cpp
  dialogs/dlgsortextended.cpp)

if(LV_BUILD_TESTS AND TARGET LvUiQt)
  # On a real X display (Xvfb, label "xvfb"): rows against committed pictures,
  # the header driven by xdotool, the caption line.
  add_executable(queuegrid_columns_xvfb_tests tests/rows_xvfb_test.cpp tests/header_xvfb_test.cpp
    tests/caption_xvfb_test.cpp)
  target_include_directories(queuegrid_columns_xvfb_tests PRIVATE ${queuegrid_test_dirs})
  target_link_libraries(queuegrid_columns_xvfb_tests PRIVATE QueueGrid LvUiQt LvTestSupport GTest::gtest
    GTest::gtest_main Qt6::Widgets)
  target_compile_definitions(queuegrid_columns_xvfb_tests PRIVATE ${queuegrid_test_defs}
    LV_QUEUEGRID_SHOTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/shots")
  add_dependencies(queuegrid_columns_xvfb_tests orderlink_scripted)
  add_test(NAME queuegrid_columns_xvfb_tests
    COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/xvfb_monitors.sh $<TARGET_FILE:queuegrid_columns_xvfb_tests>
      ${CMAKE_CURRENT_BINARY_DIR}/queuegrid_columns_xvfb)
  set_tests_properties(queuegrid_columns_xvfb_tests PROPERTIES LABELS xvfb TIMEOUT 300 ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp;LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
endif()
