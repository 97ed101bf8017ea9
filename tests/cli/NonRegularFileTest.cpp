// A path that exists and is not a regular file (a FIFO) would block the first open for good; every
// file option refuses it at once, by name, before anything connects or decodes.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/cli/RunCli.h"
#include "tests/core/ScratchFolder.h"

namespace tarvik::testing {
namespace {

std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

TEST(NonRegularFile, AFifoAsArchiveQueueOrCaptureIsRefusedAtOnce) {
    const std::string sample = Quote(std::filesystem::path(TARVIK_SOURCE_DIR) / "samples" / "tarvik_pass.kss");
    const struct {
        const char* what;
        std::string args;  // FIFO stands for the pipe's path
    } cases[] = {
        {"--archive", sample + " --archive FIFO"},
        {"--from-archive", "--from-archive FIFO"},
        {"--queue", sample + " --submit http://127.0.0.1:9/ --callsign OH2ABC --latitude 60 --longitude 24 --norad 99999 "
                             "--queue FIFO"},
        {"--capture", "--kiss-tcp 127.0.0.1:9 --capture FIFO"},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        const auto fifo = dir / "pipe";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::string args = c.args;
        args.replace(args.find("FIFO"), 4, Quote(fifo));
        const auto start = std::chrono::steady_clock::now();
        const CliRun run = RunDecode(args);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(fifo.string() + " is not a regular file"), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_LT(took, std::chrono::seconds(5)) << c.what;
    }
}

}  // namespace
}  // namespace tarvik::testing
