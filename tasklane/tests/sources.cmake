# Tests of the study-source clients: the source descriptor, the
# database-service client and the shared clients against a service double in
# the test's process.
lv_add_tests(tasklane_sources_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/source_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clientostrel_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mgrdbclient_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listlifetime_test.cpp
  LIBS TaskLane SvcBridge CaseShelf ModelCore TagStream Authority OrderLink)

# The client against the database service in a process of its own, which
# indexes in SQLite the studies our store saved from DCMTK's files.
lv_add_tests(tasklane_dbservice_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbservice_test.cpp
  LIBS TaskLane SvcBridge CaseShelf ModelCore TagStream Authority OrderLink)
if(TARGET tasklane_dbservice_tests)
  add_executable(tasklane_db_service ${CMAKE_CURRENT_LIST_DIR}/dbservicepeer.cpp)
  target_link_libraries(tasklane_db_service PRIVATE SvcBridge TagStream)
  # Against the program the workstation ships: the local study store's service.
  target_compile_definitions(tasklane_dbservice_tests PRIVATE LV_DB_SERVICE="$<TARGET_FILE:lumivue_dbservice>"
    LV_CASESHELF_DATA="${CMAKE_SOURCE_DIR}/caseshelf/tests/data")
  lv_runtime_data(tasklane_dbservice_tests $<TARGET_FILE:lumivue_dbservice>)
endif()

# Lists destroyed while the service sends events, under ThreadSanitizer: in
# a build with LV_TSAN this test runs on its own, with the label "tsan".
if(LV_TSAN AND LV_BUILD_TESTS)
  add_executable(tasklane_tsan_tests ${CMAKE_CURRENT_LIST_DIR}/listlifetime_test.cpp)
  target_link_libraries(tasklane_tsan_tests PRIVATE TaskLane SvcBridge TagStream Authority OrderLink LvTestSupport
    GTest::gtest GTest::gtest_main)
  lv_discover_tests(tasklane_tsan_tests TEST_PREFIX "tsan:" WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS tsan ENVIRONMENT "LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
endif()

# The libFuzzer target over the database events a client hands to its list
# (clang only; scripts/fuzz.sh oneventex_fuzz).
if(LV_FUZZ)
  add_executable(oneventex_fuzz ${CMAKE_CURRENT_LIST_DIR}/../sources/fuzz/oneventex_fuzz.cpp)
  target_link_libraries(oneventex_fuzz PRIVATE TaskLane SvcBridge TagStream OrderLink FieldKit)
  target_link_options(oneventex_fuzz PRIVATE -fsanitize=fuzzer)
  # The archive's study loader over the answers of its query session
  # (scripts/fuzz.sh archiveanswers_fuzz).
  add_executable(archiveanswers_fuzz ${CMAKE_CURRENT_LIST_DIR}/../sources/archive/fuzz/archiveanswers_fuzz.cpp)
  target_link_libraries(archiveanswers_fuzz PRIVATE TaskLane SvcBridge ModelCore TagStream)
  target_compile_definitions(archiveanswers_fuzz PRIVATE LV_DEFINITIONS_DIR="$<TARGET_FILE_DIR:TagStream>")
  target_link_options(archiveanswers_fuzz PRIVATE -fsanitize=fuzzer)
endif()

# The lists driven by the RIS layer's list controller, and the access-check,
# audit and translation handlers, against the database service in a process
# of its own.
lv_add_tests(tasklane_listservice_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/handlers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listcontroller_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/priors_test.cpp
  LIBS TaskLane OrderLinkListCtrl SvcBridge CaseShelf ModelCore TagStream Authority OrderLink)
if(TARGET tasklane_listservice_tests)
  add_executable(tasklane_audit_writer ${CMAKE_CURRENT_LIST_DIR}/auditwriter.cpp)
  target_link_libraries(tasklane_audit_writer PRIVATE TaskLane TagStream OrderLink)
  target_compile_definitions(tasklane_listservice_tests PRIVATE LV_DB_SERVICE="$<TARGET_FILE:tasklane_db_service>"
    LV_AUDIT_WRITER="$<TARGET_FILE:tasklane_audit_writer>" TASKLANE_PLUGIN="$<TARGET_FILE:TaskLane>")
  lv_runtime_data(tasklane_listservice_tests $<TARGET_FILE:tasklane_db_service> $<TARGET_FILE:tasklane_audit_writer>)
endif()

# The lists under the list controller's and the sessions' threads, under
# ThreadSanitizer: in a build with LV_TSAN they run on their own, with the
# label "tsan".
if(LV_TSAN AND TARGET tasklane_listservice_tests)
  add_executable(tasklane_lists_tsan_tests ${CMAKE_CURRENT_LIST_DIR}/listcontroller_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/priors_test.cpp)
  target_link_libraries(tasklane_lists_tsan_tests PRIVATE TaskLane OrderLinkListCtrl SvcBridge TagStream Authority
    OrderLink LvTestSupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(tasklane_lists_tsan_tests PRIVATE LV_DB_SERVICE="$<TARGET_FILE:tasklane_db_service>"
    TASKLANE_PLUGIN="$<TARGET_FILE:TaskLane>")
  lv_runtime_data(tasklane_lists_tsan_tests $<TARGET_FILE:tasklane_db_service>)
  lv_discover_tests(tasklane_lists_tsan_tests TEST_PREFIX "tsan:" WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS tsan ENVIRONMENT "LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
endif()

# The Modality Worklist and the clients of DICOM nodes, media and the
# enterprise archive against real peers on loopback: DCMTK's wlmscpfs,
# findscu, dcmqrscp, storescu and dcmmkdir, a scripted C-FIND SCP, worklist
# files in three character sets that pydicom writes, and a python3 stand-in
# of the archive's locking web service.
lv_add_tests(tasklane_peers_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dcmworklist_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nodesources_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/archive_test.cpp
  LIBS TaskLane SvcBridge CaseShelf ModelCore TagStream Authority OrderLink)
if(TARGET tasklane_peers_tests)
  add_executable(tasklane_archive_user ${CMAKE_CURRENT_LIST_DIR}/archiveuser.cpp)
  target_link_libraries(tasklane_archive_user PRIVATE TaskLane SvcBridge Authority TagStream)
  target_compile_definitions(tasklane_peers_tests PRIVATE LV_ARCHIVE_USER="$<TARGET_FILE:tasklane_archive_user>"
    LV_LOCKING_STANDIN="${CMAKE_CURRENT_LIST_DIR}/data/archive/lockingservice.py"
    LV_WORKLIST_CHARSETS_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/gen_worklist_charsets.py")
  lv_runtime_data(tasklane_peers_tests $<TARGET_FILE:tasklane_archive_user>)
endif()

# Saving to and deleting from the enterprise archive: DCMTK's storescp as
# the archive's node (dciodvfy and dcmdump judge what it kept), a test SCP
# on our SCP association thread that records the study-level requests, and
# the python3 stand-in of the archive's locking web service.
lv_add_tests(tasklane_archive_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/archivesave_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/archivescp_test.cpp
  LIBS TaskLane SvcBridge CaseShelf ModelCore TagStream Authority OrderLink)
if(TARGET tasklane_archive_tests)
  target_compile_definitions(tasklane_archive_tests PRIVATE
    LV_LOCKING_STANDIN="${CMAKE_CURRENT_LIST_DIR}/data/archive/lockingservice.py"
    LV_DEFINITIONS_DIR="$<TARGET_FILE_DIR:TagStream>")
endif()

# Loading from the enterprise archive: the query/retrieve double of the
# tests as the archive's node on our SCP thread, answering from the files
# our study store wrote into the share that smbd serves on the loopback
# (run as root: smbd's port), pydicom as the judge of the pixels.
lv_add_tests(tasklane_archive_share_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/archiveload_test.cpp
  LIBS TaskLane SvcBridge CaseShelf ModelCore TagStream Authority OrderLink)
if(TARGET tasklane_archive_share_tests)
  target_include_directories(tasklane_archive_share_tests PRIVATE ${PROJECT_SOURCE_DIR}/archlink/tests)
  target_compile_definitions(tasklane_archive_share_tests PRIVATE
    LV_LOCKING_STANDIN="${CMAKE_CURRENT_LIST_DIR}/data/archive/lockingservice.py"
    LV_ARCHIVE_STUDY_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/gen_archive_study.py"
    LV_DEFINITIONS_DIR="$<TARGET_FILE_DIR:TagStream>")
  lv_runtime_data(tasklane_archive_share_tests $<TARGET_FILE:LvPlatformSmb> $<TARGET_FILE:LvPlatformXml>
    $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformHttp>)
endif()
