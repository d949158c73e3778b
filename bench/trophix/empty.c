/* The process floor: a program that does nothing, built and linked like trophix. */
int main(void) { return 0; }
