# The plug-in entry, implementation object, list definitions, query
# preparation, the lists with their items, and the access-check, audit and
# translation handlers.
target_sources(TaskLane PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pluginentry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/implementation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metalistitem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metalistpsl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metalistdwl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metalistlvwl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/querypreparation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listtags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listcommon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/patientlist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/studylist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worklistitem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worklist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dcmworklist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audittrail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/accesscheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/translation.cpp
)
