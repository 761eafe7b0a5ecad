// The query row's and the query dialog's field editors.
