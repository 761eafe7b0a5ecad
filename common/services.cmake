# services: Common's module information, the shared utilities and the
# popup-menu exclusions.
target_sources(Common PRIVATE
  services/commonmoduleinfo.cpp
  services/commonutils.cpp
  services/popupmenuexclude.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_services_tests
    SOURCES tests/popupexclude_test.cpp tests/commonutils_test.cpp
    LIBS Common)
  target_include_directories(common_services_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests)
endif()
