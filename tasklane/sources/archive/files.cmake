# The enterprise archive's source client, its locking web service, its
# study loader and saver with the visitors that store studies over DICOM,
# and its study deleter.
target_sources(TaskLane PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/lockingservice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientarcheon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archiveloader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/collectarcheonvisitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sendarcheonvisitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archeonassociation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/studysaverarcheon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/studydeleterarcheon.cpp
)
