// Window-related helpers of the shared library.
