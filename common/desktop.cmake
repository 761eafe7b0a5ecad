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

# The toolbar command page of the customisation sheet.
target_sources(Common PRIVATE desktop/lvtoolbarcmdpage.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_cmdpage_tests SOURCES tests/toolbarcmdpage_test.cpp LIBS Common)
  target_include_directories(common_cmdpage_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  # Descriptions of the test's commands.
  lv_builtin_bundle(common_cmdpage_tests kCmdPageTestBundle SOURCES tests/cmdpage_strings.json)
endif()
