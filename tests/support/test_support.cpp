// Shared support for the unit tests; the helpers used so far are header-only.
