# The source dialog on a real X display (Xvfb, label "xvfb"): its kinds,
# fields and PACS views, and its connection test against DCMTK's dcmqrscp,
# the database service in a process of its own and the python3 stand-in of
# the archive's locking service; its picture compared with a reference.
if(LV_BUILD_TESTS AND TARGET LvUiQt AND TARGET tasklane_db_service AND TARGET tasklane_config_shot)
  lv_add_xvfb_test(tasklane_source_xvfb_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/sourcedlg_xvfb_test.cpp LIBS TaskLane
    TagWidgets Widgetry SvcBridge ModelCore TagStream Authority OrderLink TIMEOUT 180
    WORKDIR ${CMAKE_CURRENT_BINARY_DIR}/source_xvfb)
  target_compile_definitions(tasklane_source_xvfb_tests PRIVATE LV_DB_SERVICE="$<TARGET_FILE:tasklane_db_service>"
    LV_LOCKING_STANDIN="${CMAKE_CURRENT_LIST_DIR}/data/archive/lockingservice.py")
  lv_runtime_data(tasklane_source_xvfb_tests $<TARGET_FILE:tasklane_db_service> $<TARGET_FILE:LvPlatformXml>
    $<TARGET_FILE:LvPlatformSqlite>)

  add_test(NAME tasklane_source_shot.SourceDialogMatchesItsReferencePicture
    COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/ui_shot.sh $<TARGET_FILE:tasklane_config_shot>
      ${CMAKE_CURRENT_LIST_DIR}/data/sourcedialog.png ${CMAKE_CURRENT_BINARY_DIR}/source_shot "Source" source)
  set_tests_properties(tasklane_source_shot.SourceDialogMatchesItsReferencePicture PROPERTIES LABELS xvfb
    TIMEOUT 120 ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp;LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
endif()
