# The viewer module's tests.
if(NOT LV_BUILD_TESTS)
  return()
endif()

# The module loaded by the program's own loader over the program's host, its
# refusals, and the settings of older versions it moves (stores read with
# sqlite3).
lv_add_tests(viewing_entry_tests
  SOURCES tests/entry_test.cpp tests/upgrade_test.cpp
  LIBS LumivueHost Viewing)
target_include_directories(viewing_entry_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
  ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/lumivue/tests)
target_compile_definitions(viewing_entry_tests PRIVATE LV_VIEWING_MODULE="$<TARGET_FILE:Viewing>")
lv_runtime_data(viewing_entry_tests $<TARGET_FILE:LvPlatformSqlite>)
