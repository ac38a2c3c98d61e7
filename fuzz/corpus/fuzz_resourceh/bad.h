/* One object-like macro, then a declaration that is no define. */
#define A 1
int x;
