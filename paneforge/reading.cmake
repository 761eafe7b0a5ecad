# What a reading session keeps beside its viewports: the permissions each
# module lost, the timing of entering a viewing, the calibration rules and
# dialog, the compose-job dialog and the predefined annotation texts.
target_sources(PaneForge PRIVATE
  framework/permissiondb.cpp
  framework/viewingtiming.cpp
  framework/calibrationutils.cpp
  framework/dlgcalibration.cpp
  framework/composejob.cpp
  viewing/predeftexts.cpp
)
target_link_libraries(PaneForge PUBLIC SvcBridge)

# Without a display: permissions, the timing in the measurement logger's
# file (xmllint), the calibration warnings of XA images made by dcmodify,
# the predefined texts written and read back with sqlite3.
lv_add_tests(paneforge_reading_tests SOURCES tests/reading_test.cpp LIBS PaneForge)
if(TARGET paneforge_reading_tests)
  target_include_directories(paneforge_reading_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests)
  lv_runtime_data(paneforge_reading_tests $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformXml>
    $<TARGET_FILE:LvPlatformIcu>)
endif()

# The calibration dialog over Qt's offscreen platform, beside the other small dialogs.
if(TARGET paneforge_dialogs_qt_tests)
  target_sources(paneforge_dialogs_qt_tests PRIVATE tests/calibration_qt_test.cpp)
endif()

# A compose job on a real display, double clicks by xdotool.
if(TARGET paneforge_viewport_xvfb_tests)
  target_sources(paneforge_viewport_xvfb_tests PRIVATE tests/composejob_xvfb_test.cpp)
  target_link_libraries(paneforge_viewport_xvfb_tests PRIVATE Qt6::Widgets)
endif()
