# ToolSuite's tests.
if(NOT LV_BUILD_TESTS)
  return()
endif()
set(LV_TOOLSUITE_TESTS ${CMAKE_CURRENT_LIST_DIR})

# The entry and the event handler through the host double, with the
# program's own dispatcher where the merge of menus counts; the window
# card's number tables.
lv_add_tests(toolsuite_tests
  SOURCES ${LV_TOOLSUITE_TESTS}/entry_test.cpp ${LV_TOOLSUITE_TESTS}/windowfunctions_test.cpp
  LIBS ToolSuite LumivueHost)
target_include_directories(toolsuite_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
  ${PROJECT_SOURCE_DIR}/common/tests ${PROJECT_SOURCE_DIR}/pixelvane/tests)
lv_runtime_data(toolsuite_tests $<TARGET_FILE:LvPlatformSqlite>)
