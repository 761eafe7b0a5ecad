# The PACS source: request templates, record functions, the lookup table,
# the data requests and the worklist queries of CClientPACS, and the seam
# through which it gets its session.
target_sources(TaskLane PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pacsrequesttemplates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pacsxml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pacsutils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pacsstudydatacache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pacsconnectionmgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientpacs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientpacs_lookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientpacs_requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientpacs_worklist.cpp
)
