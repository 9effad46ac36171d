// The measurement tests' shared fixtures (a controller with one layer, reset globals).
#include "tests/measure/shapes/MeasureFixtures.cpp"
