# The viewer module's tests.
if(NOT LV_BUILD_TESTS)
  return()
endif()

# The module loaded by the program's own loader over the program's host, its
# refusals, and the settings of older versions it moves (stores read with
# sqlite3).
lv_add_tests(viewing_entry_tests
  SOURCES tests/entry_test.cpp tests/upgrade_test.cpp
  LIBS LumivueHost Viewing Authority)
target_include_directories(viewing_entry_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
  ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/lumivue/tests)
target_compile_definitions(viewing_entry_tests PRIVATE LV_VIEWING_MODULE="$<TARGET_FILE:Viewing>")
lv_runtime_data(viewing_entry_tests $<TARGET_FILE:LvPlatformSqlite>)

# The viewer's automation handler: events, checks, viewed items, Query and GetInfo.
if(TARGET LvUiQt AND TARGET common_studylist_service)
  lv_add_tests(viewing_com_tests
    SOURCES tests/comview_test.cpp
    LIBS Viewing Common PaneForge QueueGrid OrderLink TaskLane SvcBridge ModelCore TagStream CaseShelf Authority
      LvUiQt Qt6::Widgets)
  target_include_directories(viewing_com_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests ${PROJECT_SOURCE_DIR}/common/tests
    ${PROJECT_SOURCE_DIR}/tagwidgets/tests ${PROJECT_SOURCE_DIR}/modelcore/tests)
  target_compile_definitions(viewing_com_tests PRIVATE LV_SCREENS_FILE="${PROJECT_BINARY_DIR}/widgetry/screens.json")
  lv_runtime_data(viewing_com_tests $<TARGET_FILE:LvPlatformSqlite>)
endif()

# The module information and the viewed patients over a host double; the
# viewed patients' message boxes on Qt's offscreen platform and their locks
# at the study-list database double in a process of its own.
if(TARGET LvUiQt AND TARGET common_studylist_service)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  lv_add_tests(viewing_core_tests
    SOURCES tests/moduleinfo_test.cpp tests/viewedpatients_test.cpp tests/selectioncreator_test.cpp
      tests/loadresult_test.cpp tests/eventhandler_test.cpp tests/savetrigger_test.cpp tests/studyload_test.cpp tests/keynotelabels_test.cpp tests/viewroad_test.cpp
      tests/navigate_test.cpp tests/leave_test.cpp tests/listpane_test.cpp tests/originlock_test.cpp
      tests/storefolders_test.cpp
    LIBS Viewing Common PaneForge QueueGrid OrderLink TaskLane SvcBridge ModelCore TagStream CaseShelf Authority
      LvUiQt Qt6::Widgets)
  target_include_directories(viewing_core_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests ${PROJECT_SOURCE_DIR}/common/tests
    ${PROJECT_SOURCE_DIR}/tagwidgets/tests ${PROJECT_SOURCE_DIR}/modelcore/tests)
  target_compile_definitions(viewing_core_tests PRIVATE LV_STUDYLIST_SERVICE="$<TARGET_FILE:common_studylist_service>"
    LV_SCREENS_FILE="${PROJECT_BINARY_DIR}/widgetry/screens.json" LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/core_runtime"
    ORDERLINK_SCRIPTED="$<TARGET_FILE:orderlink_scripted>" LV_STORE_SERVICE="$<TARGET_FILE:lumivue_dbservice>")
  lv_runtime_data(viewing_core_tests $<TARGET_FILE:common_studylist_service> $<TARGET_FILE:LvPlatformSqlite>
    $<TARGET_FILE:orderlink_scripted> $<TARGET_FILE:lumivue_dbservice>)
endif()

# The Direct View import against real peers: DCMTK's dcmqrscp (filled by
# storescu) as the study's origin and the connection-service double, whose
# movescu imports into a storescp of the test; the leave question on Qt's
# offscreen platform.
if(TARGET LvUiQt AND TARGET svcbridge_cn_peer)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  lv_add_tests(viewing_directview_tests
    SOURCES tests/directview_test.cpp
    LIBS Viewing Common PaneForge QueueGrid OrderLink SvcBridge ModelCore TagStream Authority LvUiQt Qt6::Widgets)
  target_include_directories(viewing_directview_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests ${PROJECT_SOURCE_DIR}/common/tests)
  target_compile_definitions(viewing_directview_tests PRIVATE LV_CN_PEER="$<TARGET_FILE:svcbridge_cn_peer>"
    LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}" LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/directview_runtime")
  lv_runtime_data(viewing_directview_tests $<TARGET_FILE:svcbridge_cn_peer> $<TARGET_FILE:LvPlatformSqlite>)
endif()

# The viewer desktop on a real X display of two RandR monitors (label
# "xvfb"), driven by xdotool, each monitor's frame compared with its
# committed grab; the status bar names the user nss_wrapper gives.
if(TARGET LvUiQt AND TARGET ThumbSheet AND TARGET common_studylist_service)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(viewing_desktop_xvfb_tests tests/desktop_xvfb_test.cpp)
  target_include_directories(viewing_desktop_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests ${PROJECT_SOURCE_DIR}/common/tests
    ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(viewing_desktop_xvfb_tests PRIVATE Viewing Common PaneForge QueueGrid OrderLink SvcBridge
    CaseShelf TagStream ModelCore Authority LayoutRules PixelVane LvUiQt LvTestSupport GTest::gtest GTest::gtest_main
    Qt6::Widgets)
  target_compile_definitions(viewing_desktop_xvfb_tests PRIVATE LV_VIEWING_SHOTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/shots"
    LV_THUMBSHEET_MODULE="$<TARGET_FILE:ThumbSheet>" LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime"
    LV_STUDYLIST_SERVICE="$<TARGET_FILE:common_studylist_service>" ORDERLINK_SCRIPTED="$<TARGET_FILE:orderlink_scripted>")
  add_dependencies(viewing_desktop_xvfb_tests ThumbSheet)
  lv_runtime_data(viewing_desktop_xvfb_tests $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:common_studylist_service>
    $<TARGET_FILE:orderlink_scripted>)
  set(LV_VIEWER_PASSWD ${CMAKE_CURRENT_BINARY_DIR}/viewer_passwd)
  set(LV_VIEWER_GROUP ${CMAKE_CURRENT_BINARY_DIR}/viewer_group)
  file(WRITE ${LV_VIEWER_PASSWD} "mreader:x:0:0:M Reader:/root:/bin/sh\n")
  file(WRITE ${LV_VIEWER_GROUP} "root:x:0:\n")
  find_library(LV_VIEWER_NSS_WRAPPER nss_wrapper)
  if(NOT LV_VIEWER_NSS_WRAPPER)
    set(LV_VIEWER_NSS_WRAPPER libnss_wrapper.so)
  endif()
  add_test(NAME viewing_desktop_xvfb_tests
    COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/xvfb_monitors.sh $<TARGET_FILE:viewing_desktop_xvfb_tests>
      ${CMAKE_CURRENT_BINARY_DIR}/viewing_desktop_xvfb_tests)
  # The sanitizer runtime is not the first library once nss_wrapper is preloaded.
  set_tests_properties(viewing_desktop_xvfb_tests PROPERTIES LABELS xvfb TIMEOUT 600 ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp;LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root;LD_PRELOAD=${LV_VIEWER_NSS_WRAPPER};NSS_WRAPPER_PASSWD=${LV_VIEWER_PASSWD};NSS_WRAPPER_GROUP=${LV_VIEWER_GROUP};NSS_WRAPPER_DISABLE_DEEPBIND=1;ASAN_OPTIONS=abort_on_error=1:intercept_tls_get_addr=0:handle_sigill=1:verify_asan_link_order=0")
endif()

# The viewer's filter settings and small dialogs on a real X display (label
# "xvfb") driven by xdotool, their stores read with sqlite3.
if(TARGET LvUiQt)
  lv_add_xvfb_test(viewing_settings_xvfb_tests SOURCES tests/settings_xvfb_test.cpp tests/savedisplay_xvfb_test.cpp tests/calibration_xvfb_test.cpp tests/contextloadercmd_test.cpp
    LIBS Viewing Common PaneForge PixelVane Widgetry BaseCraft ModelCore TagStream)
  target_include_directories(viewing_settings_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests ${PROJECT_SOURCE_DIR}/common/tests)
  lv_runtime_data(viewing_settings_xvfb_tests $<TARGET_FILE:LvPlatformSqlite>)
endif()
if(TARGET viewing_settings_xvfb_tests AND TARGET svcbridge_cn_peer)
  target_compile_definitions(viewing_settings_xvfb_tests PRIVATE LV_CN_PEER="$<TARGET_FILE:svcbridge_cn_peer>"
    LV_VIEWING_SHOTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/shots")
  target_link_libraries(viewing_settings_xvfb_tests PRIVATE SvcBridge InkMarks)
  lv_runtime_data(viewing_settings_xvfb_tests $<TARGET_FILE:svcbridge_cn_peer>)
endif()

# The special commands and their store in the user's layer, read with sqlite3.
lv_add_tests(viewing_specialcommand_tests
  SOURCES tests/specialcommands_test.cpp
  LIBS Viewing PaneForge BaseCraft Widgetry)
target_include_directories(viewing_specialcommand_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
  ${PROJECT_SOURCE_DIR}/tagwidgets/tests)
lv_runtime_data(viewing_specialcommand_tests $<TARGET_FILE:LvPlatformSqlite>)

# The Save Data dialog on a real X display (label "xvfb"), driven by xdotool
# and its own controls, compared with its committed grabs.
if(TARGET LvUiQt)
  lv_add_xvfb_test(viewing_savedata_xvfb_tests SOURCES tests/savedata_xvfb_test.cpp
    LIBS Viewing Common PaneForge PixelVane Widgetry BaseCraft)
  target_include_directories(viewing_savedata_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests ${PROJECT_SOURCE_DIR}/common/tests)
  target_compile_definitions(viewing_savedata_xvfb_tests PRIVATE LV_VIEWING_SHOTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/shots")
  lv_runtime_data(viewing_savedata_xvfb_tests $<TARGET_FILE:LvPlatformSqlite>)
endif()

# The cine AVI export from a viewport's cine over series made by pydicom,
# read back by ffprobe.
lv_add_tests(viewing_cineavi_tests
  SOURCES tests/cineavi_test.cpp
  LIBS Viewing PaneForge PixelVane ModelCore Widgetry BaseCraft)
target_include_directories(viewing_cineavi_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
  ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests)
target_compile_definitions(viewing_cineavi_tests PRIVATE LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}"
  LV_CINE_FRAMES="${CMAKE_CURRENT_SOURCE_DIR}/tests/cine_frames.py"
  LV_AVI_ORIENTATION="${CMAKE_CURRENT_SOURCE_DIR}/tests/avi_orientation.py")
lv_runtime_data(viewing_cineavi_tests $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformAviFile>)

# The CD/DVD burner: images burnt by xorriso to "stdio:" drives, read back by
# xorriso.
lv_add_tests(viewing_cdburner_tests
  SOURCES tests/cdburner_test.cpp
  LIBS Viewing BaseCraft)
lv_runtime_data(viewing_cdburner_tests $<TARGET_FILE:LvPlatformSqlite>)

# The viewer's viewport over pydicom's files on a real X display (Xvfb): the
# feature word and popup submenus by permission, filters, the image and AVI
# export read back by tiffinfo, identify, dcmdump, dciodvfy, ffprobe and
# xorriso, the audit trail by sqlite3, the error boxes read and closed.
if(TARGET LvUiQt)
  lv_add_xvfb_test(viewing_viewport_xvfb_tests SOURCES tests/viewport_xvfb_test.cpp
    LIBS Viewing Common PaneForge PixelVane ModelCore Authority Widgetry TagWidgets TagStream BaseCraft)
  target_include_directories(viewing_viewport_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests ${PROJECT_SOURCE_DIR}/common/tests
    ${PROJECT_SOURCE_DIR}/tagwidgets/tests ${PROJECT_SOURCE_DIR}/pixelvane/tests)
  target_compile_definitions(viewing_viewport_xvfb_tests PRIVATE LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}"
    LV_CINE_FRAMES="${CMAKE_CURRENT_SOURCE_DIR}/tests/cine_frames.py" LV_VIEWING_SHOTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/shots")
  # The JPEG export loads the JPEG codec module at run time.
  add_dependencies(viewing_viewport_xvfb_tests BaseJfif LvPlatformImaging)
  lv_runtime_data(viewing_viewport_xvfb_tests $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformAviFile>)
endif()

# The database event client's ending while its loader waits for the
# user-interface thread, under ThreadSanitizer (label "tsan").
if(LV_TSAN)
  add_executable(viewing_liveload_tsan_tests tests/liveload_tsan_test.cpp)
  target_include_directories(viewing_liveload_tsan_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests)
  target_link_libraries(viewing_liveload_tsan_tests PRIVATE Viewing PaneForge SvcBridge BaseCraft LvTestSupport
    GTest::gtest GTest::gtest_main)
  lv_runtime_data(viewing_liveload_tsan_tests $<TARGET_FILE:LvPlatformSqlite>)
  lv_discover_tests(viewing_liveload_tsan_tests TEST_PREFIX "tsan:" WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS tsan)
endif()

# The viewer's configuration sheet and its pages on a real X display (label
# "xvfb"): stores read with sqlite3, keys typed by xdotool, the pages
# against their committed grabs. A second run as an unprivileged user
# (as_plain_user.sh: root becomes nobody) is the plain user's sheet.
if(TARGET LvUiQt)
  lv_add_xvfb_test(viewing_config_xvfb_tests SOURCES tests/config_xvfb_test.cpp
    LIBS Viewing Common PaneForge PixelVane InkMarks Widgetry BaseCraft ModelCore TagStream SvcBridge)
  target_include_directories(viewing_config_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests ${PROJECT_SOURCE_DIR}/common/tests)
  target_compile_definitions(viewing_config_xvfb_tests PRIVATE LV_VIEWING_SHOTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/shots")
  lv_runtime_data(viewing_config_xvfb_tests $<TARGET_FILE:LvPlatformSqlite>)
  add_test(NAME viewing_config_xvfb_tests.AsPlainUser
    COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/xvfb_monitors.sh sh
      ${CMAKE_CURRENT_BINARY_DIR}/viewing_config_xvfb_tests_plain ${CMAKE_CURRENT_SOURCE_DIR}/tests/as_plain_user.sh
      $<TARGET_FILE:viewing_config_xvfb_tests> --gtest_filter=ViewerConfig.Configure*)
  set_tests_properties(viewing_config_xvfb_tests.AsPlainUser PROPERTIES LABELS xvfb TIMEOUT 300 SKIP_RETURN_CODE 77
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp")
endif()

# The viewer's automation end to end: the program itself (its real viewer
# module, its local store) on Xvfb with a private session bus, driven by
# python3-dbus clients from a data-selection desktop that a test module
# gives as the main window; windows found and driven with xdotool.
if(TARGET lumivue)
  add_library(viewing_testselectiondesk MODULE tests/selectiondeskmodule.cpp)
  target_link_libraries(viewing_testselectiondesk PRIVATE Common PaneForge OrderLink Widgetry TagStream BaseCraft)
  set_target_properties(viewing_testselectiondesk PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY
    ${CMAKE_CURRENT_BINARY_DIR}/testmodules)
  lv_version_resource(viewing_testselectiondesk FILE_DESCRIPTION "Lumivue test module")
  add_test(NAME viewing_automation_bus_xvfb_tests
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/automation_bus_tests.sh $<TARGET_FILE:lumivue>
      $<TARGET_FILE:viewing_testselectiondesk> $<TARGET_FILE:lumivue_test_adddata>
      ${PROJECT_SOURCE_DIR}/caseshelf/tests/data/ct.txt ${CMAKE_CURRENT_BINARY_DIR}/automation_bus_tests)
  set_tests_properties(viewing_automation_bus_xvfb_tests PROPERTIES LABELS xvfb TIMEOUT 600
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp")
endif()
