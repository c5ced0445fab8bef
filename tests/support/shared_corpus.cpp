#include "support/shared_corpus.h"

#include <fstream>
#include <sstream>

namespace vantor::test {

std::filesystem::path SharedCorpus(const std::string& sourceDir)
{
    for (const char* up : {"/../shared/corpus", "/../../shared/corpus"}) {
        const std::filesystem::path path = sourceDir + up;
        if (std::filesystem::exists(path / "SOURCES.tsv"))
            return path;
    }
    return {};
}

std::vector<CorpusRow> CorpusRows(const std::filesystem::path& corpus)
{
    std::vector<CorpusRow> rows;
    std::ifstream in(corpus / "SOURCES.tsv");
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        std::vector<std::string> columns;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            columns.push_back(field);
        // file, repository, path, commit, format, family, part, toolchain, size, ranges, bytes, oracle
        if (columns.size() < 12)
            continue;
        rows.push_back(
            {columns[0], columns[4], columns[9], static_cast<uint32_t>(std::stoul(columns[10])), columns[11]});
    }
    return rows;
}

}  // namespace vantor::test
