# desktop: module information and the layout manager.
target_sources(Common PRIVATE
  desktop/lvmoduleinfo.cpp
  desktop/lvlayoutmanager.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_desktop_tests
    SOURCES tests/moduleinfo_test.cpp
    LIBS Common)
  target_include_directories(common_desktop_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
endif()

# The viewing accessors.
target_sources(Common PRIVATE desktop/lvaccessors.cpp)

if(LV_BUILD_TESTS)
  # Over a desktop of the viewing layer's test support, without a display.
  lv_add_tests(common_accessors_tests SOURCES tests/accessors_test.cpp LIBS Common)
  target_include_directories(common_accessors_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests)
endif()
