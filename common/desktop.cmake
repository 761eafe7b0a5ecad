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

# The toolbar kit of the desktops: the button map and the combo buttons.
target_sources(Common PRIVATE
  desktop/lvbuttonmap.cpp
  desktop/lvcombobtn.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_toolbarkit_tests SOURCES tests/toolbarkit_test.cpp LIBS Common)
endif()
