// Keeps the shared test library non-empty while it has no other file.
