# Tests of the study-source clients.
