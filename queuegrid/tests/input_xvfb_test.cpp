// The worklist tree under the mouse on a real X display.
