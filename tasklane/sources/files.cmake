# The study-source clients: descriptor, interface, the clients of the
# database service, DICOM nodes and media, and the shared clients of a list;
# the codes of refused stores, which the PACS and archive savers log.
target_sources(TaskLane PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sourceutils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connectionquery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storefailure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientostrel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientdicom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientdicomvolume.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbclient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mgrdbclient.cpp
)
