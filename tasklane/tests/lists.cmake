# Tests of the plug-in entry, list definitions and query preparation.
lv_add_tests(tasklane_lists_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/querypreparation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/definitions_test.cpp
  LIBS TaskLane OrderLink TagStream BaseCraft)
