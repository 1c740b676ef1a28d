// Replays a fuzz target's corpus without libFuzzer: every file under the
// folders (and every file) named on the command line goes once through
// LLVMFuzzerTestOneInput, in name order. A crash or sanitizer report fails the
// test; an input slower than the fuzzer's time limit fails it too.
// "--write-seeds DIR" instead writes the target's seeds (VrkFuzzWriteSeeds)
// into DIR, which is how the committed seeds are made (docs/fuzzing.md).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
void VrkFuzzWriteSeeds(const std::string& dir) __attribute__((weak));

namespace {

constexpr double kSecondsPerInput = 10;

std::vector<std::filesystem::path> InputsOf(int argc, char** argv)
{
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    if (!std::filesystem::is_directory(path)) {
      inputs.push_back(path);
      continue;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
      if (entry.is_regular_file())
        inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

}  // namespace

int main(int argc, char** argv)
{
  if (LLVMFuzzerInitialize)
    LLVMFuzzerInitialize(&argc, &argv);
  if (argc == 3 && std::string(argv[1]) == "--write-seeds") {
    if (!VrkFuzzWriteSeeds) {
      std::printf("this target writes no seeds\n");
      return 1;
    }
    std::filesystem::create_directories(argv[2]);
    VrkFuzzWriteSeeds(argv[2]);
    return 0;
  }
  const std::vector<std::filesystem::path> inputs = InputsOf(argc, argv);
  int passed = 0, failed = 0;
  for (const auto& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::printf("cannot read %s\n", path.c_str());
      ++failed;
      continue;
    }
    // libFuzzer hands over a buffer of exactly the input's size: so do we, so
    // that a read past the end shows.
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > kSecondsPerInput) {
      std::printf("%s took %.1f s\n", path.c_str(), seconds);
      ++failed;
      continue;
    }
    ++passed;
  }
  if (inputs.empty()) {
    std::printf("no inputs\n");
    return 1;
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
