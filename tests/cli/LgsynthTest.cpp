// Every LGSynth91 machine the program can take: imported, then encoded both as the
// machine and as the imported table, with the same result; exported and drawn.
#include "CliTestSupport.h"
#include "Kiss2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tcoder::cli::test {
namespace {

namespace fs = std::filesystem;

// Takes each benchmark machine through the parser in this process and then through the tool's
// import, encode, export and draw. The parser's verdict decides what the tool must do: a machine
// rejected for more than 32 states must fail to import, and an accepted one must go on through the
// later steps. The table written by the import is an input of the encoding, so the steps of one
// machine must keep this order.
TEST(Lgsynth91, ImportAndEncodeEveryMachineOfAtMost32States) {
    const fs::path folder = TCODER_LGSYNTH_DIR;
    ASSERT_TRUE(fs::is_directory(folder)) << "LGSynth91 machines not found at " << folder;
    std::vector<fs::path> machines;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".kiss2")
            machines.push_back(e.path());
    // A directory is listed in no fixed order; sorting makes the machines run in the same order
    // each time.
    std::sort(machines.begin(), machines.end());
    ASSERT_EQ(machines.size(), 53u) << "the LGSynth91 set in " << folder << " is incomplete";

    TempFolder dir;
    int imported = 0;
    for (const fs::path& m : machines) {
        SCOPED_TRACE(m.filename().string());
        std::ifstream in(m);
        bool tooBig = false;
        try {
            ParseKiss2(in);
        } catch (const Kiss2Error& e) {
            tooBig = std::string(e.what()).find("more than 32 states") != std::string::npos;
            EXPECT_TRUE(tooBig) << e.what();
        }
        const std::string table = dir.path(m.stem().string() + ".prs");
        const ToolRun imp = RunTool({"import", m.string(), "-o", table});
        // A refused import must leave no table behind, and the encoding below could not run
        // without one.
        if (tooBig) {
            EXPECT_EQ(imp.status, ExitFileOrRunFailure);
            EXPECT_FALSE(fs::exists(table));
            continue;
        }
        ASSERT_EQ(imp.status, ExitCoded) << imp.err;
        ++imported;

        const ToolRun enc = RunTool({"encode", "--json", m.string(), table});
        const auto js = enc.json();
        ASSERT_EQ(js.size(), 2u);
        // States left uncoded are a valid result here, so the exit status is only required not to
        // be that of a failure.
        EXPECT_NE(enc.status, ExitFileOrRunFailure) << enc.err;
        for (const auto& j : js)
            EXPECT_TRUE(j["status"] == "coded" || j["status"] == "uncoded") << j.dump();
        EXPECT_EQ(js[0]["quality_text"], js[1]["quality_text"]);
        EXPECT_EQ(js[0]["states"].size(), js[1]["states"].size());
        // The size check above does not stop the test, so the loop is bounded by both lists.
        for (std::size_t i = 0; i < js[0]["states"].size() && i < js[1]["states"].size(); ++i)
            EXPECT_EQ(js[0]["states"][i]["code"], js[1]["states"][i]["code"]);

        // With every state coded, each machine goes to the synthesis tools and to a picture.
        for (const char* format : {"pla", "blif", "kiss2"}) {
            const ToolRun exp = RunTool({"export", m.string(), "--fill", "--format", format, "-o",
                                         dir.path(m.stem().string() + "." + format)});
            EXPECT_EQ(exp.status, ExitCoded) << format << ": " << exp.err;
        }
        const std::string svg = dir.path(m.stem().string() + ".svg");
        const ToolRun draw = RunTool({"draw", m.string(), "--fill", "-o", svg});
        if (CanDraw) {
            EXPECT_EQ(draw.status, ExitCoded) << draw.err;
        } else {
            ExpectDrawRefused(draw, svg);
        }
    }
    // 7 of the 53 machines are too big. Without this count, a parser that began to refuse more of
    // them would go unnoticed.
    EXPECT_EQ(imported, 46);
}

} // namespace
} // namespace tcoder::cli::test
