# Tests of the plug-in entry, list definitions and query preparation.
lv_add_tests(tasklane_lists_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/querypreparation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/definitions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/implementation_test.cpp
  LIBS TaskLane OrderLink TagStream BaseCraft)
if(TARGET tasklane_lists_tests)
  # OrderLink loads the library under test by its file name, as it loads a shipped one.
  target_compile_definitions(tasklane_lists_tests PRIVATE TASKLANE_PLUGIN="$<TARGET_FILE:TaskLane>")
endif()

# The lists and their items without a service.
lv_add_tests(tasklane_items_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lists_test.cpp
  LIBS TaskLane OrderLink TagStream BaseCraft SvcBridge)
