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

# Saving presentation contexts and the view commands.
target_sources(Common PRIVATE
  imagesettings/lvsavecontexts.cpp
  imagesettings/lvviewcmds.cpp)

if(LV_BUILD_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  # Two CT studies saved as presentation states, the remembered question
  # shown over Qt's offscreen platform, and the view commands.
  lv_add_tests(common_savecontexts_tests
    SOURCES tests/savecontexts_test.cpp
    LIBS Common LvUiQt Qt6::Widgets)
  target_include_directories(common_savecontexts_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/tagwidgets/tests)
  target_compile_definitions(common_savecontexts_tests PRIVATE LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}"
    LV_CT_STUDIES="${CMAKE_CURRENT_SOURCE_DIR}/tests/ct_studies.py"
    LV_SCREENS_FILE="${PROJECT_BINARY_DIR}/widgetry/screens.json" LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime")
endif()

# Digital subtraction: settings, range masks and the subtraction filter.
target_sources(Common PRIVATE
  imagesettings/rangemask.cpp
  imagesettings/filterdsa.cpp
  imagesettings/subtractcontext.cpp)

if(LV_BUILD_TESTS)
  # Subtraction of masks from XA multi-frames that pydicom writes.
  lv_add_tests(common_dsa_tests
    SOURCES tests/dsa_test.cpp tests/subtractcontext_test.cpp
    LIBS Common)
  target_compile_definitions(common_dsa_tests PRIVATE LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}"
    LV_DSA_FIXTURE="${CMAKE_CURRENT_SOURCE_DIR}/tests/dsa_fixture.py")
  target_include_directories(common_dsa_tests PRIVATE ${PROJECT_SOURCE_DIR}/pixelvane/tests)
endif()

# The tag chooser dialog.
target_sources(Common PRIVATE imagesettings/lvchoosetagdlg.cpp)

# The load-result dialog.
target_sources(Common PRIVATE imagesettings/lvdlgloadresult.cpp)

if(LV_BUILD_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  # The load-result dialog over Qt's offscreen platform; its audit records
  # go to OrderLink's scripted RIS implementation.
  lv_add_tests(common_loadresult_tests
    SOURCES tests/loadresult_test.cpp
    LIBS Common LvUiQt Qt6::Widgets)
  target_include_directories(common_loadresult_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/tagwidgets/tests)
  target_compile_definitions(common_loadresult_tests PRIVATE ORDERLINK_SCRIPTED="$<TARGET_FILE:orderlink_scripted>"
    LV_SCREENS_FILE="${PROJECT_BINARY_DIR}/widgetry/screens.json" LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/loadresult_runtime")
  lv_runtime_data(common_loadresult_tests $<TARGET_FILE:orderlink_scripted>)
endif()

# The DSA dialog of the application viewport.
target_sources(Common PRIVATE imagesettings/dlgdsa.cpp)

# The measurement information windows beside a viewport.
target_sources(Common PRIVATE
  imagesettings/lvinfomeasurement.cpp
  imagesettings/lvinfomeasprofile.cpp
  imagesettings/lvinfomeasroi.cpp)

if(LV_BUILD_TESTS AND TARGET LvUiQt)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  # The information windows beside an application viewport on two Xvfb
  # monitors, dragged by xdotool, the profile grabbed with import.
  lv_add_xvfb_test(common_infowindows_xvfb_tests SOURCES tests/infomeasurement_xvfb_test.cpp LIBS Common)
  target_include_directories(common_infowindows_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests)
  target_compile_definitions(common_infowindows_xvfb_tests PRIVATE
    LV_COMMON_SHOTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/shots")
endif()

# Digital subtraction over any data set (clang only; scripts/fuzz.sh subtract_fuzz).
if(LV_FUZZ)
  add_executable(subtract_fuzz fuzz/subtract_fuzz.cpp)
  target_link_libraries(subtract_fuzz PRIVATE Common)
  target_link_options(subtract_fuzz PRIVATE -fsanitize=fuzzer)
endif()

# One subtraction filter shared by threads filtering frames at once, under ThreadSanitizer.
if(LV_TSAN AND LV_BUILD_TESTS)
  add_executable(common_filterdsa_tsan_tests tests/filterdsa_tsan_test.cpp)
  target_compile_definitions(common_filterdsa_tsan_tests PRIVATE LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}"
    LV_DSA_FIXTURE="${CMAKE_CURRENT_SOURCE_DIR}/tests/dsa_fixture.py")
  target_link_libraries(common_filterdsa_tsan_tests PRIVATE Common LvTestSupport GTest::gtest GTest::gtest_main)
  lv_discover_tests(common_filterdsa_tsan_tests TEST_PREFIX "tsan:" WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS tsan ENVIRONMENT "LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
endif()
