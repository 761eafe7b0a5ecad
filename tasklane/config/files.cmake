# The configuration dialog of the implementation: the General page, the
# pages of list definitions and the access-check script editor.
target_sources(TaskLane PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dlgconfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dlgconfigmain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dlgconfiggeneral.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dlgconfiglist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dlgscript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tasklanebundles.cpp
)
lv_language_bundle(TaskLane en-us SOURCES ${CMAKE_CURRENT_LIST_DIR}/lang/en-us.json)
# The source dialog and its PACS worklist chooser.
target_sources(TaskLane PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dlgmodifysource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comboboxexpacs.cpp
)
