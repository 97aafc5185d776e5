// The state graph as Graphviz draws it: read back from the SVG.
#include "CliTestSupport.h"
#include "CodedMachine.h"
#include "Kiss2.h"

#include <QProcess>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <map>
#include <optional>

namespace tcoder::cli::test {
namespace {

// What the SVG shows of each node and edge: its title (a node's number, an edge's "a--b"),
// its texts, and its stroke.
struct Shape {
    std::vector<std::string> texts;
    // Kept as the SVG writes it, and empty if no stroke-width was given. A test that converts it
    // to a number relies on it being there.
    std::string strokeWidth;
    bool dashed = false;
};

// Nodes and edges are keyed by title, so a test looks them up by state number or by "a--b"
// whatever their order in the file.
struct Svg {
    std::map<std::string, Shape> nodes, edges;
    std::vector<std::string> captions;

    // Reads the file in one pass. The class of the last opened group and the shape named by its
    // title decide where each later element belongs.
    explicit Svg(const QByteArray& bytes) {
        QXmlStreamReader xml(bytes);
        Shape* shape = nullptr;
        std::string kind;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const QString name = xml.name().toString();
            if (name == "g") {
                // A new group has no shape until its title is read, so its outlines and texts
                // cannot land on the previous node or edge. Closing tags are not tracked, so a
                // text counts as a caption only before the first node or edge group opens.
                kind = xml.attributes().value("class").toString().toStdString();
                shape = nullptr;
            } else if (name == "title" && (kind == "node" || kind == "edge")) {
                const std::string title = xml.readElementText().toStdString();
                // Indexing creates the entry, so a node without texts is still counted. The
                // pointer stays valid while more are added, because std::map does not move its
                // elements.
                shape = &(kind == "node" ? nodes : edges)[title];
            } else if ((name == "path" || name == "polygon") && shape) {
                // A group may hold several outlines: the last width given is kept, while one
                // dashed outline is enough to mark the whole shape.
                const auto a = xml.attributes();
                if (a.hasAttribute("stroke-width"))
                    shape->strokeWidth = a.value("stroke-width").toString().toStdString();
                shape->dashed = shape->dashed || a.hasAttribute("stroke-dasharray");
            } else if (name == "text") {
                const std::string text = xml.readElementText().toStdString();
                if (shape)
                    shape->texts.push_back(text);
                else if (kind == "graph")
                    captions.push_back(text);
            }
        }
        // A parse error also ends the loop above, so it has to be asked for here. EXPECT is used
        // because the ASSERT macros return from the function, which a constructor does not allow.
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
};

// Whether draw drew, ending with status: a build without Graphviz refuses instead, with exit
// status 2, saying so, and writes nothing.
bool Drew(const ToolRun& r, const std::string& svg, int status) {
    // Where drawing is unavailable the refusal itself is checked, and false tells the caller to
    // stop before it opens a picture that was not written.
    if (!CanDraw) {
        ExpectDrawRefused(r, svg);
        return false;
    }
    EXPECT_EQ(r.status, status) << r.err;
    // A wrong status gives false as well, so a test does not go on to parse the output of a run
    // that went wrong.
    return r.status == status;
}

TEST(Draw, EachStateWithItsCodeEachEdgeWithWeightAndToggles) {
    const std::string file = std::string(TCODER_LGSYNTH_DIR) + "/dk14.kiss2";
    std::ifstream in(file);
    const Kiss2Machine m = ParseKiss2(in);
    TempFolder dir;
    const auto svg = dir.path("dk14.svg");
    const ToolRun r = RunTool({"draw", file, "--codes", "binary", "-o", svg});
    EXPECT_EQ(r.out, "");
    if (!Drew(r, svg, ExitCoded))
        return;
    const Svg picture(FileBytes(svg));

    const auto codes = BinaryCodes(static_cast<int32_t>(m.names.size()));
    ASSERT_EQ(picture.nodes.size(), m.names.size());
    // Titles count states from 1, while names and codes are indexed from 0.
    for (std::size_t i = 0; i < m.names.size(); ++i)
        EXPECT_EQ(picture.nodes.at(std::to_string(i + 1)).texts,
                  (std::vector<std::string>{m.names[i], CodeText(codes[i], 3)}));

    // Merging joins both directions of a pair and drops self-loops, so the picture must have one
    // line per pair and no loops. The merged edge has the higher number first, which gives titles
    // such as "2--1".
    const auto edges = MergeUndirected(m.rows);
    ASSERT_EQ(picture.edges.size(), edges.size());
    // The dearer edge is never drawn thinner.
    std::map<int64_t, double> widthOfCost;
    for (const WeightedEdge& e : edges) {
        const Shape& s = picture.edges.at(std::to_string(e.a) + "--" + std::to_string(e.b));
        // The number of bits in which the two codes differ: 01 and 10 give 2.
        const int toggles = std::popcount(codes[static_cast<std::size_t>(e.a - 1)] ^
                                          codes[static_cast<std::size_t>(e.b - 1)]);
        EXPECT_EQ(s.texts, (std::vector<std::string>{std::to_string(e.weight) + " × " +
                                                     std::to_string(toggles)}));
        // Costs come out of the map in ascending order. Edges of equal cost share an entry, and
        // the last one read stands for them.
        widthOfCost[e.weight * toggles] = std::stod(s.strokeWidth);
    }
    // With a single cost the loop below would compare nothing and pass.
    ASSERT_GT(widthOfCost.size(), 1u);
    for (auto it = std::next(widthOfCost.begin()); it != widthOfCost.end(); ++it)
        EXPECT_GT(it->second, std::prev(it)->second) << "cost " << it->first;
    // The caption, and how to read the edges.
    EXPECT_EQ(picture.captions,
              (std::vector<std::string>{"dk14.kiss2: binary codes, switching cost " +
                                            std::to_string(SwitchingCost(edges, codes)),
                                        "edges: weight × bits that toggle"}));
}

TEST(Draw, UncodedStatesAreDrawnDashedUnlessFilled) {
    const std::string file = std::string(TCODER_LGSYNTH_DIR) + "/bbsse.kiss2";
    TempFolder dir;
    const auto svg = dir.path("bbsse.svg");
    // Leaving states without a code is reported by the exit status, but the picture is still
    // written.
    if (!Drew(RunTool({"draw", file, "-o", svg}), svg, ExitUncoded))
        return;
    const Svg uncoded(FileBytes(svg));
    // The title is the state's number, counted from 1, and the first text is its name, so number
    // 15 is st14.
    const Shape& st14 = uncoded.nodes.at("15");
    EXPECT_EQ(st14.texts, (std::vector<std::string>{"st14", "____"}));
    EXPECT_TRUE(st14.dashed);
    EXPECT_FALSE(uncoded.nodes.at("1").dashed);
    // An edge that touches an uncoded state has no known number of toggling bits and shows a
    // question mark instead. Each match adds 1.
    int unknown = 0;
    for (const auto& [title, edge] : uncoded.edges)
        unknown += edge.texts.at(0).find("× ?") != std::string::npos;
    EXPECT_GT(unknown, 0);

    // This overwrites the first picture, which has already been read into memory.
    if (!Drew(RunTool({"draw", file, "--fill", "-o", svg}), svg, ExitCoded))
        return;
    const Svg filled(FileBytes(svg));
    for (const auto& [title, node] : filled.nodes)
        EXPECT_FALSE(node.dashed) << title;
}

TEST(Draw, TablesShowTheirStateNumbers) {
    TempFolder dir;
    const auto table = dir.put("path.prs", TableBytes(3, 4, {{1, 2, 5}, {2, 3, 3}, {3, 4, 1}}));
    const auto svg = dir.path("path.svg");
    if (!Drew(RunTool({"draw", table, "-o", svg}), svg, ExitCoded))
        return;
    const Svg picture(FileBytes(svg));
    // A table carries no state names, so the number stands in for the name. State 3 has code 10,
    // and states 2 and 1 at 00 and 01 differ in one bit, hence "5 × 1".
    EXPECT_EQ(picture.nodes.at("3").texts, (std::vector<std::string>{"3", "10"}));
    EXPECT_EQ(picture.edges.at("2--1").texts, (std::vector<std::string>{"5 × 1"}));
}

TEST(Draw, RefusalsAndWriteFailures) {
    const std::string file = std::string(TCODER_LGSYNTH_DIR) + "/dk14.kiss2";
    TempFolder dir;
    // Usage errors are checked without Drew, so they must come out the same in a build that cannot
    // draw.
    EXPECT_EQ(RunTool({"draw", file}).status, ExitUsage);
    EXPECT_EQ(RunTool({"draw", file, file, "-o", dir.path("x.svg")}).status, ExitUsage);
    EXPECT_EQ(RunTool({"draw", file, "--format", "pla", "-o", dir.path("x.svg")}).status,
              ExitUsage);
    const auto missing = dir.path("no-such-folder/x.svg");
    const ToolRun r = RunTool({"draw", file, "-o", missing});
    if (Drew(r, missing, ExitFileOrRunFailure)) {
        EXPECT_NE(r.err.find(missing + ": Ошибка создания файла "), std::string::npos) << r.err;
    }
}

#ifndef _WIN32
// The Graphviz library this process runs with, as the system's loader found it.
std::optional<std::filesystem::path> LoadedGraphviz() {
    // Each line of this Linux file describes one mapping of the process and ends with the mapped
    // file's path, which is taken from the first slash on.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (const auto at = line.find('/');
            at != std::string::npos && line.find("/libgvc.so", at) != std::string::npos)
            return std::filesystem::path(line.substr(at));
    return std::nullopt;
}

// A Graphviz without its plugins (a copy of the library alone): the tool says why it drew
// nothing.
TEST(Draw, SaysWhyGraphvizCouldNotDraw) {
    const auto library = LoadedGraphviz();
    if (!library)
        GTEST_SKIP() << "the tests do not run with Graphviz's shared library";
    TempFolder dir;
    // Under every name the loader may look for: libgvc.so.6.0.0, libgvc.so.6.0, libgvc.so.6.
    std::filesystem::copy_file(*library, dir.root() / library->filename());
    // Drops one version part a round and links the shorter name to the copy. From libgvc.so.6.0.0
    // it makes libgvc.so.6.0, libgvc.so.6 and libgvc.so, and stops there because the last dot is
    // then the one in ".so".
    for (std::string name = library->filename().string(); name.rfind('.') > name.find(".so");) {
        name.erase(name.rfind('.'));
        std::filesystem::create_symlink(library->filename(), dir.root() / name);
    }
    const std::string file = std::string(TCODER_LGSYNTH_DIR) + "/dk14.kiss2";
    const auto svg = dir.path("dk14.svg");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The loader searches this folder ahead of the system's default ones. Only the child's
    // environment changes, so the test process keeps its own Graphviz.
    env.insert("LD_LIBRARY_PATH", QString::fromStdString(NameOf(dir.root())));
    p.setProcessEnvironment(env);
    p.start(TCODER_CLI_PATH,
            {"draw", QString::fromStdString(file), "-o", QString::fromStdString(svg)});
    // The exit code means something only once the process has ended, so a run that takes over a
    // minute stops the test here.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), ExitFileOrRunFailure);
    const QByteArray err = p.readAllStandardError();
    EXPECT_TRUE(err.contains(QByteArray::fromStdString(
        file + ": Graphviz's dot layout and SVG renderer could not be loaded\n")))
        << err.toStdString();
    EXPECT_FALSE(std::filesystem::exists(PathOf(svg)));
}
#endif

} // namespace
} // namespace tcoder::cli::test
