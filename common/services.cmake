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
