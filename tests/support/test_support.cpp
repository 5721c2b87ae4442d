// Helpers shared by the test programs (none needed yet).
