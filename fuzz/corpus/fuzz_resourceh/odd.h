#define A
#define B 0x10 /* c */
#define C -5   // d
#define A 7
