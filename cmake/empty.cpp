// Keeps a library target valid while all its code comes from object libraries.
