# control: filled by its work
