#include <cstdio>

int main() {
  std::puts("carcombat: not playable yet");
  return 0;
}
