// The worklist tree's type-ahead search typed on a real X display.
