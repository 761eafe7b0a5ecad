# The worklist control window, its list-event processing, the column header
# strip and the caption line.
target_sources(QueueGrid PRIVATE
  control/queuegrid.cpp
  control/queuegridevents.cpp
  control/queuegridops.cpp
  header/wlheaderctrl.cpp
  header/wlcaption.cpp
)

# The control over Qt's offscreen platform, a real list controller and the
# scripted RIS plug-in whose lists hold pydicom's CT_small and MR_small.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  set(queuegrid_test_defs LV_WORKLIST_SETS_DIR="${CMAKE_BINARY_DIR}/test-data/worklistsets"
    LV_WORKLIST_SETS_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/worklist_sets.py" LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}"
    ORDERLINK_SCRIPTED="$<TARGET_FILE:orderlink_scripted>")
  set(queuegrid_test_dirs ${PROJECT_SOURCE_DIR}/basecraft/tests ${PROJECT_SOURCE_DIR}/orderlink/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  lv_add_tests(queuegrid_control_tests SOURCES tests/control_test.cpp tests/controlops_test.cpp tests/query_test.cpp LIBS QueueGrid LvUiQt Qt6::Widgets)
  target_include_directories(queuegrid_control_tests PRIVATE ${queuegrid_test_dirs})
  target_compile_definitions(queuegrid_control_tests PRIVATE ${queuegrid_test_defs}
    LV_SCREENS_FILE="${LV_QUEUEGRID_SCREENS}" LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime")
  add_dependencies(queuegrid_control_tests orderlink_scripted)

  # A test program that runs on a real X display (Xvfb, label "xvfb") and
  # compares what it shows with the pictures under tests/shots.
  function(queuegrid_xvfb_program name)
    add_executable(${name} ${ARGN})
    target_include_directories(${name} PRIVATE ${queuegrid_test_dirs})
    target_link_libraries(${name} PRIVATE QueueGrid LvUiQt LvTestSupport GTest::gtest GTest::gtest_main Qt6::Widgets)
    target_compile_definitions(${name} PRIVATE ${queuegrid_test_defs}
      LV_QUEUEGRID_SHOTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/shots")
    add_dependencies(${name} orderlink_scripted)
    add_test(NAME ${name}
      COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/xvfb_monitors.sh $<TARGET_FILE:${name}>
        ${CMAKE_CURRENT_BINARY_DIR}/${name})
    set_tests_properties(${name} PROPERTIES LABELS xvfb TIMEOUT 300 ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp;LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
  endfunction()

  # Root kinds, a filtered root, the wait dialog's Cancel clicked by xdotool,
  # a failed command's error, and two controls on one controller.
  queuegrid_xvfb_program(queuegrid_xvfb_tests tests/queuegrid_xvfb_test.cpp)

  # The tree under the mouse and the keyboard (xdotool): clicks, the
  # indentation, double and right clicks, a busy tree, type-ahead search.
  queuegrid_xvfb_program(queuegrid_input_xvfb_tests tests/input_xvfb_test.cpp tests/search_xvfb_test.cpp)
endif()
