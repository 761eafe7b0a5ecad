// The query row on a real X display.
