# tree: filled by its work
