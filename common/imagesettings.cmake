# imagesettings: the palette repository.
target_sources(Common PRIVATE
  imagesettings/palettecolorlutrepository.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_imagesettings_tests
    SOURCES tests/palettes_test.cpp
    LIBS Common)
  target_compile_definitions(common_imagesettings_tests PRIVATE
    LV_PALETTE_FIXTURE="${CMAKE_CURRENT_SOURCE_DIR}/tests/palette_fixture.py")
endif()
