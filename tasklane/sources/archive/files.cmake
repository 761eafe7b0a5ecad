# The enterprise archive's source client, its locking web service and its
# study loader.
target_sources(TaskLane PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/lockingservice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientarcheon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archiveloader.cpp
)
