// Filled in with the panel's tests.
