# The study-source clients: descriptor, interface, database-service client
# and the shared clients of a list.
target_sources(TaskLane PRIVATE
)
