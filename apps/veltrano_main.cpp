// veltrano: the appointment book. Start-up wires the subsystems together.
#include <cstdio>

int main() {
  std::puts("veltrano: the main screen is not built yet.");
  return 0;
}
