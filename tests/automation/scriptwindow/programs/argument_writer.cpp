// A helper program the tests start as a custom tool would: writes each argument after the first
// on a line of its own into the file named by the first.
#include <cstdio>

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  std::FILE *out = std::fopen(argv[1], "wb");
  if (!out) return 3;
  for (int i = 2; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  return std::fclose(out) == 0 ? 0 : 4;
}
