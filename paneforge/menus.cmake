# Menus and the UI utilities: the functions that build, merge and tidy
# popup menus, the desktop's menu bar, the notifications modules may
# observe, and the texts of window/level settings, image labels and typed
# dates and times.
target_sources(PaneForge PRIVATE
  framework/menuutils.cpp
  framework/uimenubar.cpp
  framework/uiutils.cpp
)
target_link_libraries(PaneForge PUBLIC OrderLink)

# The menu functions on real menus of the layer, menu resources from a
# bundle made by the generator; labels of pydicom-made images; typed dates
# and times in the test locales.
lv_add_tests(paneforge_menus_tests
  SOURCES
    tests/menus_test.cpp
  LIBS PaneForge)
if(TARGET paneforge_menus_tests)
  target_compile_definitions(paneforge_menus_tests PRIVATE
    LV_BUNDLE_GENERATOR="${PROJECT_SOURCE_DIR}/scripts/gen_langbundle.py")
endif()
if(TARGET paneforge_menus_tests)
  target_sources(paneforge_menus_tests PRIVATE tests/uiutils_test.cpp)
  target_include_directories(paneforge_menus_tests PRIVATE ${PROJECT_SOURCE_DIR}/modelcore/tests)
  target_compile_definitions(paneforge_menus_tests PRIVATE LV_COMPILED_LOCALES="${LV_COMPILED_LOCALES}"
    LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}" LV_LABEL_IMAGES="${CMAKE_CURRENT_SOURCE_DIR}/tests/label_images.py")
  add_dependencies(paneforge_menus_tests lv_test_locales)
endif()
