// The worklist tree: select.
