# Tests of the PACS source. Without a session: the query template, the
# lookup table, the worklist query and answers, checked with xmllint.
lv_add_tests(tasklane_pacs_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pacsrecords_test.cpp
  LIBS TaskLane ArchLink TagWidgets TagStream)
if(TARGET tasklane_pacs_tests)
  target_include_directories(tasklane_pacs_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests)
  target_compile_definitions(tasklane_pacs_tests PRIVATE LV_PACS_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/data/pacs")
  lv_runtime_data(tasklane_pacs_tests $<TARGET_FILE:LvPlatformXml> $<TARGET_FILE:LvPlatformSqlite>)
endif()

# Through the PACS client's sessions with its stand-in bean in the Java VM
# (the bean and its jar come from ArchLink's tests).
# The source client, its loaders and savers too: thumbnails through
# ArchLink's stand-in image proxy, DCMTK's storescp as the archive gateway,
# the database service of the source tests in its own process.
lv_add_tests(tasklane_pacs_java_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pacsrequests_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pacsclient_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pacssave_test.cpp
    ${PROJECT_SOURCE_DIR}/archlink/tests/lsan_off.cpp
  LIBS TaskLane ArchLink TagStream ModelCore SvcBridge Authority OrderLink)
if(TARGET tasklane_pacs_java_tests)
  set(pacs_bean_jar ${CMAKE_BINARY_DIR}/archlink/standin/kelvintegration.jar)
  target_include_directories(tasklane_pacs_java_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/archlink/tests ${PROJECT_SOURCE_DIR}/tagstream/net/tests ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(tasklane_pacs_java_tests PRIVATE LV_PACS_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/data/pacs"
    LV_STANDIN_JAR="${pacs_bean_jar}" LV_JVM_LIB="${LV_JDK_HOME}/lib/server/libjvm.so"
    LV_FAKE_PROXY="$<TARGET_FILE:LvFakeImageProxy>" LV_DB_SERVICE="$<TARGET_FILE:tasklane_db_service>"
    LV_DEFINITIONS_DIR="$<TARGET_FILE_DIR:TagStream>")
  add_dependencies(tasklane_pacs_java_tests archlink_standin_jar)
  lv_runtime_data(tasklane_pacs_java_tests $<TARGET_FILE:LvPlatformXml> $<TARGET_FILE:LvPlatformSqlite>
    $<TARGET_FILE:LvFakeImageProxy> $<TARGET_FILE:tasklane_db_service>)
endif()

# The libFuzzer target over worklist answers and node references (clang
# only; scripts/fuzz.sh pacsworklist_fuzz). The PACS source's files are
# compiled in with the foundation and the toolkit alone: the session and
# the display translation play no part in reading answers.
if(LV_FUZZ)
  set(pacs_dir ${CMAKE_CURRENT_LIST_DIR}/../sources/pacs)
  add_executable(pacsworklist_fuzz ${pacs_dir}/fuzz/pacsworklist_fuzz.cpp ${pacs_dir}/fuzz/pacsfuzz_stubs.cpp
    ${pacs_dir}/pacsrequesttemplates.cpp ${pacs_dir}/pacsxml.cpp ${pacs_dir}/pacsutils.cpp
    ${pacs_dir}/pacsstudydatacache.cpp ${pacs_dir}/clientpacs.cpp ${pacs_dir}/clientpacs_lookup.cpp
    ${pacs_dir}/clientpacs_requests.cpp ${pacs_dir}/clientpacs_worklist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../sources/source.cpp ${CMAKE_CURRENT_LIST_DIR}/../sources/sourceutils.cpp
    ${PROJECT_SOURCE_DIR}/archlink/session/nexdatarequest.cpp ${PROJECT_SOURCE_DIR}/archlink/session/pacsexception.cpp
    ${PROJECT_SOURCE_DIR}/archlink/session/pacsresponse.cpp)
  target_link_libraries(pacsworklist_fuzz PRIVATE BaseCraft TagStream)
  target_include_directories(pacsworklist_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(pacsworklist_fuzz PRIVATE LV_PACS_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/data/pacs")
  target_link_options(pacsworklist_fuzz PRIVATE -fsanitize=fuzzer)
endif()

# The connection manager and its log-on dialog over Qt's offscreen platform
# and the PACS client's stand-in bean: sessions for workers through the
# dialog on the user-interface thread, the styles of log-on, the stored
# credentials as sqlite3 reads them. The same program runs a part of them
# under ThreadSanitizer.
function(tasklane_pacslogon_program target runtime)
  target_link_libraries(${target} PRIVATE TaskLane ArchLink TagWidgets TagStream Authority Widgetry LvUiQt
    Qt6::Widgets)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/archlink/tests ${PROJECT_SOURCE_DIR}/widgetry/tests ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_compile_definitions(${target} PRIVATE LV_PACS_FIXTURES="${CMAKE_CURRENT_FUNCTION_LIST_DIR}/data/pacs"
    LV_STANDIN_JAR="${CMAKE_BINARY_DIR}/archlink/standin/kelvintegration.jar"
    LV_JVM_LIB="${LV_JDK_HOME}/lib/server/libjvm.so" LV_SCREENS_FILE="${LV_TASKLANE_SCREENS}"
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/${runtime}")
  add_dependencies(${target} archlink_standin_jar)
  lv_runtime_data(${target} $<TARGET_FILE:LvPlatformXml> $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformIcu>)
endfunction()
if(TARGET tasklane_pacs_java_tests AND TARGET LvUiQt)
  lv_add_tests(tasklane_pacslogon_qt_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pacslogon_qt_test.cpp ${PROJECT_SOURCE_DIR}/archlink/tests/lsan_off.cpp)
  tasklane_pacslogon_program(tasklane_pacslogon_qt_tests pacslogon_qt_runtime)
endif()
# A worker's dialog ended by its terminate event, and dialogs cancelled or
# not shown, under ThreadSanitizer (label "tsan"): the worker, the
# user-interface thread and the manager's lock meet no race. Nobody logs
# on in these cases, so the Java VM, which the sanitizer cannot follow,
# never starts.
if(LV_TSAN AND TARGET tasklane_pacs_java_tests AND TARGET LvUiQt)
  add_executable(tasklane_pacslogon_tsan_tests ${CMAKE_CURRENT_LIST_DIR}/pacslogon_qt_test.cpp)
  target_link_libraries(tasklane_pacslogon_tsan_tests PRIVATE LvTestSupport GTest::gtest GTest::gtest_main)
  tasklane_pacslogon_program(tasklane_pacslogon_tsan_tests pacslogon_tsan_runtime)
  add_test(NAME tsan.tasklane_pacslogon_tests COMMAND $<TARGET_FILE:tasklane_pacslogon_tsan_tests>
    --gtest_filter=PacsLogonTest.TheTerminateEvent*:PacsLogonTest.Cancelled*:PacsLogonMeetingTest.*Cancelled*)
  set_tests_properties(tsan.tasklane_pacslogon_tests PROPERTIES LABELS tsan TIMEOUT 240 ENVIRONMENT
    "TSAN_OPTIONS=halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/platform/tests/qt_tsan.supp;LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
endif()

# The log-on dialog on a real X display (Xvfb, label "xvfb"): both modes
# beside their committed pictures, text typed by xdotool.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  lv_add_xvfb_test(tasklane_pacslogon_xvfb_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/pacslogon_xvfb_test.cpp
    LIBS TaskLane Widgetry TIMEOUT 120 WORKDIR ${CMAKE_CURRENT_BINARY_DIR}/pacslogon_xvfb)
  target_include_directories(tasklane_pacslogon_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  target_compile_definitions(tasklane_pacslogon_xvfb_tests PRIVATE LV_TASKLANE_SHOTS="${CMAKE_CURRENT_LIST_DIR}/data"
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/pacslogon_runtime")
  lv_runtime_data(tasklane_pacslogon_xvfb_tests $<TARGET_FILE:LvPlatformSqlite>)
endif()
