# The configuration items of the preference pages, their property page and
# sheet, the path items with their browse buttons, and the logging page.
target_sources(PaneForge PRIVATE
  framework/configitem.cpp
  framework/configitemarray.cpp
  framework/configscalar.cpp
  framework/configcolor.cpp
  framework/configstring.cpp
  framework/configkeywords.cpp
  framework/configoption.cpp
  framework/configpath.cpp
  framework/uipropertypage.cpp
  framework/uipropertysheet.cpp
  framework/proplogging.cpp
)

# Pages and sheets over Qt's offscreen platform (two screens side by side),
# with the values in a private registry read back by sqlite3, and the file
# dialog driven by QTest.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  set(LV_PANEFORGE_SCREENS ${CMAKE_CURRENT_BINARY_DIR}/config_screens.json)
  file(WRITE ${LV_PANEFORGE_SCREENS}
    "{\"windowFrameMargins\": false, \"screens\": [{\"name\": \"LEFT\", \"x\": 0, \"y\": 0, \"width\": 1920, \"height\": 1200, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}, {\"name\": \"RIGHT\", \"x\": 1920, \"y\": 0, \"width\": 1920, \"height\": 1200, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
  lv_add_tests(paneforge_config_qt_tests SOURCES tests/configitems_qt_test.cpp tests/configpaths_qt_test.cpp
    LIBS PaneForge LvUiQt Qt6::Widgets Qt6::Test)
  target_include_directories(paneforge_config_qt_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  target_compile_definitions(paneforge_config_qt_tests PRIVATE LV_SCREENS_FILE="${LV_PANEFORGE_SCREENS}"
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime")
  lv_runtime_data(paneforge_config_qt_tests $<TARGET_FILE:LvPlatformSqlite>)

  # The logging page in its sheet on a real X display (Xvfb, label "xvfb"),
  # compared with its reference picture.
  add_executable(paneforge_logging_shot tests/logging_shot_main.cpp)
  target_link_libraries(paneforge_logging_shot PRIVATE PaneForge LvUiQt)
  add_test(NAME paneforge_logging_shot.SheetWithoutApplyMatchesItsReferencePicture
    COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/ui_shot.sh $<TARGET_FILE:paneforge_logging_shot>
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/logging_sheet.png ${CMAKE_CURRENT_BINARY_DIR}/logging_shot
      "Logging settings")
  set_tests_properties(paneforge_logging_shot.SheetWithoutApplyMatchesItsReferencePicture PROPERTIES LABELS xvfb
    TIMEOUT 120 ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp;LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
endif()
