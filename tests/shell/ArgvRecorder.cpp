// Stands in for the program in the file-manager entry tests: writes the
// arguments it was started with, each ended by a NUL byte, to the file named
// by QUARVEX_ARGV_OUT. The file appears whole (written beside, then renamed),
// so a test that waits for it never reads half of it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const char* out = std::getenv("QUARVEX_ARGV_OUT");
    if (!out)
        return 2;
    const std::string part = std::string(out) + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f)
        return 3;
    for (int i = 1; i < argc; ++i)
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
    if (std::fclose(f) != 0)
        return 4;
    return std::rename(part.c_str(), out) == 0 ? 0 : 5;
}
