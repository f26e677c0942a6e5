// The tolvan command.
#include <cstdio>

int main() {
  std::fputs("tolvan: the program flow is not finished yet\n", stderr);
  return 1;
}
