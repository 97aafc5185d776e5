// Running the tool in-process on small files in a temporary folder.
#pragma once

#include "Cli.h"
#include "FileBytes.h"
#include "Store.h"
#include "TableBytes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace tcoder::cli::test {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;

    // The JSON objects printed, one a line.
    std::vector<nlohmann::json> json() const {
        std::vector<nlohmann::json> v;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            v.push_back(nlohmann::json::parse(line));
        return v;
    }
};

inline ToolRun RunTool(const std::vector<std::string>& args, const std::string& separator = ",") {
    std::ostringstream out, err;
    Environment env;
    env.decimalSeparator = separator;
    ToolRun r;
    r.status = RunCli(args, out, err, env);
    r.out = out.str();
    r.err = err.str();
    return r;
}

using tcoder::test::FileBytes;
using tcoder::test::TableBytes;

class TempFolder {
public:
    TempFolder() { EXPECT_TRUE(dir_.isValid()); }
    std::string path(const std::string& name) const {
        return QDir(dir_.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    std::string put(const std::string& name, const QByteArray& bytes) const {
        const std::string p = path(name);
        QFile f(QString::fromStdString(p));
        QDir().mkpath(QFileInfo(f).path());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            ADD_FAILURE() << "cannot write " << p;
        return p;
    }
    std::string put(const std::string& name, const std::string& text) const {
        return put(name, QByteArray::fromStdString(text));
    }

private:
    QTemporaryDir dir_;
};

} // namespace tcoder::cli::test
