// Placeholder until the application's own sources land.
