// The CPU time of the picture probe on each file given, and under Windows
// (Wine) also of what the program does with a picture after the probe: the
// preview's re-encoding (decode, shrink, quantise, GIF encode). Prints one
// line per file; bench/probe_work.py makes the worst-case files and runs it.
//
//   probe_work_bench FILE...
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "preview/image_probe.h"

#ifdef _WIN32
#include <windows.h>

#include "preview/image_transcoder.h"
#else
#include <ctime>
#endif

namespace {

// CPU seconds of the whole process (user and kernel), so that threads a
// decoder starts are counted too.
double ProcessCpuSeconds() {
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
#else
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
#endif
}

bool ReadWhole(const char* path, std::string* bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    std::vector<char> buffer(1 << 20);
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) bytes->append(buffer.data(), n);
    std::fclose(file);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: probe_work_bench FILE...\n");
        return 2;
    }
    std::printf("%-44s %10s %-14s %9s %9s %6s\n", "file", "bytes", "verdict", "probe s", "decode s",
                "gif");
    for (int i = 1; i < argc; ++i) {
        std::string bytes;
        if (!ReadWhole(argv[i], &bytes)) {
            std::printf("%-44s unreadable\n", argv[i]);
            continue;
        }
        const char* name = argv[i];
        for (const char* p = argv[i]; *p; ++p) {
            if (*p == '/' || *p == '\\') name = p + 1;
        }
        double start = ProcessCpuSeconds();
        const quorvel::ImageHeader header = quorvel::ProbeImageHeader(bytes);
        const double probe = ProcessCpuSeconds() - start;
        double decode = 0;
        std::size_t gif = 0;
#ifdef _WIN32
        // As the preview does it: the probe again, then the decoder when it
        // accepted, all on this thread.
        start = ProcessCpuSeconds();
        gif = quorvel::TranscodePreviewGif(bytes, 576, 416).size();
        decode = ProcessCpuSeconds() - start;
#endif
        std::printf("%-44s %10zu %-14s %9.3f %9.3f %6zu\n", name, bytes.size(),
                    quorvel::ImageProblemName(header.problem), probe, decode, gif);
        std::fflush(stdout);
    }
    return 0;
}
