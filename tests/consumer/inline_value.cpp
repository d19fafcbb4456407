// An inline variable whose address is taken: g++ makes it a unique symbol (STB_GNU_UNIQUE)
// where -fno-gnu-unique is not given. The fixture of unique.cmake.
inline int shared_value = 1;
int* address() { return &shared_value; }
