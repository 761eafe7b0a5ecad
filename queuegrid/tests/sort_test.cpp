// The worklist tree: sort.
