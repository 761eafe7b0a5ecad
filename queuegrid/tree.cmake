# tree: the worklist tree, its item model and lock, rebuilding and list
# updates, commands, selection state, drawing and sorting.
target_sources(QueueGrid PRIVATE
  tree/wltreectrl.cpp
  tree/wltreeupdate.cpp
  tree/wltreeselect.cpp
  tree/wltreesort.cpp
  tree/wltreedraw.cpp
  tree/wltreeexpand.cpp
  tree/wltreeinput.cpp
  tree/wltreesearch.cpp
  header/wlfontgdi.cpp)

# The tests' controls with windows live on Qt's offscreen platform.
if(LV_BUILD_TESTS)
  set(queuegrid_tree_defs ORDERLINK_LISTPLUGIN="$<TARGET_FILE:orderlink_listplugin>"
    ORDERLINK_SCRIPTED="$<TARGET_FILE:orderlink_scripted>" LV_SCREENS_FILE="${LV_QUEUEGRID_SCREENS}"
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime")
  lv_add_tests(queuegrid_tree_tests SOURCES tests/tree_test.cpp tests/tree_threads_test.cpp tests/draw_test.cpp
    tests/expand_test.cpp tests/select_test.cpp tests/sort_test.cpp tests/search_test.cpp
    LIBS QueueGrid OrderLinkListCtrl Authority LvUiQt Qt6::Widgets)
  target_compile_definitions(queuegrid_tree_tests PRIVATE ${queuegrid_tree_defs})
  target_include_directories(queuegrid_tree_tests PRIVATE ${PROJECT_SOURCE_DIR}/widgetry/tests)
  lv_runtime_data(queuegrid_tree_tests $<TARGET_FILE:orderlink_listplugin>)
  # Expanding items loads their children through the scripted RIS plug-in from pydicom's files (control_fixture.h).
  target_compile_definitions(queuegrid_tree_tests PRIVATE LV_WORKLIST_SETS_DIR="${CMAKE_BINARY_DIR}/test-data/worklistsets"
    LV_WORKLIST_SETS_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/worklist_sets.py" LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}")
  target_include_directories(queuegrid_tree_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/orderlink/tests)
  add_dependencies(queuegrid_tree_tests orderlink_scripted)
endif()

# The tree under the plug-in's threads and a control destroyed amid them, under ThreadSanitizer.
if(LV_TSAN AND LV_BUILD_TESTS)
  add_executable(queuegrid_tsan_tests tests/tree_threads_test.cpp)
  target_compile_definitions(queuegrid_tsan_tests PRIVATE ${queuegrid_tree_defs})
  target_include_directories(queuegrid_tsan_tests PRIVATE ${PROJECT_SOURCE_DIR}/widgetry/tests)
  lv_runtime_data(queuegrid_tsan_tests $<TARGET_FILE:orderlink_listplugin>)
  target_link_libraries(queuegrid_tsan_tests PRIVATE QueueGrid OrderLinkListCtrl Authority LvUiQt Qt6::Widgets
    LvTestSupport GTest::gtest GTest::gtest_main)
  lv_discover_tests(queuegrid_tsan_tests TEST_PREFIX "tsan:" WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS tsan ENVIRONMENT "LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
endif()
