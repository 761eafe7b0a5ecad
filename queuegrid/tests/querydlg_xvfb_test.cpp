// The query dialog on a real X display.
