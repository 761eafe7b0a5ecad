# services: Common's module information, the shared utilities and the
# popup-menu exclusions.
target_sources(Common PRIVATE
  services/commonmoduleinfo.cpp
  services/commonutils.cpp
  services/popupmenuexclude.cpp
  services/commonlogtext.cpp
  services/systeminfo.cpp
  services/commonupgrade.cpp
  services/commonentry.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_services_tests
    SOURCES tests/popupexclude_test.cpp tests/commonutils_test.cpp tests/commonaudit_test.cpp
    LIBS Common)
  target_include_directories(common_services_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests)
  # The audit and access tests load OrderLink's scripted RIS implementation.
  target_compile_definitions(common_services_tests PRIVATE ORDERLINK_SCRIPTED="$<TARGET_FILE:orderlink_scripted>")
  lv_runtime_data(common_services_tests $<TARGET_FILE:orderlink_scripted>)
  # The lock tests run a local database client as a second process.
  if(TARGET svcbridge_local_peer)
    target_compile_definitions(common_services_tests PRIVATE LV_LOCAL_PEER="$<TARGET_FILE:svcbridge_local_peer>")
    lv_runtime_data(common_services_tests $<TARGET_FILE:svcbridge_local_peer>)
  endif()

  # Common's start and the upgrade of older versions' settings.
  lv_add_tests(common_entry_tests
    SOURCES tests/commonentry_test.cpp tests/commonupgrade_test.cpp
    LIBS Common)
  target_include_directories(common_entry_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests)
endif()

# The worklist-control manager and the list facade.
target_sources(Common PRIVATE
  services/lvqueuegridmgr.cpp
  services/lvlistfacade.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_listfacade_tests
    SOURCES tests/listfacade_test.cpp tests/listfacade_client_test.cpp tests/listfacade_utils_test.cpp
    LIBS Common)
  target_include_directories(common_listfacade_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests)
  # The database service double as a second process.
  add_executable(common_dbservice_peer tests/dbservicepeer.cpp)
  target_link_libraries(common_dbservice_peer PRIVATE SvcBridge)
  target_compile_definitions(common_listfacade_tests PRIVATE LV_DBSERVICE_PEER="$<TARGET_FILE:common_dbservice_peer>")
  lv_runtime_data(common_listfacade_tests $<TARGET_FILE:common_dbservice_peer>)
endif()

# The shared client asked for by many threads at once, under ThreadSanitizer.
if(LV_TSAN AND LV_BUILD_TESTS)
  add_executable(common_listfacade_tsan_tests tests/listfacade_tsan_test.cpp)
  target_include_directories(common_listfacade_tsan_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests)
  target_compile_definitions(common_listfacade_tsan_tests PRIVATE
    LV_DBSERVICE_PEER="$<TARGET_FILE:common_dbservice_peer>")
  target_link_libraries(common_listfacade_tsan_tests PRIVATE Common LvTestSupport GTest::gtest GTest::gtest_main)
  lv_runtime_data(common_listfacade_tsan_tests $<TARGET_FILE:common_dbservice_peer>)
  lv_discover_tests(common_listfacade_tsan_tests TEST_PREFIX "tsan:" WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS tsan ENVIRONMENT "LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
endif()

# The manager on a desktop with a worklist thumbnail index, over the
# thumbnail control's stand-in.
if(LV_BUILD_TESTS AND TARGET LvTestThumbDouble)
  lv_add_tests(common_listfacade_desk_tests SOURCES tests/listfacade_desk_test.cpp LIBS Common)
  target_include_directories(common_listfacade_desk_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests)
  target_compile_definitions(common_listfacade_desk_tests PRIVATE LV_THUMB_DOUBLE="$<TARGET_FILE:LvTestThumbDouble>")
  add_dependencies(common_listfacade_desk_tests LvTestThumbDouble)
endif()

# The auto-route trigger.
target_sources(Common PRIVATE services/autoroute.cpp)

if(LV_BUILD_TESTS AND TARGET svcbridge_cn_peer)
  # Against a database service double and the connection service double,
  # each a process of its own.
  lv_add_tests(common_autoroute_tests SOURCES tests/autoroute_test.cpp tests/autoroute_entry_test.cpp LIBS Common)
  target_include_directories(common_autoroute_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests)
  add_executable(common_autoroute_dbpeer tests/autoroutedbpeer.cpp)
  target_link_libraries(common_autoroute_dbpeer PRIVATE SvcBridge)
  target_compile_definitions(common_autoroute_tests PRIVATE
    LV_AUTOROUTE_DBPEER="$<TARGET_FILE:common_autoroute_dbpeer>" LV_CN_PEER="$<TARGET_FILE:svcbridge_cn_peer>")
  lv_runtime_data(common_autoroute_tests $<TARGET_FILE:common_autoroute_dbpeer> $<TARGET_FILE:svcbridge_cn_peer>)
endif()

# The selection utilities and the study lists of a worklist selection.
target_sources(Common PRIVATE
  services/lvselectionutils.cpp
  services/studylist.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_selection_tests
    SOURCES tests/selectionutils_test.cpp
    LIBS Common)
  target_include_directories(common_selection_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests)
  # The connection service double as a second process lists the origins.
  if(TARGET svcbridge_cn_peer)
    target_compile_definitions(common_selection_tests PRIVATE LV_CN_PEER="$<TARGET_FILE:svcbridge_cn_peer>")
    lv_runtime_data(common_selection_tests $<TARGET_FILE:svcbridge_cn_peer>)
  endif()
endif()

# The study lists against the database service double in a process of its
# own, with a local database client as a third; dialogs on Qt's offscreen
# platform.
if(LV_BUILD_TESTS AND TARGET LvUiQt AND TARGET svcbridge_local_peer)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(common_studylist_service tests/studylistservicepeer.cpp)
  target_link_libraries(common_studylist_service PRIVATE SvcBridge TagStream)
  lv_add_tests(common_studylist_tests SOURCES tests/studylist_test.cpp LIBS Common CaseShelf LvUiQt Qt6::Widgets)
  target_include_directories(common_studylist_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests)
  target_compile_definitions(common_studylist_tests PRIVATE
    LV_STUDYLIST_SERVICE="$<TARGET_FILE:common_studylist_service>" LV_LOCAL_PEER="$<TARGET_FILE:svcbridge_local_peer>"
    ORDERLINK_SCRIPTED="$<TARGET_FILE:orderlink_scripted>")
  lv_runtime_data(common_studylist_tests $<TARGET_FILE:common_studylist_service> $<TARGET_FILE:svcbridge_local_peer>
    $<TARGET_FILE:orderlink_scripted>)
  add_dependencies(common_studylist_tests common_studylist_service svcbridge_local_peer orderlink_scripted)
endif()

# Dynamic commands of the desktop frame windows.
target_sources(Common PRIVATE services/dyncommands.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_dyncommand_tests SOURCES tests/dyncommands_test.cpp LIBS Common)
endif()

# The list dialog, the list pane and the worklist window.
target_sources(Common PRIVATE
  services/lvlistdlg.cpp
  services/lvlistwnd.cpp
  services/lvworklistwnd.cpp)

# On a real X display (Xvfb, label "xvfb") driven by xdotool, over the
# worklist control's test support and the scripted RIS plug-in.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  lv_add_xvfb_test(common_listwindows_xvfb_tests SOURCES tests/listwindows_xvfb_test.cpp LIBS Common
    WORKDIR ${CMAKE_CURRENT_BINARY_DIR}/listwindows_xvfb)
  target_include_directories(common_listwindows_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/orderlink/tests ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/queuegrid/tests)
  target_compile_definitions(common_listwindows_xvfb_tests PRIVATE
    LV_WORKLIST_SETS_DIR="${CMAKE_BINARY_DIR}/test-data/listwindows-sets"
    LV_WORKLIST_SETS_SCRIPT="${PROJECT_SOURCE_DIR}/queuegrid/tests/worklist_sets.py"
    LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}" ORDERLINK_SCRIPTED="$<TARGET_FILE:orderlink_scripted>"
    LV_QUEUEGRID_SHOTS="${PROJECT_SOURCE_DIR}/queuegrid/tests/shots")
  add_dependencies(common_listwindows_xvfb_tests orderlink_scripted)
endif()

# The automation command handler base, the automation helpers and the
# automation query items.
target_sources(Common PRIVATE
  services/lvcomcommandhandler.cpp
  services/lvcomsafearray.cpp
  services/lvcomutils.cpp
  services/comqueryitem.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_automation_tests
    SOURCES tests/comcommandhandler_test.cpp tests/comutils_test.cpp tests/comqueryitem_test.cpp
      tests/comoutput_dcmdump_test.cpp tests/comscriptarray_test.cpp
    LIBS Common MacroHost)
endif()

# Automation arguments from any bytes read as UID entries, tag formats and
# query arrays (clang only; scripts/fuzz.sh builds and runs it).
if(LV_FUZZ)
  add_executable(comargs_fuzz fuzz/comargs_fuzz.cpp)
  target_link_libraries(comargs_fuzz PRIVATE Common)
  target_link_options(comargs_fuzz PRIVATE -fsanitize=fuzzer)
endif()

# Worklists named by description against a scripted RIS implementation.
if(LV_BUILD_TESTS AND TARGET orderlink_scripted)
  lv_add_tests(common_automation_ris_tests SOURCES tests/comrislists_test.cpp LIBS Common)
  target_include_directories(common_automation_ris_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests)
  target_compile_definitions(common_automation_ris_tests PRIVATE ORDERLINK_SCRIPTED="$<TARGET_FILE:orderlink_scripted>")
  lv_runtime_data(common_automation_ris_tests $<TARGET_FILE:orderlink_scripted>)
  add_dependencies(common_automation_ris_tests orderlink_scripted)
endif()

# The modal-dialog and event checks of automation calls, on a desktop.
if(LV_BUILD_TESTS)
  lv_add_tests(common_automation_desk_tests SOURCES tests/comdesk_test.cpp LIBS Common)
  target_include_directories(common_automation_desk_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests)
endif()
