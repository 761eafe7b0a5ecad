# Tests of the study-source clients: the source descriptor, the
# database-service client and the shared clients against a service double in
# the test's process.
lv_add_tests(tasklane_sources_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/source_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clientostrel_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mgrdbclient_test.cpp
  LIBS TaskLane SvcBridge CaseShelf ModelCore TagStream Authority OrderLink)

# The client against the database service in a process of its own, which
# indexes in SQLite the studies our store saved from DCMTK's files.
lv_add_tests(tasklane_dbservice_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbservice_test.cpp
  LIBS TaskLane SvcBridge CaseShelf ModelCore TagStream Authority OrderLink)
if(TARGET tasklane_dbservice_tests)
  add_executable(tasklane_db_service ${CMAKE_CURRENT_LIST_DIR}/dbservicepeer.cpp)
  target_link_libraries(tasklane_db_service PRIVATE SvcBridge TagStream)
  target_compile_definitions(tasklane_dbservice_tests PRIVATE LV_DB_SERVICE="$<TARGET_FILE:tasklane_db_service>"
    LV_CASESHELF_DATA="${CMAKE_SOURCE_DIR}/caseshelf/tests/data")
  lv_runtime_data(tasklane_dbservice_tests $<TARGET_FILE:tasklane_db_service>)
endif()
