// The query dialog and the kept query.
