# imagesettings: the palette repository, the filter sets and their manager.
target_sources(Common PRIVATE
  imagesettings/palettecolorlutrepository.cpp
  imagesettings/lvfilterset.cpp
  imagesettings/lvfiltermgr.cpp
  imagesettings/xaspatialfilters.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_imagesettings_tests
    SOURCES tests/palettes_test.cpp tests/filtersets_test.cpp
    LIBS Common)
  target_compile_definitions(common_imagesettings_tests PRIVATE
    LV_PALETTE_FIXTURE="${CMAKE_CURRENT_SOURCE_DIR}/tests/palette_fixture.py")
  target_include_directories(common_imagesettings_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/modelcore/tests)
endif()
