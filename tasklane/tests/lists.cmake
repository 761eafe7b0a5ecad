# Tests of the plug-in entry, list definitions and query preparation.
lv_add_tests(tasklane_lists_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/querypreparation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/definitions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/implementation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/implementation_kill_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/upgrade_test.cpp
  LIBS TaskLane OrderLink TagStream BaseCraft)
if(TARGET tasklane_lists_tests)
  # OrderLink loads the library under test by its file name, as it loads a shipped one.
  target_compile_definitions(tasklane_lists_tests PRIVATE TASKLANE_PLUGIN="$<TARGET_FILE:TaskLane>")
endif()

# The lists and their items without a service.
lv_add_tests(tasklane_items_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lists_test.cpp
  LIBS TaskLane OrderLink TagStream BaseCraft SvcBridge)

# The configuration dialog over Qt's offscreen platform (two screens side by
# side), the store read back by sqlite3; the General page's suite once more
# as an unprivileged user. The dialog of template 934 on a real X display
# (Xvfb, label "xvfb"), compared with its reference picture.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  set(LV_TASKLANE_SCREENS ${CMAKE_CURRENT_BINARY_DIR}/config_screens.json)
  file(WRITE ${LV_TASKLANE_SCREENS}
    "{\"windowFrameMargins\": false, \"screens\": [{\"name\": \"LEFT\", \"x\": 0, \"y\": 0, \"width\": 1920, \"height\": 1200, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}, {\"name\": \"RIGHT\", \"x\": 1920, \"y\": 0, \"width\": 1920, \"height\": 1200, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
  lv_add_tests(tasklane_config_qt_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_qt_test.cpp
    LIBS TaskLane TagWidgets Widgetry LvUiQt Qt6::Widgets)
  target_include_directories(tasklane_config_qt_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  # The edit dialogs of list definitions, a worklist node's test against wlmscpfs among them.
  target_sources(tasklane_config_qt_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/definitiondialogs_qt_test.cpp)
  target_link_libraries(tasklane_config_qt_tests PRIVATE TagStream TagWidgets)
  target_compile_definitions(tasklane_config_qt_tests PRIVATE LV_SCREENS_FILE="${LV_TASKLANE_SCREENS}"
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime")
  lv_runtime_data(tasklane_config_qt_tests $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformIcu>)
  add_test(NAME ConfigGeneral.WithoutAdministratorRights
    COMMAND sh ${PROJECT_SOURCE_DIR}/viewing/tests/as_plain_user.sh $<TARGET_FILE:tasklane_config_qt_tests>
      --gtest_filter=ConfigGeneral.*)
  set_tests_properties(ConfigGeneral.WithoutAdministratorRights PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT
    "LV_XVFB_OUT=${CMAKE_CURRENT_BINARY_DIR}/config_plain")

  add_executable(tasklane_config_shot ${CMAKE_CURRENT_LIST_DIR}/config_shot_main.cpp)
  target_link_libraries(tasklane_config_shot PRIVATE TaskLane Widgetry LvUiQt)
  add_test(NAME tasklane_config_shot.ConfigurationDialogMatchesItsReferencePicture
    COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/ui_shot.sh $<TARGET_FILE:tasklane_config_shot>
      ${CMAKE_CURRENT_LIST_DIR}/data/configmain.png ${CMAKE_CURRENT_BINARY_DIR}/config_shot
      "Configure Lumivue Default HIS/RIS Implementation")
  set_tests_properties(tasklane_config_shot.ConfigurationDialogMatchesItsReferencePicture PROPERTIES LABELS xvfb
    TIMEOUT 120 ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp;LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
  # The edit dialogs of the three kinds of definition, each beside its reference picture.
  foreach(kind_caption "dwl|DICOM Worklist" "psl|Patient/Study List" "lvwl|Internal Worklist")
    string(REPLACE "|" ";" kind_caption "${kind_caption}")
    list(GET kind_caption 0 kind)
    list(GET kind_caption 1 caption)
    add_test(NAME tasklane_config_shot.EditDialogOf_${kind}_MatchesItsReferencePicture
      COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/ui_shot.sh $<TARGET_FILE:tasklane_config_shot>
        ${CMAKE_CURRENT_LIST_DIR}/data/edit${kind}.png ${CMAKE_CURRENT_BINARY_DIR}/config_shot_${kind} "${caption}" ${kind})
    set_tests_properties(tasklane_config_shot.EditDialogOf_${kind}_MatchesItsReferencePicture PROPERTIES LABELS xvfb
      TIMEOUT 120 ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp;LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
  endforeach()
endif()
