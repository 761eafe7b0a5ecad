# Tests of the plug-in entry, list definitions and query preparation.
