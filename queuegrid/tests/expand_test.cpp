// The worklist tree: expand.
