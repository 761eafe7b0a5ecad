// The query row's and the query dialog's editors without a display.
