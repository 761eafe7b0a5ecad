# Tests of the study-source clients: the source descriptor, the
# database-service client and the shared clients against a service double in
# the test's process.
lv_add_tests(tasklane_sources_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/source_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clientostrel_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mgrdbclient_test.cpp
  LIBS TaskLane SvcBridge CaseShelf ModelCore TagStream Authority OrderLink)
