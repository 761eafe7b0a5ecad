# The PACS source: request templates, record functions, the lookup table,
# the data requests and the worklist queries of CClientPACS, the connection
# manager that logs on to the PACS (with its log-on dialog, whose form the
# local log-on dialog of GateKeep shares) and hands out
# sessions, the study-data queries and loader, and the saver with its
# C-STORE walk to the PACS archive gateway.
target_sources(TaskLane PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pacsrequesttemplates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pacsxml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pacsutils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pacsstudydatacache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pacsbundle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pacsconnectionmgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dlgpacslogonbase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dlgpacslogon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientpacs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientpacs_lookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientpacs_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientpacs_worklist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientpacs_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientpacs_studydata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pacsstudyloaderimpl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pacsstudysaver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sendpacsvisitor.cpp
)
# The saver's message box strings (1098, 1099) and the log-on form's
# template (140) and strings (1076 to 1118), which GateKeep's local log-on
# dialog shares.
lv_builtin_bundle(TaskLane kTaskLaneBuiltIn SOURCES ${CMAKE_CURRENT_LIST_DIR}/lang/strings.json)
target_link_libraries(TaskLane PRIVATE Widgetry)
