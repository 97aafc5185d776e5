#include "Draw.h"

#include "Math_1.h"

#include <QString>

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>
#include <graphviz/gvplugin.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <dlfcn.h>
#include <memory>
#include <optional>
#include <string>

namespace tcoder::cli {

namespace {

// Graphviz's own folder of plugins: graphviz/ beside the library the tool runs with,
// wherever this system keeps it.
std::string PluginFolder() {
    Dl_info library{};
    if (::dladdr(reinterpret_cast<void*>(&gvContext), &library) == 0 || !library.dli_fname)
        return {};
    const std::string path = library.dli_fname;
    return path.substr(0, path.rfind('/') + 1) + "graphviz/";
}

// The dot layout and the SVG renderer, and no other plugin, from Graphviz's own folder: so
// every computer draws the same picture whatever else its Graphviz has (a text layout plugin
// would measure labels with the fonts at hand). Empty when a plugin cannot be loaded.
const lt_symlist_t* Plugins() {
    static const std::array<lt_symlist_t, 3> plugins = [] {
        std::array<lt_symlist_t, 3> list{};
        const std::pair<const char*, const char*> wanted[] = {
            {TCODER_GRAPHVIZ_CORE_PLUGIN, "gvplugin_core_LTX_library"},
            {TCODER_GRAPHVIZ_DOT_PLUGIN, "gvplugin_dot_layout_LTX_library"},
        };
        const std::string folder = PluginFolder();
        for (std::size_t i = 0; i < 2; ++i) {
            // Kept loaded for the life of the process, as Graphviz itself keeps its plugins.
            void* library = ::dlopen((folder + wanted[i].first).c_str(), RTLD_NOW | RTLD_LOCAL);
            void* symbol = library ? ::dlsym(library, wanted[i].second) : nullptr;
            if (!symbol)
                return std::array<lt_symlist_t, 3>{};
            list[i] = {wanted[i].second, symbol};
        }
        return list;
    }();
    return plugins[0].name ? plugins.data() : nullptr;
}

const char* const Font = "Helvetica";

// Graphviz reads backslashes in labels as escapes (backslash n breaks the line) and wants
// UTF-8.
std::string LabelText(const std::string& text) {
    const std::string utf8 = QString::fromUtf8(text.data(), qsizetype(text.size())).toStdString();
    std::string out;
    for (char ch : utf8) {
        if (ch == '\n') {
            out += "\\n";
            continue;
        }
        if (ch == '\\')
            out += '\\';
        out += ch;
    }
    return out;
}

void Set(void* object, const char* name, const std::string& value) {
    agsafeset(object, const_cast<char*>(name), const_cast<char*>(value.c_str()),
              const_cast<char*>(""));
}

// From light grey for the cheapest edges to red for the dearest.
std::string Shade(double share) {
    const auto mix = [share](int cheap, int dear) {
        return static_cast<int>(cheap + (dear - cheap) * share + 0.5);
    };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", mix(0xb8, 0xd6), mix(0xb8, 0x27),
                  mix(0xb8, 0x28));
    return text;
}

std::optional<int> Toggles(const std::string& a, const std::string& b) {
    const auto x = ParseCode(a);
    const auto y = ParseCode(b);
    if (!x || !y)
        return std::nullopt;
    return CodeDistance(*x, *y);
}

struct ContextCloser {
    void operator()(GVC_t* c) const { gvFreeContext(c); }
};
struct GraphCloser {
    void operator()(Agraph_t* g) const { agclose(g); }
};

} // namespace

std::string DrawStateGraph(const GraphPicture& p) {
    const lt_symlist_t* plugins = Plugins();
    if (!plugins)
        throw DrawError("Graphviz's dot layout and SVG renderer could not be loaded");
    const std::unique_ptr<GVC_t, ContextCloser> gvc(gvContextPlugins(plugins, 0));
    if (!gvc)
        throw DrawError("Graphviz could not start");
    const std::unique_ptr<Agraph_t, GraphCloser> g(
        agopen(const_cast<char*>("states"), Agundirected, nullptr));
    Set(g.get(), "label", LabelText(p.caption));
    Set(g.get(), "fontname", Font);
    Set(g.get(), "rankdir", "LR");

    std::vector<Agnode_t*> nodes;
    for (std::size_t i = 0; i < p.labels.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        Agnode_t* n = agnode(g.get(), const_cast<char*>(id.c_str()), 1);
        const std::string& code = i < p.codes.size() ? p.codes[i] : std::string();
        Set(n, "label", LabelText(p.labels[i]) + "\\n" + code);
        Set(n, "shape", "box");
        Set(n, "style", ParseCode(code) ? "rounded" : "rounded,dashed");
        Set(n, "fontname", Font);
        nodes.push_back(n);
    }

    int64_t dearest = 1;
    for (const WeightedEdge& e : p.edges)
        if (const auto t = Toggles(p.codes.at(static_cast<std::size_t>(e.a - 1)),
                                   p.codes.at(static_cast<std::size_t>(e.b - 1))))
            dearest = std::max(dearest, e.weight * *t);
    for (const WeightedEdge& e : p.edges) {
        Agedge_t* edge = agedge(g.get(), nodes.at(static_cast<std::size_t>(e.a - 1)),
                                nodes.at(static_cast<std::size_t>(e.b - 1)), nullptr, 1);
        const auto t = Toggles(p.codes.at(static_cast<std::size_t>(e.a - 1)),
                               p.codes.at(static_cast<std::size_t>(e.b - 1)));
        // Weight x toggling bits; the dearer the edge, the thicker and redder, and the
        // dearest ones much more so than the middling.
        const double part =
            t ? std::clamp(static_cast<double>(e.weight * *t) / static_cast<double>(dearest), 0.0,
                           1.0)
              : 0.0;
        const double share = part * part;
        const std::string colour = Shade(share);
        Set(edge, "label", std::to_string(e.weight) + " × " + (t ? std::to_string(*t) : "?"));
        Set(edge, "color", colour);
        Set(edge, "fontcolor", colour);
        Set(edge, "penwidth", std::to_string(1 + 5 * share));
        Set(edge, "fontname", Font);
        if (!t)
            Set(edge, "style", "dashed");
    }

    if (gvLayout(gvc.get(), g.get(), "dot") != 0)
        throw DrawError("Graphviz could not lay out the graph");
    char* data = nullptr;
    unsigned int length = 0;
    const int rendered = gvRenderData(gvc.get(), g.get(), "svg", &data, &length);
    std::string svg = rendered == 0 && data ? std::string(data, length) : std::string();
    gvFreeRenderData(data);
    gvFreeLayout(gvc.get(), g.get());
    if (svg.empty())
        throw DrawError("Graphviz could not draw the graph");
    return svg;
}

} // namespace tcoder::cli
