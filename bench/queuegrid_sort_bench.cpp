// The worklist tree's root level re-sorted and reversed beside
// QTreeView::sortByColumn.
int main() { return 0; }
