// The album windows library.
