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

# The module information and the viewed patients over a host double; the
# viewed patients' message boxes on Qt's offscreen platform and their locks
# at the study-list database double in a process of its own.
if(TARGET LvUiQt AND TARGET common_studylist_service)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  lv_add_tests(viewing_core_tests
    SOURCES tests/moduleinfo_test.cpp tests/viewedpatients_test.cpp
    LIBS Viewing Common PaneForge QueueGrid OrderLink SvcBridge ModelCore LvUiQt Qt6::Widgets)
  target_include_directories(viewing_core_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests ${PROJECT_SOURCE_DIR}/common/tests)
  target_compile_definitions(viewing_core_tests PRIVATE LV_STUDYLIST_SERVICE="$<TARGET_FILE:common_studylist_service>")
  lv_runtime_data(viewing_core_tests $<TARGET_FILE:common_studylist_service> $<TARGET_FILE:LvPlatformSqlite>)
endif()
