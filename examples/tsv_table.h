// A small reader for the demo's tab-separated data files: a header row, the
// row name in the first column, an empty cell for a missing value.  Rows are
// kept in separate allocations, as a host's matrix may well be.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct TsvTable {
    std::vector<std::string> column_names;
    std::vector<std::string> row_names;
    std::vector<std::vector<double>> values;
    std::vector<std::vector<int>> present;

    int rows() const { return static_cast<int>(values.size()); }
    int columns() const { return static_cast<int>(column_names.size()); }

    // Row pointers for the library (valid while the table lives).
    std::vector<double*> data_pointers() {
        std::vector<double*> p;
        for (auto& r : values) p.push_back(r.data());
        return p;
    }
    std::vector<int*> mask_pointers() {
        std::vector<int*> p;
        for (auto& r : present) p.push_back(r.data());
        return p;
    }
    int missing_count() const {
        int n = 0;
        for (const auto& r : present)
            for (int v : r) n += v == 0;
        return n;
    }
};

inline std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    if (!line.empty() && line.back() == '\t') cells.emplace_back();
    return cells;
}

inline bool read_tsv(const std::string& path, TsvTable& table) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    if (!std::getline(in, line)) return false;
    auto header = split_tabs(line);
    if (header.size() < 2) return false;
    table.column_names.assign(header.begin() + 1, header.end());
    const std::size_t columns = table.column_names.size();
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        auto cells = split_tabs(line);
        table.row_names.push_back(cells.empty() ? "" : cells[0]);
        std::vector<double> row(columns, 0.0);
        std::vector<int> mask(columns, 0);
        for (std::size_t c = 0; c < columns && c + 1 < cells.size(); ++c) {
            const std::string& text = cells[c + 1];
            if (text.empty()) continue;
            char* end = nullptr;
            double v = std::strtod(text.c_str(), &end);
            if (end != text.c_str()) {
                row[c] = v;
                mask[c] = 1;
            }
        }
        table.values.push_back(std::move(row));
        table.present.push_back(std::move(mask));
    }
    return true;
}

// The class labels of a *.labels.tsv file, in row order.
inline std::vector<std::string> read_labels(const std::string& path) {
    std::vector<std::string> labels;
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return labels;
    while (std::getline(in, line)) {
        auto cells = split_tabs(line);
        if (cells.size() >= 2) labels.push_back(cells[1]);
    }
    return labels;
}
