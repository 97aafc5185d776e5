#include "Export.h"

#include <cmath>
#include <sstream>

namespace tcoder::cli {

namespace {

std::string Names(char prefix, std::size_t count) {
    std::string s;
    for (std::size_t k = 1; k <= count; ++k)
        s += ' ' + (prefix + std::to_string(k));
    return s;
}

// One cube of the excitation logic: a row of the machine taken from one present state.
struct Product {
    std::string input;   // the row's input cube
    std::string present; // the present state's code
    bool known = false;  // the row gives the next state
    std::string excite;  // per code bit: 0, 1 or - when the row has no next state
    std::string output;  // the row's output cube
};

std::vector<Product> Products(const Kiss2Machine& m, const std::vector<std::string>& codes,
                              FlipFlop ff) {
    std::vector<Product> products;
    const std::size_t bits = codes.empty() ? 0 : codes[0].size();
    for (const Kiss2Row& row : m.table) {
        const int32_t first = row.present == 0 ? 1 : row.present;
        const int32_t last = row.present == 0 ? static_cast<int32_t>(m.names.size()) : row.present;
        for (int32_t s = first; s <= last; ++s) {
            Product p{row.input, codes.at(static_cast<std::size_t>(s - 1)), row.next != 0,
                      std::string(bits, '-'), row.output};
            if (p.known) {
                const std::string& next = codes.at(static_cast<std::size_t>(row.next - 1));
                for (std::size_t k = 0; k < bits; ++k)
                    p.excite[k] = ff == FlipFlop::D ? next[k] : p.present[k] == next[k] ? '0' : '1';
            }
            products.push_back(std::move(p));
        }
    }
    return products;
}

char ExciteName(FlipFlop ff) {
    return ff == FlipFlop::T ? 't' : 'd';
}

// Whether the cubes cover every point: split on a variable both phases use, after dropping
// the cubes that a variable used in one phase only makes redundant. A cover that takes more
// than `work` cube visits to settle counts as not covering, which only costs a constant its
// short form.
bool CoversAll(std::vector<std::string> cubes, long& work) {
    work -= static_cast<long>(cubes.size());
    if (cubes.empty() || work < 0)
        return false;
    const std::size_t n = cubes[0].size();
    std::vector<int> zeros(n), ones(n);
    double share = 0; // of the points, counting overlaps twice
    for (const std::string& c : cubes) {
        int dashes = 0;
        for (std::size_t k = 0; k < n; ++k) {
            dashes += c[k] == '-';
            zeros[k] += c[k] == '0';
            ones[k] += c[k] == '1';
        }
        if (static_cast<std::size_t>(dashes) == n)
            return true;
        share += std::ldexp(1.0, dashes - static_cast<int>(n));
    }
    if (share < 1 - 1e-9)
        return false;
    std::size_t split = n;
    for (std::size_t k = 0; k < n; ++k)
        if (zeros[k] > 0 && ones[k] > 0 &&
            (split == n || zeros[k] + ones[k] > zeros[split] + ones[split]))
            split = k;
    if (split == n) // every variable in one phase: only a cube of dashes covers all
        return false;
    for (const char phase : {'0', '1'}) {
        std::vector<std::string> half;
        for (const std::string& c : cubes) {
            if (c[split] == '-' || c[split] == phase) {
                bool redundant = false;
                for (std::size_t k = 0; k < n && !redundant; ++k)
                    redundant = c[k] != '-' && (zeros[k] == 0 || ones[k] == 0);
                if (!redundant) {
                    half.push_back(c);
                    half.back()[split] = '-';
                }
            }
        }
        if (!CoversAll(std::move(half), work))
            return false;
    }
    return true;
}

bool CoversAll(const std::vector<std::string>& cubes) {
    long work = 1L << 22;
    return CoversAll(cubes, work);
}

// A single-output .names table from the cubes where the output is 1, all else 0. A constant
// has no inputs, as readers such as abc refuse inputs without a cover.
void NamesTable(std::ostream& out, const std::string& inputs, const std::string& output,
                const std::vector<std::string>& cubes) {
    if (cubes.empty()) {
        out << ".names " << output << '\n';
    } else if (CoversAll(cubes)) {
        out << ".names " << output << "\n1\n";
    } else {
        out << ".names" << inputs << ' ' << output << '\n';
        for (const std::string& c : cubes)
            out << c << " 1\n";
    }
}

// The cubes (inputs, then present state) of the products with a 1 at bit of part.
std::vector<std::string> OnSet(const std::vector<Product>& products,
                               const std::string Product::*part, std::size_t bit) {
    std::vector<std::string> cubes;
    for (const Product& p : products)
        if ((p.*part)[bit] == '1')
            cubes.push_back(p.input + p.present);
    return cubes;
}

} // namespace

std::string CodesListing(const std::vector<std::string>& names,
                         const std::vector<std::string>& codes) {
    std::ostringstream out;
    for (std::size_t i = 0; i < codes.size(); ++i)
        out << i + 1 << ' ' << (i < names.size() ? names[i] : std::to_string(i + 1)) << ' '
            << codes[i] << '\n';
    return out.str();
}

std::string Kiss2WithCodes(const Kiss2Machine& m, const std::vector<std::string>& codes) {
    std::ostringstream out;
    const auto state = [&m](int32_t s) {
        return s == 0 ? std::string("*") : m.names.at(static_cast<std::size_t>(s - 1));
    };
    out << ".i " << m.inputs << "\n.o " << m.outputs << "\n.p " << m.table.size() << "\n.s "
        << m.names.size() << '\n';
    if (m.hasReset)
        out << ".r " << m.names.at(0) << '\n';
    for (std::size_t i = 0; i < codes.size(); ++i)
        out << ".code " << m.names.at(i) << ' ' << codes[i] << '\n';
    for (const Kiss2Row& row : m.table) {
        if (!row.input.empty())
            out << row.input << ' ';
        out << state(row.present) << ' ' << state(row.next);
        if (!row.output.empty())
            out << ' ' << row.output;
        out << '\n';
    }
    out << ".e\n";
    return out.str();
}

std::string ExcitationPla(const Kiss2Machine& m, const std::vector<std::string>& codes,
                          FlipFlop ff) {
    const std::size_t bits = codes.empty() ? 0 : codes[0].size();
    const std::vector<Product> products = Products(m, codes, ff);
    std::ostringstream out;
    out << "# excitation logic for " << (ff == FlipFlop::T ? 'T' : 'D') << " flip-flops\n";
    out << ".i " << static_cast<std::size_t>(m.inputs) + bits << "\n.o "
        << bits + static_cast<std::size_t>(m.outputs) << '\n';
    out << ".ilb" << Names('x', static_cast<std::size_t>(m.inputs)) << Names('q', bits) << '\n';
    out << ".ob" << Names(ExciteName(ff), bits) << Names('y', static_cast<std::size_t>(m.outputs))
        << '\n';
    out << ".type fr\n.p " << products.size() << '\n';
    for (const Product& p : products)
        out << p.input << p.present << ' ' << p.excite << p.output << '\n';
    out << ".e\n";
    return out.str();
}

std::string MachineBlif(const Kiss2Machine& m, const std::vector<std::string>& codes, FlipFlop ff,
                        const std::string& model) {
    const std::size_t bits = codes.empty() ? 0 : codes[0].size();
    const auto inputs = static_cast<std::size_t>(m.inputs);
    const auto outputs = static_cast<std::size_t>(m.outputs);
    const std::vector<Product> products = Products(m, codes, ff);
    const std::string sources = Names('x', inputs) + Names('q', bits);
    const char e = ExciteName(ff);
    std::ostringstream out;
    out << ".model " << model << '\n';
    if (inputs > 0)
        out << ".inputs" << Names('x', inputs) << '\n';
    if (outputs > 0)
        out << ".outputs" << Names('y', outputs) << '\n';
    // Where no row gives the next state, the state holds: t = 0 does that, d must be replaced
    // by q. So every coding of the machine behaves alike with either flip-flop.
    std::vector<std::string> known;
    for (const Product& p : products)
        if (p.known)
            known.push_back(p.input + p.present);
    const bool holds = ff == FlipFlop::D && !CoversAll(known);
    // The latch input: t or d turned into the next code where needed, else d itself.
    const char latchInput = ff == FlipFlop::T || holds ? 'n' : 'd';
    for (std::size_t k = 1; k <= bits; ++k)
        out << ".latch " << latchInput << k << " q" << k << ' ' << codes.at(0)[k - 1] << '\n';
    if (holds) {
        out << "# known: a row gives the next state; elsewhere the state holds\n";
        NamesTable(out, sources, "known", known);
    }
    for (std::size_t k = 1; k <= bits; ++k) {
        const std::string name = e + std::to_string(k);
        NamesTable(out, sources, name, OnSet(products, &Product::excite, k - 1));
        const std::string gate = " q" + std::to_string(k) + " n" + std::to_string(k) + '\n';
        if (ff == FlipFlop::T)
            out << ".names " << name << gate << "10 1\n01 1\n";
        else if (holds)
            out << ".names known " << name << gate << "-1- 1\n0-1 1\n";
    }
    for (std::size_t j = 1; j <= outputs; ++j)
        NamesTable(out, sources, 'y' + std::to_string(j), OnSet(products, &Product::output, j - 1));
    out << ".end\n";
    return out.str();
}

} // namespace tcoder::cli
