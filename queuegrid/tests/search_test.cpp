// The worklist tree: search.
