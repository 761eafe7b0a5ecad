# views: filled by its work
