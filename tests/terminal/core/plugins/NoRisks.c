/* A library without the risk entry. */
int SomethingElse(void) { return 1; }
