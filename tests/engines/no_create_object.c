/* A shared library that loads fine but exports none of the engine's entry points. */
int zolta_test_engine_without_create_object(void) { return 0; }
